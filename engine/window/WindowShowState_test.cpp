// The window's minimize, restore and full-screen state, driven by rows of events on a clock of the
// test's own.
#include "window/WindowShowState.h"

#include <gtest/gtest.h>

#include <string>

namespace Ovra {
namespace {

using Restore = WindowShowState::Restore;

// Plays the steps: 'M' a minimize asked, 'R' a restore asked, then as the window system tells them
// 'm' minimized, 'h' hidden, 'e' exposed, 'v' moved or resized; 's' a frame swapped where the window
// stands as shown, 'o' one swapped where it does not yet (a full-screen window not over its
// display); 'w' 100 ms pass, 'W' a second. SDL has the window minimized from 'm' to 'e'. Answers
// what it did: 'N' for a restore asked to be made now, 'L' for one made as the minimize landed.
struct Player
{
    WindowShowState state;
    uint64_t now = 1000;
    bool seenMinimized = false;
    std::string made;

    void play(const char* steps)
    {
        for (const char* step = steps; *step; ++step) {
            switch (*step) {
            case 'M':
                state.askMinimize(seenMinimized);
                break;
            case 'R':
                if (state.askRestore(now, seenMinimized))
                    made += 'N';
                break;
            case 'm':
                seenMinimized = true;
                if (state.minimizeLanded()) {
                    made += 'L';
                    seenMinimized = false;
                }
                state.hidden();
                break;
            case 'h':
                state.hidden();
                break;
            case 'e':
                seenMinimized = false;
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
            default:
                ADD_FAILURE() << "no step " << *step;
            }
        }
    }
    Restore restore() const { return state.restore(now, seenMinimized); }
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
    };
    for (const Case& c : cases) {
        Player player;
        player.play(c.steps);
        EXPECT_STREQ(nameOf(player.restore()), nameOf(c.restore)) << c.name << " (" << c.steps << ")";
        EXPECT_EQ(player.made, c.made) << c.name << " (" << c.steps << ")";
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

// A full-screen request is judged once its grace time is over, once; leaving full screen, or asking
// again, starts over.
TEST(WindowShowState, AFullScreenRequestIsJudgedOnceItsGraceTimeIsOver)
{
    struct Case
    {
        const char* name;
        // 'F' full screen asked, 'f' left, 'j' judged later, 'c' the display covered, 'v' the
        // window moved, then ms passing.
        const char* steps;
        bool due;
    };
    const Case cases[] = {
        {"just short of the grace time", "Fw", false},
        {"at the grace time", "FW", true},
        {"left within it", "Fwf", false},
        {"left, a second passing", "FfW", false},
        {"asked again late in it", "FwwwwwwwwwFW", true},
        {"asked again, the second not over", "FwwwwwwwwwFwwwww", false},
        {"judged later", "FWjw", false},
        {"judged later, then a second", "FWjW", true},
        {"covering, moved after its look, then a second", "cFWvW", true},
        {"covering, moved after its look", "cFWvw", false},
        {"not covering, moved after its look", "FWvW", false},
    };
    for (const Case& c : cases) {
        WindowShowState state;
        uint64_t now = 5000;
        bool due = false;
        for (const char* step = c.steps; *step; ++step) {
            if (*step == 'F' || *step == 'f')
                state.askFullscreen(now, *step == 'F');
            else if (*step == 'j')
                state.judgeLater(now);
            else if (*step == 'c')
                state.setCovering(true);
            else if (*step == 'v')
                state.placed(now);
            else
                now += *step == 'W' ? WindowShowState::FullscreenGraceMs : 100;
            // Judged as it becomes due, as a frame would.
            if (*step != 'W' && *step != 'w')
                continue;
            if (step[1] == '\0')
                due = state.takeFullscreenDue(now);
            else if (state.takeFullscreenDue(now) && step[1] != 'j' && step[1] != 'v')
                ADD_FAILURE() << c.name << ": due before its end";
        }
        EXPECT_EQ(due, c.due) << c.name;
        EXPECT_FALSE(state.takeFullscreenDue(now)) << c.name << ": judged twice";
    }
}

} // namespace
} // namespace Ovra
