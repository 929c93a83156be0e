// Tests of the day-end screen: the bar's fill, the result setup, the tips, the star timings,
// the share address and templates, and the mended degenerate records and missing children.
#include "frontend/DayWon.h"

#include "app/DataManager.h"
#include "frontend/ShareLink.h"
#include "level/EndLevelInfo.h"
#include "modifiers/AnimTree.h"
#include "testing/DrawnEntries.h"
#include "testing/ShopTesting.h"
#include "widgets/Button.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Cuv {
namespace {

// Each row gives a score, a target and an expert mark with the fill expected for them. The rows
// visit both linear pieces, the cap at 1 and the spans of 0. For score 10, target 0, expert 100
// the fill lies a tenth of the way from 0.65 to 100/110, about 0.676.
TEST(DayEndFill, IsPiecewiseLinearAndClamped)
{
    struct Case
    {
        int score, target, expert;
        float fill;
    };
    const Case cases[] = {
        {1000, 1000, 1500, 0.65f},          // at the target
        {0, 1000, 1500, 0.0f},              // nothing scored
        {500, 1000, 1500, 0.325f},          // half the target
        {1500, 1000, 1500, 1500 / 1650.0f}, // at the expert: expert / barMax
        {99999, 1000, 1500, 1.0f},          // far above: capped
        {0, 0, 100, 1.0f},                  // target 0: counts as filled
        {10, 0, 100, 0.65f + 0.1f * (100 / 110.0f - 0.65f)},
        {0, 0, 0, 1.0f},                                            // expert 0 too
        {150, 100, 100, 150 / 110.0f > 1.0f ? 1.0f : 150 / 110.0f}, // expert equal to the target
    };
    for (const Case& c : cases) {
        // The bar ends a tenth past the expert mark, cut to a whole number: expert 1500 gives
        // 1650, expert 0 gives 0.
        const int barMax = static_cast<int>(c.expert * 1.1);
        // An expert of 0 makes barMax 0, so the fraction is set to 1 here instead of dividing by
        // zero.
        const float expertFraction = barMax > 0 ? static_cast<float>(c.expert) / barMax : 1.0f;
        const float fill = dayEndFill(c.score, c.target, c.expert, barMax, expertFraction);
        // A span of 0 invites a 0/0. This check names that failure plainly, where the comparison
        // below would just report a mismatch.
        EXPECT_FALSE(std::isnan(fill)) << c.score << "/" << c.target << "/" << c.expert;
        EXPECT_NEAR(fill, c.fill, 1e-5) << c.score << "/" << c.target << "/" << c.expert;
    }
}

// In doubles 100 * 1.1 comes out a hair above 110, so the cut to int keeps 110. A product a hair
// below would lose a whole unit. A score equal to the expert mark must then fill the bar to
// 100/110, about 0.909, and not to 1.
TEST(DayEndFill, ExpertHundredGivesBarMaxHundredAndTen)
{
    const int barMax = static_cast<int>(100 * 1.1);
    EXPECT_EQ(barMax, 110);
    EXPECT_NEAR(dayEndFill(100, 50, 100, barMax, 100.0f / 110.0f), 100.0f / 110.0f, 1e-6);
}

// The value replaces the first "%d" or "%s" and the rest stays as written. "100% done %d" is the
// telling row: printf would read "% d" as a conversion, yet here the text before the real "%d"
// must survive. "trailing %" has nothing after its percent sign, so a look at the next character
// must stop at the end of the text.
TEST(ShareTemplate, FillsOnlyTheFirstConversion)
{
    struct Case
    {
        const char* text;
        const char* value;
        const char* result;
    };
    const Case cases[] = {
        {"Episode %d done", "2", "Episode 2 done"},
        {"Error: %s", "timeout", "Error: timeout"},
        {"%s and %s", "a", "a and %s"},
        {"100% done %d", "3", "100% done 3"},
        {"no value", "x", "no value"},
        {"trailing %", "x", "trailing %"},
        {"%n%x %d", "7", "%n%x 7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillTemplate(c.text, c.value).bytes(), c.result) << c.text;
}

// Builds the screen from a small blueprint of its own, inside the shop fixture's game. A test
// calls open() with a record, moves the clock with runMs() and then looks at the named children,
// the sounds or the player.
class DayWonTest : public Testing::ShopFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the factory, the resources and the Lua state used below
        // belong to the shop fixture.
        ShopFixture::SetUp();
        // The blueprints below name class 'DayWon', so its factory has to be registered before one
        // of them is created.
        m_factory->registerFactory("DayWon", std::make_shared<DayWon::_Factory>());
        for (const char* name : {"SOUND_END_LEVEL_MONEY_LOOP", "SOUND_END_LEVEL_MONEY_COUNTED",
                                 "SOUND_END_TARGET", "SOUND_END_EXPERT", "SOUND_FOOD_ON_TRAY"})
            addSound(name);
        for (const char* name : {"day_failed", "day_completed", "star_target_big", "star_expert_big",
                                 "expert_score", "bar", "p3_story_fbpost_ep2-target"})
            addImage("score_dialog", name, 1, 100, 10);
        addParticles("particles", "dot",
                     "{ name = 'win_target_score' }, { name = 'win_expert_score' }, "
                     "{ name = 'fairy_trail' }");
        // Several expectations rest on the values here: three general fail tips, so that number 4
        // wraps to 1; bonuses of 100 and 250 for the two stars; a shop item at 150, which decides
        // the shop tip; the banner's resting y of 40 and the bar's left end at x 20.
        // "day_end_bare" has no children, for the test of missing ones.
        run("texts.DAY_FAIL_TIP1 = 'tip one'; texts.DAY_FAIL_TIP2 = 'tip two'; texts.DAY_FAIL_TIP3 = 'tip "
            "three'\n"
            "texts.SCORE_SCORE_TODAY = 'Today'; texts.FACEBOOK_EPISODE_END = 'Episode %d!'\n"
            "decorationMoneyTarget = 100; decorationMoneyExpert = 250\n"
            "blueprints.day_end = { class = 'DayWon', name = 'day_end', children = {\n"
            "  { class = 'Sprite', name = 'SPRITE_WON_TEXT', y = 40 },\n"
            "  { class = 'Sprite', name = 'INFO_BG', children = {} },\n"
            "  { class = 'Sprite', name = 'SPRITE_SCORE_CONTAINER' },\n"
            "  { class = 'Sprite', name = 'SPRITE_SCOREBAR_BACK', children = {\n"
            "    { class = 'Sprite', name = 'SPRITE_TARGET_REACHED' },\n"
            "    { class = 'Sprite', name = 'SPRITE_SCOREBAR', x = 20, image = 'bar:score_dialog' },\n"
            "    { class = 'Sprite', name = 'SPRITE_STAR_TARGET' },\n"
            "    { class = 'Sprite', name = 'SPRITE_STAR_EXPERT' },\n"
            "    { class = 'Label', name = 'LABEL_SCORE_SLIDER' },\n"
            "    { class = 'Sprite', name = 'SPRITE_SCORE_SLIDER' } } },\n"
            "  { class = 'Label', name = 'LABEL_DAY_FAILED_TIP' },\n"
            "  { class = 'Label', name = 'LABEL_SHOP_AVAILABLE_TIP', visible = false },\n"
            "  { class = 'Label', name = 'LABEL_SCORE_TODAY' },\n"
            "  { class = 'Label', name = 'LABEL_SCORE_TODAY_SCORE' },\n"
            "  { class = 'Label', name = 'LABEL_SCORE_TARGET_LABEL' },\n"
            "  { class = 'Label', name = 'LABEL_SCORE_EXPERT_LABEL' },\n"
            "  { class = 'Sprite', name = 'SPRITE_TARGET_ACHIEVED' },\n"
            "  { class = 'Sprite', name = 'SPRITE_TARGET_EXPERT_ACHIEVED' },\n"
            "  { class = 'Sprite', name = 'fb', visible = false, children = {\n"
            "    { class = 'Label', name = 'fb_text' }, { class = 'Sprite', name = 'fb_icon' },\n"
            "    { class = 'Button', name = 'fb_post', width = 20, height = 10 } } },\n"
            "  { class = 'Button', name = 'retry', width = 20, height = 10 },\n"
            "  { class = 'Button', name = 'continue', width = 20, height = 10 } } }\n"
            "blueprints.day_end_bare = { class = 'DayWon', name = 'bare' }\n"
            "shopDesc = { [1] = { { price = 150, upgradeGroup = 'chairs' } } }\n");
        run("a = qvf.createScene({ class = 'Scene', name = 'a' }); qvf.gotoScene(a)");
        // The scene is looked up after a frame has run, so that the change asked for above has had
        // its turn.
        m_runner->frame();
        scene = manager->getCurrentScene();
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        // The screen is let go while the fixture it was built in still stands. The globals set for
        // it are cleared next, before the base takes the rest down.
        screen = nullptr;
        run("a = nil; decorationMoneyTarget = nil; decorationMoneyExpert = nil");
        ShopFixture::TearDown();
    }

    // A screen from the blueprint, on the scene, with the record; result and animation made.
    void open(const EndLevelInfo& info, const char* blueprint = "day_end")
    {
        // The cast gives null when the blueprint is missing or makes another class, and the assert
        // below then ends open() early.
        screen = Ovra::SmartPtr<DayWon>(
            dynamic_cast<DayWon*>(players->dataManager()->createFromBlueprint(blueprint).get()));
        ASSERT_TRUE(screen);
        scene->addChild(Ovra::SmartPtr<Ovra::GameNode>(screen.get()));
        // The record goes in before the two calls below, which work from it; the result is set up
        // first and animated second. The screen gets its own copy, so a test may pass a temporary.
        screen->setEndLevelInfo(std::make_shared<EndLevelInfo>(info));
        screen->showResult();
        screen->createAnimation();
    }
    // Searches the whole tree below the screen. The answer is null when the name is missing or the
    // node has another type, and most tests use it unchecked, so a name asked for must be in the
    // blueprint that was opened.
    template <class T> T* find(const char* name) const
    {
        return dynamic_cast<T*>(screen->findChild(name, true));
    }

    // The money here is the record's, 500 unless given, and is what the checkbook sums start from.
    // The player's own money is a separate value, set through player().
    static EndLevelInfo record(int room, int shift, int score, int target, int expert, int money = 500)
    {
        EndLevelInfo info;
        info.room = room;
        info.shift = shift;
        info.score = score;
        info.targetScore = target;
        info.expertScore = expert;
        info.money = money;
        return info;
    }

    Ovra::Scene* scene = nullptr;
    // Holds the screen for the test's checks. A second open() replaces this reference but does not
    // take the old screen off the scene, which is why tests that open several mark the old one
    // obsolete first.
    Ovra::SmartPtr<DayWon> screen;
};

TEST_F(DayWonTest, AFailedDayShowsRetryContinueAndAFailedBanner)
{
    open(record(1, 1, 0, 1000, 1500));
    EXPECT_TRUE(find<Ovra::Button>("retry")->isVisible());
    EXPECT_TRUE(find<Ovra::Button>("continue")->isVisible());
    EXPECT_TRUE(screen->getFailTip()->isVisible());
    Ovra::Sprite* slider = find<Ovra::Sprite>("SPRITE_SCORE_SLIDER");
    Ovra::Label* today = find<Ovra::Label>("LABEL_SCORE_TODAY_SCORE");
    // 3110 ms is just before the count's end at 3120 and 3140 just after it, so the two checks
    // bracket the moment the number is hidden without resting on an exact frame.
    runMs(3110);
    EXPECT_TRUE(today->isVisible());
    runMs(30);
    EXPECT_FALSE(today->isVisible());
    // The bar stays empty: the sliders never leave its left end.
    EXPECT_FLOAT_EQ(slider->getX(), 20.0f);
    EXPECT_FALSE(find<Ovra::Sprite>("SPRITE_TARGET_REACHED")->isVisible());
}

// Today's score drains into the bar and is then hidden; its caption goes with it, on a lost
// day, a won one and far above the expert mark, and when the count is cut short: no caption is
// left standing with nothing after it.
TEST_F(DayWonTest, TheCaptionGoesWithItsNumberWhenTheCountEnds)
{
    struct Case
    {
        const char* what;
        int score;
        bool finished;
    };
    const Case cases[] = {
        {"lost", 10, false}, {"won", 1200, false}, {"expert", 99999, false}, {"cut short", 1200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(record(1, 1, c.score, 1000, 1500));
        Ovra::Label* caption = find<Ovra::Label>("LABEL_SCORE_TODAY");
        Ovra::Label* today = find<Ovra::Label>("LABEL_SCORE_TODAY_SCORE");
        EXPECT_EQ(caption->getText().bytes(), "Today");
        if (c.finished) {
            // 1000 ms is well inside the count, so the caption is still up and finishAnimation()
            // has something to cut short.
            runMs(1000);
            EXPECT_TRUE(caption->isVisible());
            screen->finishAnimation();
        } else {
            // The count runs from 520 to 3120 ms.
            runMs(3110);
            EXPECT_TRUE(caption->isVisible());
            EXPECT_TRUE(today->isVisible());
            runMs(30);
        }
        EXPECT_FALSE(today->isVisible());
        EXPECT_FALSE(caption->isVisible());
        // The old screen is marked and a frame is run, so that the next row opens on a scene
        // without it.
        screen->setObsolete(true);
        m_runner->frame();
    }
}

TEST_F(DayWonTest, DimsTheWholeVisibleAreaWithItsOwnAlpha)
{
    open(record(1, 1, 0, 1000, 1500));
    // The screen is moved off the origin on purpose: the dimming must still start at the window's
    // corner, not at 100, 50.
    screen->setLocation(100.0f, 50.0f);
    runMs(400);
    // Draws recorded so far are dropped, so the fills examined come from the one frame run next.
    // The first of them is taken, as the dimming lies under the children.
    m_runner->renderer().draws.clear();
    m_runner->frame();
    const std::vector<Ovra::DrawEntry> fills =
        Ovra::Testing::drawnEntries(m_runner->renderer(), Ovra::Testing::Drawn::Fills);
    ASSERT_FALSE(fills.empty());
    const Ovra::Testing::DrawnSpan span = Ovra::Testing::spanOf(m_runner->renderer(), fills.front());
    EXPECT_EQ(span.minX, 0.0f);
    EXPECT_EQ(span.minY, 0.0f);
    EXPECT_GT(span.maxX, 0.0f);
    EXPECT_GT(span.maxY, 0.0f);
    // The top byte of the colour is its alpha: 0.4 of 255 is 102, or 0x66.
    EXPECT_EQ(span.color >> 24, 0x66u) << "0.4 of the screen's full alpha";
}

TEST_F(DayWonTest, TheBannerDropsInBySquaredTime)
{
    open(record(1, 1, 0, 1000, 1500));
    Ovra::Sprite* banner = find<Ovra::Sprite>("SPRITE_WON_TEXT");
    // Read before any time has passed, this is the place above the screen's layout from which the
    // drop starts.
    const float top = banner->getY();
    // The drop runs from 300 to 520 ms: half way through, a quarter of the way down.
    runMs(410);
    // At 410 ms the drop is (410 - 300) / 220 = 0.5 through, and 0.5 squared is 0.25. The
    // tolerance of 1 leaves room for frame steps.
    EXPECT_NEAR(banner->getY(), top + (40.0f - top) * 0.25f, 1.0f);
    runMs(200);
    EXPECT_FLOAT_EQ(banner->getY(), 40.0f);
}

TEST_F(DayWonTest, FailTipsRotateOverTheNumberedTexts)
{
    // The player stores the number of the tip to show next. Tip 3 is shown and 4 stored; there is
    // no fourth text, so the next failed day shows tip 1 and stores 2.
    player().dayFailTipId = 3;
    open(record(1, 1, 10, 1000, 1500));
    EXPECT_EQ(screen->getFailTip()->getText().bytes(), "tip three");
    EXPECT_EQ(player().dayFailTipId, 4);
    screen->setObsolete(true);
    open(record(1, 1, 10, 1000, 1500));
    EXPECT_EQ(screen->getFailTip()->getText().bytes(), "tip one");
    EXPECT_EQ(player().dayFailTipId, 2);
}

TEST_F(DayWonTest, ADayWithTipsOfItsOwnShowsThoseInTurn)
{
    run("texts.DAY2_FAIL_TIP1 = 'seat them'; texts.DAY2_FAIL_TIP2 = 'clean tables'");
    struct Case
    {
        int shift, tipId;
        const char* shown;
        int next;
    };
    const Case cases[] = {
        {2, 1, "seat them", 2},
        {2, 2, "clean tables", 3},
        // Past the day's last tip, back to its first.
        {2, 3, "seat them", 2},
        // Another day without tips of its own: the general ones.
        {3, 2, "tip two", 3},
        {1, 3, "tip three", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shift) + " " + std::to_string(c.tipId));
        player().dayFailTipId = c.tipId;
        open(record(1, c.shift, 10, 1000, 1500));
        EXPECT_EQ(screen->getFailTip()->getText().bytes(), c.shown);
        EXPECT_EQ(player().dayFailTipId, c.next);
        screen->setObsolete(true);
    }
    // The choice between a day's own tips and the general ones hangs on the day's first tip alone.
    // Day 2 has one, so even tip 5, which has no text, gets the day's id; going back to the first
    // is left to showResult(). Day 4 has none.
    EXPECT_EQ(DayWon::failTipId(2, 5).bytes(), "DAY2_FAIL_TIP5");
    EXPECT_EQ(DayWon::failTipId(4, 1).bytes(), "DAY_FAIL_TIP1");
}

TEST_F(DayWonTest, ShopTipOnlyOnAnOddShiftWithEnoughMoney)
{
    struct Case
    {
        int shift, money;
        bool shown;
    };
    const Case cases[] = {{1, 200, true}, {1, 100, false}, {2, 200, false}};
    for (const Case& c : cases) {
        // The player's money decides, not the record's: the second row has 100 against the price
        // of 150 and shows no tip, though its record carries the default 500.
        player().money = c.money;
        open(record(1, c.shift, 1200, 1000, 1500));
        EXPECT_EQ(screen->getShopTip() != nullptr, c.shown) << c.shift << " " << c.money;
        screen->setObsolete(true);
        m_runner->frame();
    }
}

TEST_F(DayWonTest, TargetStarFiresAsTheEdgePassesTheMark)
{
    open(record(1, 1, 1000, 1000, 1500));
    Ovra::Sprite* badge = find<Ovra::Sprite>("SPRITE_TARGET_REACHED");
    // A score equal to the target fills the bar to 0.65, so the edge meets the mark at the very
    // end of its run: 520 + 50 + 2600 = 3170 ms. The checks stand at 3160 and 3190.
    runMs(3160);
    EXPECT_FALSE(badge->isVisible());
    runMs(30);
    EXPECT_TRUE(badge->isVisible());
    // The record's 500 and the target star's bonus of 100.
    EXPECT_EQ(screen->getCheckbook()->getMoney(), 600);
}

TEST_F(DayWonTest, MoneyLoopStopsAtTheCountsStart)
{
    open(record(1, 1, 1000, 1000, 1500));
    // Sounds made while opening are thrown away, so that those found below fell within the first
    // 540 ms, which end 20 ms after the count starts.
    takeSounds();
    runMs(540);
    const std::vector<std::string> sounds = takeSounds();
    const auto counted = std::find(sounds.begin(), sounds.end(), "SOUND_END_LEVEL_MONEY_COUNTED");
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "SOUND_END_LEVEL_MONEY_LOOP"), sounds.end());
    EXPECT_NE(counted, sounds.end());
}

