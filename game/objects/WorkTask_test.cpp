// Tests of the work task run by the task system: how long it works, who decides its start,
// the finish and cancel callbacks, the object under the mouse, the description's target and
// position lock, and scripts making one by class name.
#include "objects/WorkTask.h"

#include "testing/TaskSystemTesting.h"
#include "world/Grid.h"
#include "world/GridNodeLock.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Log = std::vector<std::string>;

class WorkTaskTest : public Testing::TaskSystemFixture
{
protected:
    void SetUp() override
    {
        TaskSystemFixture::SetUp();
        factory->registerSharedFactory("WorkTask", std::make_shared<WorkTask::_Factory>());
        m_state->getGlobal("level") = level->getLuaObject();
        // The actor stands where the object is worked at: no walk comes first.
        actor = makeActor("a");
        object = makeActor("o");
        run("watch(o, 'o', 'onWorkStart', 'onWorkFinish', 'onWorkCancel') "
            "function a:onActorWorkStart(t) note('a.onActorWorkStart') end "
            "function a:onActorWorkFinish(t) note('a.onActorWorkFinish') end "
            "function level:onWorkFinish(t) note('level.onWorkFinish') end "
            "updates = 0 function o:onWorkUpdate(t, dt) updates = updates + 1 return doneAfter == updates "
            "end");
        take();
    }
    void TearDown() override
    {
        run("updates, doneAfter = nil, nil");
        TaskSystemFixture::TearDown();
    }

    // A work task of the actor at the object.
    std::shared_ptr<WorkTask> work(int duration = 0)
    {
        auto task = std::make_shared<WorkTask>();
        task->setWorkObject(object);
        task->setDuration(duration);
        actor->addTask(task);
        return task;
    }
    // Only the work protocol's entries of the log.
    Log workLog()
    {
        Log kept;
        for (const std::string& entry : take())
            if (entry.find("Work") != std::string::npos)
                kept.push_back(entry);
        return kept;
    }
    int updates() { return static_cast<int>(eval("updates").toNumber()); }

    Object* actor = nullptr;
    Object* object = nullptr;
};

TEST_F(WorkTaskTest, WithoutADurationTheWorkEndsInItsFirstUpdate)
{
    const auto task = work();
    actor->updateTasks(16);
    EXPECT_EQ(actor->getCurrentTask(), task);
    EXPECT_EQ(updates(), 0);
    actor->updateTasks(16);
    EXPECT_TRUE(task->isFinished());
    EXPECT_EQ(updates(), 1);
    EXPECT_EQ(workLog(), (Log{"level.onWorkFinish", "o.onWorkFinish", "a.onActorWorkFinish"}));
}

TEST_F(WorkTaskTest, ANegativeDurationLeavesTheEndToTheObject)
{
    run("doneAfter = 30");
    const auto task = work(-1);
    actor->updateTasks(16);
    for (int frame = 1; frame < 30; ++frame)
        actor->updateTasks(100000);
    EXPECT_FALSE(task->isFinished());
    actor->updateTasks(16);
    EXPECT_TRUE(task->isFinished());

    // A timed one asks the object also in the frame its time runs out.
    run("updates, doneAfter = 0, nil");
    const auto timed = work(100);
    actor->updateTasks(16);
    actor->updateTasks(60);
    actor->updateTasks(60);
    EXPECT_TRUE(timed->isFinished());
    EXPECT_EQ(updates(), 2);
}

