// Tests of the floating labels, stepped 5 ms at a time in the current scene: the plain floater's
// clamping, bounce, rise, fade and removal, with and without a delay; the score floater's
// colours, its letters that all start together, and its delay; the Lua table "effects"; and
// the calls that make nothing. The font advances 10 per character in cells 24 high, in two
// layers.
#include "sprites/Effects.h"

#include "lua/LuaSharedHandle.h"
#include "lua/LuaState.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierRoot.h"
#include "render/Image.h"
#include "render/RecordingRenderer.h"
#include "testing/SceneTestSupport.h"
#include "testing/TestFonts.h"
#include "widgets/Label.h"
#include "widgets/LabelLetters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::Color;
using Ovra::GameNode;
using Ovra::Label;
using Ovra::LabelLetters;
using Ovra::SmartPtr;
using Ovra::Sprite;
using Ovra::utf8string;

// Runs floaters through frames of the current scene and reads their place, scale, alpha and
// visibility at chosen times. SetUp makes a scene current, sets a window of 1024 by 768, and puts
// a fixed-advance font and blueprints into Lua globals, from which the floaters are made under one
// layer. Tests call Effects in C++ or through its Lua table. A floater moves only as runMs
// advances time, so expected values follow from the milliseconds run since the call. A finished
// floater leaves the layer, and a test's smart pointer keeps it readable.
class FloaterTest : public Ovra::Testing::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        m_runner->setStep(5);
        run("a = qvf.createScene({ class = 'Scene', name = 'a' }); qvf.gotoScene(a)");
        m_runner->frame();
        scene = manager->getCurrentScene();
        ASSERT_TRUE(scene);
        useWindow(1024, 768);

        Ovra::RecordingRenderer& renderer = m_runner->renderer();
        Ovra::Testing::FixedFontSpec spec;
        spec.height = 24.0f;
        spec.layers = {{0.0f, Color::White, std::make_shared<Ovra::Image>(1, renderer.createTextureData("fill", 1, 16, 16, false))},
                       {0.0f, Color::White, std::make_shared<Ovra::Image>(1, renderer.createTextureData("rim", 1, 16, 16, false))}};
        // The font must be a Lua global before the blueprints are run, since font = testFont is
        // read while that table is being built; a nil there would leave the blueprints without a
        // font.
        m_state->getGlobal("testFont") = Ovra::makeSharedHandle(m_state.get(), Ovra::Testing::makeFixedAdvanceFont(spec));
        run("blueprints = {\n"
            "  label_floater = { class = 'Label', font = testFont, anchor = 'center' },\n"
            "  sprite_label_floater = { class = 'LabelLetters', font = testFont, anchor = 'center' },\n"
            "  wrong_class = { class = 'Sprite' },\n"
            "}");
        layer = SmartPtr<Sprite>(new Sprite());
        m_runner->root().adoptChild(layer.get());
        m_state->getGlobal("layer") = layer->getLuaObject();
        Effects::registerLuaTable(m_state.get());
    }
    void TearDown() override
    {
        // These globals hold script-side references to the scene, a floater, the layer and the
        // font. They are cleared, along with the two smart pointers, before the base fixture is
        // torn down, so that they do not outlive it.
        run("a = nil; f = nil; layer = nil; effects = nil; blueprints = nil; testFont = nil");
        layer = nullptr;
        scene = nullptr;
        SceneFixture::TearDown();
    }

    void runMs(int ms) { m_runner->runFor(ms); }
    int children() const
    {
        int count = 0;
        for (GameNode* child = layer->getFirstChild(); child; child = child->getSibling())
            ++count;
        return count;
    }
    int groupsInScene() const { return scene->getModifierRoot()->getChildren().size(); }
    // Flattens the label's lists of letters into one vector, keeping their order. The pointers are
    // borrowed: they stay good only while the label keeps the same letters.
    static std::vector<Sprite*> lettersOf(const LabelLetters& label)
    {
        std::vector<Sprite*> letters;
        for (const auto& list : label.getLetters())
            for (const SmartPtr<Sprite>& letter : list)
                letters.push_back(letter.get());
        return letters;
    }
    static uint32_t rgbOf(const Color& color) { return color.packed & 0x00FFFFFFu; }

    SmartPtr<Ovra::Scene> scene;
    SmartPtr<Sprite> layer;
};

