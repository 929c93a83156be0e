// One whole day played headless on the bundled game: the real application on SDL's offscreen
// driver and OpenAL's null driver, a fake clock, a seeded Random and temporary data folders.
// A test-side player reads the level through its script interface and acts only by synthetic
// mouse clicks: from the logo and the calendar through the first shift to the day-end screen,
// the shop and the calendar of day 2; the same day lost when nobody is served; the day played
// by a new player who does only what the tips say; and the day with the tips switched off.
#include "frontend/CuvApp.h"
#include "testing/LiveObjectsTesting.h"
#include "testing/ScriptedRunTesting.h"
#include "testing/ShiftPlayerTesting.h"

#include "actors/Customer.h"
#include "frontend/DayWon.h"
#include "frontend/DialogHint.h"
#include "frontend/scenes/SceneGame.h"
#include "frontend/scenes/ShopItem.h"
#include "frontend/scenes/ShopScene.h"
#include "level/CuvLevel.h"
#include "level/EndLevelInfo.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "objects/HintManager.h"
#include "objects/Object.h"
#include "platform/SingleInstance.h"
#include "player/CuvPlayer.h"
#include "player/ShiftStatistics.h"
#include "render/Quad.h"
#include "resources/ResourceManager.h"
#include "saves/GameSettings.h"
#include "saves/PlayerManager.h"
#include "scene/Dialog.h"
#include "scene/Sprite.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "sprites/SpriteExt.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "testing/TempFolder.h"
#include "widgets/Button.h"
#include "widgets/Label.h"
#include "widgets/Switch.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using namespace Ovra;
using namespace Cuv::Testing;
// The run's step, not the customers' one.
using Cuv::Testing::Step;

using ShiftRunTest = Ovra::testing::ApplicationTest;

struct ShiftRun
{
    int status = -1;
    std::string failedAt;
    size_t reached = 0;
    std::string endState;
    bool sawLogo = false, sawEpisode = false, sawStartBoard = false, sawCloseBoard = false, sawStaffLeaving = false;
    bool dayCompleted = false, dayFailed = false, retryShown = false, continueShown = false;
    int room = 0, shift = 0, score = -1, target = -1, expert = -1, unlockedShift = 0, losingStreak = -1;
    int finished = -1, completedLevel = -1, highestScore = -2;
    int moneyBefore = -1, moneyAfter = -1, decoration = -1;
    int clicks = 0;
    bool bought = false, dayTwoCurrent = false;
    // What was still alive of the day on the calendar of the next (objectsLeftFromPlay).
    std::vector<std::string> leftOnCalendar;
    // The pay hint: the frame the first group was ready to pay, the first frame from then on
    // past the coach's pause after the tip before, and the frame its box showed; whether it
    // pointed at the counter, with the arrow over it, and the arrow gone by the end.
    int firstPayingFrame = -1, pauseOverFrame = -1, payHintFrame = -1;
    // The clock's time when the last guest was last seen in the room, and when the day-end
    // screen came: between them only the doors closing and the staff walking out.
    // The clock's time when the doors closed.
    uint64_t lastGuestSeenAt = 0, closedAt = 0, dayEndAt = 0;
    bool payHintOnCounter = false, payArrowOnCounter = false, payArrowGone = false;
    std::string playersPath;
    // The tip boxes shown, by hint id, and the one up the frame before.
    std::map<std::string, int> boxes;
    const Dialog* lastBox = nullptr;
};

