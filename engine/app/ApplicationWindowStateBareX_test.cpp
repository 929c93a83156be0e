// The game's window through the main loop under window managers of the test's own on a bare X
// server: it ends in the state the player last asked for, whatever the manager did meanwhile. Each
// case runs in a child process, watched by a thread that ends it with its own message.
#include "app/Application.h"

#include "platform/SystemServices.h"
#include "render/Renderer.h"
#include "render/iRenderWindow.h"
#include "testing/ApplicationTestSupport.h"
#include "window/GameWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>

// Xlib's macros (None, Status, Bool) after the engine's headers.
#include "testing/ApplicationOnAServer.h"
#include "testing/PassWatchdog.h"
#include "testing/StandInWindowManager.h"

namespace Ovra {
namespace {

using testing::PassWatchdog;
using testing::RecordingApp;

// A window manager on a thread. As a desktop's: it keeps each window's full-screen state itself
// (told by _NET_WM_STATE messages, whether the window is shown or iconified; a property the client
// writes meanwhile is not read), iconifies on WM_CHANGE_STATE and shows a window again when the
// test asks, as it was. Or, as twm: no full screen at all, and each window in a frame with a title
// bar, placed where the client asks its window to be.
class DesktopManager final : public testing::StandInWindowManager
{
public:
    static constexpr int TitleHeight = 20;

    explicit DesktopManager(bool titleFrames) : m_titleFrames(titleFrames) {}
    ~DesktopManager() override { stop(); }
    // Shows the iconified window again, as a player picking it on the desktop.
    void showAgain() { m_showAgain = true; }
    bool isIconic() const { return m_iconic != 0; }
    // The full-screen state this manager keeps for the window.
    bool holdsFullscreen() const { return m_holdsFullscreen; }

private:
    struct Managed
    {
        Window frame = 0;
        bool fullscreen = false;
        // The place and size before full screen.
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // WM_STATE, and _NET_WM_STATE as this manager has the window: full screen, hidden while iconic.
    void setShownState(Window window, long state, bool fullscreen)
    {
        long value[2] = {state, 0};
        XChangeProperty(m_display, window, m_wmState, m_wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(value), 2);
        std::vector<Atom> states;
        if (fullscreen)
            states.push_back(m_fullscreen);
        if (state == IconicState)
            states.push_back(m_hidden);
        XChangeProperty(m_display, window, m_netState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
    }
    void placeFullscreen(Window window, Managed& managed, bool fullscreen)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_display, window, &attributes);
        if (fullscreen && !managed.fullscreen) {
            managed.x = attributes.x;
            managed.y = attributes.y;
            managed.width = attributes.width;
            managed.height = attributes.height;
        }
        managed.fullscreen = fullscreen;
        m_holdsFullscreen = fullscreen;
        if (fullscreen)
            coverScreen(window);
        else if (managed.width > 0)
            XMoveResizeWindow(m_display, window, managed.x, managed.y, static_cast<unsigned>(managed.width),
                              static_cast<unsigned>(managed.height));
    }
    void show(Window window)
    {
        Managed& managed = m_managed[window];
        setShownState(window, NormalState, managed.fullscreen);
        if (managed.frame != 0)
            XMapWindow(m_display, managed.frame);
        XMapWindow(m_display, window);
        giveFocus(window);
    }
    void handle(const XEvent& e) override
    {
        if (e.type == MapRequest) {
            const Window window = e.xmaprequest.window;
            const bool first = m_managed.find(window) == m_managed.end();
            Managed& managed = m_managed[window];
            if (first && m_titleFrames) {
                XWindowAttributes attributes{};
                XGetWindowAttributes(m_display, window, &attributes);
                managed.frame = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), attributes.x,
                                                    attributes.y, static_cast<unsigned>(attributes.width),
                                                    static_cast<unsigned>(attributes.height + TitleHeight), 0,
                                                    0, 0x808080);
                XSelectInput(m_display, managed.frame, SubstructureRedirectMask);
                XAddToSaveSet(m_display, window);
                XReparentWindow(m_display, window, managed.frame, 0, TitleHeight);
            } else if (first) {
                for (const Atom state : netStates(window))
                    if (state == m_fullscreen)
                        placeFullscreen(window, managed, true);
            }
            m_iconic = 0;
            show(window);
        } else if (e.type == ConfigureRequest) {
            const XConfigureRequestEvent& request = e.xconfigurerequest;
            auto found = m_managed.find(request.window);
            if (found != m_managed.end() && found->second.fullscreen)
                return;
            if (found == m_managed.end() || found->second.frame == 0) {
                configureAsAsked(request);
                return;
            }
            // The frame goes where the client asks its window to be; the window under the title.
            XWindowChanges changes{};
            changes.x = request.x;
            changes.y = request.y;
            changes.width = request.width;
            changes.height = request.height + TitleHeight;
            XConfigureWindow(m_display, found->second.frame,
                             request.value_mask & (CWX | CWY | CWWidth | CWHeight), &changes);
            changes.height = request.height;
            XConfigureWindow(m_display, request.window, request.value_mask & (CWWidth | CWHeight), &changes);
        } else if (e.type == ClientMessage && e.xclient.message_type == m_changeState &&
                   e.xclient.data.l[0] == IconicState) {
            const Window window = e.xclient.window;
            Managed& managed = m_managed[window];
            XUnmapWindow(m_display, window);
            if (managed.frame != 0)
                XUnmapWindow(m_display, managed.frame);
            setShownState(window, IconicState, managed.fullscreen);
            m_iconic = window;
        } else if (!m_titleFrames && e.type == ClientMessage && e.xclient.message_type == m_netState &&
                   (static_cast<Atom>(e.xclient.data.l[1]) == m_fullscreen ||
                    static_cast<Atom>(e.xclient.data.l[2]) == m_fullscreen)) {
            const Window window = e.xclient.window;
            Managed& managed = m_managed[window];
            const long action = e.xclient.data.l[0];
            const bool fullscreen = action == 2 ? !managed.fullscreen : action == 1;
            placeFullscreen(window, managed, fullscreen);
            setShownState(window, m_iconic == window ? IconicState : NormalState, fullscreen);
        }
    }
    void betweenEvents() override
    {
        if (!m_showAgain.exchange(false) || m_iconic == 0)
            return;
        const Window window = m_iconic;
        m_iconic = 0;
        Managed& managed = m_managed[window];
        placeFullscreen(window, managed, managed.fullscreen);
        show(window);
    }

