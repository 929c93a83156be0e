// TasksAnimation and the task system's animation list: waiting for the actors, the locks,
// the script callbacks, skipping and the triggers.
#include "objects/TasksAnimation.h"

#include "testing/PlayerTesting.h"
#include "testing/TaskSystemTesting.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Cuv {
namespace {

using Testing::Log;
using Testing::LoggedTask;

// Runs animations through the task system's tick and checks when they start, lock their actors,
// tell the scripts and leave the list. Animations are made from Lua descriptions, as scripts make
// them, and are given logged tasks as members. The task callbacks of the task system are silenced,
// so the log holds the animations' start and finish beside the tasks' own lines. An animation
// without members ends in the frame it starts, which is why many tests add an endless task.
class TasksAnimationTest : public Testing::TaskSystemFixture
{
protected:
    void SetUp() override
    {
        TaskSystemFixture::SetUp();
        TasksAnimation::registerLuaClass(m_state.get());
        // Only the animations' own callbacks are noted here.
        run("function taskSystem.onTaskStart() end function taskSystem.onTaskFinish() end "
            "function taskSystem.onTaskCancel() end "
            "function taskSystem:onAnimationStarted(a) note('started ' .. a.name) end "
            "function taskSystem:onAnimationFinished(a) note('finished ' .. a.name) end");
    }
    void TearDown() override
    {
        // Done before the base teardown, while the Lua state can still run code.
        run("taskSystem.onAnimationStarted, taskSystem.onAnimationFinished = nil, nil");
        TaskSystemFixture::TearDown();
    }