// Plays day 1 from the start. serve: the test's player serves the guests; otherwise nobody is
// served and the day is lost (and the run ends on the day-end screen).
ShiftRun playDayOne(Ovra::Testing::FakeClock& clock, const std::string& runtime, bool serve)
{
    ShiftRun run;
    auto* app = new ScriptedCuvApp();
    app->setProgramDir(OVRA_SOURCE_DIR "/data");
    app->setClock(clock);
    // Unserved, every guest stays as long as its patience lasts, and a pair waits at the door
    // until two places in a row at the counter are free: that day ends near frame 13000.
    app->maxFrames = 16000;
    Ovra::theApplication = app;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime));

    const RunView view(*app);
    auto current = [&] { return view.current(); };
    auto currentIs = [&](const char* name) { return view.currentIs(name); };
    auto partOf = [&](const char* name) { return view.partOf(name); };
    auto shownDialog = [&](const char* name) { return view.shownDialog(name); };
    auto player = [] { return dynamic_cast<CuvPlayer*>(Player::getCurrent()); };
    auto game = [&] { return dynamic_cast<SceneGame*>(current()); };
    auto level = [&]() -> CuvLevel* { return game() ? game()->getLevel() : nullptr; };
    auto dayEnd = [&]() -> DayWon* { return game() ? dynamic_cast<DayWon*>(game()->getDayEnd()) : nullptr; };
    auto shownButton = [&](const char* name) -> Button* {
        DayWon* end = dayEnd();
        auto* button = end ? dynamic_cast<Button*>(end->findChild(name, true)) : nullptr;
        return button && button->isVisible() && button->isEnabled() ? button : nullptr;
    };
    auto shop = [&] { return dynamic_cast<ShopScene*>(current()); };
    int waitFrames = 0;
    auto anyGroupPaying = [&] {
        LuaVar paying;
        app->getLuaState()->runString("return level ~= nil and level.anyGroupIn ~= nil and level:anyGroupIn('Paying')",
                                      paying);
        return paying.toBool();
    };
    auto payArrow = [&]() -> GameNode* {
        HintManager* hints = hintManager();
        for (const auto& arrow : hints ? hints->getArrows() : OvVector<SmartPtr<SpriteExt>>())
            if (arrow && arrow->getName() == "PAY_ARROW")
                return arrow.get();
        return nullptr;
    };
    // The coach leaves 1.5 s of the running level between one tip's close and the next tip.
    auto tipPauseOver = [&] {
        LuaVar over;
        app->getLuaState()->runString(
            "return level.tipClock == nil or level.tipClock - level.tipClosedAt >= 1500", over);
        return over.toBool();
    };
    // Notes when the first group is ready to pay and when the pay hint shows.
    auto watchPayHint = [&](CuvLevel* playing) {
        if (run.firstPayingFrame < 0 && anyGroupPaying())
            run.firstPayingFrame = app->frame;
        if (run.firstPayingFrame >= 0 && run.pauseOverFrame < 0 && tipPauseOver())
            run.pauseOverFrame = app->frame;
        const SmartPtr<Dialog> shown = current()->findDialog("DIALOG_HINT");
        auto* hint = dynamic_cast<DialogHint*>(shown.get());
        if (hint && hint->getHintId() == "PAY" && run.payHintFrame < 0) {
            run.payHintFrame = app->frame;
            GameNode* counter = playing->getObject("counter");
            run.payHintOnCounter = counter && hint->getSubject() == counter;
            GameNode* arrow = payArrow();
            run.payArrowOnCounter = counter && arrow && arrow->getParent() == counter;
        }
    };

    app->steps = {
        {"the logo", [&] { return currentIs("splash"); }, [&] { run.sawLogo = true; }},
        {"the calendar's first question", [&] { return currentIs("calendar") && shownDialog("NEW_PLAYER"); },
         [&] { clickAt(current()->findDialog("NEW_PLAYER")->findChild("BUTTON_NO", true)); }},
        {"the question closed", [&] { return currentIs("calendar") && !current()->findDialog("NEW_PLAYER"); },
         [&] {
             run.moneyBefore = player()->money;
             GameNode* day = partOf("day1_1");
             clickAt(day ? day->findChild("play", true) : nullptr);
         }},
        {"day 1's episode card", [&] {
             return game() && current()->findDialog("episode"); },
         [&] {
             run.sawEpisode = true;
             LuaVar ignored;
             app->getLuaState()->runString(TestPlayerScript, ignored);
         }},
        {"the shift start board", [&] { return game() && current()->findDialog("shift_start"); },
         [&] { run.sawStartBoard = true; }},
        {"the shift", [&] {
             CuvLevel* playing = level();
             if (!playing)
                 return false;
             run.sawCloseBoard = run.sawCloseBoard || current()->findDialog("shift_close");
             const int state = playing->getShiftState();
             if (state == CuvLevel::ShiftStaffLeaving || state == CuvLevel::ShiftWaitingForStaff)
                 run.sawStaffLeaving = true;
             watchPayHint(playing);
             if (Level::findFirstOfClass<Customer>(playing->getGameLayer().get()))
                 run.lastGuestSeenAt = clock.current();
             if (run.closedAt == 0 && playing->isShiftClosed())
                 run.closedAt = clock.current();
             if (dayEnd()) {
                 run.dayEndAt = clock.current();
                 run.payArrowGone = payArrow() == nullptr;
                 return true;
             }
             // A hint box is closed by its OK, whether or not the player serves.
             if (const SmartPtr<Dialog> hint = current()->findDialog("DIALOG_HINT")) {
                 if (hint.get() != run.lastBox)
                     if (const auto* box = dynamic_cast<const DialogHint*>(hint.get()))
                         ++run.boxes[box->getHintId().bytes()];
                 run.lastBox = hint.get();
                 if (hint->getAlpha() >= 1.0f && ++waitFrames > 30) {
                     waitFrames = 0;
                     clickAt(hint->findChild("BUTTON_OK", true));
                 }
                 return false;
             }
             run.lastBox = nullptr;
             if (!serve || state != CuvLevel::ShiftRunning || !playing->isInputEnabled())
                 return false;
             // Every few frames the player looks and clicks, as a person would.
             if (++waitFrames < 12)
                 return false;
             waitFrames = 0;
             LuaState& lua = *app->getLuaState();
             const LuaVar picked = LuaTableRef(lua.getGlobal("testPlayer").toLuaVar(), "pick").toLuaVar().call();
             auto* node = dynamic_cast<GameNode*>(picked.toCppObject());
             if (node) {
                 ++run.clicks;
                 clickOnPicture(node);
             }
             return false;
         },
         [&] {}},
        {"the day-end screen", [&] { return shownButton(serve ? "continue" : "retry") != nullptr; },
         [&] {
             DayWon* end = dayEnd();
             ResourceManager& resources = *app->getResourceManager();
             const auto* won = dynamic_cast<Sprite*>(end->findChild("SPRITE_WON_TEXT", true));
             run.dayCompleted = won && won->getImage() == resources.getImage("day_completed:score_dialog");
             run.dayFailed = won && won->getImage() == resources.getImage("day_failed:score_dialog");
             run.retryShown = shownButton("retry") != nullptr;
             run.continueShown = shownButton("continue") != nullptr;
             CuvPlayer* p = player();
             if (const auto& info = p->lastEndLevelInfo) {
                 run.room = info->room;
                 run.shift = info->shift;
                 run.score = info->score;
                 run.target = info->targetScore;
                 run.expert = info->expertScore;
                 run.decoration = p->money - info->money;
             }
             run.unlockedShift = p->unlockedShift;
             run.losingStreak = p->losingStreak;
             const ShiftStatistics& stats = p->getShiftStats(1, 1);
             run.finished = stats.numTimesShiftFinished;
             run.completedLevel = stats.completedLevel;
             run.highestScore = stats.highestScore;
             run.moneyAfter = p->money;
             run.playersPath = app->getPlayerManager()->getPlayersFilePath().bytes();
             if (serve)
                 clickAt(shownButton("continue"));
         }},
    };
    if (serve) {
        app->steps.push_back({"the shop", [&] { return currentIs("shop") && shop() && !shop()->getItems().empty(); },
                              [&] { clickAt(shop()->getItems()[0]->getBuyButton()); }});
        app->steps.push_back({"the purchase", [&] { return shop() && shop()->getItems()[0]->isBought(); },
                              [&] {
                                  run.bought = true;
                                  clickAt(partOf("continue"));
                              }});
        app->steps.push_back({"back on the calendar", [&] { return currentIs("calendar"); }, [&] {
                                  GameNode* day = partOf("day1_2");
                                  auto* play = day ? dynamic_cast<Switch*>(day->findChild("play", true)) : nullptr;
                                  run.dayTwoCurrent = play && play->isChecked() && play->isEnabled();
                                  run.leftOnCalendar = objectsLeftFromPlay(*app);
                              }});
    }
    app->steps.push_back({"the end", [] { return true; }, [] {
                              SDL_Event quit{};
                              quit.type = SDL_QUIT;
                              SDL_PushEvent(&quit);
                          }});
    app->steps.push_back({"the quit question", [&] { return shownDialog("CTEXT_QUESTION_QUIT"); },
                          [&] { clickAt(current()->findDialog("CTEXT_QUESTION_QUIT")->findChild("BUTTON_YES", true)); }});
    run.status = app->run();
    run.failedAt = app->failedAt;
    run.reached = app->next;
    run.endState = app->endState;
    delete app;
    Ovra::theApplication = nullptr;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
    return run;
}

