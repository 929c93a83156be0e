// Tests of the game character: the idle pauses and when they run, joining a queue and keeping
// the spot on a walk, sitting down with the table copy (what it follows, how both are clipped,
// sitting twice), the seated drawing, shadows switched off by animation descriptions, and
// the Lua class.
#include "actors/CuvCharacter.h"

#include "actors/TasksAnimation.h"
#include "core/Random.h"
#include "customers/OrderBalloon.h"
#include "kitchen/Chair.h"
#include "kitchen/Table.h"
#include "render/BatchBuffer.h"
#include "render/Graphics.h"
#include "testing/SpriteExtChildrenTesting.h"
#include "testing/WalkTesting.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Ovra::utf8string;

class CuvCharacterTest : public Testing::SpriteExtChildrenFixture
{
protected:
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        CuvCharacter::registerLuaClass(m_state.get());
        Chair::registerLuaClass(m_state.get());
        previousRandom = Ovra::getGlobalRandom();
        Ovra::setGlobalRandom(std::make_shared<Ovra::Random>(1234, 5));
        character = makeCharacter();
        m_state->getGlobal("c") = character->getLuaObject();
        run("calls = 0");
    }
    void TearDown() override
    {
        run("c = nil; calls = nil; ch = nil");
        character = nullptr;
        chair = nullptr;
        table = nullptr;
        Ovra::setGlobalRandom(previousRandom);
        SpriteExtChildrenFixture::TearDown();
    }

    // A character in the game layer with the base "cust1" whose idle animations are counted.
    SmartPtr<CuvCharacter> makeCharacter()
    {
        SmartPtr<CuvCharacter> made(new CuvCharacter());
        made->setDefaultSection("chars");
        made->setBaseAnimation("cust1");
        gameLayer->adoptChild(made.get());
        made->getLuaObject()["playIdleAnimation"] = eval("function(self) calls = calls + 1 end");
        return made;
    }
    int idleCalls() { return static_cast<int>(eval("calls").toNumber()); }
    void ticks(CuvCharacter* who, int count, int ms = 10)
    {
        for (int i = 0; i < count; ++i)
            who->tick(ms);
    }
    // A table at (300, 200) and its chair at (100, 200), seating at characterPos from the chair.
    void furnish(Ovra::PointF characterPos = {40.0f, 60.0f})
    {
        table = SmartPtr<Table>(new Table());
        table->setLocation(300.0f, 200.0f);
        gameLayer->adoptChild(table.get());
        chair = SmartPtr<Chair>(new Chair());
        chair->setLocation(100.0f, 200.0f);
        chair->setCharacterPos(characterPos);
        chair->setTable(table.get());
        gameLayer->adoptChild(chair.get());
        m_state->getGlobal("ch") = chair->getLuaObject();
        addLevelImage("chars", "cust1_sit_right", 2, 20, 30);
        addLevelImage("chars", "cust1_sit_left", 2, 20, 30);
    }

    std::shared_ptr<Ovra::Random> previousRandom;
    SmartPtr<CuvCharacter> character;
    SmartPtr<Chair> chair;
    SmartPtr<Table> table;
};

TEST_F(CuvCharacterTest, ANewCharacterHasAMandatoryEmptyGenderAndFloatersHigher)
{
    EXPECT_TRUE(eval("getClass('CuvCharacter').__parent == getClass('Character')").toBool());
    const Appearance* gender = nullptr;
    for (const Appearance& appearance : character->getAppearances())
        if (appearance.key == CuvCharacter::GenderKey)
            gender = &appearance;
    ASSERT_NE(gender, nullptr);
    EXPECT_EQ(gender->part, "");
    EXPECT_EQ(gender->worth, (1u << 30) + 128u);
    EXPECT_FLOAT_EQ(character->getFloaterY(), -130.0f);
    EXPECT_TRUE(character->getIdleTimer().isActive());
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
    EXPECT_EQ(character->getSitOffset(), (Ovra::PointF{4.0f, -6.0f}));
    const SmartPtr<CuvCharacter> copy = character->clone();
    EXPECT_EQ(copy->getSitOffset(), (Ovra::PointF{}));
    EXPECT_FLOAT_EQ(copy->getFloaterY(), -130.0f);
}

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
        int shortest = 1 << 30;
        int longest = -1;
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
        EXPECT_GT(longest, k.highest - (k.highest - k.lowest) / 10 - 1) << k.name;
    }
}

