// The X display watch on a server of the test's own.
#include "platform/sdl/XDisplayWatch.h"

#include "testing/XvfbServer.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace Ovra {
namespace {

// A request written to a server that has gone raises SIGPIPE in the writer: on a display the
// game watches it must not end the game, so that Xlib's I/O error handler, which saves, is
// what ends it. (Without this, a server killed while a frame was being sent ended the game
// unsaved, killed by the signal.)
TEST(XDisplayWatchDeathTest, ASignalOfABrokenConnectionDoesNotEndTheGame)
{
    const std::string xvfb = testing::findInPath("Xvfb");
    if (xvfb.empty()) {
        if (std::getenv("CI"))
            FAIL() << "Xvfb is missing; scripts/setup-deps installs it (package xvfb)";
        GTEST_SKIP() << "*** Xvfb is missing (apt-get install xvfb): the X display test did NOT run ***";
    }
    testing::XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.start(xvfb, "320x200x24", error)) << error;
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

} // namespace
} // namespace Ovra
