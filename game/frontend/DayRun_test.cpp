// A scripted day of the bundled game, headless as in ScriptedRun_test.cpp: a profile added and
// chosen on the calendar, day 1 started with its title card and opening board until the shift
// runs, the pause menu from the HUD with the options and the help, a hint pointing at a spot
// until OK, then the shift ended won: the day-end screen counts, its star pays the decoration
// money into the checkbook and "continue" leads to the shop.
#include "testing/LayoutCheck.h"
#include "testing/MenuRunTesting.h"
#include "testing/ScriptedRunTesting.h"

#include "frontend/Checkbook.h"
#include "frontend/DayWon.h"
#include "frontend/scenes/SceneGame.h"
#include "level/CuvLevel.h"
#include "level/EndLevelInfo.h"
#include "player/CuvPlayer.h"
#include "resources/ResourceManager.h"
#include "scene/AbstractPainter.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using namespace Ovra;
using namespace Cuv::Testing;

using DayRunTest = Ovra::testing::ApplicationTest;

// What the day's own steps saw.
struct DayWalk
{
    bool episodeCard = false;   // the title card was open as the day began
    bool startBoard = false;    // the opening board followed
    bool menuPaused = false;    // the HUD's menu button paused the shift
    bool hintArrow = false;     // the hint hung above and right of its spot, pointing at it
    int pausesWithHint = -1;    // while the hint was shown
    int pausesAfterHint = -1;   // once OK closed it
    int moneyAtEnd = -1;        // the money of the shift's record
    int decoration = -1;        // what the target star pays
    std::string banner;         // the day-end screen's banner, once it counted
    std::string checkbookShown; // its checkbook's figure then
    std::string counted;        // the bar's number once the count was over
    bool floaterShown = false;  // the star's amount floating up then
    // The highest top and lowest bottom of the amount's glyphs while it floated, and what it
    // floats between: the score panel's header rule and the top of the star it was paid for.
    float floaterTop = 1e9f, floaterBottom = -1e9f, ruleBottom = 0.0f, starTop = 0.0f;
    int floaterFrames = 0;
};

// The score panel's picture draws its header rule down to this row (tools/make_score_art.py).
constexpr float kPanelRuleBottom = 63.0f;