TEST_F(CuvCharacterTest, TheIdleAnimationComesWhenThePauseIsOver)
{
    level->values["idleAnimTimeoutMin"] = 4000.0f;
    level->values["idleAnimTimeoutMax"] = 4000.0f;
    run("c.state = 'idle'");
    ticks(character.get(), 399);
    EXPECT_EQ(idleCalls(), 0);
    ticks(character.get(), 1);
    EXPECT_EQ(idleCalls(), 1);
    EXPECT_EQ(character->getIdleTimer().getTime(), 0) << "the next pause starts";
    ticks(character.get(), 400);
    EXPECT_EQ(idleCalls(), 2);
}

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
    const Case cases[] = {{"", 3}, {"idle", 3}, {"walking", 0}, {"leaving", 0}, {"eating", 0}};
    for (const Case& k : cases) {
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
    character->getCurrentAnimation().setCycles(-1);
    ticks(character.get(), 3);
    EXPECT_EQ(idleCalls(), 0) << "an endless animation";
    character->getCurrentAnimation().setCycles(2);
    ticks(character.get(), 3);
    EXPECT_EQ(idleCalls(), 0) << "cycles left";
    character->getCurrentAnimation().setCycles(0);

    const SmartPtr<TaskSystem> tasks = level->createTaskSystem();
    auto scene = std::make_shared<TasksAnimation>("scene");
    scene->actors.pushBack(character.get());
    tasks->addAnimation(scene);
    ticks(character.get(), 3);
    EXPECT_EQ(idleCalls(), 0) << "listed in a scripted animation";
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
        ticks(character.get(), 200);
        EXPECT_EQ(character->getIdleTimer().getTime(), 2000);
        character->setState("walking");
        EXPECT_FALSE(character->getIdleTimer().isActive());
        character->setState("idle");
        EXPECT_TRUE(character->getIdleTimer().isActive());
        EXPECT_EQ(character->getIdleTimer().getTime(), 0);
        pauses.insert(character->getIdleTimer().getDuration());
    }
    EXPECT_GT(pauses.size(), 1u) << "each pause is drawn anew";
    EXPECT_EQ(idleCalls(), 0);
}

TEST_F(CuvCharacterTest, AMissingIdleAnimationIsReportedAndTheNextPauseDrawn)
{
    level->values["idleAnimTimeoutMin"] = 100.0f;
    level->values["idleAnimTimeoutMax"] = 200.0f;
    character->resetIdleTimer();
    run("c.playIdleAnimation = nil");
    ::testing::internal::CaptureStdout();
    ticks(character.get(), 20);
    const std::string reported = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(reported.find("attempt to call a nil value"), std::string::npos) << reported;
    EXPECT_LT(character->getIdleTimer().getTime(), 200);
    EXPECT_GE(character->getIdleTimer().getDuration(), 100);
}

// ----- Sitting -----------------------------------------------------------------------------------

TEST_F(CuvCharacterTest, PlacedOnAChairTheCharacterSitsWithACopyAtTheTable)
{
    furnish();
    addSound("SOUND_CUSTOMER_SITS");
    character->setSitOffset({6.0f, -4.0f});
    character->setLocation(50.0f, 60.0f);
    chair->place(character.get());

    EXPECT_EQ(character->getDirection(), Character::Right);
    EXPECT_EQ(character->getImageName(), "cust1_sit_right");
    EXPECT_EQ(character->getCurrentAnimation().getName(), "sit");
    EXPECT_EQ(character->getCurrentAnimation().getCycles(), 0);
    EXPECT_EQ(character->getParent(), chair.get());
    // At the seat plus the offset on the screen, whoever carries it now.
    EXPECT_FLOAT_EQ(character->screenX(), 146.0f);
    EXPECT_FLOAT_EQ(character->screenY(), 256.0f);
    EXPECT_FLOAT_EQ(character->getX(), 46.0f);
    EXPECT_FLOAT_EQ(character->getY(), 56.0f);

    CuvCharacter* copy = character->getTableCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), table.get());
    EXPECT_FLOAT_EQ(copy->screenX(), character->screenX());
    EXPECT_FLOAT_EQ(copy->screenY(), character->screenY());
    EXPECT_EQ(copy->getAnchor(), character->getAnchor());
    EXPECT_EQ(copy->getImageName(), "cust1_sit_right");
    EXPECT_EQ(copy->getCurrentAnimation().getCycles(), 0);

    EXPECT_EQ(samplesPlayed(), 1);
}

TEST_F(CuvCharacterTest, AnAbsoluteSeatIsTakenInTheGameLayer)
{
    furnish({140.0f, 260.0f});
    chair->setCharacterPosRelative(false);
    character->setSitOffset({6.0f, -4.0f});
    chair->place(character.get());
    EXPECT_EQ(character->getParent(), chair.get());
    EXPECT_FLOAT_EQ(character->screenX(), 146.0f);
    EXPECT_FLOAT_EQ(character->screenY(), 256.0f);
    EXPECT_FLOAT_EQ(character->getX(), 46.0f);
    EXPECT_FLOAT_EQ(character->getY(), 56.0f);
}

