// Tests of the queue task: the task system walks the character to its spot and keeps it in
// line first; the task then starts at the front (or on arrival without "autoSort") and works
// at the object of the position held at its start.
#include "actors/QueueTask.h"

#include "testing/WalkTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Log = std::vector<std::string>;
using Ovra::PointF;
using Ovra::SmartPtr;

class QueueTaskTest : public Testing::WalkFixture
{
protected:
    void SetUp() override
    {
        WalkFixture::SetUp();
        m_state->getGlobal("level") = level->getLuaObject();
        run("starts = 0 function level:onWorkStart(t) starts = starts + 1 return true end "
            "function level:onWorkFinish(t) end");
    }
    void TearDown() override
    {
        run("starts = nil");
        objects.clear();
        WalkFixture::TearDown();
    }

    SmartPtr<Object> makeObject(float workX, float workY)
    {
        SmartPtr<Object> made(new Object());
        level->addChild(made);
        made->setup(
            eval(("{ workPos = { " + std::to_string(workX) + ", " + std::to_string(workY) + " } }").c_str()));
        objects.push_back(made);
        return made;
    }
    // The character's queue task, given to it.
    std::shared_ptr<QueueTask> queueTask(Character* who)
    {
        auto task = std::make_shared<QueueTask>();
        who->addTask(task);
        return task;
    }
    int starts() { return static_cast<int>(eval("starts").toNumber()); }
    // Frames until the task is the current one, or -1.
    int framesUntilCurrent(Character* who, const std::shared_ptr<Task>& task, int limit = 200)
    {
        for (int frame = 0; frame < limit; ++frame) {
            if (who->getCurrentTask() == task)
                return frame;
            who->updateTasks(50);
        }
        return -1;
    }

    std::vector<SmartPtr<Object>> objects;
};

TEST_F(QueueTaskTest, TheWalkFollowsTheSpotToTheFrontBeforeTheTaskStarts)
{
    makeQueue({{100.0f, 10.0f}, {100.0f, 50.0f}, {100.0f, 90.0f}}, true);
    Testing::Walker* first = queuedAt(0);
    Testing::Walker* second = queuedAt(1);
    walker->setQueuePosition(position(2));
    const auto task = queueTask(walker);
    task->setWorkObject(makeObject(0.0f, 0.0f).get());
    walker->log.clear();

    // The first leg ends behind the others, where the walk waits.
    walker->updateTasks(50);
    const std::shared_ptr<Task> walk = walker->getCurrentTask();
    ASSERT_TRUE(tasks->isWalk(walk.get()));
    for (int frame = 0; frame < 40; ++frame)
        walker->updateTasks(50);
    EXPECT_EQ(floorOf(walker), (PointF{100.0f, 90.0f}));
    EXPECT_EQ(walker->getCurrentTask(), walk);
    EXPECT_EQ(starts(), 0);

    // The line closes up to the front: the same walk takes the second leg, then the task starts.
    first->resetQueueSpot();
    second->resetQueueSpot();
    ASSERT_EQ(walker->getQueuePosition(), position(0));
    EXPECT_GT(framesUntilCurrent(walker, task), 0);
    EXPECT_TRUE(walk->isFinished());
    EXPECT_EQ(floorOf(walker), (PointF{100.0f, 10.0f}));
    EXPECT_EQ(starts(), 1);
    EXPECT_EQ(walker->log, (Log{"toSpot 2", "walk", "default", "walk", "toSpot 0", "default", "finished"}));
    // The spot stays the character's after the work.
    walker->updateTasks(50);
    EXPECT_TRUE(task->isFinished());
    EXPECT_EQ(walker->getQueuePosition(), position(0));
}

TEST_F(QueueTaskTest, WithoutAutoSortTheTaskStartsOnArrivalAnywhereInLine)
{
    makeQueue({{100.0f, 10.0f}, {100.0f, 50.0f}}, false);
    queuedAt(0);
    walker->setQueuePosition(position(1));
    const auto task = queueTask(walker);
    task->setWorkObject(makeObject(0.0f, 0.0f).get());
    EXPECT_GT(framesUntilCurrent(walker, task), 0);
    EXPECT_EQ(floorOf(walker), (PointF{100.0f, 50.0f}));
    EXPECT_EQ(starts(), 1);
}

TEST_F(QueueTaskTest, TheWorkObjectIsThatOfThePositionHeldAtTheStart)
{
    const SmartPtr<Object> near = makeObject(10.0f, 10.0f);
    const SmartPtr<Object> far = makeObject(100.0f, 10.0f);
    queue = std::make_shared<Queue>();
    queue->addLine({std::make_shared<QueuePosition>(near.get(), queue.get()),
                    std::make_shared<QueuePosition>(far.get(), queue.get())});
    walker->setQueuePosition(position(1));
    const auto task = queueTask(walker);
    EXPECT_EQ(task->getWorkTarget().getQueueSpot(), walker->getQueueSpot().get());
    // Moved before the task starts: it works where the character now stands.
    walker->setQueuePosition(position(0));
    walker->updateTasks(50);
    EXPECT_EQ(walker->getCurrentTask(), task);
    EXPECT_EQ(task->getWorkObject(), near.get());
    EXPECT_EQ(starts(), 1);
}

TEST_F(QueueTaskTest, APointPositionWithoutATargetObjectIsCancelled)
{
    makeQueue({{10.0f, 10.0f}}, false);
    walker->setQueuePosition(position(0));
    const auto task = queueTask(walker);
    walker->updateTasks(50);
    EXPECT_TRUE(task->isFinished());
    EXPECT_EQ(walker->getCurrentTask(), nullptr);
    EXPECT_EQ(starts(), 0);

    // Without a spot there is no walk: the task starts where the character stands, with the
    // description's object.
    walker->resetQueueSpot();
    const auto spotless = queueTask(walker);
    spotless->setWorkObject(makeObject(300.0f, 300.0f).get());
    EXPECT_FALSE(spotless->getWorkTarget().isValid());
    walker->updateTasks(50);
    EXPECT_EQ(walker->getCurrentTask(), spotless);
    EXPECT_EQ(starts(), 1);
}

} // namespace
} // namespace Cuv
