// The clipboard's owner asked before SDL is, on an X server of the test's own, held by an X
// client of the test's own that never answers or that answers as a program copied from does.
#include "platform/sdl/SdlPlatformServices.h"
#include "platform/sdl/X11Functions.h"
#include "platform/sdl/XClipboardOwner.h"

#include "testing/FakeClock.h"
#include "testing/XvfbTesting.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// After gtest, whose names Xlib's macros would take.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace Ovra {
namespace {

// Another program that copied text: a process of its own holding the clipboard, which answers
// every request for its types or its text until it is killed. -1 when it could not take it.
pid_t startAnsweringOwner(const std::string& display, const std::string& text)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid != 0) {
        ::close(ready[1]);
        char byte = 0;
        const bool owns = pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        return owns ? pid : -1;
    }
    ::close(ready[0]);
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        std::_Exit(1);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Window own = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, clipboard, own, CurrentTime);
    if (XGetSelectionOwner(d, clipboard) != own)
        std::_Exit(2);
    const char byte = 1;
    if (::write(ready[1], &byte, 1) != 1)
        std::_Exit(3);
    for (;;) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = request.property;
        if (request.target == targets) {
            const Atom offered[] = {targets, utf8};
            XChangeProperty(d, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 2);
        } else if (request.target == utf8) {
            XChangeProperty(d, request.requestor, request.property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
        } else {
            reply.xselection.property = None;
        }
        XSendEvent(d, request.requestor, False, NoEventMask, &reply);
        XFlush(d);
    }
}

// The child's end: the owner started for it goes first.
[[noreturn]] void endWith(int code, pid_t owner)
{
    if (owner > 0) {
        ::kill(owner, SIGKILL);
        ::waitpid(owner, nullptr, 0);
    }
    std::_Exit(code);
}

// The game's services on the test's own X server, with a window SDL can take the clipboard
// with; null when SDL cannot start there. sdl is SDL's own connection.
std::unique_ptr<SdlPlatformServices> gameOn(const std::string& display, iClock& clock, Display** sdl = nullptr)
{
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    std::unique_ptr<SdlPlatformServices> services = SdlPlatformServices::create(clock);
    SDL_Window* window = services ? SDL_CreateWindow("game", 0, 0, 16, 16, SDL_WINDOW_HIDDEN) : nullptr;
    const X11Window x11 = x11Window(window);
    if (!x11)
        return nullptr;
    if (sdl)
        *sdl = x11.display;
    return services;
}

// SDL waits a second for such an owner and then takes the clipboard over with an empty text:
// what the player copied would be gone. The paste takes nothing after half a second of the
// game's clock and the owner keeps it; a text the game copied itself, which SDL holds and
// answers for only from its own event loop, still pastes, and the silent owner, taking the
// clipboard again after it, is asked again rather than taken for the game.
TEST(XClipboardOwnerDeathTest, ASilentOwnerKeepsTheClipboardAndTheGamesOwnCopyStillPastes)
{
    testing::XvfbServer server;
    OVRA_START_XVFB(server, "320x200x24");
    EXPECT_EXIT(
        {
            Testing::FakeClock clock;
            Display* sdl = nullptr;
            std::unique_ptr<SdlPlatformServices> services = gameOn(server.display, clock, &sdl);
            if (!services)
                std::_Exit(2);
            Display* other = XOpenDisplay(server.display.c_str());
            if (!other)
                std::_Exit(3);
            const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
            const Window silent = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
            XSetSelectionOwner(other, clipboard, silent, CurrentTime);
            XSync(other, False);
            if (x11ClipboardOwnerAnswers(200, clock))
                std::_Exit(4);
            const uint64_t asked = clock.current();
            if (services->getClipboardBytes())
                std::_Exit(5);
            if (clock.current() - asked < 500 || clock.current() - asked > 510)
                std::_Exit(9);
            // The next frame sends what SDL asked of the server meanwhile; its round trip has the
            // server carry it out before the owner is asked.
            SDL_PumpEvents();
            XSync(sdl, False);
            if (XGetSelectionOwner(other, clipboard) != silent)
                std::_Exit(6);
            if (!services->setClipboardText("copied in the game"))
                std::_Exit(7);
            if (services->getClipboardBytes().value_or("") != "copied in the game")
                std::_Exit(8);
            // The silent program copies again: it is asked once more, not taken for the game.
            XSetSelectionOwner(other, clipboard, silent, CurrentTime);
            XSync(other, False);
            const uint64_t askedAgain = clock.current();
            if (services->getClipboardBytes() || clock.current() - askedAgain < 500)
                std::_Exit(10);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The common paste: another program holds the clipboard and hands its text over.
TEST(XClipboardOwnerDeathTest, AnOwnerThatAnswersIsPastedFromAndKeepsTheClipboard)
{
    testing::XvfbServer server;
    OVRA_START_XVFB(server, "320x200x24");
    EXPECT_EXIT(
        {
            std::unique_ptr<SdlPlatformServices> services = gameOn(server.display, steadyClock());
            if (!services)
                std::_Exit(2);
            const std::string copied = "copied elsewhere, caf\xC3\xA9";
            const pid_t owner = startAnsweringOwner(server.display, copied);
            if (owner < 0)
                endWith(3, owner);
            Display* other = XOpenDisplay(server.display.c_str());
            if (!other)
                endWith(4, owner);
            const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
            const Window held = XGetSelectionOwner(other, clipboard);
            for (int paste = 0; paste < 2; ++paste) {
                if (services->getClipboardBytes().value_or("") != copied)
                    endWith(5 + paste, owner);
                SDL_PumpEvents();
            }
            if (XGetSelectionOwner(other, clipboard) != held)
                endWith(7, owner);
            endWith(0, owner);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Ovra
