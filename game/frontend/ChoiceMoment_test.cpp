// The choice moment on fixture images and a fixture "choiceGroups": its layout in the cloud,
// the sparkle frames, the hover beams, the choice reaching the player through a level script,
// the analytics note and the ways it leaves.
#include "frontend/ChoiceMoment.h"

#include "input/InputMessages.h"
#include "media/ParticleEffect.h"
#include "net/DataGatherer.h"
#include "testing/SetPieceTesting.h"
#include "testing/TestFonts.h"
#include "widgets/Button.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;

class ChoiceMomentTest : public Testing::SetPieceFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: the factory, the Lua state and the player used below are its
        // members.
        SetPieceFixture::SetUp();
        m_factory->registerFactory("ChoiceMoment", std::make_shared<ChoiceMoment::_Factory>());
        addImage("room1_icons", "choice_cloud", 1, 600, 400);
        addImage("room1_icons", "choice_cloud_lights1", 1, 600, 400);
        addImage("room1_icons", "choice_cloud_lights2", 1, 600, 400);
        addImage("room1_icons", "choice_cloud_lightbeam", 1, 80, 300);
        addImage("room1_icons", "choice_ketria", 2, 100, 200);
        // Two frames each, because a hovered button switches to frame 1 and the hover test reads
        // that frame back.
        for (const char* name : {"choice_a", "choice_b", "choice_c"})
            addImage("room1_icons", name, 2, 60, 60);
        addParticles("particles", "sparklecloud", emitterTables({"sparkle"}));
        // The level function below calls "cook", so the global has to exist before any option is
        // clicked.
        m_state->getGlobal("cook") = player().getLuaObject();
        // Option B's id in "coffee" is a table, { 'latte', false }, while the others are plain
        // strings, so the click test covers the table form of an id as well.
        run("texts.OPT_A = 'Espresso'; texts.OPT_B = 'Latte'; texts.OPT_C = 'Mocha'\n"
            "texts.DESC_A = 'Strong'; texts.DESC_B = 'Milky'; texts.DESC_C = 'Sweet'\n"
            "local function option(letter, id)\n"
            "  return { img = 'choice_' .. letter:lower() .. ':room1_icons', text = 'OPT_' .. letter,\n"
            "           desc = 'DESC_' .. letter, id = id }\n"
            "end\n"
            "choiceGroups = {\n"
            "  coffee = { option('A', 'espresso'), option('B', { 'latte', false }) },\n"
            "  single = { option('A', 'espresso') },\n"
            "  three = { option('A', 'espresso'), option('B', 'latte'), option('C', 'mocha') },\n"
            "  empty = {},\n"
            "}\n"
            "chosen = {}\n"
            "level = { setUpgradeSelection = function(self, group, id)\n"
            "  chosen[#chosen + 1] = { self == level, group, id }\n"
            "  cook:setUpgradeSelection(group, id)\n"
            "end }");
    }
    void TearDown() override
    {
        // Marked obsolete before the pointer is dropped, for tests that end with the overlay still
        // in the scene.
        if (moment)
            moment->setObsolete(true);
        moment = nullptr;
        players->setDataGatherer(nullptr);
        // These globals can refer to the player and the overlay, so they are cleared before the
        // base tears down.
        run("choiceGroups = nil; chosen = nil; level = nil; cook = nil; cm = nil");
        SetPieceFixture::TearDown();
    }

    // The overlay of the group with the extra description keys (Lua), in the current scene.
    ChoiceMoment* make(const char* group, const char* extra = "")
    {
        // The extra text is pasted inside the table constructor after the group, so it must begin
        // with a comma, as in ", textsY = 100".
        run((std::string("cm = { class = 'ChoiceMoment', choiceGroup = '") + group + "'" + extra + " }")
                .c_str());
        // Replaces the overlay of an earlier call without removing that one from the scene; a test
        // that calls make() in a loop marks the old one obsolete first.
        moment = m_factory->createAs<ChoiceMoment>(eval("cm"));
        EXPECT_TRUE(moment);
        if (moment)
            scene->addChild(SmartPtr<Ovra::GameNode>(moment.get()));
        // Only the description is dropped here; the overlay itself is held by the scene and by
        // moment.
        run("cm = nil");
        return moment.get();
    }
    // The cloud's children of option idx: beam, button, title, description.
    Ovra::GameNode* part(int idx, int which) const
    {
        Ovra::GameNode* each = moment->getCloud()->getFirstChild();
        // The cloud's first two children come before the options, then four per option. The
        // description of option 1 (which = 3) is 2 + 4 + 3 = 9 steps from the first child. The
        // result is null if the list ends earlier, so a changed child order shows up as a failed
        // cast or a null label.
        for (int skip = 2 + idx * 4 + which; each && skip > 0; --skip)
            each = each->getSibling();
        return each;
    }
    // Looks through the overlay's own children, not the cloud's, and keeps their order. The layout
    // test relies on that order: the first 25 effects belong to option 0, the next 25 to option 1.
    std::vector<Ovra::ParticleEffect*> sparkles() const
    {
        std::vector<Ovra::ParticleEffect*> found;
        for (Ovra::GameNode* each = moment->getFirstChild(); each; each = each->getSibling())
            if (auto* effect = dynamic_cast<Ovra::ParticleEffect*>(each))
                found.push_back(effect);
        return found;
    }
    // Calls the button's handlers directly with a press and a release at its centre, so no scene
    // hit testing takes part and a disabled button has to ignore the click by itself.
    void clickOn(Ovra::Button* button)
    {
        const Ovra::PointF centre = button->getGlobalCenter();
        const Ovra::MouseMessageData data(centre.x, centre.y, Ovra::MouseLeft, false);
        button->onMouseLeftDown(&data);
        button->onMouseLeftUp(&data);
    }
    int chosenCount() { return static_cast<int>(eval("#chosen").toNumber()); }

    SmartPtr<ChoiceMoment> moment;
};

