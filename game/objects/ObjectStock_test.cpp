// Tests of the object's stock: the counter with its bounds and pending list, the argument
// forms of incStock and decStock, the display changes with their callbacks and count-sprite
// frames, resetStock, and the stock sound's name for bounded and unbounded stocks.
#include "objects/Object.h"
#include "sprites/DisplayedCounter.h"

#include "media/ResourceSound.h"
#include "resources/ResourceSection.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "testing/SoundTesting.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Copies the pending amounts, oldest first, into a vector that can be compared with a literal
// list.
std::vector<int> pendingOf(const DisplayedCounter& counter)
{
    return {counter.pending.begin(), counter.pending.end()};
}

// Follows one bounded counter through additions that run ahead of the display, then lets the
// display catch up.
TEST(DisplayedCounterTest, AddsClampWhenBoundedAndTheDisplayMatchesThePendingAmount)
{
    DisplayedCounter counter;
    counter.minimum = 0;
    counter.maximum = 5;
    counter.bounded = true;
    counter.value = counter.displayed = 4;
    counter.add(3);
    counter.add(-1);
    counter.add(3);
    EXPECT_EQ(counter.value, 5); // clamped at each step: 5, 4, 5
    // The list keeps the amounts as requested, not the clamped steps: the first 3 moved the value
    // only from 4 to 5.
    EXPECT_EQ(pendingOf(counter), (std::vector<int>{3, -1, 3}));
    // Showing 3 removes the first matching entry only, so the later 3 stays.
    counter.addDisplayed(3);
    EXPECT_EQ(counter.displayed, 5);
    EXPECT_EQ(pendingOf(counter), (std::vector<int>{-1, 3}));
    // No entry equals 2, so the list stays as it is, and the display is already at its maximum.
    counter.addDisplayed(2);
    EXPECT_EQ(pendingOf(counter), (std::vector<int>{-1, 3}));
    // 5 - 9 would be -4, which the minimum of 0 stops.
    counter.addDisplayed(-9);
    EXPECT_EQ(counter.displayed, 0);
}

// The bounded rows try each bound and the number just outside it. The unbounded rows use the same
// minimum and maximum to show that they are ignored, and amounts of 2 to the 40th to show that the
// int range still holds.
TEST(DisplayedCounterTest, ClampingHoldsToTheBoundsOnlyWhenBounded)
{
    struct Case
    {
        bool bounded;
        long long amount;
        int clamped;
    };
    const Case cases[] = {{true, -3, -2},
                          {true, -2, -2},
                          {true, 0, 0},
                          {true, 7, 7},
                          {true, 8, 7},
                          {false, -3, -3},
                          {false, 8, 8},
                          {false, 1LL << 40, INT_MAX},
                          {false, -(1LL << 40), INT_MIN}};
    for (const Case& c : cases) {
        DisplayedCounter counter;
        counter.minimum = -2;
        counter.maximum = 7;
        counter.bounded = c.bounded;
        EXPECT_EQ(counter.clamp(c.amount), c.clamped) << c.bounded << " " << c.amount;
    }
}

// Both additions would leave the int range: INT_MAX - 1 + 5 at the top and -INT_MAX - 5 at the
// bottom, where INT_MIN is just one step away.
TEST(DisplayedCounterTest, AnUnboundedCounterSaturatesInsteadOfOverflowing)
{
    DisplayedCounter counter;
    counter.value = INT_MAX - 1;
    counter.add(5);
    EXPECT_EQ(counter.value, INT_MAX);
    counter.displayed = -INT_MAX;
    counter.addDisplayed(-5);
    EXPECT_EQ(counter.displayed, INT_MIN);
}

TEST(ObjectStockSoundTest, TheNumberIsNineWhenFullAndComputedWithoutOverflow)
{
    struct Case
    {
        int displayed, maximum;
        const char* name;
    };
    // The last row is the widest distance two ints can have: -2147483648 - 2147483647 + 9 =
    // -4294967286, which needs more than 32 bits.
    const Case cases[] = {
        {3, 3, "sound_stock_sounds9:sound"},
        {2, 5, "sound_stock_sounds6:sound"},
        {0, 5, "sound_stock_sounds4:sound"},
        {-5, INT_MAX, "sound_stock_sounds-2147483643:sound"},
        {-2, INT_MAX, "sound_stock_sounds-2147483640:sound"},
        {INT_MIN, INT_MAX, "sound_stock_sounds-4294967286:sound"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Object::stockSoundName(c.displayed, c.maximum).bytes(), c.name);
}

// Gives each test a fresh object, reachable from scripts as "o", and a Lua list "calls" that
// records the order of the callbacks and the amount each one read.
class ObjectStockTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        // The class is registered before the object hands out its Lua side, which the scripts
        // below extend.
        Object::registerLuaClass(m_state.get());
        object = SmartPtr<Object>(new Object());
        m_state->getGlobal("o") = object->getLuaObject();
        // Every callback is recorded with the amounts it saw.
        run("calls = {}\n"
            "function o:onStockChange() calls[#calls + 1] = 'stock ' .. self.stock end\n"
            "function o:onDisplayStockChange() calls[#calls + 1] = 'display ' .. self.displayStock end");
    }
    void TearDown() override
    {
        // The script's references go first, while the Lua state still exists; the base class is
        // torn down last.
        run("o = nil calls = nil");
        object = nullptr;
        ClassBridgeFixture::TearDown();
    }
    // The recorded calls joined in order, or an empty string when no callback ran.
    std::string calls() { return eval("table.concat(calls, ', ')").toString().bytes(); }
    std::vector<int> pending() { return pendingOf(object->getStock()); }

    SmartPtr<Object> object;
};