// From the calendar: day 1 until its shift runs, the HUD's menu with the options and the help,
// a hint, the won end and the day-end screen until "continue" reached the shop.
std::vector<Step> daySteps(const RunView& run, DayWalk& day, OptionsWalk& options, HelpWalk& help)
{
    auto game = [run] { return dynamic_cast<SceneGame*>(run.current()); };
    auto level = [game]() -> CuvLevel* { return game() ? game()->getLevel() : nullptr; };
    auto checkbook = [game]() -> Checkbook* {
        auto* screen = game() ? dynamic_cast<DayWon*>(game()->getDayEnd()) : nullptr;
        return screen ? screen->getCheckbook() : nullptr;
    };
    auto runLua = [run](const char* code) {
        LuaVar ignored;
        run.app().getLuaState()->runString(code, ignored);
    };
    std::vector<Step> steps = {
        {"the first day", [run] { return run.currentIs("calendar") && run.current()->getDialogs().empty(); },
         [run] {
             GameNode* first = run.partOf("day1_1");
             clickAt(first ? first->findChild("play", true) : nullptr);
         }},
        {"the game scene with its level", [run, level] { return run.currentIs("game") && level(); },
         [level, runLua] {
             // The level's script starts its game; one that does not is started as it would.
             if (level()->getShiftState() == CuvLevel::ShiftNew)
                 runLua("level:startGame()");
         }},
        {"the title card", [run] { return run.dialog("episode") != nullptr; },
         [&day] { day.episodeCard = true; }},
        {"the opening board", [run] { return run.dialog("shift_start") != nullptr; },
         [&day] { day.startBoard = true; }},
        {"the shift running",
         [level] { return level() && level()->getShiftState() == CuvLevel::ShiftRunning; },
         [run] { clickAt(run.partOf("menu_button_round")); }},
        {"the pause menu", [run] { return run.shownDialog("ingame_menu"); },
         [level, &day] { day.menuPaused = level()->getPauseCounter() > 0; }},
    };
    auto append = [&steps](const std::vector<Step>& more) {
        steps.insert(steps.end(), more.begin(), more.end());
    };
    append(optionsDragAndCancelSteps(run, options));
    append(helpPagesSteps(run, help));
    append({
        {"resume", [run] { return run.shownDialog("ingame_menu"); },
         [run] { clickAt(run.partOf("ingame_menu", "BUTTON_RESUME")); }},
        // The menu's pause goes at the first frame without the menu: the shift runs on.
        {"the shift going on",
         [run, level] {
             return !run.dialog("ingame_menu") && level()->getPauseCounter() == 0 && level()->isRunning();
         },
         [runLua] {
             // A spot in the lower left quarter: the box hangs above and right of it.
             runLua("hintManager:openHint({ hintId = 'DirtyTables', x = 300, y = 600 })");
         }},
        {"the hint", [run] { return run.shownDialog("DIALOG_HINT"); },
         [run, level, &day] {
             const auto& painter = run.dialog("DIALOG_HINT")->getPainter();
             day.hintArrow =
                 painter && painter->getImageNames()[6] == utf8string("BORDER_HINT_BOT_LEFT_ARROW");
             day.pausesWithHint = level()->getPauseCounter();
             clickAt(run.partOf("DIALOG_HINT", "BUTTON_OK"));
         }},
        {"the hint closed", [run] { return !run.dialog("DIALOG_HINT"); },
         [run, game, level, &day] {
             day.pausesAfterHint = level()->getPauseCounter();
             // The shift ends won: the record the level leaves, then the command it sends last.
             auto* player = dynamic_cast<CuvPlayer*>(Player::getCurrent());
             auto info = std::make_shared<EndLevelInfo>();
             info->room = 1;
             info->shift = 1;
             info->score = 1500;
             info->targetScore = 1000;
             info->expertScore = 2000;
             info->money = player->money;
             day.moneyAtEnd = info->money;
             day.decoration = static_cast<int>(
                 run.app().getLuaState()->getGlobal("decorationMoneyTarget").toLuaVar().toNumber());
             player->lastEndLevelInfo = info;
             game()->handleCommand("nextLevel", nullptr);
         }},
        {"the day-end screen paid the star",
         [checkbook, &day] {
             return checkbook() && checkbook()->getMoneyLabel()->getText() ==
                                       utf8string(std::to_string(day.moneyAtEnd + day.decoration));
         },
         [run, game, checkbook, &day] {
             auto* banner = dynamic_cast<Sprite*>(game()->getDayEnd()->findChild("SPRITE_WON_TEXT", true));
             for (const char* name : {"day_completed", "day_failed"})
                 if (banner && banner->getImage() &&
                     banner->getImage() ==
                         run.app().getResourceManager()->getImage(std::string(name) + ":score_dialog"))
                     day.banner = name;
             day.checkbookShown = checkbook()->getMoneyLabel()->getText().bytes();
             // The amount rises from the star in the decoration money's style.
             const std::string amount = "+" + std::to_string(day.decoration);
             auto isAmount = [&amount](GameNode* node) {
                 const auto* label = dynamic_cast<const Label*>(node);
                 return label && label->getText() == utf8string(amount) ? GameNode::VisitStop
                                                                        : GameNode::VisitContinue;
             };
             day.floaterShown = GameNode::findInSubtree(game()->getDayEnd(), isAmount) != nullptr;
         }},
        // The amount floats between the panel's header rule and the star, every frame until it
        // has gone.
        {"the star's amount floated",
         [game, &day] {
             const std::string amount = "+" + std::to_string(day.decoration);
             auto isAmount = [&amount](GameNode* node) {
                 const auto* label = dynamic_cast<const Label*>(node);
                 return label && !label->isObsolete() && label->getText() == utf8string(amount)
                            ? GameNode::VisitStop
                            : GameNode::VisitContinue;
             };
             GameNode* screen = game()->getDayEnd();
             const auto* panel = dynamic_cast<Sprite*>(screen->findChild("INFO_BG", true));
             const auto* star = dynamic_cast<Sprite*>(screen->findChild("SPRITE_STAR_TARGET", true));
             GameNode* floater = GameNode::findInSubtree(screen, isAmount);
             if (!floater || !panel || !star)
                 return day.floaterFrames > 0;
             const RectF ink = LayoutCheck::pictureRect(*floater);
             if (floater->isVisible() && ink.width > 0.0f) {
                 ++day.floaterFrames;
                 day.floaterTop = std::min(day.floaterTop, ink.minY());
                 day.floaterBottom = std::max(day.floaterBottom, ink.maxY());
                 day.ruleBottom = LayoutCheck::pictureRect(*panel).minY() + kPanelRuleBottom;
                 day.starTop = LayoutCheck::pictureRect(*star).minY();
             }
             return false;
         },
         [] {}},
        // The score drains from its caption into the bar, whose number counts up to it.
        {"the day-end count over",
         [game] {
             const auto* today =
                 dynamic_cast<Label*>(game()->getDayEnd()->findChild("LABEL_SCORE_TODAY_SCORE", true));
             return today && !today->isVisible();
         },
         [game, &day] {
             const auto* slider =
                 dynamic_cast<Label*>(game()->getDayEnd()->findChild("LABEL_SCORE_SLIDER", true));
             day.counted = slider ? slider->getText().bytes() : "none";
             clickAt(game()->getDayEnd()->findChild("continue", true));
         }},
        {"the shop", [run] { return run.currentIs("shop"); },
         [] {
             SDL_Event quit{};
             quit.type = SDL_QUIT;
             SDL_PushEvent(&quit);
         }},
        {"the quit question", [run] { return run.shownDialog("CTEXT_QUESTION_QUIT"); },
         [run] { clickAt(run.partOf("CTEXT_QUESTION_QUIT", "BUTTON_YES")); }},
    });
    return steps;
}

