// Running the tasks of a frame, the frame statistics and the timed frame.
#include "loop/TaskManager.h"

#include <algorithm>

namespace Ovra {

TaskManager::TaskManager(iClock& clock) : m_clock(clock), m_now(clock.now())
{}

TaskManager::~TaskManager()
{
    clear();
}

int64_t TaskManager::resetStatistics()
{
    m_averageFrameTime = -1;
    m_lastSampleTime = m_now;
    m_framesAtLastSample = m_frameCount;
    return m_frameCount;
}

void TaskManager::runFrame()
{
    runTasks(static_cast<int64_t>(m_now - m_previous));
}

int TaskManager::indexOf(const iTask* task) const
{
    for (int i = 0; i < m_tasks.size(); ++i)
        if (m_tasks[i].get() == task)
            return i;
    return -1;
}

int TaskManager::lastPendingFor(const iTask* task) const
{
    int operation = 0;
    for (const Pending& entry : m_pending)
        if (entry.task.get() == task)
            operation = entry.operation;
    return operation;
}

void TaskManager::addTask(const std::shared_ptr<iTask>& task)
{
    if (!task)
        return;
    task->setManager(this);
    if (m_depth > 0) {
        m_pending.pushBack({PendingAdd, task});
        return;
    }
    if (indexOf(task.get()) < 0)
        m_tasks.pushBack(task);
}

void TaskManager::removeTask(const std::shared_ptr<iTask>& task)
{
    removeTask(task.get());
}

void TaskManager::removeTask(iTask* task)
{
    if (!task)
        return;
    const int index = indexOf(task);
    const int pending = m_depth > 0 ? lastPendingFor(task) : 0;
    // Already on its way out: a stop that removes its own task again ends here.
    if (pending == PendingRemove)
        return;
    // A task added during this run is not listed yet, but its removal must not be lost.
    if (index < 0 && pending != PendingAdd)
        return;
    // Held until stop has run, whatever the list does meanwhile.
    std::shared_ptr<iTask> held = index >= 0 ? m_tasks[index] : nullptr;
    if (!held) {
        for (const Pending& entry : m_pending)
            if (entry.task.get() == task)
                held = entry.task;
    }
    if (m_depth > 0)
        m_pending.pushBack({PendingRemove, held});
    else
        m_tasks.eraseAt(index);
    task->stop();
}

void TaskManager::clear()
{
    // Taken out first: a task's stop may reach back into the manager.
    OvVector<std::shared_ptr<iTask>> tasks;
    tasks.swap(m_tasks);
    m_pending.clear();
    for (const std::shared_ptr<iTask>& task : tasks) {
        task->setManager(nullptr);
        task->stop();
    }
}

void TaskManager::stampFrame()
{
    m_previous = m_now;
    m_now = m_clock.now();
}

void TaskManager::runTasks(int64_t elapsedMs)
{
    const int step = static_cast<int>(std::clamp<int64_t>(elapsedMs, INT32_MIN, INT32_MAX));
    ++m_depth;
    // Changes to the list wait in m_pending while the depth is above 0, so indexes hold.
    for (int i = 0; i < m_tasks.size(); ++i) {
        std::shared_ptr<iTask> task = m_tasks[i];
        if (task->isRemoveRequested()) {
            removeTask(task.get());
            continue;
        }
        // A task an earlier task removed this frame has been stopped: it does not run again.
        if (!task->isEnabled() || !task->getManager() || lastPendingFor(task.get()) == PendingRemove)
            continue;
        if (!task->isStarted()) {
            task->start();
            task->setStarted(true);
        }
        task->run(step);
    }
    if (--m_depth == 0)
        applyPending();
    sampleStatistics();
    ++m_frameCount;
}

void TaskManager::applyPending()
{
    // Applying may not add more: a task's stop runs outside any run, so it changes the list
    // directly.
    OvVector<Pending> pending;
    pending.swap(m_pending);
    for (const Pending& entry : pending) {
        const int index = indexOf(entry.task.get());
        if (entry.operation == PendingAdd) {
            if (index < 0)
                m_tasks.pushBack(entry.task);
        } else if (index >= 0) {
            m_tasks.eraseAt(index);
        }
    }
}

void TaskManager::sampleStatistics()
{
    if (m_statisticsPeriod <= 0)
        return;
    const int64_t sinceSample = static_cast<int64_t>(m_now - m_lastSampleTime);
    if (sinceSample < m_statisticsPeriod)
        return;
    // The first frame after a reset only starts a period: there are no frames to divide by.
    const int64_t frames = m_frameCount - m_framesAtLastSample;
    if (frames > 0)
        m_averageFrameTime = static_cast<float>(sinceSample) / static_cast<float>(frames);
    m_lastSampleTime = m_now;
    m_framesAtLastSample = m_frameCount;
    m_minFrameTime = 2147483647;
    m_maxFrameTime = -1;
}

void TaskManager::recordFrameTime(int64_t step)
{
    m_maxFrameTime = std::max(m_maxFrameTime, step);
    m_minFrameTime = std::min(m_minFrameTime, step);
}

void TaskManagerTimed::runFrame()
{
    int64_t step = static_cast<int64_t>(m_now - m_previous);
    if (step < getMinFrameInterval()) {
        m_clock.sleep(getMinFrameInterval() - step);
        m_now = m_clock.now();
        step = static_cast<int64_t>(m_now - m_previous);
    }
    recordFrameTime(step);
    runTasks(std::min(step, kMaxFrameStep));
}

} // namespace Ovra
