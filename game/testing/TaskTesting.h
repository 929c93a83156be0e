// Test doubles of the task side for the game's tests: a task system whose started list a
// test fills directly, and a work task whose protocol steps (start, the per-frame update,
// finish, cancel and click) a test calls directly, without a task system.
#pragma once

#include "lua/LuaCall.h"
#include "lua/LuaTableRef.h"
#include "objects/Actor.h"
#include "objects/Object.h"
#include "objects/TaskSystem.h"
#include "objects/WorkTask.h"
#include "world/Level.h"

#include <memory>

namespace Cuv::Testing {

class FakeTaskSystem : public TaskSystem
{
public:
    void addRunning(const std::shared_ptr<Task>& task) { m_runningTasks.pushBack(task); }
    // The first running task, else the first pending one, is over and leaves its list.
    void dropFirst()
    {
        if (!m_runningTasks.empty())
            m_runningTasks.eraseAt(0);
        else if (!m_pendingTasks.empty())
            m_pendingTasks.eraseAt(0);
    }
};

class ScriptedWorkTask : public WorkTask
{
public:
    // A negative duration never ends by the timer.
    explicit ScriptedWorkTask(int duration = 0) { setDuration(duration); }

    bool startWork() { return taskStart(); }
    bool updateWork(int dt) { return taskUpdate(dt); }
    void finishWork() { taskFinish(); }
    void cancelWork() { taskCancel(); }
    bool clickWork(float x, float y) { return click(x, y); }
};

} // namespace Cuv::Testing
