// The box watch on a server of the test's own, each case in a child process: the game's window
// made by SDL, a box window kept above it made by another client as the box program's, and the
// player's clicks on the game before and after the box went.
#include "platform/sdl/XBoxWatch.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Xlib's macros (None, Status, Bool) after the engine's headers.
#include "platform/sdl/X11Functions.h"
#include "testing/SdlWindowOnAServer.h"
#include "testing/StandInWindowManager.h"

namespace Ovra {
namespace {

using testing::failChild;

// A window manager that puts each window it is asked to map into a frame of its own with a title
// bar, as most desktops' do (openbox among them): the window's unmap and destroy go to the frame,
// and only the frame's to the root. A window gone from its frame takes the frame with it.
class ReparentingManager final : public testing::StandInWindowManager
{
public:
    ~ReparentingManager() override { stop(); }

private:
    void handle(const XEvent& e) override
    {
        if (e.type == MapRequest) {
            const Window window = e.xmaprequest.window;
            XWindowAttributes attributes{};
            XGetWindowAttributes(m_display, window, &attributes);
            const Window frame = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), attributes.x,
                                                     attributes.y, static_cast<unsigned>(attributes.width),
                                                     static_cast<unsigned>(attributes.height + 20), 0, 0, 0);
            XSelectInput(m_display, frame, SubstructureNotifyMask);
            XReparentWindow(m_display, window, frame, 0, 20);
            XMapWindow(m_display, window);
            XMapWindow(m_display, frame);
            m_frames[window] = frame;
        } else if (e.type == UnmapNotify || e.type == DestroyNotify) {
            const Window window = e.type == UnmapNotify ? e.xunmap.window : e.xdestroywindow.window;
            const auto framed = m_frames.find(window);
            if (framed == m_frames.end())
                return;
            XDestroyWindow(m_display, framed->second);
            m_frames.erase(framed);
        }
    }

    std::map<Window, Window> m_frames;
};

// A click on the window, as the server hands one to the client that asked for the window's button
// presses (SDL's): made once the server has it.
void click(Display* display, Window window, unsigned int button)
{
    XEvent event{};
    event.xbutton.type = ButtonPress;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.x = 10;
    event.xbutton.y = 10;
    event.xbutton.button = button;
    event.xbutton.same_screen = True;
    XSendEvent(display, window, True, ButtonPressMask, &event);
    event.xbutton.type = ButtonRelease;
    event.xbutton.state = Button1Mask << (button - 1);
    XSendEvent(display, window, True, ButtonReleaseMask, &event);
    XSync(display, False);
}

// In the child: whether the window sits in a frame of a window manager's and shows, within 30 s.
bool awaitFramed(Display* display, Window window)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        XWindowAttributes attributes{};
        if (XQueryTree(display, window, &root, &parent, &children, &count) && parent != root &&
            XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
            if (children)
                XFree(children);
            return true;
        }
        if (children)
            XFree(children);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class XBoxWatchOnAServer : public testing::SdlWindowOnAServer
{};

// The player clicks on the game while the box is up, the box goes, and the player clicks on the
// game again: the first click was meant for the box and goes, the second is the player's answer
// to the game and stays, wherever the game heard the box go. A box closed before the game ever
// looked at it (a quick answer on a busy machine) is told among every window made while it was
// up, and the box's unmap heard on the root; a box the game looked at is heard going itself, which
// a window manager's frame would otherwise keep from the game.
TEST_F(XBoxWatchOnAServer, AClickMadeOnceTheBoxWentStaysAndOneMadeBeforeGoes)
{
    struct Case
    {
        const char* what;
        bool framed; // under a window manager that frames each window
        bool looked; // the game looked at the box while it was up
    };
    const Case cases[] = {
        {"a box closed before the game looked at it", false, false},
        {"a box in a window manager's frame", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectChildPasses([&] {
            Window game = 0;
            SDL_Window* window = openWindow(game);
            SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
            ReparentingManager manager;
            if (c.framed && !manager.start())
                failChild("no window manager");
            SDL_ShowWindow(window);
            Display* display = XOpenDisplay(nullptr);
            if (!display)
                failChild("no client for the box");
            if (c.framed && !awaitFramed(display, game))
                failChild("the manager did not frame the game's window in 30 s");
            SDL_PumpEvents();
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

            XBoxWatch watch(game);
            // The box program's window, kept above the game's as SDL's box keeps it.
            const Window box =
                XCreateSimpleWindow(display, DefaultRootWindow(display), 20, 20, 120, 60, 0, 0, 0);
            XSetTransientForHint(display, box, game);
            XMapWindow(display, box);
            XSync(display, False);
            if (c.framed && !awaitFramed(display, box))
                failChild("the manager did not frame the box in 30 s");
            if (c.looked) {
                // The game's connection has heard of the box's making.
                XSync(x11Window(window).display, False);
                watch.look();
            }
            click(display, game, 1);
            XDestroyWindow(display, box);
            XSync(display, False);
            click(display, game, 3);
            forgetEventsTakenByBox(watch.finish());

            std::vector<int> buttons;
            SDL_Event event;
            while (SDL_PollEvent(&event))
                if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
                    buttons.push_back(event.button.button);
            if (buttons.empty())
                failChild("the click made after the box went was dropped with the one made while it was up");
            if (buttons != std::vector<int>{3, 3})
                failChild("a click made while the box was up stayed");
            std::_Exit(0);
        });
    }
}

} // namespace
} // namespace Ovra
