// The monkey's gestures: replayable from the seed, inside the window, well formed, every kind
// played, dialogs and the quit question answered.
#include "soak/Monkey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace Cuv {
namespace {

MonkeyView sampleView()
{
    MonkeyView view;
    view.windowId = 3;
    view.width = 800;
    view.height = 600;
    view.targets = {{10, 20, 100, 40, MonkeyTarget::Button, false},
                    {700, 500, 200, 200, MonkeyTarget::Customer, false},
                    {-50, -50, 60, 60, MonkeyTarget::Table, false}};
    return view;
}

std::vector<std::vector<MonkeyStep>> play(uint64_t seed, int gestures)
{
    Monkey monkey(seed);
    std::vector<std::vector<MonkeyStep>> out;
    for (int i = 0; i < gestures; ++i)
        out.push_back(monkey.next(sampleView()));
    return out;
}

bool same(const std::vector<std::vector<MonkeyStep>>& a, const std::vector<std::vector<MonkeyStep>>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (size_t j = 0; j < a[i].size(); ++j)
            if (std::memcmp(&a[i][j].event, &b[i][j].event, sizeof(SDL_Event)) != 0 ||
                a[i][j].waitFrames != b[i][j].waitFrames)
                return false;
    }
    return true;
}

TEST(Monkey, TheSeedReplaysEveryGesture)
{
    EXPECT_TRUE(same(play(7, 400), play(7, 400)));
    EXPECT_FALSE(same(play(7, 400), play(8, 400)));
}

// Mouse events stay in the window, every press is released, every key that goes down comes up,
// and each event names the game's window.
TEST(Monkey, GesturesAreWellFormed)
{
    const MonkeyView view = sampleView();
    for (const auto& gesture : play(11, 3000)) {
        ASSERT_FALSE(gesture.empty());
        int buttonsDown = 0;
        std::multiset<SDL_Keycode> keysDown;
        for (const MonkeyStep& step : gesture) {
            const SDL_Event& e = step.event;
            EXPECT_GE(step.waitFrames, 0);
            int x = -1, y = -1;
            if (e.type == SDL_MOUSEMOTION) {
                x = e.motion.x, y = e.motion.y;
                EXPECT_EQ(e.motion.windowID, view.windowId);
            }
            if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
                x = e.button.x, y = e.button.y;
                EXPECT_EQ(e.button.windowID, view.windowId);
                buttonsDown += e.type == SDL_MOUSEBUTTONDOWN ? 1 : -1;
                EXPECT_GE(buttonsDown, 0);
            }
            if (x != -1) {
                EXPECT_TRUE(x >= 0 && x < view.width && y >= 0 && y < view.height) << x << "," << y;
            }
            if (e.type == SDL_KEYDOWN)
                keysDown.insert(e.key.keysym.sym);
            if (e.type == SDL_KEYUP) {
                const auto down = keysDown.find(e.key.keysym.sym);
                ASSERT_NE(down, keysDown.end()) << e.key.keysym.sym;
                keysDown.erase(down);
            }
            if (e.type == SDL_WINDOWEVENT) {
                EXPECT_EQ(e.window.windowID, view.windowId);
            }
        }
        EXPECT_EQ(buttonsDown, 0);
        EXPECT_TRUE(keysDown.empty());
    }
}

// Over a long run every gesture comes up, and a close request's question is answered both ways.
TEST(Monkey, PlaysEveryGestureAndAnswersTheQuitQuestionBothWays)
{
    Monkey monkey(5);
    MonkeyView view = sampleView();
    MonkeyView asking = view;
    asking.quitYes = MonkeyTarget{300, 300, 80, 30, MonkeyTarget::Button, true};
    asking.quitNo = MonkeyTarget{420, 300, 80, 30, MonkeyTarget::Button, true};
    for (int i = 0; i < 20000; ++i) {
        const uint64_t closes = monkey.counts()[Monkey::CloseRequest];
        monkey.next(view);
        if (monkey.counts()[Monkey::CloseRequest] == closes)
            continue;
        // The answer waits for the question, then clicks one of its buttons.
        const auto answered = [&] {
            return monkey.counts()[Monkey::AnswerQuitYes] + monkey.counts()[Monkey::AnswerQuitNo];
        };
        const uint64_t before = answered();
        const std::vector<MonkeyStep> answer = monkey.next(asking);
        ASSERT_EQ(answered(), before + 1);
        const SDL_Event& release = answer.back().event;
        ASSERT_EQ(release.type, SDL_MOUSEBUTTONUP);
        const bool onYes = release.button.x >= 300 && release.button.x < 380;
        const bool onNo = release.button.x >= 420 && release.button.x < 500;
        EXPECT_TRUE(onYes || onNo) << release.button.x;
        EXPECT_TRUE(release.button.y >= 300 && release.button.y < 330) << release.button.y;
    }
    for (int gesture = 0; gesture < Monkey::GestureCount; ++gesture)
        EXPECT_GT(monkey.counts()[gesture], 0u) << Monkey::gestureName(static_cast<Monkey::Gesture>(gesture));
}