TEST_F(ChoiceMomentTest, TheSparkleFrameIsWalkedTopBottomLeftRight)
{
    struct Case
    {
        float t, x, y;
    };
    // With a 360 by 550 frame at (50, 50) the edges end at t = 360, 720, 1270 and 1820, and a t
    // exactly on an end still belongs to the edge it finishes. For example, 400 is 40 along the
    // bottom edge, so x = 90 and y = 600; 1300 is 30 down the right edge, so y = 80. The first and
    // last cases are the middles of the first and last of 25 equal steps.
    const Case cases[] = {
        {36.4f, 86.4f, 50.0f},    {360.0f, 410.0f, 50.0f},   {400.0f, 90.0f, 600.0f},
        {720.0f, 410.0f, 600.0f}, {800.0f, 50.0f, 130.0f},   {1270.0f, 50.0f, 600.0f},
        {1300.0f, 410.0f, 80.0f}, {1783.6f, 410.0f, 563.6f},
    };
    for (const Case& c : cases) {
        const Ovra::PointF p = ChoiceMoment::sparklePoint(50.0f, c.t);
        EXPECT_NEAR(p.x, c.x, 1e-3) << c.t;
        EXPECT_NEAR(p.y, c.y, 1e-3) << c.t;
    }
}

TEST_F(ChoiceMomentTest, TwoOptionsStandSideBySideEachInItsFrameOfSparkles)
{
    make("coffee");
    ASSERT_EQ(moment->getOptionCount(), 2u);
    EXPECT_FLOAT_EQ(moment->getCloud()->getX(), 212.0f);
    EXPECT_FLOAT_EQ(moment->getCloud()->getY(), 60.0f);
    for (int idx = 0; idx < 2; ++idx) {
        SCOPED_TRACE(idx);
        // Two options with the default spacing of 100 stand evenly about x = 300, the middle of
        // the 600 wide cloud image.
        EXPECT_FLOAT_EQ(moment->getButton(idx)->getX(), 250.0f + 100.0f * idx);
        EXPECT_FLOAT_EQ(moment->getBeam(idx)->getX(), 250.0f + 100.0f * idx);
        EXPECT_EQ(part(idx, 1), moment->getButton(idx));
        const auto* title = dynamic_cast<Ovra::Label*>(part(idx, 2));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getText(), idx == 0 ? "Espresso" : "Latte");
    }
    // 25 sparkles an option, each within 16 of its place on a frame 430 further on.
    const std::vector<Ovra::ParticleEffect*> effects = sparkles();
    ASSERT_EQ(effects.size(), 50u);
    for (size_t i = 0; i < effects.size(); ++i) {
        const float left = i < 25 ? 50.0f : 480.0f;
        // 72.8 is the frame's edge total, 2 * (360 + 550) = 1820, divided by 25 sparkles; the half
        // puts each in the middle of its step. Changing the frame size or SparklesPerOption
        // changes this number.
        const Ovra::PointF p = ChoiceMoment::sparklePoint(left, (static_cast<float>(i % 25) + 0.5f) * 72.8f);
        // Emission positions include the cloud's offset of (212, 60), although the effects are not
        // its children.
        EXPECT_LE(std::abs(effects[i]->getEmissionX() - (p.x + 212.0f)), 16.0f) << i;
        EXPECT_LE(std::abs(effects[i]->getEmissionY() - (p.y + 60.0f)), 16.0f) << i;
        EXPECT_TRUE(effects[i]->isPlaying()) << i;
    }
    // The overlay fades in over 500 ms.
    EXPECT_FLOAT_EQ(moment->getAlpha(), 0.0f);
    advance(250);
    EXPECT_NEAR(moment->getAlpha(), 0.5f, 1e-3);
    advance(250);
    EXPECT_FLOAT_EQ(moment->getAlpha(), 1.0f);
}

