// Tests of the game character: the idle pauses and when they run, joining a queue and keeping
// the spot on a walk, what a seat gives and takes, shadows switched off by animation
// descriptions, and the Lua class. Sitting on the kitchen's chair is in
// kitchen/CuvCharacterSeating_test.cpp, the pay icon in customers/CuvCharacterPayIcon_test.cpp.
#include "actors/CuvCharacter.h"

#include "actors/Seat.h"
#include "core/Random.h"
#include "objects/TasksAnimation.h"
#include "render/BatchBuffer.h"
#include "render/Graphics.h"
#include "testing/CuvCharacterTesting.h"
#include "testing/SpriteExtChildrenTesting.h"
#include "testing/WalkTesting.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Ovra::utf8string;

using CuvCharacterTest = Testing::CuvCharacterFixture;

// A seat that notes what a character asks of it; it has no table and leaves the copy be.
class NotingSeat : public Seat
{
public:
    // Facing left makes sitDown subtract the sit offset's x instead of adding it, and it selects
    // the "_left" image of the sit animation.
    int getDirection() const override { return Character::Left; }
    const utf8string& getSitAnimation() const override { return animation; }
    // The copy is noted but not moved to another parent, so it stays the child of the character
    // that sitDown made it.
    void seatTableCopy(CuvCharacter* copy) override { copies.push_back(copy); }
    // This only counts. The table copy survives the call, so the character still counts as seated
    // afterwards.
    void standUp() override { ++standUps; }

    utf8string animation = "perch";
    std::vector<CuvCharacter*> copies;
    int standUps = 0;
};

TEST_F(CuvCharacterTest, ANewCharacterHasAMandatoryEmptyGenderAndFloatersHigher)
{
    EXPECT_TRUE(eval("getClass('CuvCharacter').__parent == getClass('Character')").toBool());
    const Appearance* gender = nullptr;
    for (const Appearance& appearance : character->getAppearances())
        if (appearance.key == CuvCharacter::GenderKey)
            gender = &appearance;
    // The look-up above leaves null when the key is missing, so the test must end here before the
    // pointer is used.
    ASSERT_NE(gender, nullptr);
    EXPECT_EQ(gender->part, "");
    // The number is written out instead of using GenderWorth, so a changed constant fails the
    // test.
    EXPECT_EQ(gender->worth, (1u << 30) + 128u);
    EXPECT_FLOAT_EQ(character->getFloaterY(), -130.0f);
    EXPECT_TRUE(character->getIdleTimer().isActive());
    // Both idle bounds fall back to 0 when no value is set, and a draw between 0 and 0 can only
    // give 0.
    EXPECT_EQ(character->getIdleTimer().getDuration(), 0);

    // Setting keeps the worth; the getter reads the base part, as every appearance lookup does.
    run("c.gender = 'f'");
    for (const Appearance& appearance : character->getAppearances())
        if (appearance.key == CuvCharacter::GenderKey) {
            EXPECT_EQ(appearance.part, "f");
            EXPECT_EQ(appearance.worth, (1u << 30) + 128u);
        }
    EXPECT_EQ(eval("c.gender").toString(), "cust1");

    // A copy takes the look but neither the sit offset nor the pause so far.
    character->setup(eval("{ sitOffset = { 4, -6 } }"));
    // The x and y of "sitOffset" are taken as they stand; mirroring for a character facing left
    // happens only in sitDown.
    EXPECT_EQ(character->getSitOffset(), (Ovra::PointF{4.0f, -6.0f}));
    const SmartPtr<CuvCharacter> copy = character->clone();
    EXPECT_EQ(copy->getSitOffset(), (Ovra::PointF{}));
    EXPECT_FLOAT_EQ(copy->getFloaterY(), -130.0f);
}

