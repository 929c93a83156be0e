// Speech balloons of the bundled game, played headless: the hero's greeting as day 1's shift
// starts and the balloons of day 2's story each say something a player can read, and stand
// below the HUD's strip (in the story, below the top bar and above the bottom one) and inside
// the window; the greeting clear of the hero's head and the machines beside it.
#include "frontend/FrontLookups.h"
#include "testing/ScriptedRunTesting.h"

#include "customers/BalloonDialog.h"
#include "frontend/ChoiceMoment.h"
#include "testing/LayoutCheck.h"
#include "frontend/scenes/SceneGame.h"
#include "level/CuvLevel.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "player/CuvPlayer.h"
#include "scene/Dialog.h"
#include "scene/SceneHost.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "testing/TempFolder.h"
#include "widgets/Button.h"
#include "widgets/Label.h"
#include "widgets/Switch.h"
#include "window/GameWindow.h"
#include "world/Layer.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using namespace Ovra;
using namespace Cuv::Testing;
using Cuv::Testing::Step;

using SpeechBalloonRunTest = Ovra::testing::ApplicationTest;

// A balloon as it first stood fully shown: popped in, not yet on its way out.
struct SeenBalloon
{
    std::string text;
    Color color;
    float left = 0, top = 0, right = 0, bottom = 0;
    bool inStory = false;
    // The top third of the speaker's picture (empty without one), and the pictures of the
    // kitchen's machines along the back wall that the day shows, as the balloon stood.
    RectF speakerHead;
    std::map<std::string, RectF> machines;
};

// What the run sees of the game scene, and every balloon of the level's balloon layer.
struct BalloonWatch
{
    explicit BalloonWatch(ScriptedCuvApp& app) : view(app) {}
    CuvLevel* level() const
    {
        auto* game = dynamic_cast<SceneGame*>(view.current());
        return game ? game->getLevel() : nullptr;
    }
    void look()
    {
        CuvLevel* playing = level();
        Layer* layer = playing ? playing->getBalloonLayer() : nullptr;
        if (!layer)
            return;
        for (GameNode* child = layer->getFirstChild(); child; child = child->getSibling()) {
            auto* balloon = dynamic_cast<BalloonDialog*>(child);
            if (!balloon || !balloon->isVisible() || balloon->isObsolete() || balloon->getAlpha() < 1.0f ||
                balloon->getScaleX() != 1.0f || balloon->getScaleY() != 1.0f || seen.count(balloon))
                continue;
            // Held, so that a later balloon never takes a seen one's address.
            kept.emplace_back(balloon);
            SeenBalloon& at = seen[balloon];
            if (const Label* label = balloon->getMessageLabel()) {
                at.text = const_cast<Label*>(label)->getText().bytes();
                at.color = const_cast<Label*>(label)->getLayerColor(0);
            }
            at.left = balloon->screenX() - balloon->getAnchor().x;
            at.top = balloon->screenY() - balloon->getAnchor().y;
            at.right = at.left + balloon->getWidth();
            at.bottom = at.top + balloon->getHeight();
            at.inStory = playing->inStoryMode();
            const LuaVar owner = LuaTableRef(balloon->getLuaObject(), "owner").toLuaVar();
            if (auto* speaker = dynamic_cast<GameNode*>(owner.toCppObject())) {
                const RectF body = LayoutCheck::pictureRect(*speaker);
                at.speakerHead = RectF{body.x, body.y, body.width, body.height / 3.0f};
            }
            for (const char* name : {"oven", "cream", "berries", "juice", "coffee", "cakes"})
                if (GameNode* machine = playing->getSpriteExt(name))
                    at.machines[name] = LayoutCheck::pictureRect(*machine);
        }
    }
    // A hint box open long enough is closed by its OK.
    void closeHint()
    {
        const Dialog* hint = view.dialog("DIALOG_HINT");
        if (hint && hint->getAlpha() >= 1.0f && ++waitFrames > 30) {
            waitFrames = 0;
            clickAt(hint->findChild("BUTTON_OK", true));
        }
    }
    RunView view;
    std::map<const BalloonDialog*, SeenBalloon> seen;
    std::vector<SmartPtr<BalloonDialog>> kept;
    int waitFrames = 0;
};

