// Days 3 and 4 of the bundled game played headless, as in ShiftRun_test.cpp: a profile brought
// to the day on the calendar, day 3's shift with its courier shouting orders at the hatch, and
// day 4's shift, its closing story and the announcement of the finished game on the calendar.
#include "frontend/FrontLookups.h"
#include "testing/LiveObjectsTesting.h"
#include "testing/ScriptedRunTesting.h"
#include "testing/ShiftPlayerTesting.h"

#include "frontend/DayWon.h"
#include "frontend/scenes/SceneGame.h"
#include "level/CuvLevel.h"
#include "level/events/ShoutAndMakeEvent.h"
#include "lua/LuaState.h"
#include "player/CuvPlayer.h"
#include "scene/Dialog.h"
#include "sprites/SpriteExt.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "testing/TempFolder.h"
#include "widgets/Button.h"
#include "widgets/Label.h"
#include "widgets/Switch.h"
#include "world/Layer.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using namespace Ovra;
using namespace Cuv::Testing;
// The run's step, not the customers' one.
using Cuv::Testing::Step;

using LaterDaysRunTest = Ovra::testing::ApplicationTest;

// What the steps of a later day share: the game scene, its level and day-end screen.
struct DayView
{
    explicit DayView(ScriptedCuvApp& app) : view(app) {}
    SceneGame* game() const { return dynamic_cast<SceneGame*>(view.current()); }
    CuvLevel* level() const { return game() ? game()->getLevel() : nullptr; }
    DayWon* dayEnd() const { return game() ? dynamic_cast<DayWon*>(game()->getDayEnd()) : nullptr; }
    Button* shownButton(const char* name) const
    {
        DayWon* end = dayEnd();
        auto* button = end ? dynamic_cast<Button*>(end->findChild(name, true)) : nullptr;
        return button && button->isVisible() && button->isEnabled() ? button : nullptr;
    }
    // A hint box open long enough is closed by its OK; true while one is up.
    // What the run saw last, for a failure's message.
    std::string seen() const
    {
        std::string text = "frame " + std::to_string(frame);
        if (CuvLevel* playing = level())
            text += ", shift state " + std::to_string(playing->getShiftState()) + ", " +
                    std::to_string(int(playing->getElapsedTime())) + " of " +
                    std::to_string(playing->getLevelDuration()) + " ms" +
                    (playing->isShiftClosed() ? ", closed" : "") +
                    (playing->findStayingCustomer() ? ", guests stay" : "") +
                    (playing->isInputEnabled() ? ", input on" : ", input off");
        LuaVar groups;
        if (view.app().getLuaState()->runString(
                "local t = {} for _, g in ipairs(level and level.customerGroups or {}) do "
                "t[#t + 1] = tostring(g.state) .. '@' .. tostring(g.main and math.floor(g.main.x)) .. ',' .. "
                "tostring(g.main and math.floor(g.main.y)) end return table.concat(t, ' ')",
                groups))
            text += ", groups " + groups.toString().bytes();
        if (view.current())
            for (const auto& open : view.current()->getDialogs())
                text += ", dialog " + open->getName().bytes();
        return text;
    }
    bool closeHint()
    {
        const Dialog* hint = view.dialog("DIALOG_HINT");
        if (!hint)
            return false;
        if (hint->getAlpha() >= 1.0f && ++waitFrames > 30) {
            waitFrames = 0;
            clickAt(hint->findChild("BUTTON_OK", true));
        }
        return true;
    }
    RunView view;
    int waitFrames = 0;
    int frame = 0;
};

