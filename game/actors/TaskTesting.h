// Test doubles of the task side for the game's tests: a task system whose started list a
// test fills directly, and a work task that drives its object's work callbacks in the order
// the work protocol gives (start, a timer and the work update per frame, finish, cancel and
// click), as the real one will through the task operations of the same names.
#pragma once

#include "actors/Actor.h"
#include "actors/TaskSystem.h"
#include "actors/WorkTask.h"
#include "level/Level.h"
#include "lua/LuaCall.h"
#include "lua/LuaTableRef.h"
#include "objects/Object.h"

#include <memory>

namespace Cuv::Testing {

class FakeTaskSystem : public TaskSystem
{
public:
    void addRunning(const std::shared_ptr<Task>& task) { m_runningTasks.pushBack(task); }
};

class ScriptedWorkTask : public WorkTask
{
public:
    // A negative duration never ends by the timer.
    explicit ScriptedWorkTask(int duration = 0) : m_duration(duration) {}

    // The level script's "onWorkStart" first; only its boolean false lets the object answer
    // (and then tells the actor). Anything but false starts the work.
    bool startWork()
    {
        Object* object = getWorkObject();
        if (!object)
            return false;
        Ovra::LuaVar answer = callOnLevel("onWorkStart");
        if (isFalse(answer)) {
            answer = Ovra::LuaTableRef(object->getLuaObject(), "onWorkStart").callMethod(this);
            callOnActor("onActorWorkStart");
        }
        return !isFalse(answer);
    }
    // One frame: the timer, then the object's work update, every frame; done when either says.
    bool updateWork(int dt)
    {
        Object* object = getWorkObject();
        if (!object)
            return true;
        if (m_duration >= 0)
            m_elapsed += dt;
        const bool expired = m_duration >= 0 && m_elapsed >= m_duration;
        const bool done = object->dispatchWorkUpdate(this, dt);
        return expired || done;
    }
    void finishWork()
    {
        Object* object = getWorkObject();
        if (!object)
            return;
        callOnLevel("onWorkFinish");
        Ovra::LuaTableRef(object->getLuaObject(), "onWorkFinish").callMethod(this);
        callOnActor("onActorWorkFinish");
    }
    void cancelWork()
    {
        if (Object* object = getWorkObject())
            Ovra::LuaTableRef(object->getLuaObject(), "onWorkCancel").callMethod(this);
    }
    bool clickWork(float x, float y)
    {
        Object* object = getWorkObject();
        if (!object)
            return false;
        return Ovra::LuaTableRef(object->getLuaObject(), "onWorkClick")
            .callMethod(this, static_cast<double>(x), static_cast<double>(y))
            .toBool();
    }

private:
    static bool isFalse(const Ovra::LuaVar& value) { return value.isBoolean() && !value.toBool(); }
    Ovra::LuaVar callOnLevel(const char* name)
    {
        if (!currentLevel)
            return Ovra::LuaVar();
        return Ovra::LuaTableRef(currentLevel->getLuaObject(), name).callMethod(this);
    }
    void callOnActor(const char* name)
    {
        Actor* actor = getActor();
        if (!actor)
            return;
        const Ovra::LuaVar hook = Ovra::LuaTableRef(actor->getLuaObject(), name).toLuaVar();
        if (hook.toBool())
            hook.call(actor->getLuaObject(), this);
    }

    int m_duration;
    int m_elapsed = 0;
};

} // namespace Cuv::Testing