TEST_F(ShiftRunTest, DayOnePlayedWholeFromTheLogoToTheCalendarOfDayTwo)
{
    ScopedHeadlessPlatform platform;
    std::string hashes[2];
    for (int pass = 0; pass < 2; ++pass) {
        Ovra::testing::TempFolder runtime, data;
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        Ovra::Testing::FakeClock clock;
        const ShiftRun run = playDayOne(clock, runtime.path(), true);
        EXPECT_EQ(run.status, 0);
        ASSERT_EQ(run.failedAt, "") << "stopped waiting for " << run.failedAt << " after " << run.reached
                                    << " steps and " << run.clicks << " clicks; score " << run.score << " of "
                                    << run.target << ", money " << run.moneyAfter;
        EXPECT_TRUE(run.sawLogo && run.sawEpisode && run.sawStartBoard && run.sawCloseBoard && run.sawStaffLeaving);
        EXPECT_TRUE(run.dayCompleted);
        // Every guest served before the clock's end: the doors close as the last one leaves
        // (within a frame), not when the clock runs out over the empty room, and the day-end
        // screen follows the staff's walk out.
        ASSERT_GT(run.lastGuestSeenAt, 0u);
        EXPECT_LE(run.closedAt, run.lastGuestSeenAt + 100) << run.lastGuestSeenAt;
        EXPECT_LT(run.dayEndAt - run.lastGuestSeenAt, 8000u);
        EXPECT_EQ(run.room, 1);
        EXPECT_EQ(run.shift, 1);
        EXPECT_GE(run.score, run.target);
        EXPECT_GT(run.target, 0);
        EXPECT_EQ(run.unlockedShift, 2);
        EXPECT_EQ(run.finished, 1);
        EXPECT_TRUE(run.completedLevel == 1 || run.completedLevel == 2) << run.completedLevel;
        EXPECT_EQ(run.completedLevel == 2, run.score >= run.expert);
        EXPECT_EQ(run.highestScore, run.score);
        // The earnings are the score; the decorations pay for the target, and more for expert.
        EXPECT_EQ(run.decoration, run.score >= run.expert ? 75 : 50);
        EXPECT_EQ(run.moneyAfter, run.moneyBefore + run.score + run.decoration);
        EXPECT_TRUE(run.bought);
        EXPECT_TRUE(run.dayTwoCurrent);
        // Nothing of the day outlives it: its level, guests, staff, balloons and dialogs are gone.
        EXPECT_TRUE(run.leftOnCalendar.empty())
            << run.leftOnCalendar.size() << " objects of the day still alive:" << listed(run.leftOnCalendar);
        // The first guest ready to pay brought the pay hint at once (or, when the tip before had
        // closed less than the coach's pause earlier, as the pause ended), pointing at the
        // counter with an arrow over it; the arrow went once the guests had paid.
        EXPECT_GE(run.firstPayingFrame, 0);
        EXPECT_GE(run.pauseOverFrame, run.firstPayingFrame);
        EXPECT_GE(run.payHintFrame, run.pauseOverFrame);
        EXPECT_LE(run.payHintFrame, run.pauseOverFrame + 2) << "paying from frame " << run.firstPayingFrame;
        EXPECT_TRUE(run.payHintOnCounter);
        EXPECT_TRUE(run.payArrowOnCounter);
        EXPECT_TRUE(run.payArrowGone);

        // The players file read back by the next start holds the same.
        int unlocked = 0, money = -1, highest = -2;
        auto* app = new ScriptedCuvApp();
        app->setProgramDir(OVRA_SOURCE_DIR "/data");
        app->setClock(clock);
        app->maxFrames = 2;
        Ovra::theApplication = app;
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
        app->steps = {{"the profile", [] { return Player::getCurrent() != nullptr; }, [&] {
                           auto* p = dynamic_cast<CuvPlayer*>(Player::getCurrent());
                           unlocked = p->unlockedShift;
                           money = p->money;
                           highest = p->getShiftStats(1, 1).highestScore;
                       }}};
        app->run();
        delete app;
        Ovra::theApplication = nullptr;
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
        EXPECT_EQ(unlocked, 2);
        // Less the price of the purchase in the shop.
        EXPECT_EQ(money, run.moneyAfter - 100);
        EXPECT_EQ(highest, run.score);
        hashes[pass] = hashText(run.endState);
        if (pass == 1) {
            EXPECT_EQ(hashes[1], hashes[0]) << run.endState;
        }
    }
    EXPECT_EQ(hashes[0], "62ab062393e61a2e");
}