TEST_F(DayWonTest, EvenShiftPanelNamesTheEpisode)
{
    // Room 2 with shift 4 shows that the number in the text is not the shift. The panel is hidden
    // in the blueprint, so its being visible comes from the screen's set-up, while its button
    // cannot be pressed yet.
    open(record(2, 4, 1200, 1000, 1500));
    EXPECT_EQ(find<Ovra::Label>("fb_text")->getText().bytes(), "Episode 2!");
    EXPECT_TRUE(find<Ovra::Sprite>("fb")->isVisible());
    EXPECT_FALSE(find<Ovra::Button>("fb_post")->isEnabled());
}

// Numbers that are parts of the bar frame stand under their stars (the bar 100 wide from 20:
// the target at 65 %, the expert at 1500 of 1650); numbers elsewhere keep their place.
TEST_F(DayWonTest, TheMarksNumbersStandUnderTheirStars)
{
    run("blueprints.day_end_nested = { class = 'DayWon', name = 'nested', children = {\n"
        "  { class = 'Sprite', name = 'SPRITE_SCOREBAR_BACK', children = {\n"
        "    { class = 'Sprite', name = 'SPRITE_SCOREBAR', x = 20, image = 'bar:score_dialog', width = 100 },\n"
        "    { class = 'Sprite', name = 'SPRITE_STAR_TARGET' }, { class = 'Sprite', name = 'SPRITE_STAR_EXPERT' },\n"
        "    { class = 'Label', name = 'LABEL_SCORE_TARGET_LABEL' },\n"
        "    { class = 'Label', name = 'LABEL_SCORE_EXPERT_LABEL' } } } } }");
    open(record(1, 1, 1200, 1000, 1500), "day_end_nested");
    EXPECT_FLOAT_EQ(find<Ovra::Label>("LABEL_SCORE_TARGET_LABEL")->getX(), 85.0f);
    // 20 + 100 x 1500 / 1650 is 110.9, and the place is cut to a whole 110. The target's is 20 +
    // 65 = 85.
    EXPECT_FLOAT_EQ(find<Ovra::Label>("LABEL_SCORE_EXPERT_LABEL")->getX(), 110.0f);
    EXPECT_EQ(find<Ovra::Label>("LABEL_SCORE_EXPERT_LABEL")->getText().bytes(), "1,500");
    screen->setObsolete(true);
    m_runner->frame();
    open(record(1, 1, 1200, 1000, 1500));
    // In the full blueprint the labels are children of the screen and not of the bar frame, so the
    // x of 0 they were given stays.
    EXPECT_FLOAT_EQ(find<Ovra::Label>("LABEL_SCORE_TARGET_LABEL")->getX(), 0.0f);
}

