// Tests of the exit-all task: the level's request, set as the task starts (which it refuses,
// so it ends at once) and as a scene skips it.
#include "actors/ExitAllCharactersTask.h"

#include "testing/StaffTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

class ExitAllCharactersTaskTest : public Testing::StaffFixture
{
protected:
    void SetUp() override
    {
        StaffFixture::SetUp();
        build();
    }
};

TEST_F(ExitAllCharactersTaskTest, StartAndSkipSetTheLevelsRequest)
{
    // Given to a character: started in its next frame and cancelled there.
    StationaryCharacter* s = make<StationaryCharacter>("class = 'StationaryCharacter', name = 'cleaner'");
    m_state->getGlobal("cleaner") = s->getLuaObject();
    run("exitAll = taskSystem:addTask({ class = 'ExitAllCharactersTask', actor = cleaner })");
    EXPECT_FALSE(level->getExitAllCharactersRequested());
    frames(1, 16);
    EXPECT_TRUE(level->getExitAllCharactersRequested());
    EXPECT_TRUE(tasks->getPendingTasks().empty());
    EXPECT_TRUE(tasks->getRunningTasks().empty());
    EXPECT_EQ(s->getCurrentTask(), nullptr);
    run("exitAll, cleaner = nil, nil");

    // Without an actor, straight from a start.
    level->setExitAllCharactersRequested(false);
    EXPECT_FALSE(tasks->startTask(nullptr, std::make_shared<ExitAllCharactersTask>()));
    EXPECT_TRUE(level->getExitAllCharactersRequested());

    // Skipped, it asks all the same and is done.
    level->setExitAllCharactersRequested(false);
    ExitAllCharactersTask task;
    EXPECT_TRUE(task.skip());
    EXPECT_TRUE(level->getExitAllCharactersRequested());

    // No game level: nothing to ask.
    Level::unloadCurrentLevel();
    EXPECT_TRUE(task.skip());
}

} // namespace
} // namespace Cuv