TEST_F(CuvCharacterTest, FacingLeftMirrorsTheSitOffset)
{
    furnish();
    chair->setDirection(Character::Left);
    character->setSitOffset({6.0f, -4.0f});
    chair->place(character.get());
    EXPECT_EQ(character->getImageName(), "cust1_sit_left");
    EXPECT_FLOAT_EQ(character->screenX(), 134.0f);
    EXPECT_FLOAT_EQ(character->screenY(), 256.0f);
}

TEST_F(CuvCharacterTest, TheCopyFollowsTheSeatedCharacter)
{
    furnish();
    addLevelImage("chars", "cust2_sit_left", 2, 20, 30);
    chair->place(character.get());
    CuvCharacter* copy = character->getTableCopy();
    ASSERT_NE(copy, nullptr);

    character->setDirection(Character::Left);
    EXPECT_EQ(copy->getDirection(), Character::Left);
    EXPECT_EQ(copy->getImageName(), "cust1_sit_left");
    character->setFrame(1);
    EXPECT_EQ(copy->getCurrentFrame(), 1);
    // The copy does not step on its own.
    ticks(copy, 50, 100);
    EXPECT_EQ(copy->getCurrentFrame(), 1);
    character->setBaseAnimation("cust2");
    EXPECT_EQ(copy->getImageName(), "cust2_sit_left");
    character->setEmotion("happy");
    character->setGender("f");
    for (const Appearance& appearance : copy->getAppearances()) {
        if (appearance.key == "emo") {
            EXPECT_EQ(appearance.part, "happy");
        }
        if (appearance.key == CuvCharacter::GenderKey) {
            EXPECT_EQ(appearance.part, "f");
        }
    }
}

TEST_F(CuvCharacterTest, SittingTwiceReplacesTheCopy)
{
    furnish();
    chair->place(character.get());
    const SmartPtr<CuvCharacter> first(character->getTableCopy());
    character->sitDown(chair.get());
    EXPECT_TRUE(first->isObsolete());
    ASSERT_NE(character->getTableCopy(), nullptr);
    EXPECT_NE(character->getTableCopy(), first.get());
    EXPECT_FALSE(character->getTableCopy()->isObsolete());
    EXPECT_EQ(character->getTableCopy()->getParent(), table.get());
}

TEST_F(CuvCharacterTest, WithoutATableTheCopyStaysUnderTheCharacter)
{
    furnish();
    chair->setTable(nullptr);
    chair->place(character.get());
    ASSERT_NE(character->getTableCopy(), nullptr);
    EXPECT_EQ(character->getTableCopy()->getParent(), character.get());
}

TEST_F(CuvCharacterTest, SeatedTheCharacterDrawsTheStripBelowTheTableTopAndTheCopyTheRest)
{
    furnish();
    struct Case
    {
        float clip;
        int entries; // of the character's own drawing
    };
    const Case cases[] = {{0.0f, 0}, {10.0f, 1}, {30.0f, 1}};
    for (const Case& k : cases) {
        level->values["tableClipHeight"] = k.clip;
        chair->place(character.get());
        CuvCharacter* copy = character->getTableCopy();
        ASSERT_NE(copy, nullptr);
        // The copy: the image from its top down to clip pixels above its bottom.
        const Ovra::RectF* shown = copy->getClipShape() ? copy->getClipShape()->shape() : nullptr;
        ASSERT_NE(shown, nullptr);
        const Ovra::Anchor& anchor = copy->getAnchor();
        EXPECT_EQ(*shown,
                  (Ovra::RectF{copy->getX() - anchor.x, copy->getY() - anchor.y, 20.0f, 30.0f - k.clip}))
            << k.clip;

        const std::shared_ptr<Ovra::Graphics>& graphics = renderer->getScreenGraphics();
        ASSERT_TRUE(graphics->beginFrame());
        const int depth = graphics->getClipDepth();
        character->draw(graphics.get());
        EXPECT_EQ(graphics->getClipDepth(), depth) << "every pushed clip is popped";
        ASSERT_EQ(graphics->getEntryCount(), k.entries) << k.clip;
        if (k.entries > 0) {
            const Ovra::GraphicsEntry& strip = graphics->getEntry(0);
            const Ovra::BatchVertex* v = strip.vertexBuffer->vertices() + strip.firstVertex;
            float top = 1e9f;
            float bottom = -1e9f;
            for (int i = 0; i < strip.vertexCount; ++i) {
                top = std::min(top, v[i].y);
                bottom = std::max(bottom, v[i].y);
            }
            const float imageBottom = character->getY() - character->getAnchor().y + 30.0f;
            EXPECT_FLOAT_EQ(bottom - top, k.clip) << k.clip;
            EXPECT_FLOAT_EQ(bottom, imageBottom) << k.clip;
        }
        graphics->endFrame();
        chair->standUp();
    }
}

