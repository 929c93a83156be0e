// Tests of a task's life through the task system: the callback orders of a start, a finish
// and a cancel, the timer rule, the script's "actor", a task outliving its actor, tasks made
// from script values, and a task run by a scripted animation.
#include "objects/Task.h"

#include "objects/TasksAnimation.h"
#include "testing/TaskSystemTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Testing::Log;
using Testing::LoggedTask;

// Drives tasks through the fixture's task system and checks the callbacks they leave in a shared
// log. A test queues or starts a task, advances time with updateTasks on the actor or tick on the
// task system, then compares the log and the counts of running and pending tasks. take() hands
// over the log and empties it, so each comparison covers only what came since the last one. The
// first update of a queued task starts it; its time counts from the next.
class TaskTest : public Testing::TaskSystemFixture
{};

TEST_F(TaskTest, StartFinishAndCancelCallTheirCallbacksInOneOrder)
{
    enum Ending
    {
        None,
        Update,
        Cancel
    };
    struct Case
    {
        const char* what;
        // A veto comes from the script before the task's own start, so that start is not called.
        bool veto;
        // What the task's start answers; false turns the start into a cancel after "task.start" is
        // already logged.
        bool startResult;
        Ending ending;
        Log expected;
        bool runs;
    };
    // A finish tells the actor first and last, with the task system and the task between; a cancel
    // begins with the task and ends with the task system. A vetoed or refused start never reaches
    // "a.onTaskStart" but runs through the whole cancel order.
    const Case cases[] = {
        {"start",
         false,
         true,
         None,
         {"a.onTaskAssigned", "ts.onTaskStart", "task.start", "a.onTaskStart"},
         true},
        {"finish",
         false,
         true,
         Update,
         {"a.onTaskAssigned", "ts.onTaskStart", "task.start", "a.onTaskStart", "a.onTaskFinishing",
          "ts.onTaskFinish", "task.finish", "a.onTaskFinished"},
         false},
        {"cancel",
         false,
         true,
         Cancel,
         {"a.onTaskAssigned", "ts.onTaskStart", "task.start", "a.onTaskStart", "task.cancel",
          "a.onTaskCancel", "ts.onTaskCancel"},
         false},
        {"veto",
         true,
         true,
         None,
         {"a.onTaskAssigned", "ts.onTaskStart", "task.cancel", "a.onTaskCancel", "ts.onTaskCancel"},
         false},
        {"refused",
         false,
         false,
         None,
         {"a.onTaskAssigned", "ts.onTaskStart", "task.start", "task.cancel", "a.onTaskCancel",
          "ts.onTaskCancel"},
         false},
    };
    Object* a = makeActor("a");
    for (const Case& c : cases) {
        // Set for every row because the global outlives a row: "refused" follows "veto" and needs
        // it false again.
        m_state->getGlobal("vetoStart") = c.veto;
        const auto task = queue(a);
        // Must come before the update below, which is where the task's start is called.
        task->startResult = c.startResult;
        a->updateTasks(16);
        if (c.ending == Update)
            a->updateTasks(16);
        else if (c.ending == Cancel)
            tasks->cancelTask(task.get(), a);
        EXPECT_EQ(take(), c.expected) << c.what;
        EXPECT_EQ(running(), c.runs ? 1 : 0) << c.what;
        EXPECT_EQ(pending(), 0) << c.what;
        EXPECT_EQ(a->getCurrentTask(), c.runs ? task : nullptr) << c.what;
        // An ended task has both the finished bit and the done flag, whether it was finished,
        // cancelled or never got going.
        EXPECT_EQ(task->isFinished() && task->getDoneFlag(), !c.runs) << c.what;
        // Ends the task that the "start" row leaves running, so the next row meets an idle actor;
        // the take() after it throws away the callbacks of this cancel.
        a->cancelTasks();
        take();
    }
}

