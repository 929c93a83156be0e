// StationaryCharacter: the return timer, the walk replacement, the copy, the setup and the
// Lua class.
#include "actors/StationaryCharacter.h"

#include "lua/LuaClass.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "objects/TaskSystem.h"
#include "objects/WorkTask.h"
#include "world/Level.h"
#include "world/iShift.h"

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;

StationaryCharacter::StationaryCharacter()
{
    setLuaClass("StationaryCharacter");
}

// m_stationaryActive is missing from the initializer list, so a copy starts with its in-class
// default of true even when the source was switched off. The timer is copied whole: a source
// stopped at 500 of 3000 ms gives a stopped copy at 500 of 3000.
StationaryCharacter::StationaryCharacter(const StationaryCharacter& other)
    : CuvCharacter(other), m_waitPosition(other.m_waitPosition), m_returnTimer(other.m_returnTimer)
{
    setLuaClass("StationaryCharacter");
}

StationaryCharacter::~StationaryCharacter() = default;

Ovra::SmartPtr<CuvCharacter> StationaryCharacter::clone()
{
    return Ovra::SmartPtr<CuvCharacter>(new StationaryCharacter(*this));
}

void StationaryCharacter::setup(const LuaVar& desc)
{
    // Has to run first: the fallback home below is getLocation(), which is the described spot only
    // once the base has applied x and y.
    CuvCharacter::setup(desc);
    const LuaVar position = desc.isTable() ? LuaTableRef(desc, "waitPosition").toLuaVar() : LuaVar();
    // A table that gives one coordinate leaves the other at the value m_waitPosition already had,
    // not at the character's location.
    if (position.isTable())
        Ovra::pointFromLua(position, m_waitPosition);
    else
        m_waitPosition = getLocation();
    const LuaVar duration = desc.isTable() ? LuaTableRef(desc, "backToSpotDuration").toLuaVar() : LuaVar();
    // Anything but a number keeps the present duration. Fractions are cut off, so 1500.9 becomes
    // 1500, and a negative duration is accepted but never expires. The reset makes the new
    // duration count from 0.
    if (duration.isNumber()) {
        m_returnTimer.setDuration(Ovra::LuaIndexing::truncateToInt(duration.toNumber()));
        m_returnTimer.reset();
    }
}

bool StationaryCharacter::isStaffTime() const
{
    if (!m_stationaryActive || !currentLevel || currentLevel->getPauseCounter() > 0)
        return false;
    // From state 5 on the staff walk out: no more going home, nor replacing the walk out.
    const iShift* shift = currentLevel->getShift();
    // A level without a shift has no end of shift, so the rules apply there for as long as it is
    // not paused.
    return !shift || !shift->isStaffTimeOver();
}

void StationaryCharacter::onTaskAdded(Task* task)
{
    TaskSystem* tasks = getTaskSystem();
    if (!tasks || !isStaffTime() || !tasks->isWalk(task))
        return;
    // The true limits the cancelling to walks, so a work task in progress stays listed when a walk
    // is added.
    tasks->cancelAllTasksFor(this, true);
}

bool StationaryCharacter::hasWorkTask() const
{
    // The entries are weak: one whose task is gone locks to null, the cast of null gives null, and
    // the loop moves on.
    for (const std::weak_ptr<Task>& entry : getTasks())
        if (const std::shared_ptr<Task> task = entry.lock(); dynamic_cast<WorkTask*>(task.get()))
            return true;
    return false;
}

void StationaryCharacter::tick(int elapsedMs)
{
    // The script's callback may drop the last other hold on the character.
    const Ovra::SmartPtr<Ovra::GameNode> keep(this);
    CuvCharacter::tick(elapsedMs);
    // Comes last because it may run the script's callback.
    advanceReturnTimer(elapsedMs);
}

void StationaryCharacter::advanceReturnTimer(int elapsedMs)
{
    if (!isStaffTime())
        return;
    // Returns without updating, so the count stays 0 in every frame that still has work. With 2500
    // ms and frames of 100, the frame in which the work is gone counts 100, and the 24th after it
    // reaches 2500.
    if (hasWorkTask()) {
        m_returnTimer.setActive(true);
        m_returnTimer.reset();
        return;
    }
    // Stays inactive after a call home until the branch above sees work again.
    if (!m_returnTimer.isActive())
        return;
    m_returnTimer.update(elapsedMs);
    if (m_returnTimer.expired())
        backToWaitPosition();
}

Ovra::PointF StationaryCharacter::getWaitPosition()
{
    return m_waitPosition;
}

void StationaryCharacter::backToWaitPosition()
{
    // Once per spell without work.
    m_returnTimer.setActive(false);
    LuaTableRef(getLuaObject(), "backToWaitPosition").callMethod();
}

void StationaryCharacter::registerLuaClass(Ovra::LuaState* state)
{
    // The parent class has to exist before createLuaClass can name it.
    if (!Ovra::hasLuaClass("CuvCharacter", state))
        CuvCharacter::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("StationaryCharacter", state, "CuvCharacter");
    if (cls.isNil())
        return;
    using S = StationaryCharacter;
    Ovra::bindSelfGetter(cls, "waitPosition",
                         Ovra::withSelf<S, LuaVar>([](S& s) { return Ovra::pointToLuaTable(s.getWaitPosition()); }));
    // A coordinate not given keeps its value.
    Ovra::bindSelfSetter(cls, "waitPosition", Ovra::withSelf<S, void, LuaVar>([](S& s, const LuaVar& value) {
                             // Starts from the present home so that pointFromLua overwrites only
                             // what the script gave: from (5, 6), { y = 8 } leads to (5, 8).
                             Ovra::PointF position = s.m_waitPosition;
                             Ovra::pointFromLua(value, position);
                             s.setWaitPosition(position);
                         }));
    Ovra::bindSelfGetter(cls, "stationaryActive", &S::isStationaryActive);
    Ovra::bindSelfSetter(cls, "stationaryActive", &S::setStationaryActive);
    Ovra::bindSelfGetter(cls, "hasWorkTask", &S::hasWorkTask);
    Ovra::bindSelfMethod(cls, "resetTimer", &S::resetTimer);
}

} // namespace Cuv
