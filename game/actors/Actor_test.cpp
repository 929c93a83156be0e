// Tests of the actor side as far as it stands: the task system an actor is tied to, its lock,
// task actors that die, the task system's queue and searches, and the Lua globals the level
// keeps for its task system and hero.
#include "objects/Actor.h"

#include "actors/Character.h"
#include "actors/WalkToTask.h"
#include "objects/TasksAnimation.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "testing/TaskSystemTesting.h"
#include "testing/TaskTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Notes the tasks it hears of before they are queued.
class NotedObject : public Object
{
public:
    // Called from inside addTask. The size noted here is that of the queue at the moment of the
    // call, so 0 for a first task shows that the call came before the push.
    void onTaskAdded(Task* task) override
    {
        // Raw pointers, kept only to be compared. The test holds the shared pointers that keep the
        // tasks alive.
        added.push_back(task);
        queuedWhenAdded.push_back(getTaskSystem()->getPendingTasks().size());
    }
    std::vector<Task*> added;
    // Runs parallel to added: entry i is the number of pending tasks when added[i] was announced.
    std::vector<int> queuedWhenAdded;
};

class ActorTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        // Object goes before Character because Character's Lua class has Object's as its __parent.
        Object::registerLuaClass(m_state.get());
        Character::registerLuaClass(m_state.get());
        Level::registerLuaClass(m_state.get());
        TaskSystem::registerLuaClass(m_state.get());
        WorkTask::registerLuaClass(m_state.get());
        // The level starts without a task system. A test that needs one calls createTaskSystem(),
        // and objects made before that have none.
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        currentLevel = level;
    }
    void TearDown() override
    {
        // Undoes SetUp backwards: first the global, then the fixture's own reference, and the base
        // class last.
        currentLevel = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    SmartPtr<Testing::TestLevel> level;
};

TEST_F(ActorTest, ActorsKeepTheTaskSystemOfTheirLevelWeakly)
{
    // An object looks up the task system once, when it is made. This one therefore still has none
    // after the level gets its own.
    const SmartPtr<Object> before(new Object());
    SmartPtr<TaskSystem> taskSystem = level->createTaskSystem();
    EXPECT_EQ(Level::getCurrentTaskSystem(), taskSystem.get());
    EXPECT_TRUE(eval("taskSystem ~= nil and getmetatable(taskSystem) == getClass('TaskSystem')").toBool());
    EXPECT_EQ(taskSystem->getName(), Ovra::utf8string("TASKSYSTEM"));
    const SmartPtr<Object> after(new Object());
    EXPECT_EQ(before->getTaskSystem(), nullptr);
    EXPECT_EQ(after->getTaskSystem(), taskSystem.get());
    // A copy is an actor of the level current when it is made.
    const SmartPtr<Object> copy(new Object(*before));
    // The original has no task system, so this one cannot have been copied from it.
    EXPECT_EQ(copy->getTaskSystem(), taskSystem.get());

    // A new task system replaces the level's; the old one dies with its last holder.
    level->createTaskSystem();
    // The local pointer still holds the old system, so the new one cannot have been given the same
    // address.
    EXPECT_NE(Level::getCurrentTaskSystem(), taskSystem.get());
    EXPECT_EQ(after->getTaskSystem(), taskSystem.get());
    // Lets go of the last strong reference. The object's weak one then reads as null instead of
    // dangling.
    taskSystem = nullptr;
    EXPECT_EQ(after->getTaskSystem(), nullptr);
    // Without a task system no time is used up, and the whole step of 16 comes back.
    EXPECT_EQ(after->updateTasks(16), 16);
}

TEST_F(ActorTest, LockHoldersNestAndTheLastOneFrees)
{
    const SmartPtr<Object> object(new Object());
    {
        const Ovra::LockHolder first = object->lock();
        const Ovra::LockHolder second = object->lock();
        EXPECT_TRUE(first.isHeld() && second.isHeld());
        // Each holder adds one to the count and takes it off in its destructor, so it goes 0, 2
        // and back to 0 at the end of the block.
        EXPECT_EQ(object->getLockable()->getLockCount(), 2);
    }
    EXPECT_EQ(object->getLockable()->getLockCount(), 0);
}

