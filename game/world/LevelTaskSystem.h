// LevelTaskSystem: the level's task system as the level core sees it: its frame (the node's
// tick), fast-forwarding the scripted animations, and the running tasks' part in the
// pointer. The actors' TaskSystem is the one there is; the level holds it through this base
// so that the level core needs nothing of tasks or actors.
#pragma once

#include "core/SmartPtr.h"
#include "scene/GameNode.h"

namespace Cuv {

class SpriteExt;

class LevelTaskSystem : public Ovra::GameNode
{
public:
    using Ovra::GameNode::GameNode;

    // Runs every scripted animation to its end at once; with onlyAutoSkippable, one that
    // refuses an automatic skip stops the pass.
    virtual void skipAnimations(bool onlyAutoSkippable) = 0;
    // The object the first running task that names one wants under the pointer; null when
    // none names one.
    virtual Ovra::SmartPtr<SpriteExt> getTasksMouseOverObject() const = 0;
    // Every running task hears the click, even after one has taken it; whether one took it.
    virtual bool clickRunningTasks(float x, float y) = 0;
};

} // namespace Cuv
