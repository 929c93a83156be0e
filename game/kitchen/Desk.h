// Desk: a station that owns a customer queue; characters line up in front of it and the
// hero serves the first of each line from that line's work position.
#pragma once

#include "actors/Station.h"
#include "core/OvVector.h"
#include "core/Point.h"
#include "lua/ObjectFactory.h"

#include <memory>

namespace Cuv {

class Queue;
class QueueSpot;

class Desk : public Station
{
public:
    using _Factory = Ovra::NodeFactory<Desk>;

    // Without a queue or work positions.
    Desk();
    ~Desk() override;

    // The desk's own queue; null when it has none.
    Queue* getQueue() override;
    void setQueue(const std::shared_ptr<Queue>& queue) { m_queue = queue; }

    // Resolves the queue's spot names to level objects; the queue does it once, so calling
    // again changes nothing. Scripts call it once the level's objects exist.
    virtual void onLevelInitialized();

    // The station's description; then the exit is forced to (0, 0), so leaving characters
    // stay where they are; "queueDesc" becomes the queue when the factory makes a Queue of it;
    // "workPositions" gives one point per queue line, in the table's traversal order.
    void setup(const Ovra::LuaVar& desc) override;

    // Where the hero stands to serve the line holding the spot's position. A spot in no line
    // of this desk's queue, or in a line with no listed point, gets the desk's own work
    // position (and a log line): callers need somewhere to walk to.
    Ovra::PointF getWorkPosition(const QueueSpot* spot) const;
    const Ovra::OvVector<Ovra::PointF>& getWorkPositions() const { return m_workPositions; }

    // "Desk" on "Station", with "queue" and "onLevelInitialized".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    std::shared_ptr<Queue> m_queue;
    Ovra::OvVector<Ovra::PointF> m_workPositions;
};

} // namespace Cuv