TEST_F(ActorTest, TaskLosesItsActorWhenTheActorGoes)
{
    // Declared outside the block so that the task outlives its actor.
    auto task = std::make_shared<Task>();
    EXPECT_EQ(task->getActor(), nullptr);
    {
        const SmartPtr<Object> actor(new Object());
        task->setActor(actor.get());
        EXPECT_EQ(task->getActor(), actor.get());
    }
    EXPECT_EQ(task->getActor(), nullptr);
}

TEST_F(ActorTest, QueueingTellsTheActorFirstAndIgnoresNothing)
{
    const SmartPtr<TaskSystem> taskSystem = level->createTaskSystem();
    const SmartPtr<NotedObject> actor(new NotedObject());
    auto own = std::make_shared<Task>();
    own->setActor(actor.get());
    auto unassigned = std::make_shared<Task>();
    taskSystem->addTask(own);
    // A null task is dropped without a word: three calls leave two pending tasks.
    taskSystem->addTask(nullptr);
    taskSystem->addTask(unassigned);
    ASSERT_EQ(taskSystem->getPendingTasks().size(), 2);
    EXPECT_EQ(taskSystem->getPendingTasks()[0], own);
    // Only the task's own actor is told, so the unassigned task does not show up here.
    EXPECT_EQ(actor->added, (std::vector<Task*>{own.get()}));
    EXPECT_EQ(actor->queuedWhenAdded, (std::vector<int>{0}));
    EXPECT_EQ(taskSystem->findPendingTaskFor([](Task* task) { return task->getActor() == nullptr; }),
              unassigned.get());
    // The predicate accepts everything, so null means that nothing is running: queueing alone
    // starts no task, that takes an actor's update.
    EXPECT_EQ(taskSystem->findRunningTaskFor([](Task*) { return true; }), nullptr);
    // Two pending and none running.
    EXPECT_EQ(taskSystem->countTasks([](Task*) { return true; }), 2);
}

TEST_F(ActorTest, HeroGlobalFollowsTheLevelsHero)
{
    EXPECT_EQ(Level::getCurrentHero(), nullptr);
    const SmartPtr<Character> hero(new Character());
    level->setHero(hero);
    EXPECT_EQ(Level::getCurrentHero(), hero.get());
    EXPECT_TRUE(eval("hero ~= nil and getmetatable(hero) == getClass('Character') and "
                     "getClass('Character').__parent == getClass('Object')")
                    .toBool());
    // The local pointer still holds the character, so the global goes because the level has no
    // hero, not because the object died.
    level->setHero(nullptr);
    EXPECT_TRUE(eval("hero == nil").toBool());
}

// The per-actor step: who gets which task when, walks first, and the actor's own answers.
class ActorStepTest : public Testing::TaskSystemFixture
{
protected:
    // A task at a point, given to the actor.
    std::shared_ptr<Testing::LoggedTask> queueAt(Actor* actor, const char* name, float x, float y)
    {
        auto task = std::make_shared<Testing::LoggedTask>(&log, name, 0);
        // The target is set before the task is queued, so whatever addTask calls already sees it.
        task->target = Target::atPoint({x, y});
        actor->addTask(task);
        return task;
    }
};

using Testing::Log;

TEST_F(ActorStepTest, AnActorsTasksStartInSuccessiveFramesAndNotWhileRefused)
{
    Object* a = makeActor("a");
    const auto first = queue(a, "first");
    const auto second = queue(a, "second");
    // Takes one task from the queue although two are waiting.
    a->updateTasks(16);
    EXPECT_EQ(a->getCurrentTask(), first);
    a->updateTasks(16); // first ends: the actor is free only from the next frame on
    EXPECT_TRUE(first->isFinished());
    EXPECT_EQ(a->getCurrentTask(), nullptr);
    a->updateTasks(16);
    EXPECT_EQ(a->getCurrentTask(), second);

    // Not accepting: the running task goes on and ends, nothing new starts.
    const auto third = queue(a, "third");
    // The field is read at each step, so a script can switch it between frames.
    run("a.acceptingTasks = false");
    a->updateTasks(16);
    EXPECT_TRUE(second->isFinished());
    a->updateTasks(16);
    EXPECT_EQ(a->getCurrentTask(), nullptr);
    // Refusing leaves the task in the queue, which is why it can start once the actor accepts
    // again.
    EXPECT_EQ(pending(), 1);
    run("a.acceptingTasks = true");
    a->updateTasks(16);
    EXPECT_EQ(a->getCurrentTask(), third);
}