TEST_F(DayRunTest, ProfileChosenDayPlayedWithMenuAndHintThenDayEndToTheShop)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    Ovra::Testing::FakeClock clock;
    ProfileWalk profiles;
    OptionsWalk options;
    HelpWalk help;
    DayWalk day;

    const RunOutcome outcome = runBundledGame(runtime.path(), clock, 8000, [&](ScriptedCuvApp& app) {
        const RunView run(app);
        std::vector<Step> steps = {
            {"the calendar's first question",
             [run] { return run.currentIs("calendar") && run.shownDialog("NEW_PLAYER"); },
             [run] { clickAt(run.partOf("NEW_PLAYER", "BUTTON_NO")); }},
        };
        const std::vector<Step> chosen = addProfileThenChooseFirstSteps(run, "Bea", profiles);
        steps.insert(steps.end(), chosen.begin(), chosen.end());
        const std::vector<Step> played = daySteps(run, day, options, help);
        steps.insert(steps.end(), played.begin(), played.end());
        return steps;
    });
    queued.clear();

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.failedAt, "") << "stopped waiting for " << outcome.failedAt << " after "
                                    << outcome.reached << " steps";
    // Bea was added first and current, then chosen again from the list.
    EXPECT_EQ(profiles.currentAfterAdd, "Bea");
    EXPECT_EQ(profiles.firstRowReopened, "Bea");
    EXPECT_EQ(profiles.currentAfterOk, "Bea");
    // The day opened with its card and board; the menu held the shift and let it go again.
    EXPECT_TRUE(day.episodeCard);
    EXPECT_TRUE(day.startBoard);
    EXPECT_TRUE(day.menuPaused);
    EXPECT_NE(options.musicWhileDragged, options.musicBefore);
    EXPECT_FLOAT_EQ(options.musicAfterCancel, options.musicBefore);
    EXPECT_EQ(help.pages, (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(help.closed);
    // The hint pointed with its corner, held the shift once and let it go on OK.
    EXPECT_TRUE(day.hintArrow);
    EXPECT_EQ(day.pausesWithHint, 1);
    EXPECT_EQ(day.pausesAfterHint, 0);
    // The won day: its banner, and the star's money flown into the checkbook.
    EXPECT_GT(day.decoration, 0);
    EXPECT_EQ(day.banner, "day_completed");
    EXPECT_EQ(day.checkbookShown, std::to_string(day.moneyAtEnd + day.decoration));
    EXPECT_EQ(day.counted, "1,500");
    EXPECT_TRUE(day.floaterShown);
    // It rose clear of the header rule and left the star in sight.
    EXPECT_GT(day.floaterFrames, 0);
    EXPECT_GE(day.floaterTop, day.ruleBottom);
    EXPECT_LE(day.floaterBottom, day.starTop);
    EXPECT_EQ(hashText(outcome.endState), "9a149a49885a6cc6") << outcome.endState;
}

} // namespace
} // namespace Cuv