TEST_F(ShiftRunTest, DayOneServingNobodyIsLost)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime, data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    Ovra::Testing::FakeClock clock;
    const ShiftRun run = playDayOne(clock, runtime.path(), false);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.failedAt, "") << "stopped waiting for " << run.failedAt << " after " << run.reached << " steps\n"
                                << run.endState;
    EXPECT_TRUE(run.dayFailed);
    // The last guest gone, the day ends without the clock running on over the empty room: the
    // closing delay and the staff's walk out, some 6 s.
    ASSERT_GT(run.lastGuestSeenAt, 0u);
    EXPECT_LT(run.dayEndAt - run.lastGuestSeenAt, 8000u);
    // Nobody was ready to pay, so nothing spoke of paying.
    EXPECT_EQ(run.firstPayingFrame, -1);
    EXPECT_EQ(run.payHintFrame, -1);
    EXPECT_TRUE(run.retryShown);
    EXPECT_TRUE(run.continueShown);
    EXPECT_EQ(run.unlockedShift, 1);
    EXPECT_EQ(run.losingStreak, 1);
    EXPECT_LT(run.score, run.target);
    // Each tip's box came once, though nobody did what the boxes asked and their guests stayed
    // on waiting: a box closed and not done does not come back to stop the shift again.
    EXPECT_FALSE(run.boxes.empty());
    for (const auto& [id, boxes] : run.boxes)
        EXPECT_EQ(boxes, 1) << id;
}

