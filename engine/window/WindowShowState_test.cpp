// The window's minimize, restore and full-screen state, driven by rows of events on a clock of the
// test's own.
#include "window/WindowShowState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

using Restore = WindowShowState::Restore;

// Plays the steps: 'M' a minimize asked, 'R' a restore asked, then as the window system tells them
// 'm' minimized, 'h' hidden, 'e' exposed, 'v' moved or resized; 's' a frame swapped where the window
// stands as shown, 'o' one swapped where it does not yet (a full-screen window not over its
// display); 'w' 100 ms pass, 'W' a second, 'f' a frame's 16 ms. SDL has the window minimized from
// 'm' to 'e'. A window manager may say the window minimized before it unmaps it: 'n' the minimize
// lands with the server still showing the window, 'u' the unmap that follows (SDL tells nothing
// of it), 'k' the word of a manager that keeps minimized windows mapped; 'l' a look after the
// frame's events. Answers what it did: 'N' for a restore asked to be
// made now, 'L' for one made as the minimize landed, 'O' for one made by a look; a restore made
// between 'n' and 'u' maps a window still shown, which does nothing: it is lost.
struct Player : WindowShowState::iReadings
{
    WindowShowState state;
    uint64_t now = 1000;
    bool seenMinimized = false;
    std::string made;
    // The server shows the window; an unmap it was told of is on its way.
    bool serverShows = true;
    bool unmapComing = false;
    bool restoreLost = false;

    WindowShowState::Placement placement() override { return {}; }
    bool isViewable() override { return serverShows; }
    bool managerHoldsFullscreen() override { return false; }

    // A restore made once the window is off the screen shows it, whatever was lost before.
    void restoreMade(char how)
    {
        made += how;
        restoreLost = unmapComing;
    }
    void landed(bool shownStill, bool unmapping)
    {
        seenMinimized = true;
        serverShows = shownStill;
        unmapComing = unmapping;
        if (state.minimizeLanded(now, [this] { return serverShows; }) ==
            WindowShowState::Landing::RestoreNow) {
            restoreMade('L');
            seenMinimized = false;
        }
        state.hidden();
    }

    void play(const char* steps)
    {
        for (const char* step = steps; *step; ++step) {
            switch (*step) {
            case 'M':
                state.askMinimize(seenMinimized);
                break;
            case 'R':
                if (state.askRestore(now, seenMinimized, [this] { return serverShows; }))
                    restoreMade('N');
                break;
            case 'm':
                landed(false, false);
                break;
            case 'n':
                landed(true, true);
                break;
            case 'k':
                landed(true, false);
                break;
            case 'u':
                serverShows = false;
                unmapComing = false;
                break;
            case 'l':
                if (state.afterEvents(now, true, *this).kind == WindowShowState::Action::Restore)
                    restoreMade('O');
                break;
            case 'h':
                state.hidden();
                break;
            case 'e':
                seenMinimized = false;
                serverShows = true;
                state.exposed(now);
                break;
            case 'v':
                state.placed(now);
                break;
            case 's':
            case 'o':
                state.swapped(now, [step] { return *step == 's'; });
                break;
            case 'w':
                now += 100;
                break;
            case 'W':
                now += 1000;
                break;
            case 'f':
                now += 16;
                break;
            default:
                ADD_FAILURE() << "no step " << *step;
            }
        }
    }
    Restore restore() const { return state.restoreStage(now, seenMinimized); }
};

const char* nameOf(Restore restore)
{
    switch (restore) {
    case Restore::Done:
        return "done";
    case Restore::Unanswered:
        return "unanswered";
    case Restore::Drawing:
        return "drawing";
    case Restore::AskServer:
        return "ask the server";
    }
    return "?";
}