// A macro rather than a function, so that a failure names the line of the test that used it. The
// do-while makes the two checks one statement. The node expression is evaluated twice, so it must
// have no side effects.
#define EXPECT_NODE_SCALE(node, x, y, when)                                                                  \
    do {                                                                                                     \
        EXPECT_NEAR((node)->getScaleX(), (x), 1e-4f) << (when);                                              \
        EXPECT_NEAR((node)->getScaleY(), (y), 1e-4f) << (when);                                              \
    } while (0)

// The chain behind the numbers: 75 ms from nothing to the squash, 50 to the stretch and 50 back to
// scale 1, which makes 175. Then an even rise of 30 units over 2000 ms ends at 2175, and the fade
// takes the last 250 of those, from 1925.
TEST_F(FloaterTest, PlainFloaterKeepsBelowTheTopMarginBouncesRisesThirtyFadesAndGoesAt2175Ms)
{
    // Eight characters: a centred anchor 40 across and 12 down.
    const SmartPtr<Label> label = Effects::createDefaultFloater(layer.get(), "ABCDEFGH", 5.0f, 30.0f, 0);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getParent(), layer.get());
    EXPECT_EQ(label->getText(), utf8string("ABCDEFGH"));
    ASSERT_FLOAT_EQ(label->getAnchor().x, 40.0f);
    ASSERT_FLOAT_EQ(label->getAnchor().y, 12.0f);
    // Asked for x 5 and y 30, the label would have its left edge at -35 and its top at 18. Pushed
    // in to 10 and 60, its anchor lands at 10 + 40 = 50 and 60 + 12 = 72.
    EXPECT_FLOAT_EQ(label->getX(), 50.0f) << "left edge at 10";
    EXPECT_FLOAT_EQ(label->getY(), 72.0f) << "top edge at 60";
    EXPECT_EQ(rgbOf(label->getLayerColor(0)), 0xFFFFFFu);
    EXPECT_EQ(rgbOf(label->getLayerColor(1)), 0x01262Eu);
    EXPECT_FALSE(label->isVisible());

    runMs(10);
    EXPECT_TRUE(label->isVisible());
    EXPECT_NODE_SCALE(label, 1.2f * 10 / 75, 0.85f * 10 / 75, "10 ms into the squash");
    struct Check
    {
        int at;
        float scaleX, scaleY, y, alpha;
    };
    // At 2050 the rise is 1875 of 2000 ms along: 30 * 0.9375 = 28.125, and 72 - 28.125 = 43.875.
    // The fade is then 125 of 250 ms along, so alpha is 0.5. The same sums at 2170 give 42.075 and
    // 0.02.
    const Check checks[] = {
        {75, 1.2f, 0.85f, 72.0f, 1.0f},  {125, 0.8f, 1.15f, 72.0f, 1.0f},  {175, 1.0f, 1.0f, 72.0f, 1.0f},
        {1175, 1.0f, 1.0f, 57.0f, 1.0f}, {1925, 1.0f, 1.0f, 45.75f, 1.0f}, {2050, 1.0f, 1.0f, 43.875f, 0.5f},
        {2170, 1.0f, 1.0f, 42.075f, 0.02f},
    };
    int now = 10;
    for (const Check& c : checks) {
        runMs(c.at - now);
        now = c.at;
        EXPECT_NODE_SCALE(label, c.scaleX, c.scaleY, c.at);
        EXPECT_NEAR(label->getY(), c.y, 1e-3f) << c.at;
        EXPECT_NEAR(label->getAlpha(), c.alpha, 1e-3f) << c.at;
        EXPECT_FLOAT_EQ(label->getX(), 50.0f) << c.at;
        EXPECT_EQ(label->getParent(), layer.get()) << c.at;
    }
    runMs(10);
    EXPECT_FLOAT_EQ(label->getY(), 42.0f);
    EXPECT_EQ(label->getParent(), nullptr) << "removed at 2175 ms";
}

TEST_F(FloaterTest, PlainFloaterDelayKeepsItHiddenThenBounces)
{
    const int delays[] = {0, 500};
    for (int delay : delays) {
        const SmartPtr<Label> label = Effects::createDefaultFloater(layer.get(), "+5", 300.0f, 300.0f, delay);
        ASSERT_TRUE(label);
        int now = 0;
        auto runTo = [&](int ms) {
            runMs(ms - now);
            now = ms;
        };
        if (delay > 0) {
            // One 5 ms step before the delay ends. The scale is still 1, so the bounce takes its
            // starting scale of nothing when it begins, not when it is queued.
            runTo(delay - 5);
            EXPECT_FALSE(label->isVisible()) << delay;
            EXPECT_NODE_SCALE(label, 1.0f, 1.0f, delay);
        }
        runTo(delay + 5);
        EXPECT_TRUE(label->isVisible()) << delay;
        EXPECT_LT(label->getScaleX(), 0.1f) << "the bounce starts " << delay << " ms after the call";
        runTo(delay + 2170);
        EXPECT_EQ(label->getParent(), layer.get()) << delay;
        runTo(delay + 2175);
        EXPECT_EQ(label->getParent(), nullptr) << delay;
    }
}