TEST_F(ChoiceMomentTest, EachDescriptionWrapsInTheColumnOfItsOption)
{
    // 10 units a character: every description is far wider than its column on one line.
    const auto font = Ovra::Testing::makeFixedAdvanceFont();
    struct Case
    {
        const char* group;
        const char* extra;
        int options;
        float firstX, spacing, y, width;
    };
    // firstX is 300 less half the spacing for each option after the first: three options 200 apart
    // start at 300 - 200 = 100. The width is the smaller of 300 and spacing - 24, so 200 gives 176
    // while 400 gives 300, not 376. An explicit descriptionWidth of 120 is used as it is. Without
    // descriptionY the y is textsY + 36, which is 36 when textsY is left out too.
    const Case cases[] = {
        // Side by side, a column is the spacing less the gap.
        {"three", ", spacing = 200, textsY = 100", 3, 100.0f, 200.0f, 136.0f, 176.0f},
        {"three", ", spacing = 400, textsY = 100, descriptionY = 150", 3, -100.0f, 400.0f, 150.0f, 300.0f},
        // Alone, or placed by the description, the column is as wide as it says.
        {"single", ", textsY = 100", 1, 300.0f, 0.0f, 136.0f, 300.0f},
        {"coffee", ", spacing = 300, descriptionWidth = 120, descriptionScale = 0.5", 2, 150.0f, 300.0f, 36.0f,
         120.0f},
    };
    // Even the shortest text, 37 characters or 370 units, exceeds the widest column of 300.
    // Shorter texts could fit on one line and fail the line count check.
    run("texts.DESC_A = 'A strong black coffee made from freshly ground beans every morning'\n"
        "texts.DESC_B = 'Milky and mild with a little foam on the top for the sweet of tooth'\n"
        "texts.DESC_C = 'Sweet chocolate and coffee with cream'");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + c.extra);
        make(c.group, c.extra);
        ASSERT_EQ(moment->getOptionCount(), static_cast<size_t>(c.options));
        for (int idx = 0; idx < c.options; ++idx) {
            SCOPED_TRACE(idx);
            auto* description = dynamic_cast<Ovra::Label*>(part(idx, 3));
            ASSERT_NE(description, nullptr);
            const float x = c.firstX + c.spacing * static_cast<float>(idx);
            EXPECT_FLOAT_EQ(moment->getButton(idx)->getX(), x);
            EXPECT_FLOAT_EQ(description->getX(), x);
            EXPECT_FLOAT_EQ(description->getY(), c.y);
            EXPECT_EQ(description->getAnchor().type, Ovra::Anchor::Top);
            EXPECT_EQ(description->getAlignH(), Ovra::Label::AlignCenter);
            EXPECT_EQ(description->getWrapStyle(), Ovra::WrapWord);
            const float scale = description->getScaleX();
            // The label's limit is in its own units before scaling: at scale 0.5 a 120 wide column
            // needs a limit of 240.
            EXPECT_FLOAT_EQ(description->getMaxWidth() * scale, c.width);
            // Swapped in after the layout checks so that wrapping is measured with known character
            // widths; the label has to break its lines anew for the new font.
            description->setFont(font);
            EXPECT_GT(description->getLineCount(), 1);
            EXPECT_LE(description->getTextWidth(), description->getMaxWidth());
            // Laid out about its place: half the column either side.
            const Ovra::RectF bounds = description->getBounds();
            EXPECT_LE(bounds.width * scale, c.width);
            EXPECT_NEAR(description->getGlobalCenter().x, moment->getCloud()->getX() + x, 0.5f);
        }
        // Removes this case's overlay before the next make() replaces the pointer.
        moment->setObsolete(true);
    }
}