// A restore of the game's own is waited for until the window system has shown the window, then
// until two frames were swapped where it stands as shown after its last exposure or placing; the
// window's word for the rest is the server's. Neither wait outlasts its bound, and once a restore
// is past it, later exposures are the window's own.
TEST(WindowShowState, ARestoreIsFollowedUntilTheWindowIsDrawnAgainOrItsBoundIsPast)
{
    struct Case
    {
        const char* name;
        const char* steps;
        Restore restore;
        const char* made;
    };
    const Case cases[] = {
        {"drawn twice after the exposure", "sMmRess", Restore::AskServer, "N"},
        {"drawn once after the exposure", "sMmRes", Restore::Drawing, "N"},
        {"no frame drawn after it", "sMmRe", Restore::Drawing, "N"},
        {"frames drawn before the exposure", "sMmRsse", Restore::Drawing, "N"},
        {"restored before the minimize landed, made as it lands", "sMRm", Restore::Unanswered, "L"},
        {"restored before the minimize landed, the window still shown", "essMR", Restore::Unanswered, ""},
        {"exposed and drawn before the minimize landed", "sMRessm", Restore::Unanswered, "L"},
        {"hidden again once drawn", "sMmRessh", Restore::Unanswered, "N"},
        {"exposed again after one frame", "sMmReses", Restore::Drawing, "N"},
        {"exposed again and drawn twice", "sMmResess", Restore::AskServer, "N"},
        {"moved once drawn twice", "sMmRessvs", Restore::Drawing, "N"},
        {"moved and drawn twice", "sMmRessvss", Restore::AskServer, "N"},
        {"moved while minimized, then exposed and drawn twice", "sMmRvess", Restore::AskServer, "N"},
        {"drawn off its place only", "sMmReoooo", Restore::Drawing, "N"},
        {"drawn off its place, then in it twice", "sMmReooss", Restore::AskServer, "N"},
        {"a game that never swapped a frame", "MmRe", Restore::AskServer, "N"},
        {"no restore asked", "mess", Restore::Done, ""},
        {"a minimize asked after the restore", "sMmRessM", Restore::Done, "N"},
        // The bounds, on the test's clock.
        {"never shown, just short of the bound", "sMmRWWwwwwwwwww", Restore::Unanswered, "N"},
        {"never shown, at the bound", "sMmRWWW", Restore::Done, "N"},
        {"a minimize that never lands, at the bound", "sMRWWW", Restore::Done, ""},
        {"shown late, then not drawn for just short of the bound", "sMmRWWeWWwwwwwwwww", Restore::Drawing, "N"},
        {"shown late, then not drawn until the bound", "sMmRWWeWWW", Restore::Done, "N"},
        {"exposed again once the bound after the restore is past", "sMmResssWWWes", Restore::Done, "N"},
        {"exposed again within the bound", "sMmResssWes", Restore::Drawing, "N"},
        // A restore asked before the minimize landed is made once the server has the window off
        // the screen: a window manager that says the window is minimized before it unmaps it
        // takes a map made at its word for one of a window still shown, and unmaps it for good.
        // Whatever the order of the word and the unmap, the window ends shown; a manager that
        // keeps minimized windows mapped has the restore after the grace time.
        {"unmapped before the word", "sMRmlfess", Restore::AskServer, "L"},
        {"the word before the unmap", "sMRnlflulfess", Restore::AskServer, "O"},
        {"unmapped within the frame of the word", "sMRnulfess", Restore::AskServer, "O"},
        // Share, the failure's box after the restore, OK, Share again within 16 ms: the box's
        // going exposed the window again, and the second minimize meets that restore still drawing.
        {"a share retried while the last box's restore is on its way", "sMRmfessfefMfRnlflulfess",
         Restore::AskServer, "LO"},
        {"the word, the unmap not yet seen, just short of the grace time", "sMRnlwwwwwwwwwl",
         Restore::Unanswered, ""},
        {"a manager that keeps minimized windows mapped, at the grace time", "sMRklWl", Restore::Unanswered, "O"},
        {"a manager that keeps minimized windows mapped, looked at after the grace time", "sMRklWlWlWWlfess",
         Restore::Done, "O"},
        // A manager later than the grace time unmaps the window after the restore made over it.
        {"the unmap after the grace time", "sMRnlWlulfess", Restore::AskServer, "OO"},
        {"the window off the screen once the restore's wait is past", "sMRklWlWWWulfess", Restore::Done,
         "O"},
        {"a minimize asked again while the restore waits for the unmap", "sMRnMulWl", Restore::Done, ""},
        // A restore asked once SDL has the window minimized, the server still showing it, waits
        // for the unmap as well.
        {"restored after the word, before the unmap", "sMnRlulfess", Restore::AskServer, "O"},
        {"restored after the word, the unmap after the grace time", "sMnRlWlulfess", Restore::AskServer, "OO"},
        {"restored after the word of a manager that keeps minimized windows mapped", "sMkRlWlfess",
         Restore::AskServer, "O"},
    };
    for (const Case& c : cases) {
        Player player;
        player.play(c.steps);
        EXPECT_STREQ(nameOf(player.restore()), nameOf(c.restore)) << c.name << " (" << c.steps << ")";
        EXPECT_EQ(player.made, c.made) << c.name << " (" << c.steps << ")";
        EXPECT_FALSE(player.restoreLost) << c.name << ": a restore was made of the window still shown ("
                                         << c.steps << ")";
    }
}