TEST_F(DayWonTest, ABlueprintWithoutChildrenStillRunsAndLeadsOn)
{
    open(record(1, 1, 1200, 1000, 1500), "day_end_bare");
    // 6000 ms runs well past the count, so steps that would touch a missing child have had their
    // turn.
    runMs(6000);
    EXPECT_FALSE(screen->isObsolete());
}

TEST_F(DayWonTest, DegenerateRecordsRunWithoutFault)
{
    // A target of 0, an expert equal to the target, and all zeros: each leaves a span of 0
    // somewhere in the bar. There is nothing to compare here; the test passes when the whole
    // animation runs through.
    const EndLevelInfo records[] = {record(1, 1, 10, 0, 100), record(1, 1, 150, 100, 100),
                                    record(1, 1, 0, 0, 0)};
    for (const EndLevelInfo& info : records) {
        open(info);
        runMs(6000);
        screen->setObsolete(true);
        m_runner->frame();
    }
}

TEST_F(DayWonTest, ShareAddressCarriesTheParametersInOrder)
{
    // No screen is opened: the address is built from these Lua globals. They are cleared at the
    // end, so that they do not reach beyond this test.
    run("facebookPostURL = 'http://example.com/share'; onlineGameName = 'cuvola'\n"
        "languageId = { English = 'en' }");
    EXPECT_EQ(buildShareLink("fbpost", "ep4-target").bytes(),
              "http://example.com/share?ac=fbpost&id=ep4-target&g=en&game=cuvola&partner=vantu&mobredir=0");
    // A language the table does not know leaves "g" out.
    run("languageId = {}");
    EXPECT_EQ(buildShareLink("fbpost", "ep1-expert").bytes(),
              "http://example.com/share?ac=fbpost&id=ep1-expert&game=cuvola&partner=vantu&mobredir=0");
    run("facebookPostURL = nil; onlineGameName = nil; languageId = nil");
}