// The steps that bring a new profile to the calendar with the given day open and start it:
// the first question answered, the day unlocked, and the calendar built anew on the way back
// from the shop.
std::vector<Step> startDay(const std::shared_ptr<DayView>& day, int shift)
{
    // The calendar's second sheet holds days 3 and 4.
    const std::string dayName = "day" + std::to_string((shift + 1) / 2) + "_" + std::to_string(shift);
    auto dayOpen = [day, dayName]() -> GameNode* {
        GameNode* sheet = day->view.partOf(dayName.c_str());
        auto* play = sheet ? dynamic_cast<Switch*>(sheet->findChild("play", true)) : nullptr;
        return play && play->isEnabled() ? play : nullptr;
    };
    return {
        {"the calendar's first question",
         [day] { return day->view.currentIs("calendar") && day->view.shownDialog("NEW_PLAYER"); },
         [day] { clickAt(day->view.partOf("NEW_PLAYER", "BUTTON_NO")); }},
        {"the question closed", [day] { return day->view.currentIs("calendar") && !day->view.dialog("NEW_PLAYER"); },
         [day, shift] {
             currentPlayer()->unlockedShift = shift;
             clickAt(day->view.partOf("shop"));
         }},
        {"the shop", [day] { return day->view.currentIs("shop"); }, [day] { clickAt(day->view.partOf("continue")); }},
        {"day " + std::to_string(shift) + " open", [dayOpen] { return dayOpen() != nullptr; },
         [dayOpen] { clickAt(dayOpen()); }},
    };
}

Step quitStep()
{
    return {"the end", [] { return true; }, [] {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }};
}

Step quitQuestionStep(const std::shared_ptr<DayView>& day)
{
    return {"the quit question", [day] { return day->view.shownDialog("CTEXT_QUESTION_QUIT"); },
            [day] { clickAt(day->view.partOf("CTEXT_QUESTION_QUIT", "BUTTON_YES")); }};
}

// Day 3, nobody served, until the courier has shouted (toTheEnd: until the day-end screen,
// the rest of the shift skipped by closing the doors).
struct DayThree
{
    RunOutcome outcome;
    std::string levelFile, lastSeen, printed;
    bool shoutAndMake = false, sawEnd = false;
    double shouted = 0;
    // What the HUD's event bar shows once the shift runs: its caption and its count.
    std::string barCaption, barCount;
    // The courier's order still open when the doors closed: the note that it was missed, and
    // the hatch's frame (1: the courier's arm out) and balloon on the day-end screen.
    bool missedNote = false;
    int hatchFrameAtEnd = -1;
    bool hatchBalloonAtEnd = false;
};

// Whether a label of the text stands in the level's floater layer.
bool floaterSays(CuvLevel& level, const std::string& text)
{
    Layer* layer = level.getFloaterLayer();
    for (GameNode* child = layer ? layer->getFirstChild() : nullptr; child; child = child->getSibling())
        if (auto* label = dynamic_cast<Label*>(child); label && label->getText().bytes() == text)
            return true;
    return false;
}