// Day 1 played by a new player who does only what the tips say: the tips teach the loop in its
// order (the order, the drink the guest asked for, serving, taking the money), one box at a
// time with a pause between them, each box once; the pay box is closed without paying, and the
// arrow by the counter stays while a guest waits to pay until the player, following it, has
// taken the money.
// The products the guests ordering wait for that the tray does not hold, one per line.
const char* const MissingProducts = R"(
local held = {}
for _, product in ipairs(tray and tray.products or {}) do
    held[product.name] = (held[product.name] or 0) + 1
end
local missing = {}
for _, group in ipairs(level and level.customerGroups or {}) do
    local step = group.state == "Ordering" and group.order and group.order.currentStep
    for _, name in ipairs(step and step.productNames or {}) do
        if (held[name] or 0) > 0 then
            held[name] = held[name] - 1
        else
            missing[#missing + 1] = name
        end
    end
end
return table.concat(missing, "\n") .. "\n"
)";

// One tip box as it came.
struct SeenTip
{
    std::string id;
    uint64_t openedAt = 0;
    // What the guests ordering waited for then, and what the box pointed at.
    std::string missing;
    std::string subjectMakes;
    bool subjectIsGuest = false, subjectIsCounter = false;
};

struct TipsRun
{
    std::string failedAt;
    std::vector<SeenTip> tips;
    // The shortest wait from one box gone to the next one shown, in ms.
    uint64_t shortestPause = UINT64_MAX;
    int mostBoxesAtOnce = 0;
    // Frames a guest waited to pay before the money was first taken, and those without the
    // arrow by the counter.
    int payingFrames = 0, payingFramesWithoutArrow = 0;
    bool moneyTaken = false;
};

TipsRun playDayOneByTheTips(Ovra::Testing::FakeClock& clock, const std::string& runtime, uint64_t seed)
{
    TipsRun run;
    const RunOutcome outcome = runBundledGame(runtime, clock, 9000, [&](ScriptedCuvApp& app) {
        app.setRandomSeed(seed);
        auto view = std::make_shared<RunView>(app);
        auto game = [view] { return dynamic_cast<SceneGame*>(view->current()); };
        auto level = [game]() -> CuvLevel* { return game() ? game()->getLevel() : nullptr; };
        auto lua = [&app](const char* code) {
            LuaVar result;
            app.getLuaState()->runString(code, result);
            return result;
        };
        struct Watch
        {
            const DialogHint* box = nullptr;
            uint64_t goneAt = 0;
            int shownFrames = 0;
            // What the last box asked to click, done once the box has gone.
            WeakRef<Sprite> todo;
            int todoFrames = 0;
            // Frames the pay arrow has hung with no box up.
            int arrowFrames = 0;
        };
        auto watch = std::make_shared<Watch>();
        // Each frame of the shift: the boxes and the arrow looked at, and the box the player
        // reads acted on once it has been up a moment.
        auto playByTheTips = [&, view, level, lua, watch] {
            CuvLevel* playing = level();
            if (!playing)
                return false;
            int boxes = 0;
            for (const auto& open : view->current()->getDialogs())
                boxes += open->getName() == "DIALOG_HINT" ? 1 : 0;
            run.mostBoxesAtOnce = std::max(run.mostBoxesAtOnce, boxes);
            run.moneyTaken = lua("return level.moneyTaken == true").toBool();
            if (!run.moneyTaken && lua("return level:anyGroupIn('Paying')").toBool()) {
                ++run.payingFrames;
                HintManager* hints = hintManager();
                if (!hints || !hints->hasArrow("PAY_ARROW"))
                    ++run.payingFramesWithoutArrow;
            }
            auto* box = dynamic_cast<DialogHint*>(view->dialog("DIALOG_HINT"));
            if (!box) {
                if (watch->box) {
                    watch->box = nullptr;
                    watch->goneAt = clock.now();
                }
                if (const SmartPtr<Sprite> todo = watch->todo.lock(); todo && ++watch->todoFrames > 10) {
                    watch->todo = WeakRef<Sprite>();
                    clickOnPicture(todo.get());
                }
                // A while after the unheeded pay box, the arrow is followed: a click on the
                // counter it hangs by.
                HintManager* hints = hintManager();
                if (hints && hints->hasArrow("PAY_ARROW") && ++watch->arrowFrames > 120) {
                    watch->arrowFrames = 0;
                    clickOnPicture(playing->getObject("counter"));
                }
                return run.moneyTaken;
            }
            if (box != watch->box) {
                watch->box = box;
                watch->shownFrames = 0;
                SeenTip tip;
                tip.id = box->getHintId().bytes();
                tip.openedAt = clock.now();
                tip.missing = lua(MissingProducts).toString().bytes();
                if (auto* subject = dynamic_cast<SpriteExt*>(box->getSubject())) {
                    tip.subjectMakes =
                        LuaTableRef(subject->getLuaObject(), "ingredientName").toLuaVar().toString().bytes();
                    tip.subjectIsCounter = subject == playing->getObject("counter");
                    tip.subjectIsGuest = LuaTableRef(subject->getLuaObject(), "group").toLuaVar().toBool();
                }
                if (watch->goneAt > 0)
                    run.shortestPause = std::min(run.shortestPause, tip.openedAt - watch->goneAt);
                run.tips.push_back(tip);
            }
            if (box->getAlpha() < 1.0f || ++watch->shownFrames != 20)
                return false;
            // Each box is read and closed; then what it says is done, by a click on what it
            // points at: all but the order's box, which asks nothing, and the pay box, left
            // unheeded.
            const bool heeded = box->getHintId() != "ORDER" && box->getHintId() != "PAY";
            watch->todo = WeakRef<Sprite>(heeded ? box->getSubject() : nullptr);
            watch->todoFrames = 0;
            clickAt(box->findChild("BUTTON_OK", true));
            return false;
        };
        std::vector<Step> steps{
            {"the calendar's first question",
             [view] { return view->currentIs("calendar") && view->shownDialog("NEW_PLAYER"); },
             [view] { clickAt(view->partOf("NEW_PLAYER", "BUTTON_NO")); }},
            {"the question closed",
             [view] { return view->currentIs("calendar") && !view->dialog("NEW_PLAYER"); },
             [view] {
                 GameNode* day = view->partOf("day1_1");
                 clickAt(day ? day->findChild("play", true) : nullptr);
             }},
            {"the money taken as the tips told", playByTheTips, [] {}},
        };
        appendQuitSteps(steps, *view);
        return steps;
    });
    run.failedAt = outcome.failedAt;
    return run;
}

