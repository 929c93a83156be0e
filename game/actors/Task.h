// Task: one unit of work an actor performs (walking somewhere, working at an object...). A
// task is a modifier, so scripted animations can run it too; the task system starts, finishes
// and cancels it.
#pragma once

#include "core/WeakRef.h"
#include "modifiers/Modifier.h"

namespace Cuv {

class Actor;

class Task : public Ovra::Modifier
{
public:
    // No actor yet.
    Task();
    ~Task() override;

    // The actor while its node lives, else null: a task outlives the actor it was given to.
    Actor* getActor() const;
    // An actor that is no node counts as none.
    void setActor(Actor* actor);

    // "Task" on "Modifier" (registering "Modifier" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Actor* m_actor = nullptr;
    // Tells whether m_actor still exists.
    Ovra::WeakRef<Ovra::GameNode> m_actorNode;
};

} // namespace Cuv
