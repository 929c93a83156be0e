// Queue: parallel lines of queue positions where characters wait in front of a desk, a
// counter or in a room. Each line runs from its front (index 0) to its back.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"

#include <memory>

namespace Cuv {

class Character;
class QueuePosition;

class Queue : public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    using _Factory = Ovra::SharedFactoryOf<Queue>;
    using Line = Ovra::OvVector<std::shared_ptr<QueuePosition>>;

    // Without lines and without automatic sorting.
    Queue();
    ~Queue() override;

    const Ovra::OvVector<Line>& getLines() const { return m_lines; }
    int getNumLines() const { return m_lines.size(); }
    // Appends a line behind the others; the queue owns its positions.
    void addLine(const Line& line) { m_lines.pushBack(line); }

    // The index of the line that holds the position; -1 when none does.
    int findLine(const QueuePosition* position) const;
    // Whether some line holds the position.
    bool containsPosition(const QueuePosition* position) const { return findLine(position) >= 0; }
    // Whether the spot of some position belongs to the character.
    bool holdsCharacter(const Character* character) const;

    // "Queue" on "LuaObject".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::OvVector<Line> m_lines;
};

} // namespace Cuv