// Both kinds of floater follow one placement rule, worked in screen units: left edge at least 10,
// right edge at most 1014, top edge at least 60. Asked for 1000, the label would end at 1040, so x
// becomes 1014 - 40 = 974. With the parent at 100, 50, the corner place 50, 72 on the screen is
// -50, 22 in the layer.
TEST_F(FloaterTest, FloatersKeepInsideTheVisibleScreenAtLeftRightAndTop)
{
    struct Case
    {
        float parentX, parentY, x, y;
        bool window;
        float expectX, expectY;
        const char* what;
    };
    // "ABCDEFGH": 40 to either side and 12 up from its place; the screen is 1024 units wide.
    const Case cases[] = {
        {0, 0, 5, 30, true, 50, 72, "left and top"},
        {0, 0, 500, 300, true, 500, 300, "inside"},
        {0, 0, 1000, 300, true, 974, 300, "right edge at 1014"},
        {0, 0, 2000, 1500, true, 974, 1500, "never against the bottom"},
        {100, 50, -95, 0, true, -50, 22, "in the parent's coordinates"},
        {0, 0, 1000, 300, false, 1000, 300, "no window: no right edge"},
    };
    for (const Case& c : cases) {
        // The window is not brought back, so the case without one has to stay last in the table.
        if (!c.window)
            window.reset();
        layer->setLocation(c.parentX, c.parentY);
        const SmartPtr<Label> plain = Effects::createDefaultFloater(layer.get(), "ABCDEFGH", c.x, c.y, 0);
        const SmartPtr<LabelLetters> score = Effects::spriteLabelFloater(layer.get(), "ABCDEFGH", c.x, c.y, 1, 0);
        ASSERT_TRUE(plain && score) << c.what;
        for (const Label* floater : {static_cast<Label*>(plain.get()), static_cast<Label*>(score.get())}) {
            EXPECT_FLOAT_EQ(floater->getX(), c.expectX) << c.what;
            EXPECT_FLOAT_EQ(floater->getY(), c.expectY) << c.what;
        }
        plain->setObsolete(true);
        score->setObsolete(true);
        runMs(10);
    }
}

TEST_F(FloaterTest, ScoreFloaterIsGreenForGainsAndNothingAndRedForLosses)
{
    struct Case
    {
        int amount;
        uint32_t fill, rim;
    };
    const Case cases[] = {{0, 0x93EA46u, 0x012E05u}, {15, 0x93EA46u, 0x012E05u}, {-5, 0xFF5252u, 0x2E0101u}};
    for (const Case& c : cases) {
        const SmartPtr<LabelLetters> node = Effects::spriteLabelFloater(layer.get(), "ab", 300, 300, c.amount, 0);
        ASSERT_TRUE(node);
        EXPECT_EQ(rgbOf(node->getLayerColor(0)), c.fill) << c.amount;
        EXPECT_EQ(rgbOf(node->getLayerColor(1)), c.rim) << c.amount;
        EXPECT_EQ(node->getLayerColor(0).a, 1.0f) << "the layer keeps its alpha";
        // The letters were made with the colours: the rim's first.
        const std::vector<Sprite*> letters = lettersOf(*node);
        // Two characters in two layers give four letters. The first and the last belong to
        // different layers, so the two checks below cover both colours. The letters carry colours
        // of their own, which the label's layer colours alone would not prove.
        ASSERT_EQ(letters.size(), 4u);
        EXPECT_EQ(rgbOf(letters[0]->getColor()), c.rim) << c.amount;
        EXPECT_EQ(rgbOf(letters[3]->getColor()), c.fill) << c.amount;
        node->setObsolete(true);
        runMs(10);
    }
}