TEST_F(TaskTest, TheTimerEndsATaskInTheFrameItsTimesReachTheDuration)
{
    struct Case
    {
        int duration;
        std::vector<int> frames;
        int endsAfter; // frames after the start; -1 for never
    };
    // In the first row 600 + 600 + 600 + 199 is 1999, one short, and the fifth frame's 1 reaches
    // 2000, so the last frame is not used. Duration 0 still needs one frame after the start, and
    // -1 is not reached even by three million.
    const Case cases[] = {
        {2000, {600, 600, 600, 199, 1, 5}, 5},
        {2000, {1000, 1000, 5}, 2},
        {0, {1, 1}, 1},
        {-1, {1000000, 1000000, 1000000}, -1},
    };
    Object* a = makeActor("a");
    for (const Case& c : cases) {
        const auto task = queue(a, "task", c.duration);
        a->updateTasks(7); // the start: no time counts yet
        // Doubles as the loop's stop mark and as the expected value of a task that never ends.
        int ended = -1;
        for (int i = 0; i < static_cast<int>(c.frames.size()) && ended < 0; ++i) {
            a->updateTasks(c.frames[i]);
            if (task->isFinished())
                ended = i + 1;
        }
        EXPECT_EQ(ended, c.endsAfter) << c.duration;
        a->cancelTasks();
    }
}

TEST_F(TaskTest, AnEndlessTaskEndsOnlyByCancelOrSkip)
{
    Object* a = makeActor("a");
    const auto skipped = queue(a, "skipped", -1);
    a->updateTasks(16);
    a->updateTasks(1000000);
    EXPECT_FALSE(skipped->isFinished());
    // Skipping alone ends nothing here; the task ends in the next update that sees the flag.
    tasks->setSkipping(true);
    a->updateTasks(16);
    EXPECT_TRUE(skipped->isFinished());
    // Must be off again before the next endless task, which is expected to live until its cancel.
    tasks->setSkipping(false);

    const auto cancelled = queue(a, "cancelled", -1);
    a->updateTasks(16);
    a->updateTasks(1000000);
    take();
    // A nil task is accepted and calls no callback.
    run("taskSystem:cancelTask(nil)");
    EXPECT_TRUE(take().empty());
    m_state->getGlobal("t") = cancelled->getLuaObject();
    run("taskSystem:cancelTask(t) t = nil");
    EXPECT_EQ(take(), (Log{"cancelled.cancel", "a.onTaskCancel", "ts.onTaskCancel"}));
    EXPECT_TRUE(cancelled->isFinished());
    EXPECT_EQ(running(), 0);
}

TEST_F(TaskTest, TheScriptsActorIsAnActorByTableOrNameElseNone)
{
    Object* a = makeActor("a");
    Object* b = makeActor("b");
    // A node that the level can find by name but that is no Actor, to tell a failed cast from a
    // failed search.
    Ovra::SmartPtr<SpriteExt> plain(new SpriteExt());
    plain->setName("plain");
    level->addChild(plain);
    const auto task = std::make_shared<Task>();
    m_state->getGlobal("t") = task->getLuaObject();
    struct Case
    {
        const char* assignment;
        Actor* expected;
    };
    // The rows depend on their order, as each starts with the actor the last one left. The empty
    // name shows that a is kept, and every row that expects none follows one that set an actor, so
    // the clearing can be seen.
    const Case cases[] = {
        {"t.actor = a", a},   {"t.actor = ''", a},
        {"t.actor = 'b'", b}, {"t.actor = 'plain'", nullptr},
        {"t.actor = 'b'", b}, {"t.actor = 'nobody'", nullptr},
        {"t.actor = b", b},   {"t.actor = nil", nullptr},
        {"t.actor = a", a},   {"t.actor = 5", nullptr},
    };
    for (const Case& c : cases) {
        run(c.assignment);
        EXPECT_EQ(task->getActor(), c.expected) << c.assignment;
        EXPECT_EQ(eval("t.actor").isNil(), c.expected == nullptr) << c.assignment;
    }
    EXPECT_TRUE(eval("(function() t.actor = b return t.actor == b end)()").toBool());
    run("t.duration = 250 t.skippable = false t.skipped = true");
    EXPECT_EQ(task->getDuration(), 250);
    EXPECT_FALSE(task->isSkippable());
    EXPECT_TRUE(task->isSkipped());
    // The timer counts 100, which is short of 250, then 150 more, which reaches it. That "skipped"
    // is already true does not make the first update answer true.
    EXPECT_TRUE(
        eval("t.timer == t.timer and t.duration == 250 and not t:update(100) and t:update(150)").toBool());
    EXPECT_TRUE(eval("t.workTarget == nil").toBool());
    run("t = nil");
}

