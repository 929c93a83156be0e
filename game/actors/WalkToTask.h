// WalkToTask: the task that walks a character to a target along a path found on the level's
// walk grid (or a straight line), follows the target when it moves, and waits in line at a
// queue spot behind the front of a sorted queue until the queue moves it up.
#pragma once

#include "objects/Task.h"
#include "world/Grid.h"
#include "world/Path.h"
#include "world/Target.h"

namespace Ovra {
class Graphics;
}

namespace Cuv {

class Character;

// The walk grid weighs its cells by walks under way through GridWalk, which getPath and
// isMoving below answer.
class WalkToTask : public Task, public GridWalk
{
public:
    using _Factory = Ovra::SharedFactoryOf<WalkToTask>;

    // The factory's: no target and no actor.
    WalkToTask();
    // The caller gives the task to an actor.
    explicit WalkToTask(const Target& target);
    // For the actor at once: the task system's own walk.
    WalkToTask(const Target& target, Actor* actor);
    ~WalkToTask() override;

    // Plans the path, faces the way and starts the walk animation; false when the actor is no
    // live character or already stands on the target.
    bool taskStart() override;
    // One step of the walk; true once the character arrived (or cannot walk any more).
    bool taskUpdate(int dt) override;
    void taskFinish() override;
    void taskCancel() override;

    // The path just walked, black with a white shadow; nothing while not moving.
    virtual void drawPath(Ovra::Graphics& graphics) const;

    // Replans from the actor's floor position: path finding on the current grid unless the
    // walk is "straight" or shorter than a cell, else (or when no path is found) the straight
    // line to the target's rounded position.
    void planPath();
    // Whether the character stands on the target at that position, running the arrival
    // actions when it does; behind the front of a sorted queue it starts waiting instead.
    bool checkArrival(const Ovra::PointF& position);
    // The facing of a step: left or right only when it is more across than along.
    static int directionFromDelta(float dx, float dy);

    const Target& getTarget() const { return m_target; }
    void setTarget(const Target& target) { m_target = target; }
    Path& getPath() { return m_path; }
    const Path& getPath() const override { return m_path; }
    // Set only while the walk is moving its actor along the path.
    bool isMoving() const override { return m_moving; }
    void setMoving(bool moving) { m_moving = moving; }
    bool isWaitingInQueue() const { return m_waitingInQueue; }
    bool getPlayDefaultOnFinish() const { return m_playDefaultOnFinish; }
    void setPlayDefaultOnFinish(bool play) { m_playDefaultOnFinish = play; }

    // "WalkToTask" on "Task" (registering "Task" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // The actor while it is a live character.
    Character* character() const;
    void playWalkAnimation(Character* character);
    void luaSetTarget(const Ovra::LuaVar& value);

    Ovra::PointF m_startPoint;
    Target m_target = Target::nowhere();
    Ovra::PointF m_lastTargetPosition;
    Path m_path;
    float m_pathDistance = 0.0f;
    bool m_waitingInQueue = false;
    bool m_playDefaultOnFinish = false;
    bool m_moving = false;
};

} // namespace Cuv
