// TasksAnimation: a scripted scene played by several actors: a named modifier group whose
// members are their tasks, the actors taking part, the locks it holds on them while it plays
// and the settings that decide whether the player may skip it.
#pragma once

#include "core/OvVector.h"
#include "lua/ObjectFactory.h"
#include "modifiers/ModifierGroup.h"
#include "render/LockHolder.h"
#include "sprites/Timer.h"

#include <memory>

namespace Cuv {

class Actor;

class TasksAnimation : public Ovra::ModifierGroup
{
public:
    using _Factory = Ovra::SharedFactoryOf<TasksAnimation>;

    explicit TasksAnimation(const Ovra::utf8string& name = Ovra::utf8string());
    ~TasksAnimation() override;

    // One frame from the task system: nothing once ended or while paused (the level holds
    // a story behind the card that opens the shift), else the group's step below.
    int advance(int dt, int frameKey);
    // Waits until its actors are free; then locks them, tells the scripts, and plays its
    // members (the skip timer runs only from then). Once no member is left it finishes and
    // tells the scripts. Answers the time left over, negative while it runs.
    int updateChildren(int dt, int frameKey) override;
    // Sets the finished bit once and gives the actors' locks back; the members are left as
    // they are, an animation ended early simply stops advancing them.
    void finish() override;
    // Whether the task system may drop it: its done flag or its finished bit.
    bool hasEnded() const { return getDoneFlag() || isFinished(); }

    // Exclusive: nothing runs in the whole task system. Otherwise none of the actors works.
    bool canStart() const;
    // Sends "onAnimationFinished" now; the animation's own end then sends none.
    void notifyFinished();
    // Whether a task that may not be skipped sits among the members or continuations of m,
    // at any depth.
    static bool hasUnskippableTask(const Ovra::Modifier* m);

    bool isStarted() const { return m_started; }
    bool isFinishedNotified() const { return m_finishedNotified; }
    Timer& getSkipTimer() { return m_skipTimer; }
    const Timer& getSkipTimer() const { return m_skipTimer; }
    // A new array of the actors' tables, in list order.
    Ovra::LuaVar luaGetActors() const;

    // "TasksAnimation" on "ModifierGroup" (registering "ModifierGroup" first when missing).
    static void registerLuaClass(Ovra::LuaState* state);

    Ovra::OvVector<Actor*> actors;
    // An exclusive animation ties up every actor, listed or not.
    bool exclusive = false;
    // Whether a skip made every frame (the player skips all story) may fast-forward it.
    bool allowAutoSkip = true;
    // Whether the player's skip button may fast-forward it.
    bool animSkippable = true;

private:
    // A method call on the current level's task system table with this animation.
    void tellScripts(const char* callback);

    Ovra::OvVector<std::unique_ptr<Ovra::LockHolder>> m_actorLocks;
    bool m_started = false;
    // The delay before the player may skip the animation.
    Timer m_skipTimer{1000, true};
    bool m_finishedNotified = false;
};

} // namespace Cuv