// Once a restore is past its bound the window's own exposures cost no look at where it stands:
// the game swaps frames without asking the server.
TEST(WindowShowState, FramesAfterARestorePastItsBoundAskNothing)
{
    Player player;
    player.play("sMmResssWWWe");
    int asked = 0;
    for (int i = 0; i < 3; ++i)
        player.state.swapped(player.now, [&asked] {
            ++asked;
            return true;
        });
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(player.restore(), Restore::Done);
}

// Readings of a desk of the test's own: where the window stands against a 400 by 300 display.
struct Desk : WindowShowState::iReadings
{
    WindowShowState::Placement at(int x, int y) const
    {
        WindowShowState::Placement place;
        place.measured = measured;
        place.viewable = viewable;
        place.x = x;
        place.y = y;
        place.width = width;
        place.height = height;
        place.displayWidth = 400;
        place.displayHeight = 300;
        return place;
    }
    WindowShowState::Placement placement() override
    {
        ++placementsRead;
        return at(x, y);
    }
    bool isViewable() override { return viewable; }
    bool managerHoldsFullscreen() override { return holdsFullscreen; }

    bool measured = true;
    bool viewable = true;
    bool holdsFullscreen = false;
    int x = 0;
    int y = 0;
    int width = 400;
    int height = 300;
    int placementsRead = 0;
};

char letterOf(WindowShowState::Action::Kind kind)
{
    switch (kind) {
    case WindowShowState::Action::None:
        return '-';
    case WindowShowState::Action::AskSystem:
        return 'A';
    case WindowShowState::Action::Cover:
        return 'C';
    case WindowShowState::Action::Move:
        return 'M';
    case WindowShowState::Action::LeaveOffDisplay:
        return 'L';
    case WindowShowState::Action::Uncover:
        return 'U';
    case WindowShowState::Action::TellWindowed:
        return 'T';
    case WindowShowState::Action::Restore:
        return 'R';
    }
    return '?';
}

// A full-screen request is judged once its grace time (a second) is over, once: granted where the
// window's drawn area covers the display from its corner, else the display is covered by the game.
// Leaving full screen, or asking again, starts over.
TEST(WindowShowState, AFullScreenRequestIsJudgedOnceItsGraceTimeIsOver)
{
    struct Case
    {
        const char* name;
        // 'F' full screen asked, 'f' left, 'r' a cover refused (the window went off the screen),
        // 'w' 100 ms and 'W' a second passing, each followed by a frame's look; the place is set
        // by 'g' (granted: the display's size at its corner), 't' (the display's size under a 20
        // pixel title bar), 's' (the windowed size at the corner), 'b' (a windowed size larger
        // than the display, centred over it), 'h' (not viewable), 'u' (nothing to measure).
        const char* steps;
        // What each look answered, in order, '-' for nothing.
        const char* looks;
    };
    const Case cases[] = {
        {"just short of the grace time", "tFwwwwwwwww", "---------"},
        {"at the grace time, not granted", "tFwwwwwwwwww", "---------C"},
        {"at the grace time, granted", "gFW", "-"},
        {"the display's size under a title bar", "tFW", "C"},
        {"the windowed size at the corner", "sFW", "C"},
        {"a windowed size larger than the display, centred over it", "bFW", "C"},
        {"nothing to measure", "uFW", "-"},
        {"judged once", "tFWWW", "C--"},
        {"left within it", "tFwf", "-"},
        {"left, a second passing", "tFfW", "-"},
        {"asked again late in it", "tFwwwwwwwwwFW", "---------C"},
        {"asked again, the second not over", "tFwwwwwwwwwFwwwww", "--------------"},
        {"not shown at the grace time, then shown", "hFWtw", "--"},
        {"not shown at the grace time, shown a second later", "hFWtW", "-C"},
        {"the cover refused, a second later", "tFWrW", "CC"},
        {"the cover refused, just short of a second", "tFWrwwwwwwwww", "C---------"},
    };
    for (const Case& c : cases) {
        WindowShowState state;
        Desk desk;
        uint64_t now = 5000;
        bool fullscreen = false;
        std::string looks;
        const auto setPlace = [&desk](int x, int y, int width, int height, bool viewable, bool measured) {
            desk.x = x;
            desk.y = y;
            desk.width = width;
            desk.height = height;
            desk.viewable = viewable;
            desk.measured = measured;
        };
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
            case 'F':
            case 'f':
                fullscreen = *step == 'F';
                EXPECT_EQ(letterOf(state.askFullscreen(now, fullscreen).kind), 'A') << c.name;
                continue;
            case 'r':
                state.coverRefused(now);
                continue;
            case 'g':
                setPlace(0, 0, 400, 300, true, true);
                continue;
            case 't':
                setPlace(0, 20, 400, 300, true, true);
                continue;
            case 's':
                setPlace(0, 0, 320, 240, true, true);
                continue;
            case 'b':
                setPlace(-112, -84, 624, 468, true, true);
                continue;
            case 'h':
                setPlace(0, 0, 320, 240, false, true);
                continue;
            case 'u':
                setPlace(0, 0, 0, 0, false, false);
                continue;
            case 'w':
                now += 100;
                break;
            case 'W':
                now += 1000;
                break;
            default:
                ADD_FAILURE() << "no step " << *step;
                continue;
            }
            looks += letterOf(state.afterEvents(now, fullscreen, desk).kind);
        }
        EXPECT_EQ(looks, c.looks) << c.name << " (" << c.steps << ")";
    }
}