TEST_F(ChoiceMomentTest, TitlesAndDescriptionsAreDarkInkOnTheWhiteCloud)
{
    make("coffee");
    // The contrast of two colours as screens count it: at least 4.5 for reading.
    auto luminance = [](const Ovra::Color& c) {
        // Undoes the screen's gamma for one channel, with the straight segment near black, before
        // the channels are weighted.
        auto channel = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
    };
    const float cloud = luminance(Ovra::Color(1.0f, 252 / 255.0f, 250 / 255.0f, 244 / 255.0f));
    for (int idx = 0; idx < 2; ++idx)
        for (int which : {2, 3}) {
            SCOPED_TRACE(std::to_string(idx) + (which == 2 ? " title" : " description"));
            auto* label = dynamic_cast<Ovra::Label*>(part(idx, which));
            ASSERT_NE(label, nullptr);
            // The cloud's luminance is about 0.96, so a ratio of 4.5 allows the ink a luminance of
            // roughly 0.17 at most.
            EXPECT_GE((cloud + 0.05f) / (luminance(label->getLayerColor(0)) + 0.05f), 4.5f);
            EXPECT_FLOAT_EQ(label->getLayerAlpha(0), 1.0f);
        }
}

TEST_F(ChoiceMomentTest, ABeamBrightensWhileItsOptionIsHoveredAndFadesAfter)
{
    make("coffee");
    Ovra::Button* button = moment->getButton(0);
    // Sets the hover state directly, with no mouse message; tick() reads it from the button.
    button->setStateFlag(Ovra::Button::StateOver, true);
    advance(100);
    // 100 ms at BeamRate 0.006 gives 0.6. Another 200 ms would reach 1.8, so the next check shows
    // the clamp at 1, and the last one shows the clamp at 0 on the way down.
    EXPECT_NEAR(moment->getBeam(0)->getAlpha(), 0.6f, 1e-4);
    EXPECT_EQ(button->getCurrentFrame(), 1);
    EXPECT_FLOAT_EQ(moment->getBeam(1)->getAlpha(), 0.0f);
    advance(200);
    EXPECT_FLOAT_EQ(moment->getBeam(0)->getAlpha(), 1.0f);
    button->setStateFlag(Ovra::Button::StateOver, false);
    advance(100);
    EXPECT_NEAR(moment->getBeam(0)->getAlpha(), 0.4f, 1e-4);
    advance(100);
    EXPECT_FLOAT_EQ(moment->getBeam(0)->getAlpha(), 0.0f);
    EXPECT_EQ(button->getCurrentFrame(), 0);
}