DayThree playDayThree(bool toTheEnd)
{
    Ovra::testing::TempFolder runtime, data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    Ovra::Testing::FakeClock clock;
    DayThree run;
    ::testing::internal::CaptureStdout();
    run.outcome = runBundledGame(runtime.path(), clock, toTheEnd ? 9000 : 3000, [&](ScriptedCuvApp& app) {
        auto day = std::make_shared<DayView>(app);
        std::vector<Step> steps = startDay(day, 3);
        steps.push_back({"the shift", [&, day, toTheEnd] {
                             ++day->frame;
                             run.lastSeen = day->seen();
                             CuvLevel* level = day->level();
                             if (!level || !level->getIsGamePlayLevel())
                                 return false;
                             run.levelFile = currentPlayer()->levelFile.bytes();
                             run.shoutAndMake = run.shoutAndMake ||
                                                dynamic_cast<ShoutAndMakeEvent*>(level->getCurrentEvent().get());
                             LuaVar count;
                             if (app.getLuaState()->runString("return event and event.shouted or 0", count))
                                 run.shouted = std::max(run.shouted, count.toNumber());
                             LuaVar caption, value;
                             if (level->getShiftState() == CuvLevel::ShiftRunning &&
                                 app.getLuaState()->runString("local t = eventBar and eventBar:child('EVENT_TEXT') "
                                                              "return t and t.visible and t.text or ''",
                                                              caption) &&
                                 app.getLuaState()->runString("local v = eventBar and eventBar:child('EVENT_VALUE') "
                                                              "return v and v.visible and v.text or ''",
                                                              value)) {
                                 run.barCaption = caption.toString().bytes();
                                 run.barCount = value.toString().bytes();
                             }
                             day->closeHint();
                             if (!toTheEnd)
                                 return run.shouted >= 1.0;
                             if (run.shouted >= 1.0 && level->getShiftState() == CuvLevel::ShiftRunning &&
                                 !level->isShiftClosed())
                                 level->closeShift();
                             run.missedNote = run.missedNote || floaterSays(*level, "Order missed!");
                             if (!day->shownButton("continue"))
                                 return false;
                             if (auto* hatch = dynamic_cast<SpriteExt*>(level->getObject("hatch"))) {
                                 run.hatchFrameAtEnd = hatch->getCurrentFrame();
                                 run.hatchBalloonAtEnd = hatch->getOverhead() != nullptr;
                             }
                             return true;
                         },
                         [&] { run.sawEnd = true; }});
        steps.push_back(quitStep());
        steps.push_back(quitQuestionStep(day));
        return steps;
    });
    run.printed = ::testing::internal::GetCapturedStdout();
    return run;
}

TEST_F(LaterDaysRunTest, DayThreesCourierShoutsAnOrderWithNoScriptFailing)
{
    ScopedHeadlessPlatform platform;
    const DayThree run = playDayThree(false);
    ASSERT_EQ(run.outcome.failedAt, "") << "stopped waiting for " << run.outcome.failedAt << " at " << run.lastSeen
                                        << "\n" << run.printed;
    EXPECT_EQ(run.levelFile, "script/levels/room1_shift3.lua");
    EXPECT_TRUE(run.shoutAndMake);
    EXPECT_GE(run.shouted, 1.0);
    // The bar counts the courier's orders handed over against the three to come.
    EXPECT_EQ(run.barCaption, "Courier orders");
    EXPECT_EQ(run.barCount, "0/3");
    EXPECT_EQ(run.printed.find("traceback"), std::string::npos) << run.printed;
    EXPECT_EQ(countLogged("Missing"), 0);
}

// Nobody served and the doors closed early: the guests inside lose patience and leave, none
// come in after, and the day ends. The courier's order, open as the doors closed, is missed in
// a note over the hatch, which closes: nothing of it is left on the day-end screen.
TEST_F(LaterDaysRunTest, DayThreesShiftRunsToItsDayEnd)
{
    ScopedHeadlessPlatform platform;
    const DayThree run = playDayThree(true);
    ASSERT_EQ(run.outcome.failedAt, "") << "stopped waiting for " << run.outcome.failedAt << " at " << run.lastSeen
                                        << "\n" << run.printed;
    EXPECT_TRUE(run.sawEnd);
    EXPECT_TRUE(run.missedNote);
    EXPECT_EQ(run.hatchFrameAtEnd, 0);
    EXPECT_FALSE(run.hatchBalloonAtEnd);
    EXPECT_EQ(run.printed.find("traceback"), std::string::npos) << run.printed;
    EXPECT_EQ(countLogged("Missing"), 0);
}

