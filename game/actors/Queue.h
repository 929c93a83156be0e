// Queue: parallel lines of queue positions where characters wait in front of a desk, a
// counter or in a room. Each line runs from its front (index 0) to its back. The queue hands
// out positions, closes its lines up behind characters that arrived and, sorting on its own,
// evens its lines out.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"

#include <memory>

namespace Cuv {

class Character;
class QueuePosition;
class QueueSpot;

class Queue : public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    using _Factory = Ovra::SharedFactoryOf<Queue>;
    using Line = Ovra::OvVector<std::shared_ptr<QueuePosition>>;

    // Without lines and without automatic sorting.
    Queue();
    ~Queue() override;

    // Closes the lines up; with autoSort then balances them. Each move starts over.
    virtual void sortPositions();
    // The generic setup without "autoSort" (taken only as a boolean) and "positions" (kept as
    // given in the queue's table for init).
    void setup(const Ovra::LuaVar& desc) override;

    // Builds the lines from the table's "positions" once: a name is the level object of that
    // name (none when there is no such object), anything else a point. Later calls do nothing.
    void init();

    const Ovra::OvVector<Line>& getLines() const { return m_lines; }
    int getNumLines() const { return m_lines.size(); }
    // Appends a line behind the others; the queue owns its positions.
    void addLine(const Line& line) { m_lines.pushBack(line); }
    bool getAutoSort() const { return m_autoSort; }
    void setAutoSort(bool autoSort) { m_autoSort = autoSort; }

    // With autoSort: the first free position, from the occupied count on, of the line with the
    // fewest occupied positions. Without: the free position nearest any front. Empty for none.
    std::shared_ptr<QueuePosition> getBestQueuePosition() const;
    // A free position drawn evenly from the program's generator; empty when all are taken.
    std::shared_ptr<QueuePosition> getRandomQueuePosition() const;
    // The free position at that place; empty outside the lines or when it is taken.
    std::shared_ptr<QueuePosition> getQueuePosition(int line, int index) const;
    // The spot goes to the target position; the target's spot, if any, takes the spot's old
    // position. Characters notice through their walks.
    void moveSpot(const std::shared_ptr<QueueSpot>& spot, const std::shared_ptr<QueuePosition>& target);

    // The position's index within its line; -1 when no line holds it.
    int indexInLine(const QueuePosition* position) const;
    // The index of the line that holds the position; -1 when none does.
    int findLine(const QueuePosition* position) const;
    // Whether some line holds the position.
    bool containsPosition(const QueuePosition* position) const { return findLine(position) >= 0; }
    // Whether the spot of some position belongs to the character.
    bool holdsCharacter(const Character* character) const;
    bool hasFreePosition() const;
    // The spot nearest any front (the earlier line on a tie); null when nobody queues.
    QueueSpot* getFirstSpot() const;
    // The spots line by line, each from its front.
    Ovra::OvVector<std::shared_ptr<QueueSpot>> getSpots() const;

    // "Queue" on "LuaObject".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // One pass of each sorting step; true when it moved a spot.
    bool closeUpOnce();
    bool balanceOnce();

    Ovra::OvVector<Line> m_lines;
    bool m_autoSort = false;
};

} // namespace Cuv
