// Tests of the hero: the plate that follows the level's tray, the replay on a change, when the
// plate tag is left out, and the copy.
#include "kitchen/Hero.h"

#include "kitchen/Tray.h"
#include "scene/Sprite.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/GameLevelFake.h"

#include <gtest/gtest.h>

#include <string>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// A hero that counts its replays.
struct CountingHero : Hero
{
    // Counts the call and still runs the real replay, so the hero behaves as usual while a test
    // can tell whether a tick asked for one.
    void replayAnimation() override
    {
        ++replays;
        Hero::replayAnimation();
    }
    int replays = 0;
};

// Gives a hero a fake level whose tray the tests fill and empty, then ticks the hero and checks
// three things: its flag, how often it replayed, and whether the plate is among its animation
// parts. The tray changes nothing on the hero by itself, so a tick has to follow before a change
// can be seen.
class HeroTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        Hero::registerLuaClass(m_state.get());
        Tray::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::GameLevelFake>(new Testing::GameLevelFake());
        tray = SmartPtr<Tray>(new Tray());
        level->setTray(tray);
        currentLevel = level;
        hero = SmartPtr<CountingHero>(new CountingHero());
        // The idle countdown runs every frame without level values; its animation is the
        // script's.
        hero->getLuaObject()["playIdleAnimation"] = eval("function(self) end");
    }
    void TearDown() override
    {
        m_state->getGlobal("tray") = Ovra::LuaVar();
        hero = nullptr;
        tray = nullptr;
        currentLevel = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }
    // Collects the parts directly, without playing anything, so it shows what a picture chosen at
    // this moment would ask for. A plate with another worth counts as not shown.
    bool showsPlate()
    {
        AnimationPartList parts;
        hero->collectAnimationFrames("idle", parts);
        for (const AnimationPart& part : parts.parts)
            if (part.name == Hero::PlateKey)
                return part.worth == Hero::PlateWorth;
        return false;
    }
    SmartPtr<Ovra::Sprite> product()
    {
        SmartPtr<Ovra::Sprite> made(new Ovra::Sprite());
        tray->addProductContainer(made);
        return made;
    }

    // A game level whose tray and shift the test sets.
    SmartPtr<Testing::GameLevelFake> level;
    SmartPtr<Tray> tray;
    SmartPtr<CountingHero> hero;
};

TEST_F(HeroTest, ThePlateFollowsTheTrayOnTheNextFrame)
{
    hero->tick(10);
    EXPECT_EQ(hero->replays, 0);
    EXPECT_FALSE(showsPlate());
    const SmartPtr<Ovra::Sprite> first = product();
    // The product is on the tray, but the hero has not looked at it yet.
    EXPECT_FALSE(hero->carriesPlate());
    hero->tick(10);
    EXPECT_EQ(hero->replays, 1);
    EXPECT_TRUE(hero->carriesPlate());
    EXPECT_TRUE(showsPlate());
    // A second product changes nothing.
    product();
    hero->tick(10);
    EXPECT_EQ(hero->replays, 1);
    // Both products leave in one call; the tray is empty at the next tick, which makes the second
    // replay.
    tray->removeProductsToTarget({tray->getProducts()[0], tray->getProducts()[1]}, nullptr);
    hero->tick(10);
    EXPECT_EQ(hero->replays, 2);
    EXPECT_FALSE(hero->carriesPlate());
    EXPECT_FALSE(showsPlate());
}

TEST_F(HeroTest, AChangeThatEndsWhereItBeganReplaysNothing)
{
    const SmartPtr<Ovra::Sprite> one = product();
    // The product comes and goes between two ticks, so the hero finds the tray as empty as before.
    tray->removeProductsToTarget({one}, nullptr);
    hero->tick(10);
    EXPECT_EQ(hero->replays, 0);
    product();
    hero->tick(10);
    const SmartPtr<Ovra::Sprite> other = product();
    // One product is swapped for another before the tick. The tray is never seen empty, so the
    // count stays at the 1 from the first pick-up.
    tray->removeProductsToTarget({tray->getProducts()[0]}, nullptr);
    hero->tick(10);
    EXPECT_EQ(hero->replays, 1);
}

TEST_F(HeroTest, TheScriptsTrayServesWhenTheLevelHasNone)
{
    level->setTray(nullptr);
    m_state->getGlobal("tray") = tray->getLuaObject();
    product();
    hero->tick(10);
    EXPECT_TRUE(hero->carriesPlate());
    // Without any tray the flag stays as it was.
    m_state->getGlobal("tray") = Ovra::LuaVar();
    // The tray is emptied after the hero has lost sight of it. With no tray found, the tick
    // returns before comparing, and the flag keeps its last value.
    tray->removeProductsToTarget({tray->getProducts()[0]}, nullptr);
    hero->tick(10);
    EXPECT_TRUE(hero->carriesPlate());
    currentLevel = nullptr;
    hero->tick(10);
    EXPECT_TRUE(hero->carriesPlate());
    // The flag is still set, but without a level there is no shift, and the plate needs one that
    // is running.
    EXPECT_FALSE(showsPlate());
}

TEST_F(HeroTest, NoPlateWhileHeldOrOnceTheShiftHasFinished)
{
    product();
    hero->tick(10);
    ASSERT_TRUE(showsPlate());
    {
        // The hero is held for as long as this holder lives; the end of the block lets go, and the
        // plate is back without a tick.
        const Ovra::LockHolder held = hero->lock();
        EXPECT_FALSE(showsPlate());
    }
    EXPECT_TRUE(showsPlate());
    level->shiftFinished = true;
    EXPECT_FALSE(showsPlate());
    EXPECT_TRUE(hero->carriesPlate());
}

TEST_F(HeroTest, ACopyCarriesWhatTheOriginalCarriesUnderTheGameCharactersClass)
{
    EXPECT_TRUE(eval("getClass('Hero').__parent == getClass('CuvCharacter')").toBool());
    // A mark on the Hero class alone: the hero finds it through its class, while the copy, whose
    // Lua class is the game character's, does not.
    run("getClass('Hero').heroOnly = true");
    EXPECT_TRUE(hero->getLuaMember("heroOnly").toBool());
    product();
    hero->tick(10);
    const SmartPtr<CuvCharacter> copy = hero->clone();
    auto* copied = dynamic_cast<Hero*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->carriesPlate());
    EXPECT_FALSE(copied->getLuaMember("heroOnly").toBool());
    // The mark is removed from the class once both have been asked.
    run("getClass('Hero').heroOnly = nil");
}

} // namespace
} // namespace Cuv
