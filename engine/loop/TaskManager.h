// TaskManager: runs its tasks once per frame in the order they were added, keeps frame
// statistics, and defers changes to its list made while tasks run.
#pragma once

#include "core/Clock.h"
#include "core/OvVector.h"
#include "loop/iTask.h"

#include <cstdint>
#include <memory>

namespace Ovra {

class TaskManager
{
public:
    static constexpr int64_t kDefaultFrameInterval = 16;
    static constexpr int64_t kDefaultStatisticsPeriod = 1000;

    // Time comes from the clock: the frame stamps, and the sleeps of the timed manager.
    explicit TaskManager(iClock& clock = steadyClock());
    // Stops every task.
    virtual ~TaskManager();
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // Restarts the statistics period; answers the frames run so far.
    virtual int64_t resetStatistics();
    // One frame: runs the tasks with the time since the previous frame.
    virtual void runFrame();

    // Appends the task unless it is already listed and makes this its manager; while tasks
    // run the addition waits until the outermost run ends.
    void addTask(const std::shared_ptr<iTask>& task);
    // Stops the task and removes it, at the end of the outermost run while tasks run.
    void removeTask(const std::shared_ptr<iTask>& task);
    void removeTask(iTask* task);
    // Detaches and stops every task, in order, and empties the lists.
    void clear();

    // The main loop's frame stamp: the previous frame's time moves back, the clock is read.
    void stampFrame();
    void runTasks(int64_t elapsedMs);

    const OvVector<std::shared_ptr<iTask>>& getTasks() const { return m_tasks; }
    int64_t getFrameCount() const { return m_frameCount; }
    uint64_t getNow() const { return m_now; }
    uint64_t getPrevious() const { return m_previous; }
    int64_t getMinFrameTime() const { return m_minFrameTime; }
    int64_t getMaxFrameTime() const { return m_maxFrameTime; }
    float getAverageFrameTime() const { return m_averageFrameTime; }
    int64_t getMinFrameInterval() const { return m_minFrameInterval; }
    void setMinFrameInterval(int64_t ms) { m_minFrameInterval = ms; }
    int64_t getStatisticsPeriod() const { return m_statisticsPeriod; }
    // 0 or less switches the statistics off.
    void setStatisticsPeriod(int64_t ms) { m_statisticsPeriod = ms; }
    iClock& getClock() const { return m_clock; }

protected:
    // Keeps the shortest and longest step of the statistics period.
    void recordFrameTime(int64_t step);

    iClock& m_clock;
    int64_t m_frameCount = 0;
    uint64_t m_now = 0;
    uint64_t m_previous = 0;

private:
    enum PendingOperation
    {
        PendingAdd = 1,
        PendingRemove = 2,
    };
    struct Pending
    {
        int operation;
        std::shared_ptr<iTask> task;
    };

    int indexOf(const iTask* task) const;
    // The last change waiting for the task: PendingAdd, PendingRemove or 0.
    int lastPendingFor(const iTask* task) const;
    void applyPending();
    void sampleStatistics();

    int64_t m_minFrameTime = 2147483647;
    int64_t m_maxFrameTime = -1;
    float m_averageFrameTime = -1;
    int64_t m_minFrameInterval = kDefaultFrameInterval;
    int64_t m_statisticsPeriod = kDefaultStatisticsPeriod;
    uint64_t m_lastSampleTime = 0;
    int64_t m_framesAtLastSample = 0;
    OvVector<std::shared_ptr<iTask>> m_tasks;
    OvVector<Pending> m_pending;
    int m_depth = 0;
};

// The program's task manager: frames are at least the minimum interval apart (it sleeps
// for the rest) and advance the game by at most 100 ms.
class TaskManagerTimed : public TaskManager
{
public:
    static constexpr int64_t kMaxFrameStep = 100;

    using TaskManager::TaskManager;
    void runFrame() override;
};

} // namespace Ovra
