// Tests of the instant modifiers and the easing styles.
#include "modifiers/InstantModifiers.h"

#include "modifiers/EasingStyle.h"
#include "modifiers/ModifierAlpha.h"
#include "scene/Sprite.h"
#include "testing/ModifierTesting.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using Testing::makeProbe;
using Log = std::vector<std::string>;

using InstantModifierTest = Testing::ModifierFixture;

TEST_F(InstantModifierTest, FunctionRunsOnceAndPassesTheWholeStepOn)
{
    int calls = 0;
    auto function = makeModifierFunction([&calls] { ++calls; });
    // atEnd answers the modifier it linked, so the probe becomes a continuation of the function,
    // not a second entry of the tree.
    m_tree->atEnd(function)->atEnd(makeProbe("next", -1, &m_log));
    step(16);
    step(16);
    EXPECT_EQ(calls, 1);
    // In the first step updateInstant returns all 16 ms. In the second the Finished bit skips
    // update, but the left-over time still starts as the full step, so the probe gets 16 again.
    EXPECT_EQ(m_log, (Log{"next:16", "next:16"}));
    EXPECT_FALSE(function->getClient());
}

TEST_F(InstantModifierTest, FunctionFinishedBeforeItsFirstUpdateStillRunsOnce)
{
    int calls = 0;
    SmartPtr<GameNode> node(new GameNode("n"));
    auto function = ModifierFunction::create([&calls] { ++calls; }, node);
    EXPECT_EQ(function->getClient(), node);
    m_tree->atEnd(function);
    // The first call sets the Finished bit and runs the function; the second returns early, and
    // the step then skips update because of the same bit.
    function->finish();
    function->finish();
    step(16);
    EXPECT_EQ(calls, 1);
}

TEST_F(InstantModifierTest, FunctionFinishedThroughItsStatusNeverRuns)
{
    int calls = 0;
    auto function = makeModifierFunction([&calls] { ++calls; });
    m_tree->atEnd(function);
    // setStatus only sets the bit and never calls finish. updateList then skips both start and
    // update, so nothing is left to call the function.
    function->setStatus(Modifier::Finished);
    step(16);
    EXPECT_EQ(calls, 0);
}

TEST_F(InstantModifierTest, FunctionWithoutACallableIsRefusedWhenMade)
{
    EXPECT_FALSE(makeModifierFunction(nullptr));
    EXPECT_FALSE(ModifierFunction::create(ModifierFunction::Function(), SmartPtr<GameNode>()));
    // One report for each refused creation above. The direct make_shared below bypasses that check
    // and relies on finish testing m_function before the call.
    EXPECT_EQ(m_platform->getShownAssertions().size(), 2);
    // One made directly is harmless when it finishes.
    auto direct = std::make_shared<ModifierFunction>(nullptr);
    m_tree->atEnd(direct);
    step(16);
    EXPECT_TRUE(direct->isFinished());
}

TEST_F(InstantModifierTest, FunctionMayDropTheLastReferenceToItself)
{
    auto holder = std::make_shared<ModifierPtr>();
    *holder = makeModifierFunction([holder] { holder->reset(); });
    // The modifier owns the lambda, the lambda owns holder and holder owns the modifier. The reset
    // inside the call breaks this cycle, and finish's own reference keeps the running function
    // alive until it returns. A weak pointer watches without prolonging that life.
    std::weak_ptr<Modifier> function = *holder;
    (*holder)->finish();
    EXPECT_TRUE(function.expired());
}

TEST_F(InstantModifierTest, ObsoleteMarksItsClientOnce)
{
    SmartPtr<GameNode> node(new GameNode("n"));
    auto obsolete = makeModifierObsolete(node);
    m_tree->atEnd(obsolete)->atEnd(makeProbe("next", -1, &m_log));
    step(16);
    EXPECT_TRUE(node->isObsolete());
    EXPECT_EQ(m_log, (Log{"next:16"}));
    // Cleared by hand so that a second marking would show.
    node->setObsolete(false);
    obsolete->finish();
    EXPECT_FALSE(node->isObsolete()) << "it acts only once";

    auto early = makeModifierObsolete(node);
    early->finish();
    EXPECT_TRUE(node->isObsolete());
    // With no client to mark, obsoleteClient does nothing, yet the Finished bit is set before it
    // is called.
    auto orphan = makeModifierObsolete(SmartPtr<GameNode>());
    orphan->finish();
    EXPECT_TRUE(orphan->isFinished());
}