// The test's courier player: what the courier's open order still wants that the tray does not
// hold, the button to click for the first of it (one that gives it now, or a cold machine to
// start), whether the hero has a fetch waiting or under way, and what the level paid out.
const char* const CourierPlayerScript = R"(
courierPlayer = {}
function courierPlayer.missing()
    local held, missing = {}, {}
    for _, product in ipairs(tray.products or {}) do
        held[product.name] = (held[product.name] or 0) + 1
    end
    local step = event.order and event.order.currentStep
    for _, name in ipairs(step and step.productNames or {}) do
        if (held[name] or 0) > 0 then
            held[name] = held[name] - 1
        else
            missing[#missing + 1] = name
        end
    end
    return missing
end
function courierPlayer.button()
    local name = courierPlayer.missing()[1]
    local button = name and level:getIngredientButton(name)
    local state = button and button.state
    if state == "available" or state == "inactive" or state == "decay" then
        return button
    end
    return nil
end
-- What the level was asked to pay since the last click on the hatch.
courierPlayer.paid = 0
local handleScore = level.handleScore
function level:handleScore(args)
    courierPlayer.paid = courierPlayer.paid + args[1]
    return handleScore(self, args)
end
function courierPlayer.heroBusy()
    if taskSystem:hasTaskFor(hero) then
        return true
    end
    for _, object in ipairs(level:getObjects()) do
        if isKindOf(object, "IngredientButton") and object.pendingWorkTaskCount > 0 then
            return true
        end
    end
    return false
end
)";

// What the hatch and the event bar show once an order of the courier was handed over, and
// what the order paid.
struct HatchAfter
{
    double handed = -1;
    std::string barCount;
    int paid = -1;
    bool orderOpen = true;
    int hatchFrame = -1;
    bool hatchBalloon = true;
    int trayLeft = -1;
};

// Day 3 with the courier's first two orders made, nobody else served. The first: the hatch
// clicked while the hero is still on his way to its last item. The second: the hatch clicked
// with one of its items on the tray, then again once the other is there. Then the doors close.
struct CourierOrders
{
    RunOutcome outcome;
    std::string lastSeen, printed;
    // Once the hatch's click was taken: the hero still fetching, the order's first item in
    // the hatch and the tray empty.
    bool clickedWhileFetching = false;
    // A second after the hero is done.
    HatchAfter first;
    // A note of a missed order while the shift ran.
    bool missedDuringShift = false;
    // The courier's next shout, within 5 s of when it is due.
    bool nextShouted = false, nextBalloon = false;
    // After the second order's first click: open, wanting one item, nothing counted.
    bool secondOpenAfterPart = false;
    HatchAfter second;
    // The doors closed between two orders: no note, the hatch shut, no balloon.
    bool missedAtClosing = true;
    int hatchFrameClosed = -1;
    bool hatchBalloonClosed = true;
    // The frames since the hatch was last clicked; those the hero has stood still since.
    int sinceClick = 0, settled = 0;
};