    // An animation made by the script from a description, listing the actors of the Lua list.
    std::shared_ptr<TasksAnimation> animate(const char* desc, const char* actors = "{}")
    {
        return tasks->newAnimation(eval(desc), eval(actors));
    }
    // A task of the actor that runs until cancelled, started at once.
    std::shared_ptr<LoggedTask> busy(Actor* actor, const char* name)
    {
        auto task = std::make_shared<LoggedTask>(&log, name, -1);
        tasks->startTask(actor, task);
        return task;
    }
    // Counts the holds on the actor; a playing animation adds one for each actor it had listed at
    // its start.
    static int lockCount(const Actor* actor) { return actor->getLockable()->getLockCount(); }
};

TEST_F(TasksAnimationTest, AnExclusiveAnimationTiesUpEveryActorEvenBeforeItStarts)
{
    Object* a = makeActor("a");
    Object* b = makeActor("b");
    const auto other = busy(b, "other");
    const auto scene = animate("{ name = 'scene', exclusive = true }");
    scene->add(std::make_shared<LoggedTask>(&log, "member", 100));
    // True although the animation lists no actor and has not started: being exclusive is enough.
    EXPECT_TRUE(tasks->hasAnimationFor(a));
    EXPECT_TRUE(eval("taskSystem:hasAnimationFor(a)").toBool());
    queue(a, "wanted");
    take();
    a->updateTasks(16);
    EXPECT_EQ(pending(), 1) << "nobody gets a pending task";

    // It waits while any task runs, whoever's.
    tasks->tick(16);
    EXPECT_FALSE(scene->isStarted());
    // Empties the running list, which is all an exclusive animation waits for; the pending
    // "wanted" does not hold it up.
    tasks->cancelTask(other.get(), b);
    take();
    tasks->tick(16);
    EXPECT_TRUE(scene->isStarted());
    // The scripts hear of the start before any member is advanced, so this order is fixed.
    EXPECT_EQ(take(), (Log{"started scene", "member.start"}));
}

TEST_F(TasksAnimationTest, TheScriptListsEachActorOnceAndNamesFindTheOldest)
{
    Object* a = makeActor("a");
    Object* b = makeActor("b");
    // The entries come down to two actors: 5 is no actor, and a, given twice, is listed once.
    run("scene = taskSystem:newAnimation({ name = 'scene' }, { a, 5, 'b', a, x = b })");
    const TasksAnimation* scene = tasks->getScriptedAnimation("scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->actors.size(), 2);
    EXPECT_TRUE(eval("#scene:getActors() == 2 and scene:getActors()[1] == a").toBool());
    EXPECT_TRUE(tasks->hasAnimationFor(b));
    EXPECT_TRUE(eval("taskSystem:getScriptedAnimation('none') == nil").toBool());

    // Of two of one name, the older ends; the newer stays.
    run("newer = taskSystem:newAnimation({ name = 'scene' }, {})");
    // Without an endless member both animations would finish in the tick below, and the removal by
    // name would show nothing.
    for (const auto& animation : tasks->getAnimations())
        animation->add(std::make_shared<LoggedTask>(&log, "endless", -1));
    // Removing a name that no animation has changes nothing.
    run("taskSystem:removeAnimation('scene') taskSystem:removeAnimation('none')");
    // The removed animation leaves the list in this tick.
    tasks->tick(16);
    ASSERT_EQ(tasks->getAnimations().size(), 1);
    EXPECT_TRUE(eval("taskSystem:getScriptedAnimation('scene') == newer").toBool());
    EXPECT_FALSE(tasks->hasAnimationFor(a));
    run("scene, newer = nil, nil");
}

TEST_F(TasksAnimationTest, AFirstShowingIsNeverSkippableASecondFromOneSecond)
{
    Testing::ScopedPlayerApp players;
    for (int showing = 1; showing <= 2; ++showing) {
        const auto story = animate("{ name = 'story' }");
        story->add(std::make_shared<LoggedTask>(&log, "endless", -1));
        // The delay is 1000 and counts the frame of the start, so 999 is one short in either
        // showing. The next 5000 passes it, and then only the first showing still forbids the
        // skip.
        tasks->tick(999);
        EXPECT_FALSE(tasks->canSkipAnimation()) << showing;
        tasks->tick(5000);
        EXPECT_EQ(tasks->canSkipAnimation(), showing == 2) << showing;
        tasks->removeAnimation("story");
        // Lets the list drop the animation before the next round makes another of the same name.
        tasks->tick(0);
    }
    EXPECT_EQ(players.player->seenAnimations.count("_story_1_1_1"), 1);
    // A player elsewhere has not seen it.
    players.player->shiftId = 2;
    // Asking also marks the animation as seen for the player's present place, so the same question
    // answers true the second time. The order of these two checks matters.
    EXPECT_FALSE(players.player->checkAnimationSeen("story"));
    EXPECT_TRUE(players.player->checkAnimationSeen("story"));
}

TEST_F(TasksAnimationTest, AnAnimationWaitsForItsActorsWalkAndCountsItsSkipDelayFromItsStart)
{
    Object* a = makeActor("a");
    const auto walk = busy(a, "walk");
    const auto scene = animate("{ name = 'scene' }", "{ a }");
    scene->add(std::make_shared<LoggedTask>(&log, "endless", -1));
    // These 1500 would exceed the skip delay of 1000, yet the timer stays at 0, because a waiting
    // animation returns before it updates the timer or takes a lock.
    for (int i = 0; i < 3; ++i)
        tasks->tick(500);
    EXPECT_FALSE(scene->isStarted());
    EXPECT_EQ(scene->getSkipTimer().getTime(), 0);
    EXPECT_EQ(lockCount(a), 0);
    tasks->finishTask(walk.get(), a);
    // The animation starts in this tick and counts the whole of it: 300 now and 700 later make
    // exactly 1000.
    tasks->tick(300);
    EXPECT_TRUE(scene->isStarted());
    EXPECT_EQ(scene->getSkipTimer().getTime(), 300);
    EXPECT_EQ(lockCount(a), 1);
    EXPECT_FALSE(tasks->canSkipAnimation());
    tasks->tick(700);
    EXPECT_TRUE(tasks->canSkipAnimation());
}

// A paused animation stands where it is (its tasks, its skip delay, a skip of all story) and
// goes on from there once let go.
TEST_F(TasksAnimationTest, APausedAnimationStandsStillUntilLetGo)
{
    const auto scene = animate("{ name = 'scene' }");
    // The second task hangs on the first and so starts only after the first one's 200 are over.
    scene->add(std::make_shared<LoggedTask>(&log, "first", 200))->add(std::make_shared<LoggedTask>(&log, "second", 0));
    tasks->tick(100);
    scene->setPaused(true);
    // These 2500 would be more than enough to end the first task if the pause let any time
    // through.
    for (int i = 0; i < 5; ++i)
        tasks->tick(500);
    tasks->skipAnimations(true);
    EXPECT_FALSE(scene->hasEnded());
    EXPECT_EQ(scene->getSkipTimer().getTime(), 100);
    EXPECT_EQ(std::count(log.begin(), log.end(), "second.start"), 0);
    scene->setPaused(false);
    // The 100 before the pause and this 100 complete the first task; the short tick after it
    // leaves room for the second to start.
    tasks->tick(100);
    tasks->tick(16);
    EXPECT_EQ(std::count(log.begin(), log.end(), "second.start"), 1);
}

TEST_F(TasksAnimationTest, ALockedActorsNewTaskWaitsUntilTheAnimationIsDropped)
{
    Object* a = makeActor("a");
    const auto scene = animate("{ name = 'scene' }", "{ a }");
    scene->add(std::make_shared<LoggedTask>(&log, "endless", -1));
    tasks->tick(16);
    // Taken out of the list, the actor still stays locked while the animation runs.
    tasks->removeActorFromAnimations(a);
    queue(a, "later", -1);
    a->updateTasks(16);
    EXPECT_EQ(pending(), 1);
    tasks->removeAnimation("scene");
    // The test still holds the animation, so the lock is given back by its finish and not by its
    // destruction.
    tasks->tick(16);
    EXPECT_TRUE(tasks->getAnimations().empty());
    EXPECT_EQ(lockCount(a), 0);
    a->updateTasks(16);
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(a->getTasks().size(), 1);
}

TEST_F(TasksAnimationTest, TheScriptsHearOfTheStartAndOfOneEnd)
{
    const auto empty = animate("{ name = 'empty' }");
    tasks->tick(16);
    EXPECT_EQ(take(), (Log{"started empty", "finished empty"})) << "both in one frame";
    EXPECT_TRUE(tasks->getAnimations().empty());

    const auto told = animate("{ name = 'told' }");
    told->add(std::make_shared<LoggedTask>(&log, "short", 100));
    tasks->tick(16);
    // Sends the finish callback at once and marks it as sent; the real end later checks that mark
    // and stays silent.
    tasks->notifyAnimationsFinished();
    EXPECT_TRUE(told->isFinishedNotified());
    EXPECT_EQ(tasks->getAnimations().size(), 1) << "telling fast-forwards nothing";
    tasks->tick(100);
    // The scripts' "finished told" stands before "short.finish" because the word was sent while
    // the task was still running.
    EXPECT_EQ(take(), (Log{"started told", "short.start", "finished told", "short.finish"}))
        << "no second word of the end";
    EXPECT_TRUE(tasks->getAnimations().empty());
}

TEST_F(TasksAnimationTest, AnUnskippableTaskAnywhereInsideBlocksTheSkipButton)
{
    Testing::ScopedPlayerApp players;
    // Marks the animation as already seen, so that the rule for a first showing cannot be what
    // blocks the skip.
    players.player->seenAnimations.insert("_deep_1_1_1");
    const auto deep = animate("{ name = 'deep' }");
    const auto inner = deep->addGroup("outer")->addGroup("inner");
    inner->add(std::make_shared<LoggedTask>(&log, "a", -1));
    const auto fixed = std::make_shared<LoggedTask>(&log, "fixed", -1);
    fixed->setSkippable(false);
    // Hung on as a continuation two groups down, so the search has to go through both the contents
    // and the children at each level.
    inner->atEnd(fixed);
    EXPECT_TRUE(TasksAnimation::hasUnskippableTask(deep.get()));
    // Passes the skip delay, which leaves the unskippable task as the one thing in the way;
    // changing its flag alone then allows the skip.
    tasks->tick(2000);
    EXPECT_FALSE(tasks->canSkipAnimation());
    fixed->setSkippable(true);
    EXPECT_TRUE(tasks->canSkipAnimation());
    run("taskSystem:getScriptedAnimation('deep').animSkippable = false");
    EXPECT_FALSE(tasks->canSkipAnimation());
}

TEST_F(TasksAnimationTest, AFastForwardEndsTimedTasksAndStopsAtAnAnimationThatNeverEnds)
{
    const auto timed = animate("{ name = 'timed' }");
    timed->add(std::make_shared<LoggedTask>(&log, "timed", 5000));
    const auto stuck = animate("{ name = 'stuck' }");
    const auto never = std::make_shared<LoggedTask>(&log, "never", -1);
    // Not skippable and without a duration, so the fast-forward has no way to end it.
    never->setSkippable(false);
    stuck->add(never);
    animate("{ name = 'after' }");
    tasks->skipAnimations(false);
    // "stuck" and "after" remain. The log below has no "started after", so the fast-forward did
    // not go on to later animations.
    ASSERT_EQ(tasks->getAnimations().size(), 2);
    EXPECT_EQ(tasks->getAnimations().front(), stuck);
    EXPECT_TRUE(timed->isFinished());
    // The skipping state lasts only for the call, even when the call stops early.
    EXPECT_FALSE(tasks->isSkipping());
    EXPECT_EQ(take(), (Log{"started timed", "timed.start", "timed.finish", "finished timed", "started stuck",
                           "never.start"}));
}

TEST_F(TasksAnimationTest, OnlyAnAnimationTriggerWithAStringNameMakesOne)
{
    run("function taskSystem:createAnimation(name, root, params) "
        "  asked = name .. ' ' .. tostring(root) .. ' ' .. tostring(params and params.x) end");
    struct Case
    {
        const char* name;
        const char* params;
        bool handled;
        // What the callback must have noted; empty where it must not be called.
        const char* asked;
    };
    // The last row matters because Lua would join the number 3 to a string without complaint, so
    // the check for a string name has to come before the callback.
    const Case cases[] = {
        {"animation", "{ name = 'intro', root = 'r', params = { x = 2 } }", true, "intro r 2"},
        {"animation", "{ name = 'bare' }", true, "bare nil nil"},
        {"other", "{ name = 'intro' }", false, ""},
        {"animation", "'intro'", false, ""},
        {"animation", "{ name = 3 }", false, ""},
    };
    for (const Case& c : cases) {
        // Cleared for each row, or a trigger that is not handled would show the text of an earlier
        // one.
        run("asked = ''");
        EXPECT_EQ(eval((std::string("taskSystem:handleTrigger('") + c.name + "', " + c.params + ")").c_str())
                      .toBool(),
                  c.handled)
            << c.name << " " << c.params;
        EXPECT_EQ(eval("asked").toString(), Ovra::utf8string(c.asked)) << c.params;
    }
    EXPECT_TRUE(tasks->getAnimations().empty());
    run("taskSystem.createAnimation, asked = nil, nil");
}

} // namespace
} // namespace Cuv
