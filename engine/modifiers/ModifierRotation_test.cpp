// Tests of the rotation modifier: turns from and to angles, relative turns, endless spins
// and a spin without a period.
#include "modifiers/ModifierRotation.h"

#include "testing/PropertyModifierTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Ovra {
namespace {

// Drives spins and timed turns by hand: most tests give a modifier a sprite as client, append it
// to the fixture's tree, pass milliseconds through step or steps and read the rotation back from
// the sprite. The client has to be set before the first step, because the modifier does no lookup
// of its own. The text test needs neither tree nor client.
constexpr float kHalfPi = 1.5707964f;

using ModifierRotationTest = Testing::PropertyModifierFixture;

TEST_F(ModifierRotationTest, SpinTurnsOncePerPeriodAndFinishesBackAtItsStart)
{
    SmartPtr<Sprite> sprite = makeSprite();
    auto m = std::make_shared<ModifierRotation>(EasingStyle(), 1000, true, 0.0f);
    m->setClient(sprite);
    m_tree->atEnd(m);
    step(250);
    EXPECT_NEAR(sprite->getRotation(), kHalfPi, 1e-5);
    // With the first step this makes 1250 ms, one period and a quarter, yet the expected angle is
    // again a quarter turn: whole turns are dropped instead of adding up to 5 * pi/2.
    steps(4, 250);
    EXPECT_NEAR(sprite->getRotation(), kHalfPi, 1e-5);
    EXPECT_FALSE(m->isFinished()) << "a spin never ends by itself";
    m->finish();
    EXPECT_EQ(sprite->getRotation(), 0.0f);
}

TEST_F(ModifierRotationTest, SpinTheOtherWayTurnsBackwards)
{
    SmartPtr<Sprite> sprite = makeSprite();
    auto m = std::make_shared<ModifierRotation>(EasingStyle(), 400, false, 1.0f);
    m->setClient(sprite);
    m_tree->atEnd(m);
    // 100 of 400 ms is a quarter turn, taken off the start angle of 1.0 because the spin is not
    // clockwise.
    step(100);
    EXPECT_NEAR(sprite->getRotation(), 1.0f - kHalfPi, 1e-5);
}

// A "rotation" step with a text and no duration makes a spin without a period: it holds its
// start angle (no NaN), and ends only when finished or cancelled.
TEST_F(ModifierRotationTest, SpinWithoutAPeriodHoldsItsStartAngle)
{
    for (int period : {0, -5}) {
        SmartPtr<Sprite> sprite = makeSprite();
        // Differs from the start angle of 0.5, so reading 0.5 later proves that the modifier wrote
        // it.
        sprite->setRotation(2.0f);
        auto m = std::make_shared<ModifierRotation>(EasingStyle(), period, true, 0.5f);
        m->setClient(sprite);
        m_tree->atEnd(m);
        EXPECT_EQ(step(16), -1) << period;
        EXPECT_EQ(sprite->getRotation(), 0.5f) << period;
        steps(3, 16);
        EXPECT_FALSE(std::isnan(sprite->getRotation())) << period;
        EXPECT_FALSE(m->isFinished()) << period;
        // The spin has no end of its own, so the done flag is what lets the next step take it out
        // of the tree.
        m->setDone(true);
        step(16);
        EXPECT_TRUE(m_tree->getChildren().empty()) << period;
    }
}

TEST_F(ModifierRotationTest, TurnEndsOnTimeAndHandsOnWhatIsLeft)
{
    SmartPtr<Sprite> sprite = makeSprite();
    auto m = std::make_shared<ModifierRotation>(makeEasingStyle(3), 0.0f, 2.0f);
    m->setClient(sprite);
    m_tree->atEnd(m);
    // Halfway through the 300 ms the eased fraction is 0.75, where a linear turn would stand at
    // 0.5. The -1 means the turn is still running.
    EXPECT_EQ(step(150), -1);
    EXPECT_FLOAT_EQ(sprite->getRotation(), 2.0f * 0.75f) << "eased out";
    // 150 + 160 = 310 ms, so 10 ms are left over after the turn's 300.
    EXPECT_EQ(step(160), 10);
    EXPECT_EQ(sprite->getRotation(), 2.0f);
}

TEST_F(ModifierRotationTest, TextNamesTheKindOfTurn)
{
    auto spin = std::make_shared<ModifierRotation>(EasingStyle(), 2000, true, 0.0f);
    auto turn = std::make_shared<ModifierRotation>(EasingStyle(), 0.5f, 1.25f);
    const std::string spinText = spin->toString().bytes();
    const std::string turnText = turn->toString().bytes();
    EXPECT_NE(spinText.find("Continuously rotating in 2000ms; "), std::string::npos) << spinText;
    EXPECT_NE(turnText.find("[0.50 -> 1.25] in 300ms; "), std::string::npos) << turnText;
}

} // namespace
} // namespace Ovra