TEST_F(TaskTest, ATaskOutlivesItsActorAndGoesToAnActorThatTakesUnassignedOnes)
{
    Object* b = makeActor("b");
    // This is what lets b take a task that has no actor.
    run("function b:acceptsTask(task) return true end");
    // Held by this pointer and not made by makeActor, so that dropping the pointer below destroys
    // the actor.
    auto a = Ovra::SmartPtr<Object>(new Object());
    a->setName("a");
    const auto started = std::make_shared<LoggedTask>(&log, "started", -1);
    a->addTask(started);
    a->updateTasks(16);
    const auto waiting = queue(a.get(), "waiting");
    EXPECT_EQ(running(), 1);
    m_state->getGlobal("t") = waiting->getLuaObject();
    // Empties the log so that the check after the actor's end sees only what that end calls.
    take();

    a = nullptr;
    EXPECT_EQ(waiting->getActor(), nullptr);
    EXPECT_TRUE(eval("t.actor == nil").toBool());
    // Its started task leaves the running list without a word; its pending one stays.
    EXPECT_EQ(running(), 0);
    EXPECT_EQ(pending(), 1);
    EXPECT_TRUE(take().empty());
    // The task is neither finished nor cancelled, just no longer listed.
    EXPECT_FALSE(started->isFinished());

    b->updateTasks(16);
    EXPECT_EQ(waiting->getActor(), b);
    EXPECT_EQ(b->getCurrentTask(), waiting);
    EXPECT_EQ(take(), (Log{"b.onTaskAssigned", "ts.onTaskStart", "waiting.start", "b.onTaskStart"}));
    run("t = nil");
}

TEST_F(TaskTest, ScriptsQueueWhatMakesATaskAndNothingElse)
{
    Object* a = makeActor("a");
    m_state->getGlobal("ts") = tasks->getLuaObject();
    EXPECT_TRUE(eval("ts:addTask{ class = 'Task', actor = a, duration = 30 } ~= nil").toBool());
    EXPECT_TRUE(eval("ts:addTaskAtFront{ class = 'Task', name = 'first' } ~= nil").toBool());
    // None of these describes a task: both functions must answer nil and queue nothing, which the
    // count of two below confirms.
    for (const char* value : {"42", "function() end", "{ x = 1 }", "nil", "'a'"})
        EXPECT_TRUE(
            eval((std::string("ts:addTask(") + value + ") == nil and ts:addTaskAtFront(" + value + ") == nil")
                     .c_str())
                .toBool())
            << value;
    // Fatal on failure, because the lines below index both entries.
    ASSERT_EQ(pending(), 2);
    EXPECT_EQ(tasks->getPendingTasks()[0]->getName(), Ovra::utf8string("first"));
    EXPECT_EQ(tasks->getPendingTasks()[1]->getActor(), a);
    EXPECT_EQ(tasks->getPendingTasks()[1]->getDuration(), 30);
    // A modifier's own table is that modifier: queued again, it is listed twice.
    m_state->getGlobal("t") = tasks->getPendingTasks()[1]->getLuaObject();
    EXPECT_TRUE(eval("ts:addTask(t) == t").toBool());
    EXPECT_EQ(pending(), 3);
    EXPECT_TRUE(
        eval("ts:hasTaskFor(a) and ts:hasAnyTaskFor(a) and not ts:hasAnimationFor(a) and not ts.skipping")
            .toBool());
    run("ts, t = nil, nil");
}