// Each letter turns from 1.5 to 0 while growing from 0 to 1 in 300 ms, holds until 1100, then
// turns on to -1 while shrinking to 0 in 400 ms. The fade takes only the first 150 of those 400,
// so the letters are gone from sight at 1250 while their scale is still 0.625.
TEST_F(FloaterTest, ScoreFloaterLettersSpinInTogetherHoldAndAreGoneAt1250AndTheNodeAt3000)
{
    const SmartPtr<LabelLetters> node = Effects::spriteLabelFloater(layer.get(), "+15", 300, 300, 15, 0);
    ASSERT_TRUE(node);
    const std::vector<Sprite*> letters = lettersOf(*node);
    ASSERT_EQ(letters.size(), 6u) << "made at once, three glyphs in two layers";
    // The animation runs on these very sprites. Were the letters still marked dirty, a draw would
    // replace them, losing the animation and leaving the pointers held by this test stale.
    EXPECT_FALSE(node->areLettersDirty()) << "the next draw keeps them";
    for (Sprite* letter : letters)
        EXPECT_FALSE(letter->isVisible());
    EXPECT_TRUE(node->isVisible());

    struct Check
    {
        int at;
        float rotation, scale, alpha;
    };
    // At 1175 the way out is 75 of 400 ms along, which is 0.1875: rotation -0.1875 and scale 1 -
    // 0.1875 = 0.8125. The fade is 75 of 150 ms along, so alpha is 0.5.
    const Check checks[] = {
        {10, 1.45f, 10.0f / 300, 1.0f}, {150, 0.75f, 0.5f, 1.0f}, {300, 0.0f, 1.0f, 1.0f},
        {1100, 0.0f, 1.0f, 1.0f},       {1175, -0.1875f, 0.8125f, 0.5f}, {1250, -0.375f, 0.625f, 0.0f},
        {1500, -1.0f, 0.0f, 0.0f},
    };
    int now = 0;
    for (const Check& c : checks) {
        runMs(c.at - now);
        now = c.at;
        for (std::size_t i = 0; i < letters.size(); ++i) {
            // No stagger: every letter is at the same point of its chain.
            EXPECT_TRUE(letters[i]->isVisible()) << c.at << " letter " << i;
            EXPECT_NEAR(letters[i]->getRotation(), c.rotation, 1e-4f) << c.at << " letter " << i;
            EXPECT_NODE_SCALE(letters[i], c.scale, c.scale, c.at);
            EXPECT_NEAR(letters[i]->getAlpha(), c.alpha, 1e-4f) << c.at << " letter " << i;
        }
    }
    EXPECT_EQ(lettersOf(*node), letters) << "drawing kept the animated letters";
    runMs(2990 - now);
    EXPECT_EQ(node->getParent(), layer.get());
    runMs(10);
    EXPECT_EQ(node->getParent(), nullptr) << "removed at 3000 ms";
}

// The delay comes ahead of the whole chain, so the times shift by 300: the node shows at 300, its
// letters are 10 ms into their growth at 310, and the node is removed at 3300.
TEST_F(FloaterTest, ScoreFloaterDelayHidesTheWholeNodeFirst)
{
    const SmartPtr<LabelLetters> node = Effects::spriteLabelFloater(layer.get(), "-5", 300, 300, -5, 300);
    ASSERT_TRUE(node);
    EXPECT_FALSE(node->isVisible());
    runMs(290);
    EXPECT_FALSE(node->isVisible());
    for (Sprite* letter : lettersOf(*node))
        EXPECT_FALSE(letter->isVisible());
    runMs(10);
    EXPECT_TRUE(node->isVisible()) << "shown when the delay ends";
    runMs(10);
    for (Sprite* letter : lettersOf(*node)) {
        EXPECT_TRUE(letter->isVisible());
        EXPECT_NEAR(letter->getScaleX(), 10.0f / 300, 1e-4f);
    }
    runMs(3300 - 320);
    EXPECT_EQ(node->getParent(), layer.get());
    runMs(10);
    EXPECT_EQ(node->getParent(), nullptr) << "removed 3000 ms after the delay";
}

