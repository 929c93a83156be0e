// Desk: construction, its queue and work positions, the description and the Lua class.
#include "kitchen/Desk.h"

#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "core/DebugLog.h"
#include "kitchen/LevelDeskBindings.h"
#include "lua/LuaCall.h"
#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "scene/SceneHost.h"
#include "world/Level.h"
#include "world/Room.h"

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;

namespace {

// What rooms, below the kitchen, ask of the desks whose queues they name.
Queue* findDeskQueue(const Ovra::utf8string& deskName)
{
    Desk* desk = currentLevel ? currentLevel->getDesk(deskName) : nullptr;
    return desk ? desk->getQueue() : nullptr;
}

void initDeskQueue(Queue& queue)
{
    queue.init();
}

Ovra::LuaObject* deskQueueObject(Queue* queue)
{
    return queue;
}

} // namespace

Desk::Desk()
{
    setLuaClass("Desk");
    // Rooms find queues only once there is a desk to keep one.
    Room::DeskQueues& queues = Room::deskQueues();
    queues.find = &findDeskQueue;
    queues.init = &initDeskQueue;
    queues.luaObject = &deskQueueObject;
}

Desk::~Desk() = default;

Queue* Desk::getQueue()
{
    return m_queue.get();
}

void Desk::onLevelInitialized()
{
    if (!m_queue) {
        Ovra::debugLog("Desk", "desk '" + getName().bytes() + "' has no queue to initialise");
        return;
    }
    m_queue->init();
}

void Desk::setup(const LuaVar& desc)
{
    Station::setup(desc);
    setExitPos(PointF());
    if (!desc.isTable())
        return;

    const LuaVar queueDesc = Ovra::LuaTableRef(desc, "queueDesc").toLuaVar();
    m_queue = nullptr;
    if (!queueDesc.isNil())
        if (Ovra::ObjectFactory* factory = Ovra::hostObjectFactory())
            m_queue = std::dynamic_pointer_cast<Queue>(factory->createShared(queueDesc));

    const LuaVar points = Ovra::LuaTableRef(desc, "workPositions").toLuaVar();
    if (!points.isTable())
        return;
    for (const auto& entry : points) {
        PointF point;
        Ovra::pointFromLua(entry.value(), point);
        m_workPositions.pushBack(point);
    }
}

PointF Desk::getWorkPosition(const QueueSpot* spot) const
{
    const std::shared_ptr<QueuePosition> position = spot ? spot->getQueuePosition() : nullptr;
    const int line = m_queue && position ? m_queue->findLine(position.get()) : -1;
    if (line >= 0 && line < m_workPositions.size())
        return m_workPositions[line];
    Ovra::debugLog("Desk", "desk '" + getName().bytes() + "' has no work position for queue line " +
                               std::to_string(line) + "; its own work position is used");
    return getWorkPos();
}

void Desk::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Station", state))
        Station::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Desk", state, "Station");
    if (cls.isNil())
        return;
    bindLevelDeskMembers(state);
    Ovra::bindSelfGetter(cls, "queue", &Desk::getQueue);
    Ovra::bindReadOnly(cls, "queue");
    Ovra::bindSelfMethod(cls, "onLevelInitialized", &Desk::onLevelInitialized);
}

// The member of "Level" that names desks; the rest of the class is in world/Level_lua.cpp.
void bindLevelDeskMembers(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Level", state))
        Level::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::getLuaClass("Level", state);
    if (cls.isNil())
        return;
    // As for the rest of the class: only a live level as self runs an entry.
    Ovra::bindSelfMethod(cls, "getDesk",
                         Ovra::withSelf<Level, Desk*, Ovra::utf8string>(
                             [](Level& l, Ovra::utf8string name) { return l.getDesk<Desk>(name); }));
}

} // namespace Cuv