TEST_F(TaskTest, ACancelTakesTheTaskOutOfBothLists)
{
    Object* a = makeActor("a");
    // Not updated yet, so this cancel meets a task that is only pending; the second half cancels a
    // running one.
    const auto later = queue(a, "later");
    m_state->getGlobal("t") = later->getLuaObject();
    run("taskSystem:cancelTask(t) t = nil");
    EXPECT_EQ(pending(), 0);
    a->updateTasks(16);
    EXPECT_EQ(a->getCurrentTask(), nullptr);

    const auto now = queue(a, "now", -1);
    a->updateTasks(16);
    const auto isNow = [&](Task* task) { return task == now.get(); };
    EXPECT_EQ(tasks->countTasks(isNow), 1);
    a->cancelTasks();
    EXPECT_EQ(tasks->countTasks(isNow), 0);
    EXPECT_EQ(tasks->findRunningTaskFor(isNow), nullptr);
    EXPECT_EQ(running(), 0);
}

TEST_F(TaskTest, ATaskStartedTwiceIsListedTwiceAndAFinishTakesOneOut)
{
    Object* a = makeActor("a");
    const auto task = std::make_shared<LoggedTask>(&log, "task", -1);
    // Calling startTask directly passes by the pending list, and nothing refuses a task that is
    // already running.
    EXPECT_TRUE(tasks->startTask(a, task));
    EXPECT_TRUE(tasks->startTask(a, task));
    EXPECT_EQ(running(), 2);
    tasks->finishTask(task.get(), a);
    EXPECT_EQ(running(), 1);
    // The actor's own list is empty after one finish, although the task system still lists the
    // task once.
    EXPECT_TRUE(a->getTasks().empty());
}

TEST_F(TaskTest, AnAnimationRunsItsTaskThroughTheTaskSystem)
{
    Object* a = makeActor("a");
    auto animation = std::make_shared<TasksAnimation>("scene");
    const auto task = std::make_shared<LoggedTask>(&log, "task", 100);
    // The animation's actor list stays empty, so it waits for nobody; the actor set here is what
    // brings in the "a." callbacks, which the vetoed task below lacks.
    task->setActor(a);
    animation->add(task);
    tasks->addAnimation(animation);
    tasks->tick(16);
    EXPECT_EQ(take(), (Log{"a.onTaskAssigned", "ts.onTaskStart", "task.start", "a.onTaskStart"}));
    EXPECT_EQ(running(), 1);
    // Two steps of 50 make up the task's 100, so the end falls in the second.
    tasks->tick(50);
    tasks->tick(50);
    EXPECT_EQ(take(), (Log{"a.onTaskFinishing", "ts.onTaskFinish", "task.finish", "a.onTaskFinished"}));
    EXPECT_EQ(running(), 0);
    EXPECT_TRUE(tasks->getAnimations().empty());

    // Vetoed, the task ends in the animation at once; while skipping, an endless one ends too.
    m_state->getGlobal("vetoStart") = true;
    auto vetoed = std::make_shared<TasksAnimation>("vetoed");
    vetoed->add(std::make_shared<LoggedTask>(&log, "vetoed", -1));
    tasks->addAnimation(vetoed);
    tasks->tick(16);
    EXPECT_EQ(take(), (Log{"ts.onTaskStart", "vetoed.cancel", "ts.onTaskCancel"}));
    EXPECT_TRUE(tasks->getAnimations().empty());
    // With the veto still on, the endless task would be cancelled at its start and prove nothing
    // about skipping.
    m_state->getGlobal("vetoStart") = false;
    auto endless = std::make_shared<TasksAnimation>("endless");
    endless->add(std::make_shared<LoggedTask>(&log, "endless", -1));
    tasks->addAnimation(endless);
    tasks->skipAnimations(false);
    EXPECT_TRUE(tasks->getAnimations().empty());
    EXPECT_EQ(running(), 0);
}

} // namespace
} // namespace Cuv
