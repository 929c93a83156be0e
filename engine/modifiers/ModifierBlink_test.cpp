// Tests of the blinkers: the phase cycle and its timing, counts and endless blinks, the extra
// sprites, colours without alpha, phase times drawn from ranges, and cycles of no length.
#include "modifiers/ModifierBlink.h"

#include "testing/PropertyModifierTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

using ModifierBlinkTest = Testing::PropertyModifierFixture;

// Count 2, to the blink alpha in 100 ms, back in 100 ms, blink held 50 ms, no rest hold.
TEST_F(ModifierBlinkTest, CountedBlinkFallsHoldsRisesAndEndsOnRestAt500Ms)
{
    SmartPtr<Sprite> sprite = makeSprite();
    // The arguments run rest alpha, blink alpha, ms to the blink alpha, ms back, ms held there, ms
    // held at rest, count. Swapping the two holds would still give a 500 ms run, so only samples
    // such as 140 and 250 tell them apart.
    auto m = makeModifierBlink(sprite, 1.0f, 0.0f, 100, 100, 50, 0, 2);
    m_tree->atEnd(m);
    struct Sample
    {
        int at;
        float alpha;
    };
    // One cycle takes 100 + 50 + 100 + 0 = 250 ms. The first falls until 100, holds 0 until 150
    // and is back at 1 at 250; the second falls until 350, holds until 400 and rises until 500. So
    // 300 ms is half way down the second fall (0.5) and 490 ms is nine tenths up the last rise
    // (0.9).
    const Sample samples[] = {{50, 0.5f},  {100, 0.0f}, {140, 0.0f}, {150, 0.0f}, {200, 0.5f},
                              {250, 1.0f}, {300, 0.5f}, {400, 0.0f}, {450, 0.5f}, {490, 0.9f}};
    int now = 0;
    for (const Sample& s : samples) {
        while (now < s.at) {
            step(10);
            now += 10;
        }
        EXPECT_NEAR(sprite->getAlpha(), s.alpha, 1e-5f) << "at " << s.at;
        EXPECT_FALSE(m->isFinished()) << "at " << s.at;
    }
    // This step lands exactly on 500 ms, so the blinker ends with nothing left over. The final
    // alpha is compared exactly, while the samples on the way get a tolerance for the
    // interpolation.
    EXPECT_EQ(step(10), 0);
    EXPECT_TRUE(m->isFinished());
    EXPECT_EQ(sprite->getAlpha(), 1.0f);
    // Each blink counts as two halves, one towards the blink alpha and one back, so a count of 2
    // ends at 4.
    EXPECT_EQ(m->getHalfBlinks(), 4);
}

// One step past the end hands on what the current phase has used.
TEST_F(ModifierBlinkTest, OneLongStepEndsTheCountAndHandsOnTheTimeOfThePhase)
{
    SmartPtr<Sprite> sprite = makeSprite();
    auto m = makeModifierBlink(sprite, 1.0f, 0.0f, 100, 100, 50, 0, 2);
    auto probe = Testing::makeProbe("next", 1000, &m_log);
    m->atEnd(probe);
    m_tree->atEnd(m);
    // A single update has to pass through all the phases of both cycles: 100 + 50 + 100 twice is
    // 500 ms, which leaves 10 of the 510. The probe receives those 10 ms in the same step, and
    // because it is not done with them the step reports -1 although the blinker itself has
    // finished.
    EXPECT_EQ(step(510), -1);
    EXPECT_TRUE(m->isFinished());
    EXPECT_EQ(m_log, std::vector<std::string>{"next:10"});
}

