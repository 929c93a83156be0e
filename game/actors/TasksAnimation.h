// TasksAnimation: a scripted scene played by several actors: a named modifier group whose
// members are their tasks, and the actors taking part. So far it plays its members to the end
// and carries the one setting the task system's skip reads.
#pragma once

#include "core/OvVector.h"
#include "modifiers/ModifierGroup.h"

namespace Cuv {

class Actor;

class TasksAnimation : public Ovra::ModifierGroup
{
public:
    explicit TasksAnimation(const Ovra::utf8string& name = Ovra::utf8string());
    ~TasksAnimation() override;

    // One frame: starts the animation on first use, then its members and continuations;
    // once no member is left it finishes. Answers the time left over, negative while it runs.
    virtual int advance(int dt, int frameKey);
    // Whether the task system may drop it: its done flag or its finished bit.
    bool hasEnded() const { return getDoneFlag() || isFinished(); }

    Ovra::OvVector<Actor*> actors;
    // An exclusive animation ties up every actor, listed or not.
    bool exclusive = false;
    // Whether a skip made every frame (the player skips all story) may fast-forward it.
    bool allowAutoSkip = true;
    // Whether the player's skip button may fast-forward it.
    bool animSkippable = true;
};

} // namespace Cuv
