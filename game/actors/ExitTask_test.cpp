// Tests of the exit task: the exit it chooses (given, out of range, drawn once and kept), a
// room without exits, and the walk out that removes the character with the work object's
// callbacks.
#include "actors/ExitTask.h"

#include "core/Random.h"
#include "testing/StaffTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Ovra::PointF;

class ExitTaskTest : public Testing::StaffFixture
{
protected:
    void SetUp() override
    {
        StaffFixture::SetUp();
        previousRandom = Ovra::getGlobalRandom();
        Ovra::setGlobalRandom(std::make_shared<Ovra::Random>(4321, 7));
    }
    void TearDown() override
    {
        Ovra::setGlobalRandom(previousRandom);
        StaffFixture::TearDown();
    }

    std::shared_ptr<Ovra::Random> previousRandom;
};

TEST_F(ExitTaskTest, TheExitIsTheGivenOneOrOneDrawnOnceAndKept)
{
    build("{ { 780, 300 }, { 20, 300 }, { 400, 580 } }");
    const Ovra::PointF exits[] = {{780, 300}, {20, 300}, {400, 580}};
    // The draws the tasks should make, from a generator in the same state.
    Ovra::Random reference(4321, 7);
    const auto exitAt = [&](const std::shared_ptr<ExitTask>& task) { return task->getWorkTarget().getWorldPos(); };
    const std::shared_ptr<ExitTask> first = makeTask<ExitTask>("{ class = 'ExitTask' }");
    const std::shared_ptr<ExitTask> second = makeTask<ExitTask>("{ class = 'ExitTask', exit = 'back' }");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getExitIndex(), -1);
    const PointF one = exitAt(first);
    const PointF two = exitAt(second);
    EXPECT_EQ(one, exits[reference.getInt(0, 30000) / 10000]);
    EXPECT_EQ(two, exits[reference.getInt(0, 30000) / 10000]);
    // Asked again, each keeps its own without drawing.
    EXPECT_EQ(exitAt(first), one);
    EXPECT_EQ(exitAt(second), two);
    EXPECT_EQ(exitAt(first), one);
    EXPECT_EQ(Ovra::getGlobalRandom()->state(), reference.state());

    // A given index in range is used as it is, truncated; the random draw is left alone.
    struct Case
    {
        const char* desc;
        int index;
    };
    for (const Case& c : {Case{"{ class = 'ExitTask', exit = 0 }", 0}, Case{"{ class = 'ExitTask', exit = 2 }", 2},
                          Case{"{ class = 'ExitTask', exit = 1.8 }", 1}}) {
        const std::shared_ptr<ExitTask> task = makeTask<ExitTask>(c.desc);
        EXPECT_EQ(exitAt(task), exits[c.index]) << c.desc;
        EXPECT_EQ(Ovra::getGlobalRandom()->state(), reference.state()) << c.desc;
    }
}

TEST_F(ExitTaskTest, AnIndexOutsideTheRoomsExitsIsReplacedByADraw)
{
    // Index 1 in a room of one exit: the draw over one exit gives exit 0.
    build("{ { 780, 300 } }");
    for (const char* desc : {"{ class = 'ExitTask', exit = 1 }", "{ class = 'ExitTask', exit = -3 }"}) {
        const std::shared_ptr<ExitTask> task = makeTask<ExitTask>(desc);
        EXPECT_EQ(task->getWorkTarget().getWorldPos(), (PointF{780, 300})) << desc;
        EXPECT_EQ(task->getExitIndex(), 0) << desc;
    }
}

TEST_F(ExitTaskTest, TheCharacterWalksToItsExitAndLeavesTheLevel)
{
    build("{ { 20, 300 }, { 780, 300 } }");
    StationaryCharacter* s = make<StationaryCharacter>("class = 'StationaryCharacter', name = 'cleaner', x = 600, y = 300");
    s->setStationaryActive(false);
    Object* door = make<Object>("class = 'Object', name = 'door', x = 700, y = 200");
    m_state->getGlobal("door") = door->getLuaObject();
    m_state->getGlobal("cleaner") = s->getLuaObject();
    // The level hands the start to the work object; the object notes its callbacks.
    run("seen = {}; level = door; getClass('CuvLevel').onWorkStart = function() return false end;"
        "function door:onWorkStart(task) table.insert(seen, 'start') return true end;"
        "function door:onWorkCancel(task) table.insert(seen, 'cancel') end;"
        "function door:onWorkFinish(task) table.insert(seen, 'finish') end;"
        "function taskSystem:onTaskCancel(task) table.insert(seen, 'ts.cancel') end;"
        "exit = taskSystem:addTask({ class = 'ExitTask', actor = cleaner, target = door, exit = 1 })");
    frames(1, 100);
    ASSERT_NE(s->getCurrentTask(), nullptr);
    EXPECT_NE(dynamic_cast<WalkToTask*>(s->getCurrentTask().get()), nullptr) << "walks to the exit first";
    for (int i = 0; i < 30 && !s->isObsolete(); ++i)
        frames(1, 100);
    EXPECT_TRUE(s->isObsolete());
    EXPECT_EQ(s->getFloorPosition(), (PointF{780, 300}));
    EXPECT_EQ(eval("table.concat(seen, ' ')").toString(), "start cancel ts.cancel");
    EXPECT_TRUE(tasks->getPendingTasks().empty());
    EXPECT_TRUE(tasks->getRunningTasks().empty());
    run("seen, level, door, cleaner, exit = nil; getClass('CuvLevel').onWorkStart = nil");
}

TEST_F(ExitTaskTest, InARoomWithoutExitsTheCharacterLeavesWhereItStands)
{
    build("{}");
    const std::shared_ptr<ExitTask> task = makeTask<ExitTask>("{ class = 'ExitTask' }");
    EXPECT_FALSE(task->getWorkTarget().isValid());
    StationaryCharacter* s = make<StationaryCharacter>("class = 'StationaryCharacter', name = 'cleaner', x = 600, y = 300");
    s->addTask(task);
    frames(1, 100);
    EXPECT_TRUE(s->isObsolete());
    EXPECT_EQ(s->getFloorPosition(), (PointF{600, 300}));
    EXPECT_TRUE(task->isDone());
    EXPECT_EQ(s->getCurrentTask(), nullptr);
}

} // namespace
} // namespace Cuv