// A count of zero or below sets no limit, so only a call of finish() ends the blink here. That
// call comes in the middle of a fade, where the rest alpha differs from the current one and the
// write can be seen.
TEST_F(ModifierBlinkTest, EndlessBlinkFinishedFromOutsideWritesTheRestAlpha)
{
    for (int count : {0, -3}) {
        SmartPtr<Sprite> sprite = makeSprite();
        auto m = makeModifierBlink(sprite, 0.8f, 0.2f, 100, 100, 0, 0, count);
        m_tree->atEnd(m);
        // This is 105 steps of 10 ms, 1050 ms in all. With a cycle of 200 ms that is five whole
        // cycles and 50 ms of the sixth fall, half way from 0.8 to 0.2, hence 0.5.
        steps(105, 10);
        EXPECT_FALSE(m->isFinished()) << count;
        EXPECT_NEAR(sprite->getAlpha(), 0.5f, 1e-5f) << count;
        m->finish();
        EXPECT_TRUE(m->isFinished()) << count;
        EXPECT_EQ(sprite->getAlpha(), 0.8f) << count;
    }
}

// Held phases without fades, as the input field's caret blinks: the cycle has a length, so
// the timing is the ordinary one.
TEST_F(ModifierBlinkTest, HeldPhasesWithoutFadesSwitchAtTheHoldTimes)
{
    SmartPtr<Sprite> sprite = makeSprite();
    auto m = makeModifierBlink(sprite, 1.0f, 0.0f, 0, 0, 500, 500, -1);
    m_tree->atEnd(m);
    // The fall takes no time, so the first update already shows the blink alpha. It is held until
    // 500 ms, where entry five turns to 1, and the rest alpha is held until 1000 ms, where entry
    // ten turns back to 0. A switch belongs to the step that reaches it, and with no fade between
    // the two values they compare exactly.
    const float expected[] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 11; ++i) {
        step(100);
        EXPECT_EQ(sprite->getAlpha(), expected[i]) << "after " << (i + 1) * 100 << " ms";
    }
    EXPECT_FALSE(m->isFinished());
}

// A cycle of 0 ms in all would turn for ever inside one update. Each blinker ends in its first
// update on its rest value and its continuation gets the whole step.
TEST_F(ModifierBlinkTest, ZeroLengthCycleEndsInTheFirstUpdateWithTheWholeStep)
{
    using Make = std::shared_ptr<ModifierBlinkCycle> (*)(const SmartPtr<Sprite>&);
    struct Case
    {
        const char* name;
        Make make;
    };
    // The lambdas spell out the base pointer as their return type because a lambda converts to a
    // plain function pointer only when the types match; left to deduction, each would return a
    // pointer to its own class and not fit Make.
    const Case cases[] = {
        {"endless blink",
         [](const SmartPtr<Sprite>& s) -> std::shared_ptr<ModifierBlinkCycle> {
             return makeModifierBlink(s, 0.75f, 0.0f, 0, 0, 0, 0, -1);
         }},
        {"counted blink",
         [](const SmartPtr<Sprite>& s) -> std::shared_ptr<ModifierBlinkCycle> {
             return makeModifierBlink(s, 0.75f, 0.0f, 0, 0, 0, 0, 3);
         }},
        {"colour blink",
         [](const SmartPtr<Sprite>& s) -> std::shared_ptr<ModifierBlinkCycle> {
             return makeModifierBlinkColor(s, Color(1.0f, 0.75f, 0.75f, 0.75f), Color::Red, 0, 0, 0, -1);
         }},
        {"variable blink",
         [](const SmartPtr<Sprite>& s) -> std::shared_ptr<ModifierBlinkCycle> {
             auto m = std::make_shared<ModifierVariableBlink>(
                 0.75f, 0.0f, ModifierVariableBlink::Range{0, 0}, ModifierVariableBlink::Range{0, 0},
                 ModifierVariableBlink::Range{0, 0}, ModifierVariableBlink::Range{0, 0});
             m->setClient(s);
             return m;
         }},
    };
    for (const Case& c : cases) {
        // The log belongs to the fixture and is shared by all the cases, so entries of the
        // previous blinker have to go first.
        m_log.clear();
        SmartPtr<Sprite> sprite = makeSprite();
        // Alpha and colour both start at 0.5, away from the rest value 0.75. That shows which of
        // the two a blinker wrote and that it left the other alone.
        sprite->setAlpha(0.5f);
        sprite->setColor(Color(1.0f, 0.5f, 0.5f, 0.5f));
        std::shared_ptr<ModifierBlinkCycle> m = c.make(sprite);
        m->atEnd(Testing::makeProbe("next", 16, &m_log));
        m_tree->atEnd(m);
        EXPECT_EQ(step(16), 0) << c.name;
        EXPECT_TRUE(m->isFinished()) << c.name;
        EXPECT_EQ(m_log, std::vector<std::string>{"next:16"}) << c.name;
        // The colour blink moves red to 0.75 and leaves alpha at 0.5; the three alpha blinks do
        // the reverse.
        EXPECT_EQ(sprite->getColor().r, std::string(c.name) == "colour blink" ? 0.75f : 0.5f) << c.name;
        EXPECT_EQ(sprite->getAlpha(), std::string(c.name) == "colour blink" ? 0.5f : 0.75f) << c.name;
    }
}

