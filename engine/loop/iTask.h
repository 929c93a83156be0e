// iTask: a piece of per-frame work the task manager runs once per frame with the frame's
// time step.
#pragma once

#include "core/utf8string.h"

namespace Ovra {

class TaskManager;

class iTask
{
public:
    explicit iTask(const utf8string& name = utf8string()) : m_name(name) {}
    virtual ~iTask() = default;

    // Before the first run.
    virtual void start() {}
    virtual void run(int elapsedMs) { (void)elapsedMs; }
    // When the task is removed from its manager or the manager is cleared.
    virtual void stop() {}
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }

    const utf8string& getName() const { return m_name; }
    bool isEnabled() const { return m_enabled; }
    // The task retires itself: it is removed at the end of the frame's run.
    void requestRemove() { m_removeRequested = true; }
    bool isRemoveRequested() const { return m_removeRequested; }
    TaskManager* getManager() const { return m_manager; }
    void setManager(TaskManager* manager) { m_manager = manager; }
    bool isStarted() const { return m_started; }
    void setStarted(bool started) { m_started = started; }
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }

private:
    utf8string m_name;
    bool m_enabled = true;
    bool m_removeRequested = false;
    TaskManager* m_manager = nullptr;
    bool m_started = false;
    bool m_busy = false;
};

} // namespace Ovra