// The bounds are cut to whole numbers before the draw, and the upper one is left out unless both
// are equal. So 3000 to 6000 gives at most 5999, and 3000.9 to 3001.9 becomes 3000 to 3001, which
// leaves only 3000.
TEST_F(CuvCharacterTest, IdlePausesAreDrawnBetweenTheTwoValues)
{
    struct Case
    {
        const char* name;
        float min;
        float max;
        int lowest;  // the shortest pause allowed
        int highest; // the longest
    };
    const Case cases[] = {
        {"a range", 3000.0f, 6000.0f, 3000, 5999},
        {"equal bounds", 4000.0f, 4000.0f, 4000, 4000},
        {"fractions truncated", 3000.9f, 3001.9f, 3000, 3000},
    };
    for (const Case& k : cases) {
        level->values["idleAnimTimeoutMin"] = k.min;
        level->values["idleAnimTimeoutMax"] = k.max;
        // The start values lie outside every range in the table, so the first draw replaces both.
        int shortest = 1 << 30;
        int longest = -1;
        // With 300 draws, the chance that the widest range never hits its lowest or highest tenth
        // is negligible, so the spread checks below do not fail by luck.
        for (int draw = 0; draw < 300; ++draw) {
            character->resetIdleTimer();
            const int pause = character->getIdleTimer().getDuration();
            shortest = std::min(shortest, pause);
            longest = std::max(longest, pause);
            EXPECT_EQ(character->getIdleTimer().getTime(), 0);
        }
        EXPECT_GE(shortest, k.lowest) << k.name;
        EXPECT_LE(longest, k.highest) << k.name;
        // The draws spread over the range.
        EXPECT_LT(shortest, k.lowest + (k.highest - k.lowest) / 10 + 1) << k.name;
        // For 3000 to 5999 a tenth is 299, so the longest draw must be above 5999 - 299 - 1 = 5699
        // and the shortest below 3300. With equal bounds only 4000 itself passes.
        EXPECT_GT(longest, k.highest - (k.highest - k.lowest) / 10 - 1) << k.name;
    }
}

TEST_F(CuvCharacterTest, TheIdleAnimationComesWhenThePauseIsOver)
{
    level->values["idleAnimTimeoutMin"] = 4000.0f;
    level->values["idleAnimTimeoutMax"] = 4000.0f;
    // Entering the state draws the pause anew, which is needed because the values were set after
    // the character was made.
    run("c.state = 'idle'");
    // A tick of this fixture is 10 ms: 399 of them make 3990, just short of the pause, and the
    // next one reaches 4000, which already counts as over.
    ticks(character.get(), 399);
    EXPECT_EQ(idleCalls(), 0);
    ticks(character.get(), 1);
    EXPECT_EQ(idleCalls(), 1);
    EXPECT_EQ(character->getIdleTimer().getTime(), 0) << "the next pause starts";
    ticks(character.get(), 400);
    EXPECT_EQ(idleCalls(), 2);
}

// A pause of 0 is over as soon as the timer is updated, so each of the five ticks makes a call and
// draws another 0. The tests below use this to count the ticks on which the countdown ran.
TEST_F(CuvCharacterTest, WithoutValuesEveryCountingFrameCallsTheIdleAnimation)
{
    ticks(character.get(), 5);
    EXPECT_EQ(idleCalls(), 5);
}

TEST_F(CuvCharacterTest, IdleAnimationsComeOnlyIdleOrWithoutState)
{
    struct Case
    {
        const char* state;
        int calls;
    };
    // The last row stands for states the character has no rule for: whatever is neither empty nor
    // "idle" stops the countdown.
    const Case cases[] = {{"", 3}, {"idle", 3}, {"walking", 0}, {"leaving", 0}, {"eating", 0}};
    for (const Case& k : cases) {
        // Each state gets a new character, so no timer setting carries over from the row before.
        const SmartPtr<CuvCharacter> who = makeCharacter();
        run("calls = 0");
        who->setState(k.state);
        ticks(who.get(), 3);
        EXPECT_EQ(idleCalls(), k.calls) << k.state;
        who->setObsolete(true);
    }
}