// Run with a day whose first guest asks for coffee and one whose first guest asks for juice:
// the drink's tip is the one of the drink asked for either way.
struct TipsCase
{
    uint64_t seed;
    const char* firstDrink;
};
const TipsCase kTipsCases[] = {{100, "COFFEE"}, {103, "JUICE"}};

TEST_F(ShiftRunTest, DayOneTheTipsTeachTheLoopInTurnAndThePayArrowStaysUntilTheMoneyIsTaken)
{
    for (const TipsCase& c : kTipsCases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        ScopedHeadlessPlatform platform;
        Ovra::testing::TempFolder runtime, data;
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        Ovra::Testing::FakeClock clock;
        const TipsRun run = playDayOneByTheTips(clock, runtime.path(), c.seed);
        ASSERT_EQ(run.failedAt, "") << run.tips.size() << " tips seen";
        ASSERT_GE(run.tips.size(), 4u);
        std::string order;
        for (const SeenTip& tip : run.tips)
            order += tip.id + " ";
        SCOPED_TRACE(order);

        // The loop in its order: the order, the drink asked for, serving, paying.
        EXPECT_EQ(run.tips[0].id, "ORDER");
        EXPECT_EQ(run.tips[1].id, c.firstDrink);
        EXPECT_EQ(run.tips[2].id, "SERVE");
        EXPECT_EQ(run.tips[3].id, "PAY");
        EXPECT_TRUE(run.tips[0].subjectIsGuest);
        EXPECT_TRUE(run.tips[2].subjectIsGuest);
        EXPECT_TRUE(run.tips[3].subjectIsCounter);
        // A drink's box speaks of what a guest waits for, pointed at the button that makes it.
        for (const SeenTip& tip : run.tips) {
            if (tip.id != "COFFEE" && tip.id != "JUICE")
                continue;
            const std::string product = tip.id == "COFFEE" ? "#coffee" : "#juice";
            EXPECT_NE(tip.missing.find(product + "\n"), std::string::npos)
                << tip.id << " while waiting for " << tip.missing;
            EXPECT_EQ(tip.subjectMakes, product);
        }
        // One box at a time, a pause between them.
        EXPECT_EQ(run.mostBoxesAtOnce, 1);
        EXPECT_GE(run.shortestPause, 1000u);
        // Each box came once: the pay box closed unheeded did not come back (a box stops the
        // shift), the arrow reminded instead, and the player, following it, took the money; all the
        // while a guest waited to pay the arrow pointed at the counter (from the frame after).
        std::map<std::string, int> boxesById;
        for (const SeenTip& tip : run.tips)
            ++boxesById[tip.id];
        for (const auto& [id, boxes] : boxesById)
            EXPECT_EQ(boxes, 1) << id;
        EXPECT_TRUE(run.moneyTaken);
        EXPECT_GT(run.payingFrames, 100);
        EXPECT_LE(run.payingFramesWithoutArrow, 1);
    }
}

