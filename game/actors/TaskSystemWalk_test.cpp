// Tests of the game's walk as the actors fill it in for every task system.
#include "actors/TaskSystemWalk.h"

#include "actors/WalkToTask.h"
#include "objects/Task.h"
#include "objects/TaskSystem.h"
#include "testing/ClassBridgeTesting.h"
#include "world/Target.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace Cuv {
namespace {

class TaskSystemWalkTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        // Task's constructor sets its Lua class by name, so the classes are registered before a
        // test makes any task.
        Task::registerLuaClass(m_state.get());
        WalkToTask::registerLuaClass(m_state.get());
    }
};

TEST_F(TaskSystemWalkTest, TheGamesWalkIsAWalkToTaskToTheTargetThatEndsInTheDefaultLook)
{
    // Emptying the shared factory first proves that the call below fills it, even if something had
    // connected the walk earlier.
    TaskSystem::WalkFactory saved = std::exchange(TaskSystem::defaultWalkFactory(), {});
    connectTaskSystemsToWalks();
    const TaskSystem::WalkFactory walks = TaskSystem::defaultWalkFactory();
    // Restored before the first assertion: a failing ASSERT_TRUE leaves the test at once, and the
    // changed factory would then leak into other tests.
    TaskSystem::defaultWalkFactory() = std::move(saved);
    ASSERT_TRUE(walks.make);
    ASSERT_TRUE(walks.isWalk);

    const std::shared_ptr<Task> made = walks.make(Target::atPoint({30.0f, 40.0f}), nullptr);
    auto* walk = dynamic_cast<WalkToTask*>(made.get());
    // Stops here on null, since the expectations below dereference walk.
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->getPlayDefaultOnFinish());
    EXPECT_EQ(walk->getTarget().getKind(), Target::point);
    EXPECT_EQ(walk->getTarget().getPoint(), (Ovra::PointF{30.0f, 40.0f}));
    EXPECT_TRUE(walks.isWalk(made.get()));
    EXPECT_TRUE(walks.isWalk(std::make_shared<WalkToTask>().get())) << "any walk, not only the made ones";
    // A plain Task is the base class, so the cast to WalkToTask gives null.
    EXPECT_FALSE(walks.isWalk(std::make_shared<Task>().get()));
}

} // namespace
} // namespace Cuv