// A window manager of the test's own that grants no full screen: it puts a window a frame's offset
// from the place asked, its delay after the ask, and tells the window of the move (the synthetic
// ConfigureNotify a compliant one sends) or not. The game's cover is played against it frame by
// frame on the test's clock.
struct CoverRun
{
    // The place of each ask, from the display's corner, and the ask's time.
    struct Ask
    {
        uint64_t at;
        int x;
        int y;
    };

    void ask(int x, int y) { asks.push_back({now, x, y}); }
    // A pass of 16 ms: the asks whose delay is over carried out, then the game's look.
    void pass()
    {
        now += 16;
        while (carried < asks.size() && asks[carried].at + delayMs <= now) {
            const Ask& each = asks[carried++];
            const int x = fights ? fightX : each.x + offsetX;
            const int y = fights ? fightY : each.y + offsetY;
            // SDL tells of a move only, not of an answer that left the window where it stood.
            const bool moved = x != desk.x || y != desk.y || desk.width != 400;
            desk.x = x;
            desk.y = y;
            desk.width = 400;
            desk.height = 300;
            if (tells && moved)
                state.placed(now);
        }
        const WindowShowState::Action action = state.afterEvents(now, true, desk);
        switch (action.kind) {
        case WindowShowState::Action::Cover:
            ask(action.x, action.y);
            state.coverMade(now);
            break;
        case WindowShowState::Action::Move:
            ask(action.x, action.y);
            break;
        case WindowShowState::Action::LeaveOffDisplay:
            ++leftOff;
            break;
        default:
            break;
        }
    }

    WindowShowState state;
    Desk desk;
    uint64_t now = 0;
    int offsetX = 0;
    int offsetY = 0;
    uint64_t delayMs = 0;
    bool tells = true;
    // A manager that keeps the window at one place whatever is asked.
    bool fights = false;
    int fightX = 0;
    int fightY = 0;
    std::vector<Ask> asks;
    size_t carried = 0;
    int leftOff = 0;
};

