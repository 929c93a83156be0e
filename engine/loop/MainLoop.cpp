// The main loop's passes and the task manager of the manifest.
#include "loop/MainLoop.h"

#include "lua/LuaTableRef.h"

#include <cmath>

namespace Ovra {

void MainLoop::run()
{
    while (m_host.isRunning())
        runPass();
}

MainLoop::Pass MainLoop::runPass()
{
    if (m_host.handleOneMessage())
        return PassMessage;
    // A window without a task manager has nothing to run: it idles like a hidden one.
    TaskManager* manager = m_host.isWindowUsable() ? m_host.getTaskManager() : nullptr;
    if (!manager) {
        m_clock.sleep(kIdleSleepMs);
        return PassIdle;
    }
    manager->stampFrame();
    manager->runFrame();
    return PassFrame;
}

int64_t frameIntervalForMaxFps(const LuaVar& maxFps, int64_t defaultInterval)
{
    if (!maxFps.isNumber())
        return defaultInterval;
    const double fps = std::trunc(maxFps.toNumber());
    // NaN fails the comparison and keeps the default as well.
    if (!(fps >= 1))
        return defaultInterval;
    if (fps > 1000)
        return 0;
    return 1000 / static_cast<int64_t>(fps);
}

std::shared_ptr<TaskManagerTimed> createTaskManagerFromDescription(const LuaVar& description, iClock& clock)
{
    auto manager = std::make_shared<TaskManagerTimed>(clock);
    if (description.isTable())
        manager->setMinFrameInterval(frameIntervalForMaxFps(LuaTableRef(description, "maxFps").toLuaVar()));
    return manager;
}

} // namespace Ovra