TEST_F(CuvCharacterTest, NoIdleAnimationWhileCyclesRemainOrAScriptedAnimationHoldsTheCharacter)
{
    // The tick asks for exactly 0 cycles, so endless (-1) and remaining (2) cycles both hold the
    // countdown.
    character->getCurrentAnimation().setCycles(-1);
    ticks(character.get(), 3);
    EXPECT_EQ(idleCalls(), 0) << "an endless animation";
    character->getCurrentAnimation().setCycles(2);
    ticks(character.get(), 3);
    EXPECT_EQ(idleCalls(), 0) << "cycles left";
    // Cycles go back to 0 so that the scripted animation is the only thing left that can hold the
    // countdown.
    character->getCurrentAnimation().setCycles(0);

    const SmartPtr<TaskSystem> tasks = level->createTaskSystem();
    auto scene = std::make_shared<TasksAnimation>("scene");
    // Being listed as an actor is enough; the scene needs no tasks of its own.
    scene->actors.pushBack(character.get());
    tasks->addAnimation(scene);
    ticks(character.get(), 3);
    EXPECT_EQ(idleCalls(), 0) << "listed in a scripted animation";
    // The tick returns before it updates the timer, so the pause is suspended and not merely kept
    // from calling.
    EXPECT_EQ(character->getIdleTimer().getTime(), 0) << "the pause does not run meanwhile";

    tasks->removeActorFromAnimations(character.get());
    ticks(character.get(), 3);
    EXPECT_EQ(idleCalls(), 3);
}

TEST_F(CuvCharacterTest, EnteringIdleAgainStartsAFreshPause)
{
    level->values["idleAnimTimeoutMin"] = 3000.0f;
    level->values["idleAnimTimeoutMax"] = 6000.0f;
    character->setState("idle");
    std::set<int> pauses;
    for (int round = 0; round < 5; ++round) {
        // 200 ticks make 2000 ms, less than the shortest pause of 3000, so no round reaches an
        // idle call and the count at the end stays 0.
        ticks(character.get(), 200);
        EXPECT_EQ(character->getIdleTimer().getTime(), 2000);
        character->setState("walking");
        EXPECT_FALSE(character->getIdleTimer().isActive());
        character->setState("idle");
        EXPECT_TRUE(character->getIdleTimer().isActive());
        EXPECT_EQ(character->getIdleTimer().getTime(), 0);
        pauses.insert(character->getIdleTimer().getDuration());
    }
    // Five equal draws out of 3000 possible pauses are practically impossible, so more than one
    // value shows that the pause was not reused.
    EXPECT_GT(pauses.size(), 1u) << "each pause is drawn anew";
    EXPECT_EQ(idleCalls(), 0);
}

TEST_F(CuvCharacterTest, AMissingIdleAnimationIsReportedAndTheNextPauseDrawn)
{
    level->values["idleAnimTimeoutMin"] = 100.0f;
    level->values["idleAnimTimeoutMax"] = 200.0f;
    // The pause in force was drawn before the values changed, so a new one is drawn here.
    character->resetIdleTimer();
    run("c.playIdleAnimation = nil");
    ::testing::internal::CaptureStdout();
    // 20 ticks make 200 ms, and the longest possible pause is 199, so the missing method is called
    // at least once.
    ticks(character.get(), 20);
    const std::string reported = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(reported.find("attempt to call a nil value"), std::string::npos) << reported;
    // Without a restart the ticks would add up to 200. A smaller time shows that the timer was
    // reset although the call had failed.
    EXPECT_LT(character->getIdleTimer().getTime(), 200);
    EXPECT_GE(character->getIdleTimer().getDuration(), 100);
}

// ----- Sitting -----------------------------------------------------------------------------------

