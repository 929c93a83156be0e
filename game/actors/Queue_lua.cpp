// The queue's Lua class "Queue": what scripts read of its lines and the positions it hands out.
#include "actors/Queue.h"

#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"

namespace Cuv {

using Ovra::LuaVar;

namespace {

// Lets scripts read a queue's state, switch its sorting and ask for positions. Bodies that take
// the queue by reference are wrapped into functions on a queue pointer; the result and argument
// types are spelled out at each use, since they can't be deduced from a lambda.
template <typename R, typename... A, typename F> std::function<R(Queue*, A...)> onQueue(F body)
{
    return Ovra::withSelf<Queue, R, A...>(body);
}

} // namespace

void Queue::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Queue", state, "LuaObject");
    if (cls.isNil())
        return;

    using Q = Queue;
    Ovra::bindSelfGetter(cls, "hasFreePosition", &Q::hasFreePosition);
    Ovra::bindSelfGetter(cls, "numLines", &Q::getNumLines);
    Ovra::bindSelfGetter(cls, "firstSpot", &Q::getFirstSpot);
    Ovra::bindSelfGetter(cls, "spots", onQueue<LuaVar>([](Q& q) {
                             LuaVar spots = LuaVar::newTable(q.getLuaObject().getState());
                             // Lua lists start at 1, so the length operator counts all the spots.
                             int index = 1;
                             for (const std::shared_ptr<QueueSpot>& spot : q.getSpots())
                                 spots[index++] = spot->getLuaObject();
                             return spots;
                         }));
    Ovra::bindSelfSetter(cls, "autoSort", &Q::setAutoSort);
    // The raw pointer outlives the temporary shared pointer because the queue's lines own the
    // position; an empty result becomes null.
    Ovra::bindSelfMethod(cls, "getBestQueuePosition",
                         onQueue<QueuePosition*>([](Q& q) { return q.getBestQueuePosition().get(); }));
    Ovra::bindSelfMethod(cls, "getRandomQueuePosition",
                         onQueue<QueuePosition*>([](Q& q) { return q.getRandomQueuePosition().get(); }));
    // Line and index go through unchanged, so scripts count both from 0 here, unlike in the
    // "spots" list.
    Ovra::bindSelfMethod(cls, "getQueuePosition",
                         onQueue<QueuePosition*, int, int>([](Q& q, int line, int index) {
                             return q.getQueuePosition(line, index).get();
                         }));
}

} // namespace Cuv