// The blinker is driven by hand here, which shows how its own sprite list treats a sprite added
// twice and one that is destroyed without notice.
TEST_F(ModifierBlinkTest, ExtraSpritesBlinkTogetherOnceEachAndDeadOnesAreSkipped)
{
    SmartPtr<Sprite> client = makeSprite();
    SmartPtr<Sprite> other = makeSprite();
    SmartPtr<Sprite> dying = makeSprite();
    // Not in the tree, so nothing tells it that a sprite goes.
    ModifierBlink m(0, 1.0f, 0.0f, 100, 100, 0, 0);
    m.setClient(client);
    m.addSprite(other);
    m.addSprite(other);
    m.addSprite(dying);
    ASSERT_EQ(m.getSprites().size(), 2);
    // This drops the last strong reference. The list does not keep the sprite alive, but its entry
    // stays, so the update has to step over a dead reference, and the text shows it as an empty
    // name after the comma.
    dying = nullptr;
    m.update(50);
    EXPECT_EQ(client->getAlpha(), 0.5f);
    EXPECT_EQ(other->getAlpha(), 0.5f);
    EXPECT_EQ(m.getSprites().size(), 2) << "skipped, not removed";
    const std::string text = m.toString().bytes();
    EXPECT_NE(text.find("[" + other->toShortString().bytes() + ", ] "), std::string::npos) << text;
}

// Only the alpha blink gives up when nothing is left to blink.
TEST_F(ModifierBlinkTest, RemovingTheLastSpriteEndsOnlyTheAlphaBlinkWithoutClient)
{
    // Four blinkers share one sprite. The first also has a client of its own, the second has the
    // sprite only as an extra, and the last two were given it as their client.
    SmartPtr<Sprite> sprite = makeSprite();
    SmartPtr<Sprite> client = makeSprite();
    auto withClient = makeModifierBlink(client, 1.0f, 0.0f, 100, 100, 0, 0, 0);
    withClient->addSprite(sprite);
    auto spritesOnly = std::make_shared<ModifierBlink>(0, 1.0f, 0.0f, 100, 100, 0, 0);
    spritesOnly->addSprite(sprite);
    auto colour = makeModifierBlinkColor(sprite, Color::White, Color::Red, 100, 100, 0, 0);
    auto variable = std::make_shared<ModifierVariableBlink>(
        1.0f, 0.0f, ModifierVariableBlink::Range{100, 100}, ModifierVariableBlink::Range{100, 100},
        ModifierVariableBlink::Range{0, 0}, ModifierVariableBlink::Range{0, 0});
    variable->setClient(sprite);
    for (const ModifierPtr& m : std::vector<ModifierPtr>{withClient, spritesOnly, colour, variable})
        m_tree->atEnd(m);
    step(10);
    // The blinkers are in the tree, so they hear of the removal at once, and the flags are read
    // without another step. The colour and variable blinks drop the sprite from their lists but
    // run on with nothing to write.
    sprite = nullptr;
    EXPECT_FALSE(withClient->getDoneFlag());
    EXPECT_TRUE(spritesOnly->getDoneFlag());
    EXPECT_FALSE(colour->getDoneFlag());
    EXPECT_FALSE(variable->getDoneFlag());
    EXPECT_TRUE(colour->getSprites().empty());
    EXPECT_TRUE(variable->getSprites().empty());
}