TEST_F(CuvCharacterTest, ASeatGivesTheFacingAndTheAnimationTakesTheCopyAndStandsItUp)
{
    // The name joins the base animation, the seat's animation and its facing, so the image fits
    // only after sitDown has taken both from the seat.
    addLevelImage("chars", "cust1_perch_left", 2, 20, 30);
    const SmartPtr<NotingSeat> seat(new NotingSeat());
    seat->setLocation(100.0f, 200.0f);
    seat->setCharacterPos({40.0f, 60.0f});
    gameLayer->adoptChild(seat.get());
    // sitDown sets no station itself, and prepareForWalk finds the chair through getStation, so
    // the seat has to take the character first.
    seat->place(character.get());
    character->sitDown(seat.get());
    EXPECT_EQ(character->getDirection(), Character::Left);
    EXPECT_EQ(character->getCurrentAnimation().getName(), "perch");
    EXPECT_EQ(character->getParent(), seat.get());
    // The copy is dereferenced below, so a missing one must end the test here.
    ASSERT_NE(character->getTableCopy(), nullptr);
    EXPECT_EQ(seat->copies, std::vector<CuvCharacter*>{character->getTableCopy()});
    // The seat left the copy where the character put it.
    EXPECT_EQ(character->getTableCopy()->getParent(), character.get());

    // The table copy is what marks the character as seated; only while it exists is the station
    // asked to stand the character up.
    character->prepareForWalk();
    EXPECT_EQ(seat->standUps, 1);
    // Nothing to stand up from without the copy.
    character->moveToGameLayer();
    character->prepareForWalk();
    EXPECT_EQ(seat->standUps, 1);
}

TEST_F(CuvCharacterTest, AnimationDescriptionsSwitchTheShadowOffWithTheBooleanOnly)
{
    addLevelImage("chars", "cust1_down", 1, 20, 30);
    // The shadow has an image of its own; the check for a shadow below depends on it.
    addLevelImage("chars", "cust1_shadow", 1, 20, 8);
    character->setEmotion("happy");
    character->playNamedAnimation("idle", 0, Animation::Stay, Animation::noFrameTime, false);
    ASSERT_NE(character->getShadow(), nullptr);
    struct Case
    {
        const char* descs;
        bool shown;
    };
    // A description counts under the animation's own name or under one of its parts: here the base
    // "cust1", the emotion "happy" and the facing "down". "up" is not part of the current look, so
    // its entry changes nothing. The text 'true', and an entry that is no table, leave the shadow
    // on.
    const Case cases[] = {
        {"nil", true},
        {"{}", true},
        {"{ idle = { noShadow = 'true' } }", true},
        {"{ idle = { noShadow = false } }", true},
        {"{ idle = true }", true},
        {"{ idle = { noShadow = true } }", false},
        {"{ cust1 = { noShadow = true } }", false},
        {"{ happy = { noShadow = true } }", false},
        {"{ down = { noShadow = true } }", false},
        {"{ up = { noShadow = true } }", true},
    };
    for (const Case& k : cases) {
        level->getLuaObject()["animationDescs"] = eval(k.descs);
        character->updateShadow();
        EXPECT_EQ(character->getShadow()->isVisible(), k.shown) << k.descs;
        EXPECT_EQ(character->getShadow()->getAnchor().type, Ovra::Anchor::Center) << k.descs;
        // The shadow is set to the wrong state on purpose, so the next check passes only if
        // updateChildPositions sets the visibility itself.
        character->getShadow()->setVisible(!k.shown);
        character->updateChildPositions();
        EXPECT_EQ(character->getShadow()->isVisible(), k.shown) << k.descs;
    }
    level->getLuaObject()["animationDescs"] = eval("nil");
    // Without a level there are no descriptions to read, and the answer is false. The global is
    // put back at once because the teardown and later code share it.
    currentLevel = nullptr;
    EXPECT_FALSE(CuvCharacter::animationHasNoShadow("idle"));
    currentLevel = level;
}

