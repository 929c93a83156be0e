// QueuePosition: one place of a queue's line where a character stands, a level object or a
// point, and the spot that holds it.
#pragma once

#include "core/Interface.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"
#include "world/Target.h"

#include <memory>

namespace Cuv {

class Object;
class Queue;
class QueueSpot;

class QueuePosition : public Ovra::BaseObject, public Ovra::LuaObject, public TargetStandIn
{
public:
    using _Factory = Ovra::SharedFactoryOf<QueuePosition>;

    // Without a target or a queue: what the factory makes.
    QueuePosition();
    QueuePosition(const Ovra::PointF& at, Queue* queue);
    QueuePosition(Object* object, Queue* queue);
    ~QueuePosition() override;

    // Where a character of this position stands.
    const Target& getTarget() const { return m_target; }
    // As a target's stand-in (actors/QueueTargets.cpp): a target made of a position is a copy of its target.
    Target standInTarget() const override;
    bool isFollowed() const override;
    Queue* getQueue() const { return m_queue; }
    // The spot standing on the position; empty when the position is free.
    std::shared_ptr<QueueSpot> getSpot() const { return m_spot.lock(); }
    void setSpot(const std::shared_ptr<QueueSpot>& spot) { m_spot = spot; }
    // Occupied by a character that has reported reaching its spot; it stays arrived while the
    // queue moves its spot and it walks to the new place.
    bool isArrived() const;

    // "QueuePosition" on "LuaObject", without members.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Target m_target;
    std::weak_ptr<QueueSpot> m_spot;
    Queue* m_queue = nullptr;
};

} // namespace Cuv