CourierOrders playCourierOrders()
{
    Ovra::testing::TempFolder runtime, data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    Ovra::Testing::FakeClock clock;
    CourierOrders run;
    ::testing::internal::CaptureStdout();
    run.outcome = runBundledGame(runtime.path(), clock, 9000, [&](ScriptedCuvApp& app) {
        auto day = std::make_shared<DayView>(app);
        auto lua = [&app](const std::string& code) {
            LuaVar result;
            app.getLuaState()->runString(code, result);
            return result;
        };
        // Every frame: what the run saw, a hint box closed, a missed order noted. True when the
        // shift runs and takes input.
        auto look = [&run, day] {
            ++day->frame;
            run.lastSeen = day->seen();
            CuvLevel* level = day->level();
            if (!level || !level->getIsGamePlayLevel())
                return false;
            run.missedDuringShift = run.missedDuringShift || floaterSays(*level, "Order missed!");
            return !day->closeHint() && level->getShiftState() == CuvLevel::ShiftRunning && level->isInputEnabled();
        };
        // The player's turn comes every few frames while the hero is free, as a person looks and
        // clicks.
        auto playerMay = [day, look, lua] {
            return look() && !lua("return courierPlayer.heroBusy()").toBool() && ++day->waitFrames % 12 == 0;
        };
        auto fetchNext = [lua] {
            if (auto* button = dynamic_cast<GameNode*>(lua("return courierPlayer.button()").toCppObject()))
                clickOnPicture(button);
        };
        auto missing = [lua] { return static_cast<int>(lua("return #courierPlayer.missing()").toNumber()); };
        // Clicks the hatch until the click is taken (a box coming up over the shift takes it
        // otherwise), counting the payments from there.
        auto clickHatchUntil = [&run, day, look, lua](const std::string& taken) {
            if (!look())
                return false;
            if (lua("return " + taken).toBool())
                return true;
            if (run.sinceClick++ % 30 == 0) {
                lua("courierPlayer.paid = 0");
                clickOnPicture(day->level()->getObject("hatch"));
            }
            return false;
        };
        auto hatchAfter = [day, lua](HatchAfter& after) {
            CuvLevel* level = day->level();
            after.handed = lua("return event.handed").toNumber();
            after.barCount = lua("local v = eventBar and eventBar:child('EVENT_VALUE') "
                                 "return v and v.visible and v.text or ''")
                                 .toString()
                                 .bytes();
            after.paid = static_cast<int>(lua("return courierPlayer.paid").toNumber());
            auto* hatch = dynamic_cast<SpriteExt*>(level->getObject("hatch"));
            after.hatchFrame = hatch->getCurrentFrame();
            after.hatchBalloon = hatch->getOverhead() != nullptr;
            after.orderOpen = lua("return event.order ~= nil").toBool();
            after.trayLeft = static_cast<int>(lua("return #tray.products").toNumber());
        };
        // A second after the hero is done and the clicks are in.
        auto settled = [&run, look, lua] {
            look();
            if (lua("return courierPlayer.heroBusy()").toBool())
                run.settled = 0;
            return ++run.settled > 60;
        };
        auto beginClicks = [&run] { run.sinceClick = run.settled = 0; };

        std::vector<Step> steps = startDay(day, 3);
        steps.push_back({"the courier's first order",
                         [look, lua] { return look() && lua("return event and event.order ~= nil").toBool(); },
                         [lua] { lua(CourierPlayerScript); }});
        steps.push_back({"all but its last item on the tray", [playerMay, fetchNext, missing] {
                             if (!playerMay())
                                 return false;
                             if (missing() <= 1)
                                 return true;
                             fetchNext();
                             return false;
                         },
                         [] {}});
        steps.push_back({"the last item's fetch under way",
                         [day, look, fetchNext, lua] {
                             if (!look())
                                 return false;
                             if (lua("return courierPlayer.heroBusy()").toBool())
                                 return true;
                             if (++day->waitFrames % 12 == 0)
                                 fetchNext();
                             return false;
                         },
                         beginClicks});
        steps.push_back({"the hatch's click taken",
                         [clickHatchUntil] {
                             return clickHatchUntil("event.order == nil or event.order.currentStep.numProducts < 2");
                         },
                         [&run, lua] {
                             run.clickedWhileFetching = lua("return event.order ~= nil and #tray.products == 0 and "
                                                            "courierPlayer.heroBusy()")
                                                            .toBool();
                         }});
        steps.push_back({"the first order's end", settled, [&run, hatchAfter] { hatchAfter(run.first); }});
        // With the first order still open the next is never shouted: the run ends there.
        steps.push_back({"the courier's next order or its time past",
                         [look, lua] {
                             look();
                             return lua("return event.order ~= nil or event.clock > event.shoutTimes[2] + 5000")
                                 .toBool();
                         },
                         [&run, day, lua] {
                             run.nextShouted = lua("return event.shouted == 2 and event.order ~= nil").toBool();
                             auto* hatch = dynamic_cast<SpriteExt*>(day->level()->getObject("hatch"));
                             run.nextBalloon = hatch->getCurrentFrame() == 1 && hatch->getOverhead() != nullptr;
                             if (!run.nextShouted)
                                 day->level()->closeShift();
                         }});
        steps.push_back({"one of its items on the tray",
                         [&run, playerMay, fetchNext, missing] {
                             if (!run.nextShouted)
                                 return true;
                             if (!playerMay())
                                 return false;
                             if (missing() <= 1)
                                 return true;
                             fetchNext();
                             return false;
                         },
                         beginClicks});
        steps.push_back({"the first part handed over",
                         [&run, clickHatchUntil] {
                             return !run.nextShouted || clickHatchUntil("event.order.currentStep.numProducts < 2");
                         },
                         [&run, lua] {
                             run.secondOpenAfterPart =
                                 lua("return event.handed == 1 and event.order ~= nil and "
                                     "event.order.currentStep.numProducts == 1")
                                     .toBool();
                         }});
        steps.push_back({"the other item on the tray",
                         [&run, playerMay, fetchNext, missing] {
                             if (!run.nextShouted)
                                 return true;
                             if (!playerMay())
                                 return false;
                             if (missing() == 0)
                                 return true;
                             fetchNext();
                             return false;
                         },
                         beginClicks});
        steps.push_back({"the second order's end",
                         [&run, clickHatchUntil, settled] {
                             return !run.nextShouted ||
                                    (clickHatchUntil("event.order == nil or event.order.currentStep.numProducts == 0") &&
                                     settled());
                         },
                         [&run, day, hatchAfter] {
                             if (!run.nextShouted)
                                 return;
                             hatchAfter(run.second);
                             day->level()->closeShift();
                             run.missedAtClosing = floaterSays(*day->level(), "Order missed!");
                             auto* hatch = dynamic_cast<SpriteExt*>(day->level()->getObject("hatch"));
                             run.hatchFrameClosed = hatch->getCurrentFrame();
                             run.hatchBalloonClosed = hatch->getOverhead() != nullptr;
                         }});
        steps.push_back(quitStep());
        steps.push_back(quitQuestionStep(day));
        return steps;
    });
    run.printed = ::testing::internal::GetCapturedStdout();
    return run;
}