TEST_F(ActorStepTest, AHeldLockStopsTheActorsTimeWithoutMakingItUp)
{
    Object* a = makeActor("a");
    const auto task = queue(a, "task", 100);
    // This step only starts the task, and its 16 do not count towards the duration of 100: the
    // timer still reads 0 below.
    a->updateTasks(16);
    {
        const Ovra::LockHolder hold = a->lock();
        a->updateTasks(500);
        EXPECT_FALSE(task->isFinished());
        EXPECT_EQ(task->getTimer().getTime(), 0);
    }
    // 60 and then 40 make up exactly 100. Had the 500 spent under the lock counted, the task would
    // have ended already here.
    a->updateTasks(60);
    EXPECT_FALSE(task->isFinished());
    a->updateTasks(40);
    EXPECT_TRUE(task->isFinished());

    // Locked, an actor takes no new task either.
    const auto next = queue(a, "next");
    // Held to the end of the test, so the task never leaves the queue.
    const Ovra::LockHolder hold = a->lock();
    a->updateTasks(16);
    EXPECT_EQ(pending(), 1);
}

TEST_F(ActorStepTest, AnUnassignedTaskGoesToTheFirstActorThatApprovesIt)
{
    Object* plain = makeActor("plain");
    // Has no acceptsTask at all. That is enough to start its own task but not to be given an
    // unassigned one.
    Object* refusing = makeActor("refusing");
    Object* taking = makeActor("taking");
    Object* late = makeActor("late");
    run("function refusing:acceptsTask(task) return false end "
        "function taking:acceptsTask(task) return true end "
        "function late:acceptsTask(task) return true end");
    const auto task = queue(nullptr, "free");
    // Another actor's task is never offered.
    const auto others = queue(plain, "others", -1);
    // The order of the updates decides. Both taking and late would approve, but taking is asked
    // first and the task is gone when late has its turn.
    for (Object* actor : {plain, refusing, taking, late})
        actor->updateTasks(16);
    EXPECT_EQ(plain->getCurrentTask(), others);
    EXPECT_EQ(refusing->getCurrentTask(), nullptr);
    EXPECT_EQ(taking->getCurrentTask(), task);
    // Taking an unassigned task also makes the actor its owner.
    EXPECT_EQ(task->getActor(), taking);
    EXPECT_EQ(late->getCurrentTask(), nullptr);
}

TEST_F(ActorStepTest, AWalkComesFirstUnlessTheActorStandsExactlyAtTheWork)
{
    struct Case
    {
        float x;
        float y;
        bool walks;
    };
    // The comparison has no tolerance: a thousandth off on either axis is enough for a walk.
    const Case cases[] = {{100.0f, 50.0f, false}, {100.001f, 50.0f, true}, {100.0f, 49.999f, true}};
    for (const Case& c : cases) {
        // Each case gets a new actor at the same point, since a walk moves it.
        Object* a = makeActor("a", 100.0f, 50.0f);
        const auto task = queueAt(a, "task", c.x, c.y);
        a->updateTasks(16);
        if (!c.walks) {
            EXPECT_EQ(a->getCurrentTask(), task) << c.x;
            continue;
        }
        // The walk runs while the task waits in its place; it starts in the frame after the
        // walk put the actor there.
        EXPECT_TRUE(tasks->isWalk(a->getCurrentTask().get())) << c.x;
        EXPECT_EQ(pending(), 1) << c.x;
        a->updateTasks(16);
        a->updateTasks(16);
        EXPECT_EQ(a->getCurrentTask(), nullptr) << c.x;
        // Exact equality matters here. An actor left slightly off the target would be sent on
        // another walk instead of starting the task.
        EXPECT_EQ(a->getFloorPosition(), (Ovra::PointF{c.x, c.y})) << c.x;
        a->updateTasks(16);
        EXPECT_EQ(a->getCurrentTask(), task) << c.x;
        EXPECT_EQ(pending(), 0) << c.x;
        a->cancelTasks();
    }
    // One walk for each of the two cases off the spot, and none for the exact one.
    EXPECT_EQ(walksMade, 2);
}

