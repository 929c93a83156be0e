// TaskSystem: the scripted animations: advanced by the tick, dropped when they end, and
// fast-forwarded by the skip; the walk a task system starts with.
#include "objects/TaskSystem.h"

#include "objects/Task.h"
#include "objects/TasksAnimation.h"
#include "testing/LevelTesting.h"
#include "testing/ModifierTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace Cuv {
namespace {

using Ovra::Testing::makeProbe;

// Gives each test a fresh task system and reads the probes' entries in m_log as evidence of
// whether an animation advanced.
class TaskSystemAnimationsTest : public Ovra::Testing::ModifierFixture
{
protected:
    void TearDown() override
    {
        // currentLevel outlives the test and tick reads it: a suspended level left here would stop
        // the animations of later tests.
        currentLevel = nullptr;
        m_tasks = nullptr;
        ModifierFixture::TearDown();
    }

    // An animation playing one probe of that duration (negative: endless).
    std::shared_ptr<TasksAnimation> addAnimation(const char* name, int ms, bool allowAutoSkip = true)
    {
        auto animation = std::make_shared<TasksAnimation>(name);
        animation->add(makeProbe(name, ms, &m_log));
        animation->allowAutoSkip = allowAutoSkip;
        m_tasks->addAnimation(animation);
        return animation;
    }