    const bool m_titleFrames;
    std::map<Window, Managed> m_managed;
    std::atomic<Window> m_iconic{0};
    std::atomic<bool> m_showAgain{false};
    std::atomic<bool> m_holdsFullscreen{false};
};

// Where the window shows, as another client of the server sees it.
struct ShownPlace
{
    bool viewable = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

ShownPlace shownPlace(Display* probe, Window window)
{
    ShownPlace place;
    XWindowAttributes attributes{};
    Window child = 0;
    if (!XGetWindowAttributes(probe, window, &attributes) ||
        !XTranslateCoordinates(probe, window, DefaultRootWindow(probe), 0, 0, &place.x, &place.y, &child))
        return place;
    place.viewable = attributes.map_state == IsViewable;
    place.width = attributes.width;
    place.height = attributes.height;
    return place;
}

// What the goal last saw, for the child's line when it is not reached.
char g_seen[256] = "";

class ApplicationWindowStateDeathTest : public testing::ApplicationOnAServerDeathTest
{
protected:
    // In the child: the game on the test's server under the manager, through its main loop; goal is
    // asked after each pass. The child ends with status 0 once the goal is reached, else with its
    // own line once the watchdog finds it missed or held.
    [[noreturn]] void runUnder(DesktopManager& manager, const char* goalText,
                               const std::function<bool(RecordingApp&, Window, Display*)>& goal)
    {
        if (!manager.start())
            std::_Exit(6);
        static PassWatchdog watchdog(goalText, g_seen);
        runApp([&goal](RecordingApp& app) {
            app.realWindow = true;
            app.onFrame = [&goal](RecordingApp& running, int frame) {
                static Display* probe = XOpenDisplay(nullptr);
                const bool goOn = running.stepLoop();
                watchdog.passed(frame);
                const Window shown = gameXWindow(running).window;
                if (!probe || !shown)
                    return goOn;
                if (goal(running, shown, probe)) {
                    watchdog.ended();
                    std::fprintf(stderr, "the game reached its goal\n");
                    std::_Exit(0);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return goOn;
            };
        });
        std::fprintf(stderr, "the game ended before it reached its goal\n");
        std::_Exit(7);
    }
};

// The player leaves full screen (Escape) in a frame slow enough that the window manager iconifies
// the window (a minimize the player asked of the desktop) before the game acts on the key; the
// player then picks the window again. SDL told a window manager that had the window iconified
// nothing (it wrote the property, which a manager reads only as it first maps a window): the window
// came back full screen while the game drew as windowed. And where SDL had read the iconify before
// the key, it dropped the restore that followed, and the game idled as minimized over its shown
// window. It comes back windowed, not minimized, drawn at its size.
TEST_F(ApplicationWindowStateDeathTest, LeavingFullScreenAsTheWindowIsMinimizedEndsWindowed)
{
    writeManifest(".",
                  "return { { name = 'SettingsManager' }, { name = 'GameTree' }, { name = 'TaskManager' },"
                  "         { name = 'GameWindow', width = 320, height = 240, fullScreen = true },"
                  "         { name = 'Renderer' } }");
    struct Case
    {
        const char* name;
        // SDL has read the server's events of the iconify when the game acts on the key.
        bool sdlHeard;
    };
    const Case cases[] = {
        {"SDL not told of the iconify yet", false},
        {"SDL told of the iconify, the game not yet", true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each game's settings of its own: the one before saved itself windowed.
        const std::string dataHome = m_dataHome / ("case" + std::to_string(++index));
        EXPECT_EXIT(
            {
                useServer();
                useDataHome(dataHome);
                DesktopManager manager(false);
                int step = 0;
                runUnder(manager, "come back windowed, drawn at its size",
                         [&](RecordingApp& running, Window id, Display* probe) {
                             GameWindow* window = running.getWindow().get();
                             const ShownPlace place = shownPlace(probe, id);
                             if (step == 0) {
                                 if (!window->isFullscreen() || !manager.holdsFullscreen() ||
                                     !place.viewable || place.width != 400)
                                     return false;
                                 // The slow frame: the minimize reaches the manager, which iconifies
                                 // the window, before the game acts on the Escape.
                                 XClientMessageEvent change{};
                                 change.type = ClientMessage;
                                 change.window = id;
                                 change.message_type = XInternAtom(probe, "WM_CHANGE_STATE", False);
                                 change.format = 32;
                                 change.data.l[0] = IconicState;
                                 XSendEvent(probe, DefaultRootWindow(probe), False,
                                            SubstructureRedirectMask | SubstructureNotifyMask,
                                            reinterpret_cast<XEvent*>(&change));
                                 XSync(probe, False);
                                 for (int i = 0; i < 5000 && shownPlace(probe, id).viewable; ++i)
                                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                 auto* sdl = static_cast<SDL_Window*>(window->getNativeWindow());
                                 for (int i = 0; c.sdlHeard && i < 5000 &&
                                                 !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_MINIMIZED);
                                      ++i) {
                                     SDL_PumpEvents();
                                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                 }
                                 window->onEscapePressed();
                                 step = 1;
                                 return false;
                             }
                             if (step == 1) {
                                 std::snprintf(g_seen, sizeof g_seen,
                                               "not seen minimized: game %d, manager %d",
                                               window->isMinimized(), manager.isIconic());
                                 // The player picks the window once the game idles as minimized.
                                 if (window->isMinimized() && manager.isIconic()) {
                                     manager.showAgain();
                                     step = 2;
                                 }
                                 return false;
                             }
                             // The drawable the renderer lays the picture out in, as the window reads it.
                             const iRenderWindow* drawn =
                                 running.getRenderer() ? running.getRenderer()->getWindow() : nullptr;
                             const bool drawnAtItsSize = drawn && drawn->getClientPixelWidth() == 320 &&
                                                         drawn->getClientPixelHeight() == 240;
                             std::snprintf(
                                 g_seen, sizeof g_seen,
                                 "viewable %d, %dx%d, manager's full screen %d, game's %d, minimized %d, "
                                 "drawable %dx%d",
                                 place.viewable, place.width, place.height, manager.holdsFullscreen(),
                                 window->isFullscreen(), window->isMinimized(),
                                 drawn ? drawn->getClientPixelWidth() : 0,
                                 drawn ? drawn->getClientPixelHeight() : 0);
                             return place.viewable && place.width == 320 && place.height == 240 &&
                                    !manager.holdsFullscreen() && !window->isFullscreen() &&
                                    !window->isMinimized() && drawnAtItsSize;
                         });
            },
            ::testing::ExitedWithCode(0), "the game reached its goal");
    }
}

// Under a window manager that grants no full screen and puts each window under a title bar where
// the client asks the window to be, the full-screen game's window covers the screen with its whole
// picture: given the screen's size under the title, its foot was off the screen and the game took
// it for full screen.
TEST_F(ApplicationWindowStateDeathTest, FullScreenUnderAManagerWithoutItShowsTheWholePicture)
{
    writeManifest(".", "return { { name = 'SettingsManager' },"
                       "         { name = 'GameWindow', width = 320, height = 240, fullScreen = true } }");
    EXPECT_EXIT(
        {
            useServer();
            DesktopManager manager(true);
            runUnder(manager, "cover the screen with its whole picture",
                     [&](RecordingApp& running, Window id, Display* probe) {
                         const ShownPlace place = shownPlace(probe, id);
                         return place.viewable && place.x == 0 && place.y == 0 && place.width == 400 &&
                                place.height == 300 && running.getWindow()->isShownFullscreen();
                     });
        },
        ::testing::ExitedWithCode(0), "the game reached its goal");
}

// A failed share over the full-screen game under that manager: its failure is told over the game
// back on the screen, drawn, a few passes after the window is back. The window never covered the
// screen in the manager's frame, and the box waited for the restore's bound of three seconds.
TEST_F(ApplicationWindowStateDeathTest, AFailedShareUnderAManagerWithoutFullScreenIsToldOnceTheGameIsBack)
{
    writeManifest(".",
                  "return { { name = 'SettingsManager' }, { name = 'GameTree' }, { name = 'TaskManager' },"
                  "         { name = 'GameWindow', width = 320, height = 240, fullScreen = true },"
                  "         { name = 'Renderer' } }");
    m_temp->write("path/xdg-open", "#!/bin/sh\nexit 1\n");
    ::chmod((*m_temp / "path/xdg-open").c_str(), 0700);
    EXPECT_EXIT(
        {
            useServer();
            const std::string path = *m_temp / "path";
            ::setenv("PATH", (path + ":" + std::getenv("PATH")).c_str(), 1);
            DesktopManager manager(true);
            bool shared = false;
            bool iconified = false;
            // Passes since the window was back over the screen; -1 before.
            int passesBack = -1;
            bool told = false;
            int toldAfter = -1;
            runUnder(
                manager, "tell the failure over the game back on the screen",
                [&](RecordingApp& running, Window id, Display* probe) {
                    GameWindow* window = running.getWindow().get();
                    const ShownPlace place = shownPlace(probe, id);
                    const bool covers = place.viewable && place.x == 0 && place.y == 0 &&
                                        place.width == 400 && place.height == 300;
                    if (!shared) {
                        if (!covers || !window->isShownFullscreen())
                            return false;
                        shared = true;
                        const int result =
                            shellOpen(window, "https://example.com/", "", "", [&](const utf8string&) {
                                told = true;
                                toldAfter = passesBack;
                            });
                        if (!shellOpenSucceeded(result))
                            std::_Exit(4);
                        return false;
                    }
                    iconified = iconified || manager.isIconic();
                    if (passesBack >= 0)
                        ++passesBack;
                    else if (iconified && covers)
                        passesBack = 0;
                    std::snprintf(g_seen, sizeof g_seen, "iconified %d, passes back %d, told %d after %d",
                                  iconified, passesBack, told, toldAfter);
                    // The frames it waits for are a few passes, not the bound's seconds.
                    if ((told && (toldAfter < 0 || toldAfter > 20)) || (!told && passesBack > 200)) {
                        std::fprintf(stderr, "told %d passes after the game was back (%d passes since)\n",
                                     toldAfter, passesBack);
                        std::_Exit(3);
                    }
                    return iconified && told;
                });
        },
        ::testing::ExitedWithCode(0), "the game reached its goal");
}

} // namespace
} // namespace Ovra
