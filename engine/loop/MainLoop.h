// The main loop: window messages first, one at a time; a timed frame of the task manager
// whenever no message waits and the window can show it; 40 ms sleeps while it cannot.
#pragma once

#include "core/Clock.h"
#include "loop/TaskManager.h"
#include "lua/LuaVar.h"

#include <cstdint>
#include <memory>

namespace Ovra {

// What the loop needs of the application and its window.
class iMainLoopHost
{
public:
    virtual ~iMainLoopHost() = default;
    // The application's running flag, tested before every pass.
    virtual bool isRunning() = 0;
    // Handles one waiting window message; false when none was waiting.
    virtual bool handleOneMessage() = 0;
    // A window exists and is neither minimized nor in an inactive session.
    virtual bool isWindowUsable() = 0;
    // The application's task manager; may be null.
    virtual TaskManager* getTaskManager() = 0;
};

class MainLoop
{
public:
    // The pause of a pass that can show no frame.
    static constexpr int64_t kIdleSleepMs = 40;

    MainLoop(iMainLoopHost& host, iClock& clock) : m_host(host), m_clock(clock) {}

    // Passes until the running flag is false.
    void run();
    // One pass: a message, a frame or an idle sleep. Answers what it did.
    enum Pass
    {
        PassMessage,
        PassFrame,
        PassIdle,
    };
    Pass runPass();

private:
    iMainLoopHost& m_host;
    iClock& m_clock;
};

// The minimum frame interval a manifest's "maxFps" gives: 1000 / maxFps, both truncated to
// whole numbers. A value that is not a number of at least 1 keeps the default interval.
int64_t frameIntervalForMaxFps(const LuaVar& maxFps,
                               int64_t defaultInterval = TaskManager::kDefaultFrameInterval);

// The task manager of the manifest component "TaskManager" (key "maxFps").
std::shared_ptr<TaskManagerTimed> createTaskManagerFromDescription(const LuaVar& description,
                                                                   iClock& clock = steadyClock());

} // namespace Ovra
