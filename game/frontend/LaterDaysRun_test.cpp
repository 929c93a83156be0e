// Days 3 and 4 of the bundled game played headless, as in ShiftRun_test.cpp: a profile brought
// to the day on the calendar, day 3's shift with its courier shouting orders at the hatch, and
// day 4's shift, its closing story and the announcement of the finished game on the calendar.
#include "frontend/ScriptedRunTesting.h"
#include "frontend/ShiftPlayerTesting.h"

#include "frontend/DayWon.h"
#include "frontend/scenes/SceneGame.h"
#include "level/CuvLevel.h"
#include "level/events/ShoutAndMakeEvent.h"
#include "lua/LuaState.h"
#include "player/CuvPlayer.h"
#include "scene/Dialog.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "testing/TempFolder.h"
#include "widgets/Button.h"
#include "widgets/Switch.h"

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

using LaterDaysRunTest = Ovra::testing::ApplicationTest;

CuvPlayer* currentPlayer()
{
    return dynamic_cast<CuvPlayer*>(Player::getCurrent());
}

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

// Day 3, nobody served: the courier still shouts an order at the hatch, and the shift runs to
// its day-end screen with no script failing on the way.
TEST_F(LaterDaysRunTest, DayThreesCourierShoutsAndTheShiftRunsToItsEnd)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime, data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    Ovra::Testing::FakeClock clock;
    std::string levelFile;
    bool shoutAndMake = false, sawEnd = false;
    double shouted = 0;
    ::testing::internal::CaptureStdout();
    const RunOutcome outcome = runBundledGame(runtime.path(), clock, 9000, [&](ScriptedCuvApp& app) {
        auto day = std::make_shared<DayView>(app);
        std::vector<Step> steps = startDay(day, 3);
        steps.push_back({"the shift", [&, day] {
                             CuvLevel* level = day->level();
                             if (!level || !level->getIsGamePlayLevel())
                                 return false;
                             levelFile = currentPlayer()->levelFile.bytes();
                             shoutAndMake = shoutAndMake ||
                                            dynamic_cast<ShoutAndMakeEvent*>(level->getCurrentEvent().get());
                             LuaVar count;
                             if (app.getLuaState()->runString("return event and event.shouted or 0", count))
                                 shouted = std::max(shouted, count.toNumber());
                             day->closeHint();
                             return day->shownButton("continue") != nullptr;
                         },
                         [&] { sawEnd = true; }});
        steps.push_back(quitStep());
        steps.push_back(quitQuestionStep(day));
        return steps;
    });
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(outcome.failedAt, "") << "stopped waiting for " << outcome.failedAt << "\n" << printed << outcome.endState;
    EXPECT_EQ(levelFile, "script/levels/room1_shift3.lua");
    EXPECT_TRUE(shoutAndMake);
    EXPECT_GE(shouted, 1.0);
    EXPECT_TRUE(sawEnd);
    EXPECT_EQ(printed.find("traceback"), std::string::npos) << printed;
    EXPECT_EQ(countLogged("Missing"), 0);
}

// Day 4 won: its shift, then the story that closes the week, then on the calendar the
// announcement of the finished game.
TEST_F(LaterDaysRunTest, DayFourWonTellsItsStoryAndTheCalendarAnnouncesTheEnd)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime, data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    Ovra::Testing::FakeClock clock;
    std::string playedFile, storyFile;
    bool announced = false;
    ::testing::internal::CaptureStdout();
    const RunOutcome outcome = runBundledGame(runtime.path(), clock, 9000, [&](ScriptedCuvApp& app) {
        auto day = std::make_shared<DayView>(app);
        std::vector<Step> steps = startDay(day, 4);
        steps.push_back({"the played level", [&, day] {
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
                         }});
        steps.push_back({"the day won", [day] {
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
        steps.push_back(quitStep());
        steps.push_back(quitQuestionStep(day));
        return steps;
    });
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(outcome.failedAt, "") << "stopped waiting for " << outcome.failedAt << "\n" << printed << outcome.endState;
    EXPECT_EQ(playedFile, "script/levels/room1_shift4.lua");
    EXPECT_EQ(storyFile, "script/levels/room1_shift4_story.lua");
    EXPECT_TRUE(announced);
    EXPECT_EQ(printed.find("traceback"), std::string::npos) << printed;
    EXPECT_EQ(countLogged("Missing"), 0);
}

} // namespace
} // namespace Cuv