// Setting a maximum turns on the bounds but does not fill the stock, which stays at 0. The later
// assignment of 9 is held to 3 in both the value and the display.
TEST_F(ObjectStockTest, MaxStockBoundsAFreshStockWithoutCallbacks)
{
    run("o.maxStock = 3");
    EXPECT_TRUE(
        eval("o.usesStock == true and o.stock == 0 and o.displayStock == 0 and o.maxStock == 3").toBool());
    run("o.stock = 9");
    EXPECT_TRUE(eval("o.stock == 3 and o.displayStock == 3").toBool());
    EXPECT_EQ(calls(), "");
}

// The value drops to 2 at once while the display stays at 3 with -1 pending. Showing a decrease of
// 1 looks for that same -1 and removes it.
TEST_F(ObjectStockTest, DecreaseThenShowingItEmptiesThePendingList)
{
    run("o.maxStock = 3 o.stock = 3 o:decStock(1)");
    EXPECT_TRUE(eval("o.stock == 2 and o.displayStock == 3").toBool());
    EXPECT_EQ(pending(), (std::vector<int>{-1}));
    run("o:decDisplayStock(1)");
    EXPECT_TRUE(eval("o.displayStock == 2").toBool());
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(calls(), "stock 2, display 2");
}

// The stock is unbounded here, so amounts below zero are kept, and decStock(-3) raises the value
// to 3. Rows with only a display call leave the value at 0.
TEST_F(ObjectStockTest, ArgumentFormsGiveTheAmountAndWhetherToShow)
{
    struct Case
    {
        const char* call;
        int stock;
        int displayed;
        const char* calls;
    };
    const Case cases[] = {
        {"o:incStock()", 1, 0, "stock 1"},
        {"o:incStock(3)", 3, 0, "stock 3"},
        {"o:incStock(2.9)", 2, 0, "stock 2"},
        {"o:incStock(true)", 1, 1, "stock 1, display 1"},
        {"o:incStock(false)", 1, 0, "stock 1"},
        {"o:incStock('x')", 1, 0, "stock 1"},
        {"o:incStock({4, true})", 4, 4, "stock 4, display 4"},
        {"o:incStock({'x', 1})", 1, 0, "stock 1"},
        {"o:decStock({2, true})", -2, -2, "stock -2, display -2"},
        {"o:decStock(-3)", 3, 0, "stock 3"},
        {"o:incDisplayStock()", 0, 1, "display 1"},
        {"o:incDisplayStock(true)", 0, 1, "display 1"},
        {"o:decDisplayStock(4)", 0, -4, "display -4"},
    };
    for (const Case& c : cases) {
        // Assigning the stock sets value and display back to 0 without a callback, so each row
        // starts from the same state.
        run("o.stock = 0 calls = {}");
        run(c.call);
        EXPECT_EQ(object->getStock().value, c.stock) << c.call;
        EXPECT_EQ(object->getStock().displayed, c.displayed) << c.call;
        EXPECT_EQ(calls(), c.calls) << c.call;
    }
}

TEST_F(ObjectStockTest, AShownIncreaseIsClampedAndMatchesItsPendingEntry)
{
    // Adding 2 to 2 of 3 gains only 1, but 2 is both the pending amount and the amount shown, so
    // the two still match and the list ends empty.
    run("o.maxStock = 3 o.stock = 2 o:incStock({2, true})");
    EXPECT_TRUE(eval("o.stock == 3 and o.displayStock == 3").toBool());
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(Object::stockSoundName(object->getStock().displayed, object->getStock().maximum).bytes(),
              "sound_stock_sounds9:sound");
}

TEST_F(ObjectStockTest, TheStockSetterIsBoundedAndCallsNothing)
{
    object->setMaxStock(5);
    run("o:incStock(2)");
    // The minimum has no setter of its own.
    const_cast<DisplayedCounter&>(object->getStock()).minimum = 0;
    // The list is emptied because incStock has already recorded a call; whatever it holds
    // afterwards would come from the setter.
    run("calls = {} o.stock = 7");
    EXPECT_TRUE(eval("o.stock == 5 and o.displayStock == 5").toBool());
    // The assignment also dropped the 2 that incStock had left pending.
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(calls(), "");
    run("o.stock = -4");
    EXPECT_TRUE(eval("o.stock == 0 and o.displayStock == 0").toBool());
}