// A new profile brought to the calendar with the day open, and the day started.
std::vector<Step> openDay(const std::shared_ptr<BalloonWatch>& watch, int shift)
{
    const std::string dayName = "day" + std::to_string((shift + 1) / 2) + "_" + std::to_string(shift);
    auto dayOpen = [watch, dayName]() -> GameNode* {
        GameNode* sheet = watch->view.partOf(dayName.c_str());
        auto* play = sheet ? dynamic_cast<Switch*>(sheet->findChild("play", true)) : nullptr;
        return play && play->isEnabled() ? play : nullptr;
    };
    return {
        {"the calendar's first question",
         [watch] { return watch->view.currentIs("calendar") && watch->view.shownDialog("NEW_PLAYER"); },
         [watch] { clickAt(watch->view.partOf("NEW_PLAYER", "BUTTON_NO")); }},
        {"the question closed",
         [watch] { return watch->view.currentIs("calendar") && !watch->view.dialog("NEW_PLAYER"); },
         [watch, shift] {
             currentPlayer()->unlockedShift = shift;
             clickAt(watch->view.partOf("shop"));
         }},
        {"the shop", [watch] { return watch->view.currentIs("shop"); },
         [watch] { clickAt(watch->view.partOf("continue")); }},
        {"the day open", [dayOpen] { return dayOpen() != nullptr; }, [dayOpen] { clickAt(dayOpen()); }},
    };
}

std::vector<Step> leaveGame(const std::shared_ptr<BalloonWatch>& watch)
{
    return {
        {"the end", [] { return true; },
         [] {
             SDL_Event quit{};
             quit.type = SDL_QUIT;
             SDL_PushEvent(&quit);
         }},
        {"the quit question", [watch] { return watch->view.shownDialog("CTEXT_QUESTION_QUIT"); },
         [watch] { clickAt(watch->view.partOf("CTEXT_QUESTION_QUIT", "BUTTON_YES")); }},
    };
}

struct BalloonRun
{
    RunOutcome outcome;
    std::vector<SeenBalloon> balloons;
    std::string printed;
    float hudStrip = 0, topBar = 0, bottomBar = 0, width = 0, height = 0;
};

// Plays the day from the calendar until until() holds, looking at the balloons every frame.
BalloonRun watchBalloons(int shift, const std::function<bool(BalloonWatch&)>& until)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime, data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    Ovra::Testing::FakeClock clock;
    BalloonRun run;
    ::testing::internal::CaptureStdout();
    run.outcome = runBundledGame(runtime.path(), clock, 6000, [&](ScriptedCuvApp& app) {
        auto watch = std::make_shared<BalloonWatch>(app);
        std::vector<Step> steps = openDay(watch, shift);
        steps.push_back({"the balloons", [&, watch] {
                             watch->look();
                             watch->closeHint();
                             if (!until(*watch))
                                 return false;
                             LuaState& lua = *app.getLuaState();
                             run.hudStrip = float(lua.getGlobal("hudStripHeight").toLuaVar().toNumber());
                             run.topBar = float(lua.getGlobal("storyBarsTopHeight").toLuaVar().toNumber());
                             run.bottomBar = float(lua.getGlobal("storyBarsBottomHeight").toLuaVar().toNumber());
                             if (const GameWindow* window = hostWindow()) {
                                 run.width = window->getUnitWidth();
                                 run.height = window->getUnitHeight();
                             }
                             for (const auto& entry : watch->seen)
                                 run.balloons.push_back(entry.second);
                             watch->kept.clear();
                             return true;
                         },
                         nullptr});
        for (const Step& step : leaveGame(watch))
            steps.push_back(step);
        return steps;
    });
    run.printed = ::testing::internal::GetCapturedStdout();
    return run;
}

// Dark text on the white balloon: the text's own colour is far from the frame's white.
bool readableOnWhite(const Color& color)
{
    return 0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b < 0.5f;
}

std::string describe(const SeenBalloon& balloon)
{
    return "\"" + balloon.text + "\" at " + std::to_string(int(balloon.left)) + "," + std::to_string(int(balloon.top)) +
           " - " + std::to_string(int(balloon.right)) + "," + std::to_string(int(balloon.bottom));
}