    // Made while the fixture is constructed, so before SetUp and before a test body can register
    // the Lua class.
    Ovra::SmartPtr<TaskSystem> m_tasks{new TaskSystem()};
};

TEST_F(TaskSystemAnimationsTest, TheTickAdvancesAnimationsAndDropsThoseThatEnded)
{
    const auto shortOne = addAnimation("short", 100);
    const auto longOne = addAnimation("long", 300);
    m_tasks->tick(50);
    EXPECT_EQ(m_tasks->getAnimations().size(), 2);
    // The short one stands at 110 of 100 ms and ends, the long one at 110 of 300. Erasing the
    // first entry moves the long one to index 0, where the same walk must still find it.
    m_tasks->tick(60);
    ASSERT_EQ(m_tasks->getAnimations().size(), 1);
    EXPECT_EQ(m_tasks->getAnimations().front(), longOne);
    EXPECT_TRUE(shortOne->isFinished());

    // A removed animation (done flag) goes at the next tick without advancing.
    longOne->setDone(true);
    // An unchanged log size shows that the last tick did not reach the probe.
    const size_t logged = m_log.size();
    m_tasks->tick(10);
    EXPECT_TRUE(m_tasks->getAnimations().empty());
    EXPECT_EQ(m_log.size(), logged);
    // A null entry would be dereferenced by the next tick, so it must not enter the list.
    m_tasks->addAnimation(nullptr);
    EXPECT_TRUE(m_tasks->getAnimations().empty());
}

TEST_F(TaskSystemAnimationsTest, NothingMovesWhileTheCurrentLevelIsSuspended)
{
    addAnimation("a", 100);
    // tick looks at the global current level, not at a level the task system belongs to. Other
    // tests here leave it null, which lets the tick run.
    currentLevel = Ovra::SmartPtr<Level>(new Testing::TestLevel());
    currentLevel->setSuspended(true);
    // 500 ms is well past the 100 ms duration: had the tick advanced the animation, it would be
    // gone from the list.
    m_tasks->tick(500);
    EXPECT_EQ(m_tasks->getAnimations().size(), 1);
    EXPECT_TRUE(m_log.empty());
    currentLevel->setSuspended(false);
    m_tasks->tick(500);
    EXPECT_TRUE(m_tasks->getAnimations().empty());
}

TEST_F(TaskSystemAnimationsTest, SkippingFastForwardsAndAnAutoSkipStopsAtARefusal)
{
    struct Case
    {
        bool onlyAutoSkippable;
        int left;
    };
    // first ends; the second refuses an automatic skip and blocks the third behind it.
    for (const Case& c : {Case{true, 2}, Case{false, 0}}) {
        // The first case leaves two animations behind, so each case needs a list of its own.
        m_tasks = Ovra::SmartPtr<TaskSystem>(new TaskSystem());
        addAnimation("first", 5000);
        addAnimation("manual", 5000, false);
        addAnimation("third", 100);
        // With true, "first" ends, "manual" refuses and the loop breaks, leaving 2, although
        // "third" would allow the skip. With false, allowAutoSkip is not consulted and all three
        // end, leaving 0.
        m_tasks->skipAnimations(c.onlyAutoSkippable);
        EXPECT_EQ(m_tasks->getAnimations().size(), c.left) << c.onlyAutoSkippable;
        EXPECT_FALSE(m_tasks->isSkipping());
    }
}

TEST_F(TaskSystemAnimationsTest, AnEndlessAnimationStopsTheSkipAndStays)
{
    const auto endless = addAnimation("endless", -1);
    addAnimation("after", 100);
    // The endless one uses up its 1000 steps without ending, so the skip returns before it reaches
    // "after". That early return has to restore the skipping flag itself, which the last check
    // covers.
    m_tasks->skipAnimations(false);
    ASSERT_EQ(m_tasks->getAnimations().size(), 2);
    EXPECT_EQ(m_tasks->getAnimations().front(), endless);
    EXPECT_FALSE(m_tasks->isSkipping());
}

TEST_F(TaskSystemAnimationsTest, TheScriptMakesAnimationsAndOnlyNativeOnesCount)
{
    // The constructor sets the Lua class "TaskSystem", so the class is registered first and the
    // fixture's earlier task system is replaced by one made afterwards.
    TaskSystem::registerLuaClass(m_state.get());
    m_tasks = Ovra::SmartPtr<TaskSystem>(new TaskSystem());
    const auto made = std::make_shared<TasksAnimation>("intro");
    m_state->getGlobal("made") = made->getLuaObject();
    m_state->getGlobal("ts") = m_tasks->getLuaObject();
    // Records its arguments in the global "asked" and chooses the answer by name: a native
    // animation, a description table, a function, or nothing for other names. "params and
    // params.x" lets calls without params through.
    run("function ts:createAnimation(name, root, params) asked = { name, root, params and params.x }"
        "  if name == 'intro' then return made end"
        "  if name == 'table' then return { class = 'TasksAnimation' } end"
        "  if name == 'function' then return function() end end end");
    EXPECT_EQ(m_tasks->createAnimation("intro", eval("'root'"), eval("{ x = 3 }")), made);
    EXPECT_TRUE(eval("asked[1] == 'intro' and asked[2] == 'root' and asked[3] == 3").toBool());
    // "none" matches no branch and yields nil. The table and the function are refused because
    // neither is a native animation already.
    for (const char* name : {"table", "function", "none"})
        EXPECT_EQ(m_tasks->createAnimation(name), nullptr) << name;
    EXPECT_TRUE(m_tasks->getAnimations().empty()) << "making one does not start it";
    // Clears the globals so that the Lua state no longer refers to these objects when the test
    // ends.
    run("ts = nil made = nil asked = nil");
}

TEST_F(TaskSystemAnimationsTest, ASkippableAnimationOffersTheSkipOnceItsDelayIsOver)
{
    EXPECT_FALSE(m_tasks->canSkipAnimation());
    const auto fixed = addAnimation("fixed", 2000);
    fixed->animSkippable = false;
    // 1500 ms is past the skip delay, so animSkippable alone holds the skip back here.
    m_tasks->tick(1500);
    EXPECT_FALSE(m_tasks->canSkipAnimation());
    addAnimation("open", 2000);
    // "open" reaches 999 ms, one short of its delay. "fixed" reaches 2499 of 2000 ms and is
    // dropped, so the next answer depends on "open" alone.
    m_tasks->tick(999);
    EXPECT_FALSE(m_tasks->canSkipAnimation()) << "the delay runs from the animation's start";
    m_tasks->tick(1);
    EXPECT_TRUE(m_tasks->canSkipAnimation());
    // "open" is now at 3000 of 2000 ms and leaves the list; with no animation left there is
    // nothing to skip.
    m_tasks->tick(2000);
    EXPECT_FALSE(m_tasks->canSkipAnimation());
}

// The default walk is one static value shared by the whole program, so it is saved before each
// test and put back afterwards.
class TaskSystemDefaultWalkTest : public Ovra::Testing::ModifierFixture
{
protected:
    void SetUp() override
    {
        ModifierFixture::SetUp();
        saved = TaskSystem::defaultWalkFactory();
    }
    void TearDown() override
    {
        TaskSystem::defaultWalkFactory() = std::move(saved);
        ModifierFixture::TearDown();
    }

    TaskSystem::WalkFactory saved;
};

TEST_F(TaskSystemDefaultWalkTest, ATaskSystemKeepsTheDefaultWalkAsItStoodWhenItWasMade)
{
    const auto walk = std::make_shared<Task>();
    const auto other = std::make_shared<Task>();
    // No walk is made in this test, so make stays empty; isWalk recognises one task by its
    // address, which the local shared pointer keeps valid.
    TaskSystem::defaultWalkFactory() = {nullptr, [known = walk.get()](Task* task) { return task == known; }};
    const Ovra::SmartPtr<TaskSystem> first(new TaskSystem());
    // The constructor copied the factory, so emptying the default leaves the first task system's
    // walk intact.
    TaskSystem::defaultWalkFactory() = {};
    const Ovra::SmartPtr<TaskSystem> second(new TaskSystem());
    EXPECT_TRUE(first->isWalk(walk.get()));
    EXPECT_FALSE(first->isWalk(other.get()));
    // isWalk tests the stored function before calling it; calling an empty std::function would
    // throw.
    EXPECT_FALSE(second->isWalk(walk.get())) << "an empty default knows no walk";
}

} // namespace
} // namespace Cuv