TEST(EasingStyle, CurvesAndStylesGiveTheEasedProgress)
{
    EXPECT_FLOAT_EQ(easeBack(0), 0);
    EXPECT_FLOAT_EQ(easeBack(1), 1);
    EXPECT_NEAR(easeBack(0.18f), -0.089f, 0.001f);
    struct Case
    {
        int style;
        float f;
        float eased;
    };
    // Style 1 at 0.25: 0.0625 * 0.75 + 0.25 * (1 - 0.5625) = 0.15625. Style 4 dips first:
    // -0.078125 * 0.75 + 0.25 * 0.25 = 0.00390625. Styles 0 and 9 lie outside the table and fall
    // back to linear.
    const Case cases[] = {
        {1, 0.25f, 0.15625f}, {2, 0.25f, 0.0625f}, {3, 0.25f, 0.4375f}, {4, 0.25f, 0.00390625f},
        {0, 0.25f, 0.25f},    {9, 0.25f, 0.25f},   {1, 0.5f, 0.5f},     {6, 1.0f, 1.0f},
        {7, 0.0f, 0.0f},      {8, 1.0f, 1.0f},     {5, 0.0f, 0.0f},
    };
    for (const Case& row : cases)
        EXPECT_NEAR(makeEasingStyle(row.style).apply(row.f), row.eased, 1e-6f)
            << row.style << " at " << row.f;
}

// Timed modifiers ease the library's styles as polynomials: the same curve as the blend of the
// two, at every style and all along; a curve of the caller's own has none.
TEST(EasingStyle, LibraryStylesAreThePolynomialsTheyBlendTo)
{
    for (int style = 0; style <= 8; ++style) {
        const EasingStyle easing = makeEasingStyle(style);
        float c[4] = {};
        ASSERT_TRUE(easing.asPolynomial(c)) << style;
        for (int i = 0; i <= 64; ++i) {
            // Sixty-fourths are exact in a float, and the loop includes both ends, 0 and 1.
            const float f = static_cast<float>(i) / 64.0f;
            EXPECT_NEAR(f * (c[0] + f * (c[1] + f * (c[2] + f * c[3]))), easing.apply(f), 2e-6f)
                << "style " << style << " at " << f;
        }
    }
    // No numbered style has this pair: asPolynomial goes by the two curves, not by a style number.
    const EasingStyle mixed{&easeBack, &easeSquare};
    float c[4] = {};
    ASSERT_TRUE(mixed.asPolynomial(c));
    EXPECT_NEAR(0.3f * (c[0] + 0.3f * (c[1] + 0.3f * (c[2] + 0.3f * c[3]))), mixed.apply(0.3f), 2e-6f);
    // A cube is a polynomial too, but curves are recognised by function address, so this one is
    // refused.
    const EasingStyle own{&easeSquare, [](float x) { return x * x * x; }};
    EXPECT_FALSE(own.asPolynomial(c));
}

// A modifier with a curve of its own eases through it, not through a polynomial.
TEST(EasingStyle, ModifierWithItsOwnCurveEasesThroughIt)
{
    SmartPtr<Sprite> sprite(new Sprite(0, 0, 8, 8));
    auto fade = makeModifierAlpha(sprite, 0.0f, 1.0f, 100);
    fade->setEasing(EasingStyle{&easeFlat, [](float x) { return x * x * x; }});
    // No update list drives this modifier, so the test calls start itself.
    fade->start();
    fade->update(50);
    // 0 * (1 - f) + f * (1 - (1 - f)^3) at f = 0.5.
    EXPECT_NEAR(fade->getFraction(), 0.4375f, 1e-6f);
    fade->setEasing(makeEasingStyle(1));
    // 50 + 25 of 100 ms gives a raw progress of 0.75, to which the newly set style applies.
    fade->update(25);
    EXPECT_NEAR(fade->getFraction(), makeEasingStyle(1).apply(0.75f), 1e-6f);
}

TEST_F(InstantModifierTest, StylesByNameCompareExactly)
{
    struct Case
    {
        const char* style;
        float eased;
    };
    // The first column is Lua source, so the inner quotes make strings. At 0.25 the in-out, in,
    // out and linear styles all give different values, so a wrong match shows. The bare 1 gives
    // linear, not style number 1.
    const Case cases[] = {
        {"'easeInOut'", 0.15625f},
        {"'easeinout'", 0.15625f},
        {"'easeIn'", 0.0625f},
        {"'easein'", 0.0625f},
        {"'easeOut'", 0.4375f},
        {"'easeout'", 0.4375f},
        {"'EaseIn'", 0.25f},
        {"'EASEOUT'", 0.25f},
        {"1", 0.25f},
        {"nil", 0.25f},
    };
    for (const Case& row : cases) {
        const LuaVar desc = eval((std::string("{ style = ") + row.style + " }").c_str());
        EXPECT_NEAR(readEasingStyle(desc).apply(0.25f), row.eased, 1e-6f) << row.style;
    }
}

} // namespace
} // namespace Ovra
