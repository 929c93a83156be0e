// The X display watch on a server of the test's own.
#include "platform/sdl/XDisplayWatch.h"

#include "testing/XvfbTesting.h"

#include <SDL2/SDL.h>
#include <X11/X.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ostream>

namespace Ovra {

void PrintTo(XErrorAnswer answer, std::ostream* out)
{
    const char* const names[] = {"EndGame", "ClosedGone", "Log", "LogClosing", "SayMoreFollow", "GoOn"};
    *out << names[static_cast<int>(answer)];
}

namespace {

// A request written to a server that has gone raises SIGPIPE in the writer: on a display the
// game watches it must not end the game, so that Xlib's I/O error handler, which saves, is
// what ends it. (Without this, a server killed while a frame was being sent ended the game
// unsaved, killed by the signal.)
TEST(XDisplayWatchDeathTest, ASignalOfABrokenConnectionDoesNotEndTheGame)
{
    testing::XvfbServer server;
    OVRA_START_XVFB(server, "320x200x24");
    EXPECT_EXIT(
        {
            ::setenv("DISPLAY", server.display.c_str(), 1);
            ::setenv("SDL_VIDEODRIVER", "x11", 1);
            if (!startWatchedVideo())
                std::_Exit(2);
            std::raise(SIGPIPE);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Only an error that names the game's own window as gone ends the game: another client's window
// destroyed, or a request of a library on some other resource, is logged and play goes on. The
// log holds the first errors and one line saying more follow, however many come. Once the game
// closes its window (it is ending), the window gone under it is said as such, whatever the
// errors before, and takes nothing from the lines of other errors, which say they came as the
// game closed its window.
TEST(XDisplayWatch, OnlyTheGameWindowGoneEndsTheGameAndTheLogHoldsTheFirstErrors)
{
    constexpr unsigned long game = 0x3a00007;
    struct Case
    {
        const char* what;
        int code;
        unsigned long resource;
        unsigned long gameWindow;
        unsigned long closedWindow;
        int errorsBefore;
        XErrorAnswer answer;
        // Whether an error already named the closed window as gone.
        bool closedGoneSeen = false;
    };
    const Case cases[] = {
        {"the game window gone", BadWindow, game, game, 0, 0, XErrorAnswer::EndGame},
        {"the game window gone, drawn into", BadDrawable, game, game, 0, 0, XErrorAnswer::EndGame},
        {"the game window gone after many errors", BadWindow, game, game, 0, 500, XErrorAnswer::EndGame},
        {"another window gone", BadWindow, game + 1, game, 0, 0, XErrorAnswer::Log},
        {"another drawable gone", BadDrawable, 0x1200001, game, 0, 3, XErrorAnswer::Log},
        {"no game window yet", BadWindow, game, 0, 0, 0, XErrorAnswer::Log},
        {"no window named", BadWindow, 0, 0, 0, 0, XErrorAnswer::Log},
        {"another error on the game window", BadMatch, game, game, 0, 0, XErrorAnswer::Log},
        {"a failed allocation", BadAlloc, game, game, 0, 0, XErrorAnswer::Log},
        {"the last error logged", BadValue, 0, game, 0, kMaxXErrorsLogged - 1, XErrorAnswer::Log},
        {"the first error past the bound", BadValue, 0, game, 0, kMaxXErrorsLogged, XErrorAnswer::SayMoreFollow},
        {"the errors after it", BadValue, 0, game, 0, kMaxXErrorsLogged + 1, XErrorAnswer::GoOn},
        {"another window gone past the bound", BadWindow, 5, game, 0, 1000, XErrorAnswer::GoOn},
        {"the closed window gone", BadWindow, game, 0, game, 0, XErrorAnswer::ClosedGone},
        {"the closed window gone, drawn into", BadDrawable, game, 0, game, 3, XErrorAnswer::ClosedGone},
        {"the closed window gone past the bound", BadWindow, game, 0, game, 1000, XErrorAnswer::ClosedGone},
        {"another error on the closed window", BadMatch, game, 0, game, 0, XErrorAnswer::LogClosing},
        {"another window gone once the game closed its own", BadWindow, game + 1, 0, game, 0,
         XErrorAnswer::LogClosing},
        {"the last error logged as the game closed its window", BadValue, 0, 0, game, kMaxXErrorsLogged - 1,
         XErrorAnswer::LogClosing},
        {"the first error past the bound as the game closed its window", BadValue, 0, 0, game, kMaxXErrorsLogged,
         XErrorAnswer::SayMoreFollow},
        {"a new game window gone", BadWindow, game + 2, game + 2, game, 0, XErrorAnswer::EndGame},
        // The closing's requests on the parent or root it read from the gone window, left unset.
        {"an id read from the closed window once it was found gone", BadWindow, 0xffffffff, 0, game, 0,
         XErrorAnswer::ClosedGone, true},
        {"a drawable read from it, past the bound", BadDrawable, 0x1200001, 0, game, 1000, XErrorAnswer::ClosedGone,
         true},
        {"another error once the closed window was found gone", BadAtom, 0x7ffffff0, 0, game, 3,
         XErrorAnswer::LogClosing, true},
        {"an unset id before the closed window was found gone", BadWindow, 0xffffffff, 0, game, 0,
         XErrorAnswer::LogClosing},
    };
    EXPECT_EQ(kMaxXErrorsLogged, 20);
    for (const Case& c : cases)
        EXPECT_EQ(answerXError(c.code, c.resource, c.gameWindow, c.closedWindow, c.closedGoneSeen, c.errorsBefore),
                  c.answer)
            << c.what;
}

} // namespace
} // namespace Ovra