TEST_F(DayWonTest, FarAboveTheExpertBothStarsFireAtTheirMarks)
{
    open(record(1, 1, 99999, 1000, 1500));
    Ovra::Sprite* badge = find<Ovra::Sprite>("SPRITE_TARGET_REACHED");
    // Both stars use the same badge, and the expert star swaps its picture. Comparing image
    // pointers thus tells which star has fired.
    const std::shared_ptr<Ovra::Image> expertImage = resources->getImage("expert_score:score_dialog");
    // F = 1: the target star at 520 + 50 + 1690, the expert star at 520 + 50 + trunc(2600 x 1500/1650).
    runMs(2250);
    EXPECT_FALSE(badge->isVisible());
    runMs(30);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_NE(badge->getImage(), expertImage);
    runMs(2920 - 2280);
    EXPECT_NE(badge->getImage(), expertImage);
    runMs(30);
    EXPECT_EQ(badge->getImage(), expertImage);
    EXPECT_EQ(screen->getCheckbook()->getMoney(), 500 + 100 + 250);
}

TEST_F(DayWonTest, FinishingDuringTheCountCompletesItAndPlaysTheCountedSound)
{
    open(record(1, 1, 1200, 1000, 1500));
    // The count is under way at 1000 ms, and a score of 1200 would reach the target mark at about
    // 2812 ms. The badge seen below is therefore up because of finishAnimation(), not because its
    // time had come.
    runMs(1000);
    takeSounds();
    screen->finishAnimation();
    // Completed at once: today's score is gone and the badge is up.
    EXPECT_FALSE(find<Ovra::Label>("LABEL_SCORE_TODAY_SCORE")->isVisible());
    EXPECT_TRUE(find<Ovra::Sprite>("SPRITE_TARGET_REACHED")->isVisible());
    runMs(20);
    const std::vector<std::string> sounds = takeSounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "SOUND_END_LEVEL_MONEY_COUNTED"), sounds.end());
}

TEST_F(DayWonTest, ContinueOutsideTheGameSceneLeadsToTheShopOfTheRoom)
{
    open(record(1, 1, 1200, 1000, 1500));
    // The current scene is the plain one from the set-up, not a game scene, so continuing has to
    // lead to the shop. The 2000 ms after the call give the change of scene time to finish, and
    // the cast gives null for a scene of another class.
    runMs(500);
    screen->onContinue();
    runMs(2000);
    auto* shop = dynamic_cast<ShopScene*>(manager->getCurrentScene());
    ASSERT_NE(shop, nullptr);
}

} // namespace
} // namespace Cuv