// An order of the courier is done when its last item is in the hatch, however it got there.
// The first order: the hatch clicked while the hero is still fetching its last item, which
// goes into the hatch as it reaches the tray. The second: the hatch clicked with half of it
// on the tray and again with the rest. Each is counted, paid 30 as an order handed over whole
// is, and closed: its balloon gone, the hatch shut, the next order shouted as it would be and
// no note of a missed order when the doors close between two orders.
TEST_F(LaterDaysRunTest, DayThreesCourierOrderCountsWhenItsLastItemIsInTheHatch)
{
    ScopedHeadlessPlatform platform;
    const CourierOrders run = playCourierOrders();
    ASSERT_EQ(run.outcome.failedAt, "") << "stopped waiting for " << run.outcome.failedAt << " at " << run.lastSeen
                                        << "\n" << run.printed;
    EXPECT_TRUE(run.clickedWhileFetching);
    struct Case
    {
        const char* order;
        const HatchAfter& after;
        double handed;
        const char* barCount;
    };
    const Case cases[] = {{"handed over while fetched", run.first, 1, "1/3"},
                          {"handed over in two clicks", run.second, 2, "2/3"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.after.handed, c.handed) << c.order;
        EXPECT_EQ(c.after.barCount, c.barCount) << c.order;
        EXPECT_EQ(c.after.paid, 30) << c.order;
        EXPECT_FALSE(c.after.orderOpen) << c.order;
        EXPECT_EQ(c.after.hatchFrame, 0) << c.order;
        EXPECT_FALSE(c.after.hatchBalloon) << c.order;
        EXPECT_EQ(c.after.trayLeft, 0) << c.order;
    }
    EXPECT_TRUE(run.nextShouted);
    EXPECT_TRUE(run.nextBalloon);
    EXPECT_TRUE(run.secondOpenAfterPart);
    EXPECT_FALSE(run.missedDuringShift);
    EXPECT_FALSE(run.missedAtClosing);
    EXPECT_EQ(run.hatchFrameClosed, 0);
    EXPECT_FALSE(run.hatchBalloonClosed);
    EXPECT_EQ(run.printed.find("traceback"), std::string::npos) << run.printed;
    EXPECT_EQ(countLogged("Missing"), 0);
}

