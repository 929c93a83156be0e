// FollowCharacter: a staff character whose home moves with another level object: of the
// candidate spots in its table's "waitPositions", the one nearest to the followed object. It
// asks to go home once per return period while it has no work, and a new walk cancels all
// it was doing.
#pragma once

#include "actors/StationaryCharacter.h"
#include "core/utf8string.h"
#include "lua/ObjectFactory.h"

namespace Cuv {

class FollowCharacter : public StationaryCharacter
{
public:
    using _Factory = Ovra::NodeFactory<FollowCharacter>;

    // Candidates this far from the followed object or further are never chosen.
    static constexpr float NearEnough = 10000.0f;

    // Following nothing.
    FollowCharacter();
    // The stationary character's copy, following the same object.
    FollowCharacter(const FollowCharacter& other);
    ~FollowCharacter() override;

    // A new walk, while isStaffTime, cancels every task of the character,
    // of any kind; the new one is queued afterwards.
    void onTaskAdded(Task* task) override;
    Ovra::SmartPtr<CuvCharacter> clone() override;
    // The first nearest candidate closer than NearEnough to the followed object, in the
    // table's iteration order; the character's own location when none is, or when the
    // followed object is not in the level (logged).
    Ovra::PointF getWaitPosition() override;
    // The script is asked, then the return timer starts over at once.
    void backToWaitPosition() override;

    const Ovra::utf8string& getFollowObject() const { return m_followObject; }
    void setFollowObject(const Ovra::utf8string& name) { m_followObject = name; }

    // "FollowCharacter" on "StationaryCharacter".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::utf8string m_followObject;
};

} // namespace Cuv