// Red, green and blue only; no rest hold, so the colour turns back at once.
TEST_F(ModifierBlinkTest, ColourBlinkKeepsTheSpritesAlphaAndEndsOnTheRestColour)
{
    SmartPtr<Sprite> sprite = makeSprite();
    sprite->setAlpha(0.4f);
    // The channels are given as alpha, red, green, blue, so rest is blue and blink is yellow with
    // alpha 0. Were alpha blended too, the sprite's 0.4 would change in the first sample.
    const Color rest(1.0f, 0.0f, 0.0f, 1.0f);
    const Color blink(0.0f, 1.0f, 1.0f, 0.0f);
    auto m = makeModifierBlinkColor(sprite, rest, blink, 100, 200, 50, 2);
    EXPECT_FALSE(m->getClient()) << "the client joins the sprites";
    EXPECT_EQ(m->getSprites().size(), 1);
    m_tree->atEnd(m);
    struct Sample
    {
        int at;
        float red;
        float blue;
    };
    // A cycle is 100 ms out, 50 held and 200 back, 350 in all. At 250 ms the colour is 100 ms into
    // the 200 ms return, so half way; at 400 ms it is 50 ms into the second way out.
    const Sample samples[] = {
        {50, 0.5f, 0.5f}, {120, 1.0f, 0.0f}, {250, 0.5f, 0.5f}, {350, 0.0f, 1.0f}, {400, 0.5f, 0.5f}};
    int now = 0;
    for (const Sample& s : samples) {
        while (now < s.at) {
            step(10);
            now += 10;
        }
        EXPECT_NEAR(sprite->getColor().r, s.red, 1e-5f) << "at " << s.at;
        EXPECT_NEAR(sprite->getColor().b, s.blue, 1e-5f) << "at " << s.at;
        EXPECT_EQ(sprite->getAlpha(), 0.4f) << "at " << s.at;
    }
    // Thirty more steps of 10 ms bring the time from 400 to 700 ms, the end of the second 350 ms
    // cycle.
    steps(30, 10);
    EXPECT_TRUE(m->isFinished());
    EXPECT_EQ(sprite->getColor().r, 0.0f);
    EXPECT_EQ(sprite->getColor().b, 1.0f);
    EXPECT_EQ(sprite->getAlpha(), 0.4f);
}

// Without a limit each phase lasts the middle of its range.
TEST_F(ModifierBlinkTest, VariableBlinkTakesTheMiddleOfEachRangeAndNeverEnds)
{
    SmartPtr<Sprite> sprite = makeSprite();
    auto m = std::make_shared<ModifierVariableBlink>(
        1.0f, 0.0f, ModifierVariableBlink::Range{100, 300}, ModifierVariableBlink::Range{100, 300},
        ModifierVariableBlink::Range{50, 150}, ModifierVariableBlink::Range{0, 0});
    m->setClient(sprite);
    m_tree->atEnd(m);
    // The middles are 200 ms down, 200 ms up, 100 ms held at the blink alpha and none at rest. So
    // the alpha reaches 0 at 200 ms, leaves it at 300, is back at 1 at 500, and the next fall is
    // half done at 600.
    const float expected[] = {0.5f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f};
    for (int i = 0; i < 6; ++i) {
        step(100);
        EXPECT_NEAR(sprite->getAlpha(), expected[i], 1e-5f) << "after " << (i + 1) * 100 << " ms";
    }
    // Another 16000 ms make 16600, which is 33 cycles of 500 ms and 100 ms of a fall. The alpha is
    // near 0.5 then, so the 1 read after finish() comes from finish() itself.
    steps(1000, 16);
    EXPECT_FALSE(m->isFinished());
    m->finish();
    EXPECT_EQ(sprite->getAlpha(), 1.0f);
}

} // namespace
} // namespace Ovra