TEST_F(ActorStepTest, EveryWalkVetoedTheTaskStartsWhereTheActorStands)
{
    Object* a = makeActor("a");
    // A true result vetoes the start. The task's duration is 0, so it passes, while the walk has a
    // negative one and is refused.
    run("taskSystem.onTaskStart = function(self, task) note('ts.onTaskStart') return task.duration < 0 end");
    const auto task = queueAt(a, "task", 10.0f, 0.0f);
    a->updateTasks(16);
    EXPECT_EQ(a->getCurrentTask(), task);
    // The first five entries are the walk: assigned, vetoed, cancelled. The last four are the task
    // itself, started in the same step without the actor having moved.
    EXPECT_EQ(take(),
              (Log{"a.onTaskAssigned", "ts.onTaskStart", "walk.cancel", "a.onTaskCancel", "ts.onTaskCancel",
                   "a.onTaskAssigned", "ts.onTaskStart", "task.start", "a.onTaskStart"}));
    run("watchTaskSystem()");
}

TEST_F(ActorStepTest, RefusedStartsTryTheNextTaskInTheSameFrame)
{
    Object* a = makeActor("a");
    const auto refused = queue(a, "refused");
    // Makes the task's own start fail, as opposed to a veto from a script.
    refused->startResult = false;
    const auto next = queue(a, "next");
    a->updateTasks(16);
    EXPECT_EQ(a->getCurrentTask(), next);
    EXPECT_EQ(pending(), 0);
    // A task whose start fails is finished and out of the queue, not kept for another try. Unlike
    // after a task that ran and ended, the actor need not wait for the next frame.
    EXPECT_TRUE(refused->isFinished());
}

TEST_F(ActorStepTest, TheGamesWalkMovesOnlyCharactersAndKnowsWalks)
{
    // An object that is no character cannot walk: the walk is refused, the task starts there.
    WalkToTask::registerLuaClass(m_state.get());
    // Puts the game's own walk in place of the fixture's.
    tasks->setWalkFactory(TaskSystem::defaultWalkFactory());
    Object* a = makeActor("a");
    const auto task = queueAt(a, "task", 10.0f, 0.0f);
    const auto walk = std::make_shared<WalkToTask>();
    a->addTask(walk);
    a->updateTasks(16);
    EXPECT_EQ(a->getCurrentTask(), task);
    EXPECT_TRUE(tasks->isWalk(walk.get()));
    EXPECT_FALSE(tasks->isWalk(task.get()));
    // With true only walks are cancelled. The one queued by hand is still pending and goes as
    // well, while the running task is no walk and stays.
    tasks->cancelAllTasksFor(a, true);
    EXPECT_EQ(pending(), 0);
    EXPECT_TRUE(walk->isFinished());
    EXPECT_EQ(a->getCurrentTask(), task);
}

TEST_F(ActorStepTest, CancellingAllOfAnActorsTasksLeavesUnassignedOnes)
{
    Object* a = makeActor("a");
    Object* b = makeActor("b");
    // The actor does not stand at (5, 5), so the next step starts a walk and leaves this task
    // pending.
    const auto walking = queueAt(a, "far", 5.0f, 5.0f);
    a->updateTasks(16);
    const auto own = queue(a, "own");
    const auto free = queue(nullptr, "free");
    const auto others = queue(b, "others");
    // Only walks: the started walk goes, the pending tasks stay.
    tasks->cancelAllTasksFor(a, true);
    EXPECT_EQ(a->getCurrentTask(), nullptr);
    // The tasks far, own, free and others. Cancelling the walk does not take along the task it was
    // made for.
    EXPECT_EQ(pending(), 4);
    // Empties the log, so that the comparison below sees only what the script's call does.
    take();
    m_state->getGlobal("ts") = tasks->getLuaObject();
    // Without the second argument the call covers tasks of every kind.
    run("ts:cancelAllTasksFor(a) ts = nil");
    // The pending tasks are cancelled in queue order, and for each the task hears of it first,
    // then the actor, then the task system.
    EXPECT_EQ(take(), (Log{"far.cancel", "a.onTaskCancel", "ts.onTaskCancel", "own.cancel", "a.onTaskCancel",
                           "ts.onTaskCancel"}));
    ASSERT_EQ(pending(), 2);
    EXPECT_EQ(tasks->getPendingTasks()[0], free);
    EXPECT_EQ(tasks->getPendingTasks()[1], others);
}