TEST_F(ChoiceMomentTest, AClickHandsTheOptionToTheLevelNotesItAndFadesOut)
{
    auto gatherer = std::make_shared<Ovra::DataGatherer>(m_state.get(), 0, Ovra::utf8string());
    players->setDataGatherer(gatherer);
    make("coffee");
    // Completes the fade in, so the fade out starts from alpha 1 and stands at 0.5 after 250 ms.
    advance(500);
    clickOn(moment->getButton(1));
    EXPECT_FALSE(moment->getButton(0)->isEnabled());
    EXPECT_FALSE(moment->getButton(1)->isEnabled());
    EXPECT_EQ(chosenCount(), 1);
    // The first entry is true only if the function was called as a method, with the level itself
    // as self.
    EXPECT_TRUE(eval("chosen[1][1] and chosen[1][2] == 'coffee'").toBool());
    EXPECT_EQ(player().getUpgradeSelection("coffee"), "latte");
    EXPECT_FALSE(player().upgrades["coffee"].status.empty());
    // The note holds the option's key, which counts from 1, so button index 1 is stored as 2.
    EXPECT_EQ(LuaVar(gatherer->getSessionData("choices")["choiceEp1D2"]).toNumber(), 2);
    // A second click, on the other option, changes nothing.
    clickOn(moment->getButton(0));
    EXPECT_EQ(chosenCount(), 1);
    EXPECT_EQ(player().getUpgradeSelection("coffee"), "latte");
    advance(250);
    EXPECT_NEAR(moment->getAlpha(), 0.5f, 1e-3);
    EXPECT_FALSE(moment->isObsolete());
    advance(250);
    // Either outcome counts, since the scene may already have unlinked the overlay within the same
    // advance.
    EXPECT_TRUE(moment->isObsolete() || !moment->getParent());
}

TEST_F(ChoiceMomentTest, WithoutAnalyticsTheChoiceIsStoredAllTheSame)
{
    make("coffee");
    clickOn(moment->getButton(0));
    EXPECT_EQ(chosenCount(), 1);
    EXPECT_EQ(player().getUpgradeSelection("coffee"), "espresso");
}

TEST_F(ChoiceMomentTest, HideMomentWithoutAnimationGoesAtOnce)
{
    make("coffee");
    m_state->getGlobal("cm") = moment->getLuaObject();
    // Goes through Lua, so the script binding of "hideMoment" is exercised along with the method.
    run("cm:hideMoment(false)");
    EXPECT_TRUE(moment->isObsolete());
    EXPECT_FLOAT_EQ(moment->getAlpha(), 0.0f);
}

TEST_F(ChoiceMomentTest, AGroupWithoutOptionsLeavesAtOnceWithoutAnything)
{
    for (const char* group : {"unknown", "empty"}) {
        SCOPED_TRACE(group);
        // Built without make(), because the overlay has to be checked as setup() left it, before
        // it gets a parent.
        run((std::string("cm = { class = 'ChoiceMoment', choiceGroup = '") + group + "' }").c_str());
        moment = m_factory->createAs<ChoiceMoment>(eval("cm"));
        ASSERT_TRUE(moment);
        EXPECT_TRUE(moment->isObsolete());
        EXPECT_EQ(moment->getOptionCount(), 0u);
        EXPECT_EQ(moment->getFirstChild(), nullptr);
        // A script that links it into the scene afterwards does not keep it there.
        scene->addChild(SmartPtr<Ovra::GameNode>(moment.get()));
        advance(20);
        // The parent can be read after removal because moment still holds the overlay.
        EXPECT_EQ(moment->getParent(), nullptr);
    }
}

} // namespace
} // namespace Cuv
