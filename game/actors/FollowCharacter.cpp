// FollowCharacter: the nearest home, the repeated return, the walk that cancels everything and
// the Lua class.
#include "actors/FollowCharacter.h"

#include "core/DebugLog.h"
#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "objects/Object.h"
#include "objects/TaskSystem.h"
#include "world/Level.h"

#include <cmath>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::PointF;

// Keeps a staff character close to an object that may move. The return timer leads to
// backToWaitPosition(), which arms the timer again, while getWaitPosition() works out the home
// afresh on each call from where the followed object is now. Separately, onTaskAdded() clears the
// character's tasks when a walk arrives.
FollowCharacter::FollowCharacter()
{
    setLuaClass("FollowCharacter");
}

FollowCharacter::FollowCharacter(const FollowCharacter& other)
    : StationaryCharacter(other), m_followObject(other.m_followObject)
{
    setLuaClass("FollowCharacter");
}

FollowCharacter::~FollowCharacter() = default;

Ovra::SmartPtr<CuvCharacter> FollowCharacter::clone()
{
    return Ovra::SmartPtr<CuvCharacter>(new FollowCharacter(*this));
}

void FollowCharacter::onTaskAdded(Task* task)
{
    TaskSystem* tasks = getTaskSystem();
    if (!tasks || !isStaffTime() || !tasks->isWalk(task))
        return;
    // The arriving walk is not queued yet at this point, so it survives the sweep that drops
    // everything older.
    tasks->cancelAllTasksFor(this, false);
}

PointF FollowCharacter::getWaitPosition()
{
    PointF result = getLocation();
    // The object is looked up by name on each call and no pointer is kept, so it may leave the
    // level between calls.
    const Object* followed = currentLevel ? currentLevel->findByName(m_followObject) : nullptr;
    if (!followed) {
        // Nothing to measure from: the character stays where it is.
        Ovra::debugLog("FollowCharacter", "'" + getName().bytes() + "' follows '" + m_followObject.bytes() +
                                              "', which is not in the level");
        return result;
    }
    const PointF reference = followed->getLocation();
    const LuaVar candidates = LuaTableRef(getLuaObject(), "waitPositions").toLuaVar();
    if (!candidates.isTable())
        return result;
    // Starting from the limit and comparing with a strict "less than" rules out a spot exactly
    // 10000 away, accepts one at 9999, and lets the earlier of two equally near spots win.
    float best = NearEnough;
    for (const Ovra::LuaVarIterator& entry : candidates) {
        const LuaVar& candidate = entry.value();
        if (!candidate.isTable())
            continue;
        const float x = static_cast<float>(LuaTableRef(candidate, "x").toLuaVar().toNumber());
        const float y = static_cast<float>(LuaTableRef(candidate, "y").toLuaVar().toNumber());
        const float distance = std::sqrt((x - reference.x) * (x - reference.x) + (y - reference.y) * (y - reference.y));
        if (distance < best) {
            best = distance;
            result = candidate.toPoint();
        }
    }
    return result;
}

void FollowCharacter::backToWaitPosition()
{
    StationaryCharacter::backToWaitPosition();
    // Asked again every period, so the character keeps up with what it follows.
    getReturnTimer().setActive(true);
    // The period restarts from zero after the base class has done its part: with a duration of
    // 4000 and frames of 100, the calls come at frames 40, 80 and 120.
    getReturnTimer().reset();
}

void FollowCharacter::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("StationaryCharacter", state))
        StationaryCharacter::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("FollowCharacter", state, "StationaryCharacter");
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "followObject", &FollowCharacter::getFollowObject);
    Ovra::bindSelfSetter(cls, "followObject",
                         Ovra::withSelf<FollowCharacter, void, Ovra::utf8string>(
                             [](FollowCharacter& f, const Ovra::utf8string& name) { f.setFollowObject(name); }));
}

} // namespace Cuv
