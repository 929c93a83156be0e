// The clipboard's owner asked before SDL is, on an X server of the test's own, held by an X
// client of the test's own that never answers.
#include "platform/sdl/SdlPlatformServices.h"
#include "platform/sdl/XClipboardOwner.h"

#include "testing/XvfbTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>

// After gtest, whose names Xlib's macros would take.
#include <SDL2/SDL.h>
#include <X11/Xlib.h>

namespace Ovra {
namespace {

// SDL waits a second for such an owner and then takes the clipboard over with an empty text:
// what the player copied would be gone. The paste takes nothing and the owner keeps it; a
// text the game copied itself, which SDL holds and answers for only from its own event loop,
// still pastes.
TEST(XClipboardOwnerDeathTest, ASilentOwnerKeepsTheClipboardAndTheGamesOwnCopyStillPastes)
{
    testing::XvfbServer server;
    OVRA_START_XVFB(server, "320x200x24");
    EXPECT_EXIT(
        {
            ::setenv("DISPLAY", server.display.c_str(), 1);
            ::setenv("SDL_VIDEODRIVER", "x11", 1);
            std::unique_ptr<SdlPlatformServices> services = SdlPlatformServices::create();
            // SDL takes the clipboard with a window of the game's.
            if (!services || !SDL_CreateWindow("game", 0, 0, 16, 16, SDL_WINDOW_HIDDEN))
                std::_Exit(2);
            Display* other = XOpenDisplay(server.display.c_str());
            if (!other)
                std::_Exit(3);
            const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
            const Window silent = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
            XSetSelectionOwner(other, clipboard, silent, CurrentTime);
            XSync(other, False);
            if (x11ClipboardOwnerAnswers(200))
                std::_Exit(4);
            if (services->getClipboardBytes())
                std::_Exit(5);
            // The next frame sends what SDL asked of the server meanwhile.
            SDL_PumpEvents();
            if (XGetSelectionOwner(other, clipboard) != silent)
                std::_Exit(6);
            if (!services->setClipboardText("copied in the game"))
                std::_Exit(7);
            if (services->getClipboardBytes().value_or("") != "copied in the game")
                std::_Exit(8);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Ovra