// With the tips switched off ("usehints"), the day opens no box and hangs no arrow, though a
// guest waits to pay until the test's player takes the money.
TEST_F(ShiftRunTest, DayOneWithTipsSwitchedOffShowsNoBoxAndNoArrow)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime, data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    Ovra::Testing::FakeClock clock;
    int boxFrames = 0, arrowFrames = 0, payingFrames = 0;
    bool moneyTaken = false;
    const RunOutcome outcome = runBundledGame(runtime.path(), clock, 9000, [&](ScriptedCuvApp& app) {
        auto view = std::make_shared<RunView>(app);
        auto lua = [&app](const char* code) {
            LuaVar result;
            app.getLuaState()->runString(code, result);
            return result;
        };
        auto waitFrames = std::make_shared<int>(0);
        std::vector<Step> steps{
            {"the calendar's first question",
             [view] { return view->currentIs("calendar") && view->shownDialog("NEW_PLAYER"); },
             [view, &app] {
                 app.getSettings()->setUseHints(false);
                 clickAt(view->partOf("NEW_PLAYER", "BUTTON_NO"));
             }},
            {"the question closed", [view] { return view->currentIs("calendar") && !view->dialog("NEW_PLAYER"); },
             [view] {
                 GameNode* day = view->partOf("day1_1");
                 clickAt(day ? day->findChild("play", true) : nullptr);
             }},
            {"the shift running",
             [view] {
                 auto* game = dynamic_cast<SceneGame*>(view->current());
                 CuvLevel* level = game ? game->getLevel() : nullptr;
                 return level && level->getShiftState() == CuvLevel::ShiftRunning;
             },
             [lua] { lua(TestPlayerScript); }},
            {"the money taken",
             [&, view, lua, waitFrames] {
                 boxFrames += view->dialog("DIALOG_HINT") ? 1 : 0;
                 HintManager* hints = hintManager();
                 arrowFrames += hints && hints->hasArrows() ? 1 : 0;
                 payingFrames += lua("return level ~= nil and level:anyGroupIn('Paying')").toBool() ? 1 : 0;
                 moneyTaken = lua("return level ~= nil and level.moneyTaken == true").toBool();
                 if (moneyTaken)
                     return true;
                 if (++*waitFrames < 12)
                     return false;
                 *waitFrames = 0;
                 const LuaVar picked = LuaTableRef(lua("return testPlayer"), "pick").toLuaVar().call();
                 if (auto* node = dynamic_cast<GameNode*>(picked.toCppObject()))
                     clickOnPicture(node);
                 return false;
             },
             [] {}},
        };
        appendQuitSteps(steps, *view);
        return steps;
    });
    EXPECT_EQ(outcome.failedAt, "");
    EXPECT_TRUE(moneyTaken);
    EXPECT_GT(payingFrames, 0);
    EXPECT_EQ(boxFrames, 0);
    EXPECT_EQ(arrowFrames, 0);
}

// Where the choice's texts and figure are in the window.
struct ChoiceLayout
{
    std::vector<RectF> descriptions;
    std::vector<int> lines;
    // Each line no wider than the description's column.
    std::vector<bool> fitted;
    RectF figure;
};