// ----- Queues ------------------------------------------------------------------------------------

class CuvCharacterQueueTest : public Testing::WalkFixture
{
protected:
    void SetUp() override
    {
        WalkFixture::SetUp();
        CuvCharacter::registerLuaClass(m_state.get());
        made = SmartPtr<CuvCharacter>(new CuvCharacter());
        made->setCurWalkSpeed(120.0f);
        level->addChild(made);
        made->setX(10.0f);
        made->setY(10.0f);
        m_state->getGlobal("g") = made->getLuaObject();
    }
    void TearDown() override
    {
        // The Lua names are cleared before the character is released and while the state still
        // exists. "q" is set by single tests, and clearing it when unset does no harm.
        run("g = nil; q = nil");
        made = nullptr;
        WalkFixture::TearDown();
    }
    SmartPtr<CuvCharacter> made;
};

TEST_F(CuvCharacterQueueTest, EnteringAQueueTakesItsBestPositionAndAQueueTask)
{
    makeQueue({{100.0f, 100.0f}, {100.0f, 140.0f}}, true);
    // With the first spot occupied, the best free one is position 1, which is checked below.
    queuedAt(0);
    m_state->getGlobal("q") = queue->getLuaObject();
    EXPECT_TRUE(eval("g:enterQueue(q)").toBool());
    EXPECT_EQ(made->getQueuePosition(), position(1));
    // enterQueue does two things, taking the spot and adding the task, so both are checked.
    EXPECT_NE(std::dynamic_pointer_cast<QueueTask>(tasks->findTaskFor(made.get())), nullptr);

    // Full now: nothing changes.
    const SmartPtr<CuvCharacter> other(new CuvCharacter());
    level->addChild(other);
    // No position comes back from the full queue, and enterQueue returns before it sets a spot or
    // adds a task. A null queue takes the same way out.
    EXPECT_FALSE(other->enterQueue(queue.get()));
    EXPECT_EQ(other->getQueueSpot(), nullptr);
    EXPECT_EQ(tasks->findTaskFor(other.get()), nullptr);
    EXPECT_FALSE(other->enterQueue(nullptr));
}

TEST_F(CuvCharacterQueueTest, SetQueueSpotTakesAPositionAndIgnoresNil)
{
    makeQueue({{100.0f, 100.0f}}, true);
    m_state->getGlobal("q") = queue->getLuaObject();
    run("g:setQueueSpot(nil)");
    EXPECT_EQ(made->getQueueSpot(), nullptr);
    run("g:setQueueSpot(q:getBestQueuePosition())");
    EXPECT_EQ(made->getQueuePosition(), position(0));
    // Unlike enterQueue, setQueueSpot only hands over the position; no queue task comes with it.
    EXPECT_EQ(tasks->findTaskFor(made.get()), nullptr);
}

TEST_F(CuvCharacterQueueTest, OnlyALeavingCharacterDropsItsSpotWhenAWalkStarts)
{
    makeQueue({{100.0f, 100.0f}, {100.0f, 140.0f}}, true);
    struct Case
    {
        const char* state;
        bool keeps;
    };
    // The walk's start asks shouldLeaveQueue, which is true for "leaving" alone, so even "walking"
    // keeps the spot.
    const Case cases[] = {{"", true}, {"idle", true}, {"walking", true}, {"leaving", false}};
    for (const Case& k : cases) {
        made->setState(k.state);
        made->setQueuePosition(position(1));
        startWalk(made.get(), Target::atPoint({150.0f, 150.0f}));
        EXPECT_EQ(made->getQueueSpot() != nullptr, k.keeps) << k.state;
        // The walk and the spot are both removed, so the next state starts with neither left over.
        tasks->cancelAllTasksFor(made.get(), false);
        made->resetQueueSpot();
    }
}

} // namespace
} // namespace Cuv