// Day 4 won: its shift, then the story that closes the week, then on the calendar the
// announcement of the finished game. Once the calendar has settled, the objects of the days
// played are gone: no level, no character, no scene but those the scene manager lists, no
// dialog outside them. Each is counted through the Lua tables of the live objects, however it
// was made.
TEST_F(LaterDaysRunTest, DayFourWonTellsItsStoryAndTheCalendarAnnouncesTheEndLeavingNothingOfTheDayAlive)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime, data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    Ovra::Testing::FakeClock clock;
    std::string playedFile, storyFile;
    bool announced = false, counted = false;
    std::vector<std::string> leftOver;
    std::string lastSeen;
    ::testing::internal::CaptureStdout();
    const RunOutcome outcome = runBundledGame(runtime.path(), clock, 9000, [&](ScriptedCuvApp& app) {
        auto day = std::make_shared<DayView>(app);
        std::vector<Step> steps = startDay(day, 4);
        steps.push_back({"the played level", [&, day] {
                             lastSeen = day->seen();
                             CuvLevel* level = day->level();
                             if (!level || !level->getIsGamePlayLevel() || level->getShiftState() != CuvLevel::ShiftRunning)
                                 return false;
                             return !day->closeHint();
                         },
                         [&, day] {
                             playedFile = currentPlayer()->levelFile.bytes();
                             // The guests are not the point here: the target is scored at once.
                             LuaVar ignored;
                             app.getLuaState()->runString("level:handleScore({ 700, 500, 300 })", ignored);
                             day->level()->closeShift();
                         }});
        steps.push_back({"the day won", [&, day] {
                             ++day->frame;
                             lastSeen = day->seen();
                             day->closeHint();
                             return day->shownButton("continue") != nullptr;
                         },
                         [day] { clickAt(day->shownButton("continue")); }});
        steps.push_back({"the story", [day] {
                             CuvLevel* level = day->level();
                             return level && !level->getIsGamePlayLevel() && level->inStoryMode();
                         },
                         [&] { storyFile = currentPlayer()->levelFile.bytes(); }});
        steps.push_back({"the announcement", [day] {
                             if (day->view.settledOn("shop") && ++day->waitFrames > 30) {
                                 day->waitFrames = 0;
                                 clickAt(day->view.partOf("continue"));
                             }
                             return day->view.currentIs("calendar") && day->view.shownDialog("gamecompleted");
                         },
                         [&] { announced = true; }});
        // A second for the last frames of the change and the purge of what it let go of.
        steps.push_back({"the calendar settled", [day] { return ++day->waitFrames > 60; }, [&] {
                             counted = true;
                             leftOver = objectsLeftFromPlay(app);
                         }});
        steps.push_back(quitStep());
        steps.push_back(quitQuestionStep(day));
        return steps;
    });
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(outcome.failedAt, "") << "stopped waiting for " << outcome.failedAt << " at " << lastSeen << "\n" << printed;
    EXPECT_EQ(playedFile, "script/levels/room1_shift4.lua");
    EXPECT_EQ(storyFile, "script/levels/room1_shift4_story.lua");
    EXPECT_TRUE(announced);
    EXPECT_EQ(printed.find("traceback"), std::string::npos) << printed;
    EXPECT_EQ(countLogged("Missing"), 0);
    ASSERT_TRUE(counted);
    EXPECT_TRUE(leftOver.empty()) << leftOver.size() << " objects of the day still alive:" << listed(leftOver);
}

} // namespace
} // namespace Cuv