TEST_F(CuvCharacterTest, StandingUpEndsTheCopyAndTheSeatedDrawing)
{
    furnish();
    chair->setWorkPos({90.0f, 260.0f});
    chair->place(character.get());
    const SmartPtr<CuvCharacter> copy(character->getTableCopy());
    run("ch:standUp()");
    EXPECT_EQ(character->getParent(), gameLayer.get());
    EXPECT_EQ(character->getTableCopy(), nullptr);
    EXPECT_TRUE(copy->isObsolete());
    EXPECT_EQ(character->getClipShape(), nullptr);
    EXPECT_EQ(character->getStation(), nullptr);
    EXPECT_EQ(chair->getNumOccupants(), 0);
    EXPECT_FLOAT_EQ(character->getX(), 90.0f);
    EXPECT_FLOAT_EQ(character->getY(), 260.0f);

    const std::shared_ptr<Ovra::Graphics>& graphics = renderer->getScreenGraphics();
    ASSERT_TRUE(graphics->beginFrame());
    character->draw(graphics.get());
    EXPECT_EQ(graphics->getEntryCount(), 1) << "the whole picture again";
    graphics->endFrame();
}

TEST_F(CuvCharacterTest, ASeatedCharacterThatStartsToWalkStandsUpFirst)
{
    furnish();
    chair->place(character.get());
    character->prepareForWalk();
    EXPECT_EQ(chair->getNumOccupants(), 0);
    EXPECT_EQ(character->getTableCopy(), nullptr);
    EXPECT_EQ(character->getParent(), gameLayer.get());
    // Standing, a walk touches no chair.
    const SmartPtr<CuvCharacter> other = makeCharacter();
    chair->place(other.get());
    character->prepareForWalk();
    EXPECT_EQ(chair->getNumOccupants(), 1);
}

// ----- Shadows -----------------------------------------------------------------------------------

TEST_F(CuvCharacterTest, AnimationDescriptionsSwitchTheShadowOffWithTheBooleanOnly)
{
    addLevelImage("chars", "cust1_down", 1, 20, 30);
    addLevelImage("chars", "cust1_shadow", 1, 20, 8);
    character->setEmotion("happy");
    character->playNamedAnimation("idle", 0, Animation::Stay, Animation::noFrameTime, false);
    ASSERT_NE(character->getShadow(), nullptr);
    struct Case
    {
        const char* descs;
        bool shown;
    };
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
        character->getShadow()->setVisible(!k.shown);
        character->updateChildPositions();
        EXPECT_EQ(character->getShadow()->isVisible(), k.shown) << k.descs;
    }
    level->getLuaObject()["animationDescs"] = eval("nil");
    currentLevel = nullptr;
    EXPECT_FALSE(CuvCharacter::animationHasNoShadow("idle"));
    currentLevel = level;
}

TEST_F(CuvCharacterTest, ACharacterWithoutGroupGetsTheBestPayIcon)
{
    // Not a customer: a counter icon at mood 4, one slot.
    run("c:createPayIcon()");
    auto* icon = dynamic_cast<OrderBalloon*>(character->getOverhead().get());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getSlots().size(), 1);
    EXPECT_EQ(icon->getMarginX(), 48);
    EXPECT_EQ(icon->getMarginY(), 32);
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
        run("g = nil; q = nil");
        made = nullptr;
        WalkFixture::TearDown();
    }
    SmartPtr<CuvCharacter> made;
};

TEST_F(CuvCharacterQueueTest, EnteringAQueueTakesItsBestPositionAndAQueueTask)
{
    makeQueue({{100.0f, 100.0f}, {100.0f, 140.0f}}, true);
    queuedAt(0);
    m_state->getGlobal("q") = queue->getLuaObject();
    EXPECT_TRUE(eval("g:enterQueue(q)").toBool());
    EXPECT_EQ(made->getQueuePosition(), position(1));
    EXPECT_NE(std::dynamic_pointer_cast<QueueTask>(tasks->findTaskFor(made.get())), nullptr);

    // Full now: nothing changes.
    const SmartPtr<CuvCharacter> other(new CuvCharacter());
    level->addChild(other);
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
    const Case cases[] = {{"", true}, {"idle", true}, {"walking", true}, {"leaving", false}};
    for (const Case& k : cases) {
        made->setState(k.state);
        made->setQueuePosition(position(1));
        startWalk(made.get(), Target::atPoint({150.0f, 150.0f}));
        EXPECT_EQ(made->getQueueSpot() != nullptr, k.keeps) << k.state;
        tasks->cancelAllTasksFor(made.get(), false);
        made->resetQueueSpot();
    }
}

} // namespace
} // namespace Cuv