// Uses a description with a stock position, which creates the count sprite, then checks that the
// sprite's frame follows the displayed amount.
TEST_F(ObjectStockTest, ResetFillsTheStockThenTellsTheStockAndTheDisplay)
{
    object->setup(eval("{ stockPos = { 10, -4 } }"));
    const SmartPtr<SpriteExt>& count = object->getStockSprite();
    // An assertion, since the lines below use the sprite.
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->getParent(), object.get());
    EXPECT_EQ(count->getDefaultSection().bytes(), "icons");
    EXPECT_TRUE(count->getRetainFrame());
    EXPECT_EQ(count->getX(), 10.0f);
    EXPECT_EQ(count->getCurrentFrame(), 0);

    // The increase leaves 1 pending, so the empty list afterwards shows that the reset cleared it.
    run("o.maxStock = 4 o:incStock(1) o:resetStock()");
    EXPECT_TRUE(eval("o.stock == 4 and o.displayStock == 4").toBool());
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(calls(), "stock 1, stock 4, display 4");
    EXPECT_EQ(count->getCurrentFrame(), 4);
    // The display goes from 4 to 1, and the frame with it.
    run("o:decDisplayStock(3)");
    EXPECT_EQ(count->getCurrentFrame(), 1);
}

// The minimum is set directly, after the maximum of 2, and the reset takes 6 without clamping it
// back to 2.
TEST_F(ObjectStockTest, ResetUsesTheMinimumWhenItIsNotBelowTheMaximum)
{
    object->setMaxStock(2);
    const_cast<DisplayedCounter&>(object->getStock()).minimum = 6;
    run("o:resetStock()");
    EXPECT_EQ(object->getStock().value, 6);
    EXPECT_EQ(object->getStock().displayed, 6);
}

TEST_F(ObjectStockTest, AnUnboundedStockShowsFarBelowFullWithoutOverflow)
{
    // Showing a change of 0 leaves the display at -5 but still goes through the whole increase,
    // including the sound's name: -5 - 2147483647 + 9 = -2147483643.
    run("o.stock = -5 o:incDisplayStock(0)");
    EXPECT_EQ(object->getStock().displayed, -5);
    EXPECT_EQ(Object::stockSoundName(object->getStock().displayed, object->getStock().maximum).bytes(),
              "sound_stock_sounds-2147483643:sound");
    // An unbounded reset gives the whole maximum.
    run("o:resetStock()");
    EXPECT_EQ(object->getStock().value, INT_MAX);
}

// onDisplayStockChange has no native default, so removing the script's function leaves nothing to
// call. The value and the display have both changed by then and keep their new amounts.
TEST_F(ObjectStockTest, AMissingDisplayCallbackIsAScriptErrorThatChangesNothingElse)
{
    run("o.onDisplayStockChange = nil o:incStock(true)");
    EXPECT_EQ(object->getStock().value, 1);
    EXPECT_EQ(object->getStock().displayed, 1);
    EXPECT_EQ(calls(), "stock 1");
}

// The stock sounds on the recording audio kit: which sample a shown increase plays.
class ObjectStockSoundsTest : public Ovra::Testing::SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        ASSERT_TRUE(m_window->initialize("stock", 1024, 768, 1024, 768, 1024, 768));
        m_resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        // These are the names the tests below expect to be played.
        for (const char* name :
             {"sound_stock_sounds9", "sound_stock_sounds6", "sound_stock_sounds-2147483643"})
            addNamedSound(name);
        startManager();
        object = SmartPtr<Object>(new Object());
        m_state->getGlobal("o") = object->getLuaObject();
        // Only the display callback needs a function here; onStockChange falls back to the native
        // default.
        run("function o:onDisplayStockChange() end");
    }
    void TearDown() override
    {
        run("o = nil");
        object = nullptr;
        SoundFixture::TearDown();
    }

    SmartPtr<Object> object;
};

TEST_F(ObjectStockSoundsTest, ShownIncreasesPlayTheSoundOfTheirDistanceFromFull)
{
    // The display is clamped from 4 to 3 of 3, which gives number 9; the next line shows 2 of 5,
    // which gives 6.
    run("o.maxStock = 3 o.stock = 2 o:incStock({2, true})");
    run("o.maxStock = 5 o.stock = 1 o:incDisplayStock(1)");
    // Decreases are silent.
    run("o:decStock({1, true}) o:decDisplayStock()");
    // The list has to match exactly, so a sound from either decrease would fail the test.
    EXPECT_EQ(played(), (std::vector<std::string>{"sound_stock_sounds9", "sound_stock_sounds6"}));
}

TEST_F(ObjectStockSoundsTest, AnUnboundedStockFarBelowFullNamesItsSound)
{
    // The display goes from -6 to -5, measured against the INT_MAX maximum of a stock that was
    // never bounded.
    run("o.stock = -6 o:incDisplayStock(1)");
    EXPECT_EQ(played(), std::vector<std::string>{"sound_stock_sounds-2147483643"});
}

} // namespace
} // namespace Cuv