TEST_F(ActorStepTest, ScriptErrorsCountAsNil)
{
    Object* a = makeActor("a");
    // The same nil has opposite effects: from acceptsTask it is a refusal, from onTaskStart it is
    // no veto.
    run("function a:acceptsTask(task) error('refusing badly') end "
        "taskSystem.onTaskStart = function() error('no veto') end");
    // The negative duration keeps the task running until it is cancelled.
    const auto task = queue(a, "task", -1);
    // Script errors are reported on standard output, which is captured to look for their messages.
    testing::internal::CaptureStdout();
    a->updateTasks(16);
    EXPECT_EQ(a->getCurrentTask(), nullptr);
    run("a.acceptsTask = nil");
    a->updateTasks(16);
    EXPECT_EQ(a->getCurrentTask(), task);
    // The task system's callbacks are called even when a script stored none: reported, and
    // the start goes ahead.
    run("taskSystem.onTaskStart, taskSystem.onTaskFinish, taskSystem.onTaskCancel = nil, nil, nil");
    const auto second = queue(a, "second");
    // Cancelling calls the missing onTaskCancel, and the start in the next step calls the missing
    // onTaskStart. Lua words both as an attempt to call a nil value.
    a->cancelTasks();
    a->updateTasks(16);
    EXPECT_EQ(a->getCurrentTask(), second);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("refusing badly"), std::string::npos);
    EXPECT_NE(out.find("no veto"), std::string::npos);
    EXPECT_NE(out.find("attempt to call"), std::string::npos);
    run("watchTaskSystem()");
}

TEST_F(ActorStepTest, ScriptedAnimationsHoldBackNewTasksButNotTheCurrentOne)
{
    Object* a = makeActor("a");
    Object* b = makeActor("b");
    const auto current = queue(a, "current", 50);
    a->updateTasks(16);
    const auto next = queue(a, "next");
    const auto forB = queue(b, "forB");
    auto animation = std::make_shared<TasksAnimation>("scene");
    animation->actors.pushBack(a);
    // A task without an end keeps the animation going for the whole test.
    animation->add(std::make_shared<Task>(-1));
    tasks->addAnimation(animation);
    m_state->getGlobal("ts") = tasks->getLuaObject();
    EXPECT_TRUE(eval("ts:hasAnimationFor(a) and ts:hasAnyTaskFor(a) and not ts:hasAnimationFor(b)").toBool());
    // Exactly the duration of 50, so the running task ends on time although its actor belongs to
    // the animation.
    a->updateTasks(50);
    EXPECT_TRUE(current->isFinished());
    // The actor is free by now and would start next here, were it not for the animation.
    a->updateTasks(16);
    EXPECT_EQ(a->getCurrentTask(), nullptr);

    // An exclusive one ties up everybody.
    animation->exclusive = true;
    b->updateTasks(16);
    EXPECT_EQ(b->getCurrentTask(), nullptr);
    EXPECT_TRUE(eval("ts:hasAnimationFor(b)").toBool());
    animation->exclusive = false;
    b->updateTasks(16);
    EXPECT_EQ(b->getCurrentTask(), forB);
    // Clears the global so that the script side does not keep hold of the task system after the
    // test.
    run("ts = nil");
}

TEST_F(ActorStepTest, ADestroyedActorLeavesAnimationsAndTheRunningList)
{
    // Held by this pointer alone, so that clearing it below destroys the actor.
    auto gone = Ovra::SmartPtr<Object>(new Object());
    const auto walking = std::make_shared<Testing::LoggedTask>(&log, "walking", -1);
    gone->addTask(walking);
    gone->updateTasks(16);
    auto animation = std::make_shared<TasksAnimation>("scene");
    animation->actors.pushBack(gone.get());
    tasks->addAnimation(animation);
    take();
    gone = nullptr;
    // The actor takes itself off the list, which would otherwise keep a pointer to a dead object.
    EXPECT_TRUE(animation->actors.empty());
    // The test still holds the task, so it was taken off the running list and did not just die
    // with its actor.
    EXPECT_EQ(running(), 0);
    // Nothing was logged: the task is dropped without cancel or any of the callbacks, since there
    // is no actor left to tell.
    EXPECT_TRUE(take().empty());
}

} // namespace
} // namespace Cuv