// The rectangle a sprite's picture covers in the window.
RectF windowRect(const Sprite& sprite)
{
    const RectF& picture = sprite.getQuad()->getBoundingRect();
    const PointF a = sprite.toGlobal(picture.x, picture.y);
    const PointF b = sprite.toGlobal(picture.x + picture.width, picture.y + picture.height);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

void measureChoice(ResourceManager& resources, GameNode* moment, ChoiceLayout& layout)
{
    const auto figure = resources.getImage("choice_ketria:room1_icons");
    GameNode::findInSubtree(moment, [&](GameNode* node) {
        if (auto* label = dynamic_cast<Label*>(node); label && label->getWrapStyle() == WrapWord) {
            layout.descriptions.push_back(windowRect(*label));
            layout.lines.push_back(label->getLineCount());
            layout.fitted.push_back(label->getTextWidth() <= label->getMaxWidth());
        } else if (auto* sprite = dynamic_cast<Sprite*>(node); sprite && figure && sprite->getImage() == figure) {
            layout.figure = windowRect(*sprite);
        }
        return int(GameNode::VisitContinue);
    });
}

// Day 2 opens with its story: the two helpers at work, the choice between them (its
// descriptions readable), and the played level of the shift after it with the chosen one.
TEST_F(ShiftRunTest, DayTwosStoryOffersTheHelpersAndTheChosenOneStays)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime, data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    Ovra::Testing::FakeClock clock;
    bool storyTold = false, choiceShown = false, chosenKept = false;
    ChoiceLayout choiceLayout;
    std::string secondLevel;
    const RunOutcome outcome = runBundledGame(runtime.path(), clock, 6000, [&](ScriptedCuvApp& app) {
        auto view = std::make_shared<RunView>(app);
        auto player = [] { return dynamic_cast<CuvPlayer*>(Player::getCurrent()); };
        auto game = [view] { return dynamic_cast<SceneGame*>(view->current()); };
        auto choice = [game]() -> GameNode* {
            CuvLevel* level = game() ? game()->getLevel() : nullptr;
            return level && level->getTopLayer() ? level->getTopLayer()->findChild("helperChoice", true) : nullptr;
        };
        return std::vector<Step>{
            {"the calendar's first question", [view] { return view->currentIs("calendar") && view->shownDialog("NEW_PLAYER"); },
             [view] { clickAt(view->partOf("NEW_PLAYER", "BUTTON_NO")); }},
            {"the question closed", [view] { return view->currentIs("calendar") && !view->dialog("NEW_PLAYER"); },
             [view, player] {
                 // Day 1 is behind the player; the calendar shows day 2 open once it is built
                 // anew, on the way back from the shop.
                 player()->unlockedShift = 2;
                 clickAt(view->partOf("shop"));
             }},
            {"the shop", [view] { return view->currentIs("shop"); }, [view] { clickAt(view->partOf("continue")); }},
            {"day 2 open", [view] {
                 GameNode* day = view->partOf("day1_2");
                 auto* play = day ? dynamic_cast<Switch*>(day->findChild("play", true)) : nullptr;
                 return play && play->isEnabled();
             },
             [view] { clickAt(view->partOf("day1_2")->findChild("play", true)); }},
            {"the story", [game] {
                 CuvLevel* level = game() ? game()->getLevel() : nullptr;
                 return level && !level->getIsGamePlayLevel() && level->inStoryMode();
             },
             [&] { storyTold = true; }},
            {"the choice", [choice] {
                 auto* moment = dynamic_cast<Sprite*>(choice());
                 return moment && moment->getAlpha() >= 1.0f;
             },
             [&, choice] {
                 choiceShown = true;
                 measureChoice(*app.getResourceManager(), choice(), choiceLayout);
                 std::vector<GameNode*> options;
                 GameNode::findInSubtree(choice(), [&](GameNode* node) {
                     if (dynamic_cast<Button*>(node))
                         options.push_back(node);
                     return int(GameNode::VisitContinue);
                 });
                 ASSERT_EQ(options.size(), 2u);
                 clickAt(options[1]);
             }},
            {"the played level", [game] {
                 CuvLevel* level = game() ? game()->getLevel() : nullptr;
                 return level && level->getIsGamePlayLevel();
             },
             [&, player] {
                 secondLevel = player()->levelFile.bytes();
                 chosenKept = player()->getUpgradeSelection("room1_helper_type") == "entertainer";
                 SDL_Event quit{};
                 quit.type = SDL_QUIT;
                 SDL_PushEvent(&quit);
             }},
            {"the quit question", [view] { return view->shownDialog("CTEXT_QUESTION_QUIT"); },
             [view] { clickAt(view->partOf("CTEXT_QUESTION_QUIT", "BUTTON_YES")); }},
        };
    });
    EXPECT_EQ(outcome.failedAt, "") << "stopped waiting for " << outcome.failedAt;
    EXPECT_TRUE(storyTold);
    EXPECT_TRUE(choiceShown);
    // Both descriptions in several lines, each inside the window and clear of the figure.
    ASSERT_TRUE(choiceLayout.figure.width > 0.0f);
    ASSERT_EQ(choiceLayout.descriptions.size(), 2u);
    for (size_t i = 0; i < choiceLayout.descriptions.size(); ++i) {
        SCOPED_TRACE(i);
        const RectF& text = choiceLayout.descriptions[i];
        EXPECT_GT(choiceLayout.lines[i], 1);
        EXPECT_TRUE(choiceLayout.fitted[i]);
        EXPECT_GE(text.x, 0.0f);
        EXPECT_GE(text.y, 0.0f);
        EXPECT_LE(text.x + text.width, 1024.0f);
        EXPECT_LE(text.y + text.height, 768.0f);
        const RectF& figure = choiceLayout.figure;
        const bool apart = text.x + text.width <= figure.x || figure.x + figure.width <= text.x ||
                           text.y + text.height <= figure.y || figure.y + figure.height <= text.y;
        EXPECT_TRUE(apart) << text.x << "," << text.y << " " << text.width << "x" << text.height;
    }
    EXPECT_TRUE(chosenKept);
    EXPECT_EQ(secondLevel, "script/levels/room1_shift2.lua");
}

} // namespace
} // namespace Cuv
