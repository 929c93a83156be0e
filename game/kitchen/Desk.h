// Desk: a station that owns a customer queue; characters line up in front of it and the
// hero serves the first of each line.
#pragma once

#include "lua/ObjectFactory.h"
#include "objects/Station.h"

#include <memory>

namespace Cuv {

class Queue;

class Desk : public Station
{
public:
    using _Factory = Ovra::NodeFactory<Desk>;

    // Without a queue.
    Desk();
    ~Desk() override;

    // The desk's own queue; null when it has none.
    Queue* getQueue() override;
    void setQueue(const std::shared_ptr<Queue>& queue) { m_queue = queue; }

    // "Desk" on "Station".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    std::shared_ptr<Queue> m_queue;
};

} // namespace Cuv