// Under a window manager without full screen the game covers the display itself, and holds the
// window at the display's corner: a window the display's size under a title bar is asked as far
// the other way as the frame puts it, one of another size asked once more from where the frame
// put it; a late manager is waited for rather than asked again from a place it has not answered
// yet, which would add the asks up; one that moves without telling is looked at all the same; one
// that fights every move is asked a bounded number of times.
TEST(WindowShowState, ACoveringWindowIsHeldAtTheDisplaysCornerUnderAnyWindowManager)
{
    struct Case
    {
        const char* name;
        // The window's place and size as full screen is asked (from the display's corner; the
        // display is 400x300), the manager's frame offset, its delay and whether it tells.
        int startX;
        int startY;
        int startWidth;
        int startHeight;
        int offsetX;
        int offsetY;
        uint64_t delayMs;
        bool tells;
        bool fights;
        // Asks made in all (the cover's and the moves'), and whether the window ends on the
        // corner.
        size_t asks;
        bool onCorner;
    };
    const Case cases[] = {
        {"no window manager", 40, 30, 320, 240, 0, 0, 0, false, false, 1, true},
        {"the display's size framed under a title bar, telling", 0, 20, 400, 300, 0, 20, 0, true, false, 1, true},
        {"the display's size framed under a title bar, not telling", 0, 20, 400, 300, 0, 20, 0, false, false, 1, true},
        {"the display's size under a border and a title bar", 2, 29, 400, 300, 2, 29, 0, true, false, 1, true},
        {"larger than the display, centred over it, no window manager", -112, -84, 624, 468, 0, 0, 0, false, false, 1,
         true},
        {"windowed in a frame elsewhere", 42, 79, 320, 240, 2, 29, 0, true, false, 2, true},
        {"the display's size, framed late, telling", 0, 20, 400, 300, 0, 20, 1500, true, false, 1, true},
        {"the display's size, framed late, not telling", 0, 20, 400, 300, 0, 20, 1500, false, false, 1, true},
        {"windowed elsewhere, framed late, telling", 42, 79, 320, 240, 2, 29, 1500, true, false, 2, true},
        {"windowed elsewhere, framed late, not telling", 42, 79, 320, 240, 2, 29, 1500, false, false, 2, true},
        {"windowed elsewhere, framed later still, not telling", 42, 79, 320, 240, 2, 29, 2500, false, false, 2, true},
        {"windowed elsewhere, framed past the move's wait, telling", 42, 79, 320, 240, 2, 29, 4500, true, false, 4, true},
        {"windowed elsewhere, framed past the move's wait, not telling", 42, 79, 320, 240, 2, 29, 4500, false, false, 4,
         true},
        {"a manager that keeps the window where it is", 0, 20, 400, 300, 0, 0, 0, true, true, 1 + 4, false},
    };
    for (const Case& c : cases) {
        CoverRun run;
        run.desk.x = c.startX;
        run.desk.y = c.startY;
        run.desk.width = c.startWidth;
        run.desk.height = c.startHeight;
        run.offsetX = c.offsetX;
        run.offsetY = c.offsetY;
        run.delayMs = c.delayMs;
        run.tells = c.tells;
        run.fights = c.fights;
        run.fightX = c.startX;
        run.fightY = c.startY;
        EXPECT_EQ(letterOf(run.state.askFullscreen(run.now, true).kind), 'A') << c.name;
        // Thirty seconds of passes: the window settles well within them, and stays.
        while (run.now < 30000)
            run.pass();
        EXPECT_EQ(run.asks.size(), c.asks) << c.name;
        EXPECT_EQ(run.desk.x == 0 && run.desk.y == 0, c.onCorner)
            << c.name << ": ends at " << run.desk.x << "," << run.desk.y;
        EXPECT_EQ(run.leftOff, c.onCorner ? 0 : 1) << c.name;
        EXPECT_TRUE(run.state.isCovering()) << c.name;
    }
}

// The cover is left for the window's border once full screen is left, at once where the window
// shows and once it shows again where it does not; a window manager that shows the windowed game
// full screen again (it kept the state while it had the window iconified) is told windowed.
TEST(WindowShowState, TheCoverIsTakenOffAndTheManagerToldAsTheWindowShows)
{
    CoverRun run;
    run.desk.y = 20;
    run.offsetY = 20;
    run.state.askFullscreen(run.now, true);
    while (run.now < 5000)
        run.pass();
    ASSERT_TRUE(run.state.isCovering());
    run.desk.viewable = false;
    EXPECT_EQ(letterOf(run.state.askFullscreen(run.now, false).kind), 'U');
    EXPECT_EQ(letterOf(run.state.afterEvents(run.now, false, run.desk).kind), '-');
    run.desk.viewable = true;
    EXPECT_EQ(letterOf(run.state.afterEvents(run.now, false, run.desk).kind), 'U');
    run.state.uncovered();
    EXPECT_FALSE(run.state.isCovering());
    // Asked again while still covering: it covers as it stands.
    WindowShowState covering;
    Desk desk;
    desk.y = 20;
    covering.askFullscreen(0, true);
    ASSERT_EQ(letterOf(covering.afterEvents(1000, true, desk).kind), 'C');
    covering.coverMade(1000);
    EXPECT_EQ(letterOf(covering.askFullscreen(1100, true).kind), '-');

    // Shown again windowed while the manager still holds full screen: told once.
    WindowShowState shown;
    desk.holdsFullscreen = true;
    shown.exposed(0);
    EXPECT_EQ(letterOf(shown.afterEvents(0, false, desk).kind), 'T');
    EXPECT_EQ(letterOf(shown.afterEvents(16, false, desk).kind), '-');
    shown.hidden();
    shown.exposed(32);
    const WindowShowState::Action again = shown.afterEvents(32, false, desk);
    EXPECT_EQ(letterOf(again.kind), 'T');
    EXPECT_TRUE(again.shownAgain);
    // Full screen asked: the manager's state is the one wanted.
    shown.hidden();
    shown.exposed(48);
    EXPECT_EQ(letterOf(shown.afterEvents(48, true, desk).kind), '-');
}

} // namespace
} // namespace Ovra