// While a dialog is up most clicks at targets go to it, not to what lies behind.
TEST(Monkey, AnOpenDialogDrawsTheClicks)
{
    MonkeyView view = sampleView();
    view.targets.push_back({400, 100, 20, 20, MonkeyTarget::Button, true});
    Monkey monkey(9);
    int onDialog = 0, elsewhere = 0;
    for (int i = 0; i < 4000; ++i) {
        const uint64_t before = monkey.counts()[Monkey::ClickTarget];
        const std::vector<MonkeyStep> gesture = monkey.next(view);
        if (monkey.counts()[Monkey::ClickTarget] == before)
            continue;
        const SDL_Event& press = gesture[1].event;
        (press.button.x >= 400 && press.button.x < 420 && press.button.y >= 100 && press.button.y < 120 ? onDialog
                                                                                                         : elsewhere)++;
    }
    EXPECT_GT(onDialog, 2 * elsewhere);
    EXPECT_GT(elsewhere, 0);
}

// A shift the run needs played to its end is kept running: no gesture pauses or leaves it and
// no click aims at the HUD's buttons, while dialogs and the room still get theirs.
TEST(Monkey, AShiftPlayedOnIsNeitherPausedNorLeft)
{
    const Monkey::Gesture pausing[] = {Monkey::Escape,      Monkey::FunctionKey,     Monkey::CheatConsole,
                                       Monkey::FocusChange, Monkey::MinimiseRestore, Monkey::CloseRequest};
    MonkeyView view = sampleView(); // its button lies outside any dialog, like the HUD's menu
    for (const bool keepPlaying : {false, true}) {
        view.keepPlaying = keepPlaying;
        Monkey monkey(13);
        for (int i = 0; i < 6000; ++i)
            monkey.next(view);
        for (const Monkey::Gesture gesture : pausing)
            EXPECT_EQ(monkey.counts()[gesture] == 0, keepPlaying) << Monkey::gestureName(gesture);
        EXPECT_EQ(monkey.aimedAt()[MonkeyTarget::Button] == 0, keepPlaying);
        EXPECT_GT(monkey.aimedAt()[MonkeyTarget::Customer], 0u);
    }
    view.targets.push_back({400, 100, 20, 20, MonkeyTarget::Button, true});
    Monkey monkey(13);
    for (int i = 0; i < 2000; ++i)
        monkey.next(view);
    EXPECT_GT(monkey.aimedAt()[MonkeyTarget::Button], 0u) << "a dialog's button still takes clicks";
}

// A run that still needs a shift and has none running makes its way to one: nothing that pauses
// or leaves, and most clicks at targets go to the way on (an onward dialog button before one
// behind it), while the other targets still get some. Without the need it aims as before.
TEST(Monkey, ARunSeekingAShiftTakesTheWayOn)
{
    const Monkey::Gesture leaving[] = {Monkey::Escape,      Monkey::FunctionKey,     Monkey::CheatConsole,
                                       Monkey::FocusChange, Monkey::MinimiseRestore, Monkey::CloseRequest};
    struct Case
    {
        bool seekShift, dialog;
        double onwardShareAtLeast, onwardShareAtMost;
        const char* what;
    };
    // Five buttons, one of them onward (a calendar's day); with a dialog, an onward OK in it too,
    // beside a button that is not.
    const Case cases[] = {
        {false, false, 0.0, 0.35, "no shift needed: one target in five"},
        {true, false, 0.55, 0.9, "seeking: mostly the day"},
        {true, true, 0.55, 0.95, "seeking past a dialog: mostly its OK"},
    };
    for (const Case& c : cases) {
        MonkeyView view;
        view.windowId = 3;
        view.width = 1000;
        view.height = 200;
        for (int i = 0; i < 5; ++i)
            view.targets.push_back({200 * i, 0, 100, 100, MonkeyTarget::Button, false, i == 2});
        if (c.dialog) {
            view.targets.push_back({400, 150, 100, 40, MonkeyTarget::Button, true, true});
            view.targets.push_back({600, 150, 100, 40, MonkeyTarget::Button, true, false});
        }
        view.seekShift = c.seekShift;
        const int onwardX = 400, onwardY = c.dialog ? 150 : 0, onwardH = c.dialog ? 40 : 100;
        Monkey monkey(21);
        int onward = 0, aimed = 0;
        for (int i = 0; i < 4000; ++i) {
            const uint64_t before = monkey.counts()[Monkey::ClickTarget];
            const std::vector<MonkeyStep> gesture = monkey.next(view);
            if (monkey.counts()[Monkey::ClickTarget] == before)
                continue;
            ++aimed;
            const SDL_Event& press = gesture[1].event;
            onward += press.button.x >= onwardX && press.button.x < onwardX + 100 &&
                      press.button.y >= onwardY && press.button.y < onwardY + onwardH;
        }
        const double share = static_cast<double>(onward) / aimed;
        EXPECT_GE(share, c.onwardShareAtLeast) << c.what;
        EXPECT_LE(share, c.onwardShareAtMost) << c.what;
        for (const Monkey::Gesture gesture : leaving)
            EXPECT_EQ(monkey.counts()[gesture] == 0, c.seekShift)
                << c.what << ": " << Monkey::gestureName(gesture);
    }
}

} // namespace
} // namespace Cuv