// Whether the balloon stands over any of the rectangle (an empty one is never covered).
bool covers(const SeenBalloon& balloon, const RectF& rect)
{
    return rect.width > 0.0f && rect.height > 0.0f && balloon.left < rect.maxX() && rect.minX() < balloon.right &&
           balloon.top < rect.maxY() && rect.minY() < balloon.bottom;
}

// Day 1 (the juice machine right of the hero) and day 4 (the oven left of the hero, the bowls
// and the juice machine right of it).
TEST_F(SpeechBalloonRunTest, TheGreetingAtTheShiftStartIsReadableAndLeavesTheHudClear)
{
    for (const int day : {1, 4}) {
        SCOPED_TRACE("day " + std::to_string(day));
        const BalloonRun run = watchBalloons(day, [](BalloonWatch& watch) {
            CuvLevel* level = watch.level();
            return level && level->getIsGamePlayLevel() && level->getShiftState() == CuvLevel::ShiftRunning &&
                   level->getElapsedTime() > 6000;
        });
        ASSERT_EQ(run.outcome.failedAt, "") << run.printed;
        ASSERT_GT(run.hudStrip, 0.0f);
        ASSERT_EQ(run.balloons.size(), 1u) << "the greeting";
        for (const SeenBalloon& balloon : run.balloons) {
            EXPECT_FALSE(balloon.text.empty()) << describe(balloon);
            EXPECT_TRUE(readableOnWhite(balloon.color)) << describe(balloon);
            EXPECT_GE(balloon.top, run.hudStrip) << describe(balloon);
            EXPECT_GE(balloon.left, 0.0f) << describe(balloon);
            EXPECT_LE(balloon.right, run.width) << describe(balloon);
            // The hero stands right under the HUD strip among the machines.
            ASSERT_GT(balloon.speakerHead.height, 0.0f) << describe(balloon);
            EXPECT_FALSE(covers(balloon, balloon.speakerHead))
                << describe(balloon) << " over the hero's head at " << LayoutCheck::describe(balloon.speakerHead);
            EXPECT_EQ(balloon.machines.count("juice"), 1u) << describe(balloon);
            EXPECT_EQ(balloon.machines.count("oven"), day == 4 ? 1u : 0u) << describe(balloon);
            for (const auto& [name, picture] : balloon.machines)
                EXPECT_FALSE(covers(balloon, picture))
                    << describe(balloon) << " over the " << name << " at " << LayoutCheck::describe(picture);
        }
    }
}

TEST_F(SpeechBalloonRunTest, DayTwosStoryBalloonsStandBetweenTheBarsInsideTheWindow)
{
    int choiceFrames = 0;
    const BalloonRun run = watchBalloons(2, [&choiceFrames](BalloonWatch& watch) {
        CuvLevel* level = watch.level();
        if (!level)
            return false;
        // The helper choice: the first option, once the overlay has settled.
        if (auto* moment = dynamic_cast<ChoiceMoment*>(watch.view.partOf("helperChoice"))) {
            if (moment->getOptionCount() > 0 && moment->getAlpha() >= 1.0f && ++choiceFrames == 40)
                clickAt(moment->getButton(0));
        }
        return level->getIsGamePlayLevel();
    });
    ASSERT_EQ(run.outcome.failedAt, "") << run.printed;
    ASSERT_GT(run.topBar, 0.0f);
    ASSERT_GT(run.height, 0.0f);
    int told = 0;
    for (const SeenBalloon& balloon : run.balloons) {
        if (!balloon.inStory)
            continue;
        ++told;
        EXPECT_FALSE(balloon.text.empty()) << describe(balloon);
        EXPECT_TRUE(readableOnWhite(balloon.color)) << describe(balloon);
        EXPECT_GE(balloon.top, run.topBar) << describe(balloon);
        EXPECT_LE(balloon.bottom, run.height - run.bottomBar) << describe(balloon);
        EXPECT_GE(balloon.left, 0.0f) << describe(balloon);
        EXPECT_LE(balloon.right, run.width) << describe(balloon);
    }
    // The hero's call for help, each helper's line and the hero's word on the choice.
    std::string all;
    for (const SeenBalloon& balloon : run.balloons)
        all += describe(balloon) + (balloon.inStory ? " in the story\n" : "\n");
    EXPECT_EQ(told, 4) << all;
    EXPECT_EQ(run.printed.find("traceback"), std::string::npos) << run.printed;
}

} // namespace
} // namespace Cuv