TEST_F(FloaterTest, LuaTableMakesBothFloatersFromItsArguments)
{
    run("f = effects.createScoreFloater(layer, { '+15', 100, 200, 15, 0 })");
    auto* score = dynamic_cast<LabelLetters*>(eval("f").toCppObject());
    ASSERT_TRUE(score);
    EXPECT_EQ(score->getParent(), layer.get());
    EXPECT_EQ(score->getText(), utf8string("+15"));
    EXPECT_FLOAT_EQ(score->getX(), 100.0f);
    EXPECT_FLOAT_EQ(score->getY(), 200.0f);
    EXPECT_EQ(rgbOf(score->getLayerColor(0)), 0x93EA46u) << "green";
    EXPECT_TRUE(score->isVisible()) << "no delay";
    EXPECT_EQ(score->getLetterCount(), 6);

    // Amount and delay are truncated toward zero: -0.5 is a gain of 0 without a delay.
    run("f = effects.createScoreFloater(layer, { 'x', 300, 300, -0.5, 0.9 })");
    auto* truncated = dynamic_cast<LabelLetters*>(eval("f").toCppObject());
    ASSERT_TRUE(truncated);
    // Rounding down instead would make -0.5 a loss of 1 and turn the label red; rounding 0.9 up
    // would give a delay and hide the node.
    EXPECT_EQ(rgbOf(truncated->getLayerColor(0)), 0x93EA46u);
    EXPECT_TRUE(truncated->isVisible());

    run("f = effects.createDefaultFloater(layer, 'tip', 400, 300, 250)");
    auto* plain = dynamic_cast<Label*>(eval("f").toCppObject());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(dynamic_cast<LabelLetters*>(plain));
    EXPECT_EQ(plain->getText(), utf8string("tip"));
    EXPECT_FLOAT_EQ(plain->getX(), 400.0f);
    runMs(240);
    EXPECT_FALSE(plain->isVisible());
    runMs(10);
    EXPECT_TRUE(plain->isVisible());
}

TEST_F(FloaterTest, NoParentOrNoFittingBlueprintMakesNothing)
{
    const int groups = groupsInScene();
    EXPECT_FALSE(Effects::labelFloater(layer.get(), "missing", "x", 300, 300, 0));
    EXPECT_FALSE(Effects::labelFloater(layer.get(), "wrong_class", "x", 300, 300, 0));
    EXPECT_FALSE(Effects::createDefaultFloater(nullptr, "x", 300, 300, 0));
    EXPECT_FALSE(Effects::spriteLabelFloater(nullptr, "x", 300, 300, 1, 0));
    // A plain label is no letter label.
    run("blueprints.sprite_label_floater = blueprints.label_floater");
    EXPECT_FALSE(Effects::spriteLabelFloater(layer.get(), "x", 300, 300, 1, 0));
    run("blueprints.sprite_label_floater = nil; blueprints.label_floater = nil");
    EXPECT_FALSE(Effects::createDefaultFloater(layer.get(), "x", 300, 300, 0));
    EXPECT_FALSE(Effects::spriteLabelFloater(layer.get(), "x", 300, 300, 1, 0));
    run("blueprints = nil");
    EXPECT_FALSE(Effects::createDefaultFloater(layer.get(), "x", 300, 300, 0));
    // Good blueprints are put back, so the nil results below come from the bad arguments and not
    // from a missing blueprint.
    run("blueprints = { label_floater = { class = 'Label', font = testFont }, "
        "sprite_label_floater = { class = 'LabelLetters', font = testFont } }");

    const char* const calls[] = {
        "effects.createDefaultFloater(nil, 'x', 300, 300, 0)",
        "effects.createDefaultFloater({}, 'x', 300, 300, 0)",
        "effects.createDefaultFloater(42, 'x', 300, 300, 0)",
        "effects.createScoreFloater(nil, { 'x', 300, 300, 1, 0 })",
        "effects.createScoreFloater('layer', { 'x', 300, 300, 1, 0 })",
        "effects.createScoreFloater(layer, nil)",
        "effects.createScoreFloater(layer, 'x')",
        "effects.createScoreFloater()",
    };
    for (const char* call : calls)
        EXPECT_TRUE(eval((std::string(call) + " == nil").c_str()).toBool()) << call;
    EXPECT_EQ(children(), 0);
    EXPECT_EQ(groupsInScene(), groups);
    EXPECT_EQ(countLogged("rror"), 0);
}

TEST_F(FloaterTest, BundledBlueprintsMakeCentredFloatersOfTheirClasses)
{
    run("blueprints = nil");
    ASSERT_EQ(luaL_dofile(L(), OVRA_SOURCE_DIR "/data/script/blueprints.lua"), 0);
    EXPECT_EQ(eval("blueprints.label_floater.font").toString(), eval("blueprints.sprite_label_floater.font").toString());
    const SmartPtr<Label> plain = Effects::createDefaultFloater(layer.get(), "+5", 300, 300, 0);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain.dynamicCast<LabelLetters>());
    // The placement tests rely on the centred anchor of the test blueprints. Here the bundled ones
    // are held to the same, so that the place given to a floater means its middle.
    EXPECT_EQ(plain->getAnchor().type, Ovra::Anchor::Center);
    const SmartPtr<LabelLetters> score = Effects::spriteLabelFloater(layer.get(), "+5", 300, 300, 5, 0);
    ASSERT_TRUE(score);
    EXPECT_EQ(score->getAnchor().type, Ovra::Anchor::Center);
}

} // namespace
} // namespace Cuv