TEST_F(WorkTaskTest, OnlyTheLevelsFalseLetsTheObjectAndTheActorAnswerTheStart)
{
    struct Case
    {
        const char* level;  // the level's onWorkStart body
        const char* object; // what the object's answers
        bool starts;
        Log log;
    } const cases[] = {
        {"return true", "false", true, {}},
        {"", "false", true, {}},
        {"error('broken')", "false", true, {}},
        {"return 0", "false", true, {}},
        {"return false", "true", true, {"o.onWorkStart", "a.onActorWorkStart"}},
        {"return false", "nil", true, {"o.onWorkStart", "a.onActorWorkStart"}},
        // The actor has been told already when the object refuses.
        {"return false", "false", false, {"o.onWorkStart", "a.onActorWorkStart", "o.onWorkCancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " / " + c.object);
        run((std::string("function level:onWorkStart(t) ") + c.level + " end").c_str());
        run((std::string("function o:onWorkStart(t) note('o.onWorkStart') return ") + c.object + " end")
                .c_str());
        const auto task = work(-1);
        actor->updateTasks(16);
        EXPECT_EQ(actor->getCurrentTask() == task, c.starts);
        EXPECT_EQ(workLog(), c.log);
        tasks->cancelAllTasksFor(actor, false);
        take();
    }

    // Without a work object nothing is asked and the task is cancelled.
    auto orphan = std::make_shared<WorkTask>();
    actor->addTask(orphan);
    actor->updateTasks(16);
    EXPECT_TRUE(orphan->isFinished());
    EXPECT_EQ(actor->getCurrentTask(), nullptr);
    EXPECT_EQ(workLog(), Log{});
}

TEST_F(WorkTaskTest, EveryFinishReachesTheLevelTheObjectAndTheActor)
{
    for (const char* answer : {"true", "false"}) {
        SCOPED_TRACE(answer);
        run((std::string("function level:onWorkStart(t) return ") + answer + " end").c_str());
        const auto task = work();
        actor->updateTasks(16);
        take();
        actor->updateTasks(16);
        EXPECT_EQ(workLog(), (Log{"level.onWorkFinish", "o.onWorkFinish", "a.onActorWorkFinish"}));
    }

    // An object gone meanwhile ends the work without a word.
    Ovra::SmartPtr<Object> passing(new Object());
    m_state->getGlobal("p") = passing->getLuaObject();
    run("watch(p, 'p', 'onWorkStart', 'onWorkFinish', 'onWorkCancel') p = nil");
    auto task = std::make_shared<WorkTask>();
    task->setWorkObject(passing.get());
    task->setDuration(-1);
    actor->addTask(task);
    actor->updateTasks(16);
    ASSERT_EQ(actor->getCurrentTask(), task);
    take();
    passing = nullptr;
    actor->updateTasks(16);
    EXPECT_TRUE(task->isFinished());
    EXPECT_EQ(workLog(), Log{});
}

TEST_F(WorkTaskTest, ClicksAndTheMouseGoToTheObjectWhileItBlocksInput)
{
    const auto task = work(-1);
    EXPECT_EQ(task->getMouseOverObject(), nullptr);
    run("o.blockInputDuringWork = true function o:onWorkClick(t, x, y) return x > 2 end");
    EXPECT_EQ(task->getMouseOverObject().get(), object);
    EXPECT_TRUE(task->click(3.0f, 0.0f));
    EXPECT_FALSE(task->click(1.0f, 0.0f));
    run("o.blockInputDuringWork = false");
    EXPECT_EQ(task->getMouseOverObject(), nullptr);
    task->setWorkObject(nullptr);
    EXPECT_FALSE(task->click(3.0f, 0.0f));
}

TEST_F(WorkTaskTest, TheDescriptionGivesTheObjectAndALockHeldWhileTheTaskLives)
{
    level->setGrid(Ovra::SmartPtr<Grid>(new Grid(4, 4, 20, 20)));
    const char* desc = "{ class = 'WorkTask', target = o, positionLock = { 30, 10 } }";
    m_state->getGlobal("ts") = tasks->getLuaObject();
    auto first = std::dynamic_pointer_cast<WorkTask>(Ovra::Modifier::fromLua(eval(desc)));
    auto second = std::dynamic_pointer_cast<WorkTask>(Ovra::Modifier::fromLua(eval(desc)));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getWorkObject(), object);
    EXPECT_EQ(first->getWorkTarget().getKind(), Target::point);
    m_state->getGlobal("t") = first->getLuaObject();
    EXPECT_TRUE(eval("t.workObject == o").toBool());
    GridNode* node = level->getGrid()->getNode(1, 0);
    EXPECT_EQ(node->positionLockCount, 2);
    first->taskFinish();
    run("t = nil");
    first.reset();
    EXPECT_EQ(node->positionLockCount, 1);
    second.reset();
    EXPECT_EQ(node->positionLockCount, 0);

    // A point is no work object; outside the grid nothing is locked.
    auto pointed = std::dynamic_pointer_cast<WorkTask>(
        Ovra::Modifier::fromLua(eval("{ class = 'WorkTask', target = { 1, 2 }, positionLock = 'nosuch' }")));
    ASSERT_TRUE(pointed);
    EXPECT_EQ(pointed->getWorkObject(), nullptr);
    EXPECT_EQ(pointed->getPositionLock(), nullptr);
    EXPECT_EQ(pointed->getWorkTarget().getKind(), Target::none);
    run("ts = nil");
    take();
}

} // namespace
} // namespace Cuv
