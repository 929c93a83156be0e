// The application's run on a real X server without a window manager (Xvfb of the test's own),
// each case in a child process: the game's end there is its exit status.
#include "app/Application.h"

#include "core/Assert.h"
#include "core/MessageBoxCodes.h"
#include "core/iMessageListener.h"
#include "input/InputHandler.h"
#include "input/InputMessages.h"
#include "input/iInputListener.h"
#include "platform/PlatformServices.h"
#include "platform/SingleInstance.h"
#include "platform/SystemServices.h"
#include "platform/sdl/BoxProgram.h"
#include "render/Renderer.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/TempFolder.h"
#include "testing/XvfbTesting.h"
#include "window/GameWindow.h"

#include <SDL2/SDL.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Xlib's macros (None, Status, Bool) after the engine's headers.
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace Ovra {
namespace {

using testing::ApplicationTest;
using testing::RecordingApp;

class ApplicationOnAServerDeathTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        OVRA_START_XVFB(m_server, "400x300x24");
        // The server resets whenever its last client leaves (the hardware check's, a game's),
        // and refuses clients meanwhile: a connection of the test's own keeps it up.
        m_keeper = XOpenDisplay(m_server.display.c_str());
        ASSERT_TRUE(m_keeper) << "the test's server " << m_server.display << " takes no client";
    }
    void TearDown() override
    {
        if (m_keeper)
            XCloseDisplay(m_keeper);
        ApplicationTest::TearDown();
    }

    // In the child: the game's window on the server.
    void useServer()
    {
        ::setenv("DISPLAY", m_server.display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
    }

    testing::XvfbServer m_server;
    Display* m_keeper = nullptr;
};

// Another program destroying the game's window once the game has saved at its quit (a window
// manager's frame closed, a session ending): the closing's requests on the window end nothing,
// and the game ends as a quit does, not as on a lost display.
TEST_F(ApplicationOnAServerDeathTest, AWindowDestroyedAfterTheSaveEndsTheGameAsAQuitDoes)
{
    writeManifest(".", "return { { name = 'SettingsManager' },"
                       "         { name = 'GameWindow', width = 320, height = 240, fullScreen = false },"
                       "         { name = 'Renderer' } }");
    const auto destroyAfterTheSave = [this](RecordingApp& app) {
        app.realWindow = true;
        app.maxPasses = 3;
        app.beforeShutdown = [this](RecordingApp& running) {
            if (!running.getWindow()) {
                std::fprintf(stderr, "the game had no window; its log:\n");
                for (const std::string& line : m_log)
                    std::fprintf(stderr, "%s\n", line.c_str());
                std::_Exit(4);
            }
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            auto* window = static_cast<SDL_Window*>(running.getWindow()->getNativeWindow());
            Display* other = XOpenDisplay(nullptr);
            if (countPhase("saveState") != 1 || !other || !SDL_GetWindowWMInfo(window, &info) ||
                info.subsystem != SDL_SYSWM_X11)
                std::_Exit(2);
            XDestroyWindow(other, info.info.x11.window);
            XSync(other, False);
            XCloseDisplay(other);
            // A request of the closing on the window, as some drivers make when the renderer
            // lets go of its context, and its answer read.
            running.getWindow()->setTitle("Closing");
            XSync(info.info.x11.display, False);
        };
    };
    EXPECT_EXIT(
        {
            useServer();
            const int status = runApp(destroyAfterTheSave);
            for (const std::string& line : m_log)
                std::fprintf(stderr, "%s\n", line.c_str());
            std::_Exit(status == 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "destroyed the game window as the game closed it; the closing goes on");
}

// A window manager of the test's own, on a thread: it maps the windows that ask to be mapped and
// iconifies (unmaps, WM_STATE iconic, _NET_WM_STATE hidden) those that ask for that, as a
// desktop's does.
class StandInWindowManager
{
public:
    ~StandInWindowManager()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool start()
    {
        if (!m_display)
            return false;
        m_wmState = XInternAtom(m_display, "WM_STATE", False);
        m_changeState = XInternAtom(m_display, "WM_CHANGE_STATE", False);
        m_netState = XInternAtom(m_display, "_NET_WM_STATE", False);
        m_hidden = XInternAtom(m_display, "_NET_WM_STATE_HIDDEN", False);
        m_fullscreen = XInternAtom(m_display, "_NET_WM_STATE_FULLSCREEN", False);
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureRedirectMask);
        XSync(m_display, False);
        m_thread = std::thread([this] { run(); });
        return true;
    }
    int iconified() const { return m_iconified; }

    // What it does with a window that asks to be mapped again (restored from its icon): map it at
    // once; hold the map back until release(), as a busy desktop may; or, with the window put in a
    // frame of its own when first mapped, map the window at once and its frame only on release(),
    // as a reparenting one does: the window is mapped (SDL says restored) but not yet viewable;
    // or map it at once where a decorated window stands, off the screen's corner, and put it back
    // over the screen only on release(), as a desktop restoring a full-screen window may.
    // Chosen before start().
    enum class Restore
    {
        AtOnce,
        Held,
        FrameLast,
        PlacedLast,
    };
    void setRestore(Restore how) { m_restore = how; }
    // Grants full screen as a desktop's does: a window that asks for it (or is mapped asking for
    // it) is made the size of the screen. Chosen before start().
    void grantFullscreen() { m_grantFullscreen = true; }
    // Whether a restore is held back now.
    bool holding() const { return m_held != 0; }
    void release() { m_release = true; }

private:
    void setState(Window window, long state)
    {
        long value[2] = {state, 0};
        XChangeProperty(m_display, window, m_wmState, m_wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(value), 2);
        // The window manager keeps the window's _NET_WM_STATE; SDL takes a hidden one for minimized.
        std::vector<Atom> states;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, m_netState, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32)
            for (unsigned long i = 0; i < count; ++i)
                if (reinterpret_cast<Atom*>(data)[i] != m_hidden)
                    states.push_back(reinterpret_cast<Atom*>(data)[i]);
        if (data)
            XFree(data);
        if (state == IconicState)
            states.push_back(m_hidden);
        XChangeProperty(m_display, window, m_netState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
    }
    bool asksFullscreen(Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool asks = false;
        if (XGetWindowProperty(m_display, window, m_netState, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32)
            for (unsigned long i = 0; i < count; ++i)
                asks = asks || reinterpret_cast<Atom*>(data)[i] == m_fullscreen;
        if (data)
            XFree(data);
        return asks;
    }
    void coverScreen(Window window)
    {
        XWindowAttributes root{};
        XGetWindowAttributes(m_display, DefaultRootWindow(m_display), &root);
        XMoveResizeWindow(m_display, window, 0, 0, static_cast<unsigned>(root.width),
                          static_cast<unsigned>(root.height));
    }
    // A window mapped off the screen's corner that is put back over the screen only on release:
    // what it asks meanwhile (SDL asks for full screen again as the window is restored) waits.
    bool placingLater(Window window) const { return m_restore == Restore::PlacedLast && m_held == window; }
    // A frame the size of the screen, taking the window's map requests as the root does.
    void putInFrame(Window window)
    {
        XWindowAttributes root{};
        XGetWindowAttributes(m_display, DefaultRootWindow(m_display), &root);
        m_frame = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, root.width, root.height, 0, 0, 0);
        XSelectInput(m_display, m_frame, SubstructureRedirectMask);
        XAddToSaveSet(m_display, window);
        XReparentWindow(m_display, window, m_frame, 0, 0);
    }
    void map(Window window)
    {
        XMapWindow(m_display, window);
        if (m_frame != 0)
            XMapRaised(m_display, m_frame);
        // A window mapped takes the focus, which it loses as it is iconified.
        XSync(m_display, False);
        XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    }
    void run()
    {
        while (!m_stop) {
            while (XPending(m_display)) {
                XEvent e;
                XNextEvent(m_display, &e);
                if (e.type == MapRequest) {
                    const Window window = e.xmaprequest.window;
                    const bool again = std::find(m_mapped.begin(), m_mapped.end(), window) != m_mapped.end();
                    if (!again) {
                        m_mapped.push_back(window);
                        if (m_grantFullscreen && asksFullscreen(window))
                            coverScreen(window);
                        if (m_restore == Restore::FrameLast)
                            putInFrame(window);
                    }
                    if (again && m_restore != Restore::AtOnce) {
                        if (m_restore == Restore::FrameLast) {
                            setState(window, NormalState);
                            XMapWindow(m_display, window);
                        } else if (m_restore == Restore::PlacedLast) {
                            XMoveWindow(m_display, window, 1, 20);
                            setState(window, NormalState);
                            map(window);
                        }
                        m_held = window;
                    } else {
                        setState(window, NormalState);
                        map(window);
                    }
                } else if (e.type == ConfigureRequest && placingLater(e.xconfigurerequest.window)) {
                    // Put over the screen on release.
                } else if (e.type == ConfigureRequest) {
                    XWindowChanges changes{};
                    changes.x = e.xconfigurerequest.x;
                    changes.y = e.xconfigurerequest.y;
                    changes.width = e.xconfigurerequest.width;
                    changes.height = e.xconfigurerequest.height;
                    XConfigureWindow(m_display, e.xconfigurerequest.window,
                                     e.xconfigurerequest.value_mask & (CWX | CWY | CWWidth | CWHeight), &changes);
                } else if (m_grantFullscreen && e.type == ClientMessage && e.xclient.message_type == m_netState &&
                           e.xclient.data.l[0] != 0 &&
                           (static_cast<Atom>(e.xclient.data.l[1]) == m_fullscreen ||
                            static_cast<Atom>(e.xclient.data.l[2]) == m_fullscreen)) {
                    if (!placingLater(e.xclient.window))
                        coverScreen(e.xclient.window);
                } else if (e.type == ClientMessage && e.xclient.message_type == m_changeState &&
                           e.xclient.data.l[0] == IconicState) {
                    setState(e.xclient.window, IconicState);
                    XUnmapWindow(m_display, e.xclient.window);
                    if (m_frame != 0)
                        XUnmapWindow(m_display, m_frame);
                    ++m_iconified;
                }
                XFlush(m_display);
            }
            if (m_held != 0 && m_release) {
                if (m_restore == Restore::PlacedLast) {
                    coverScreen(m_held);
                } else {
                    setState(m_held, NormalState);
                    map(m_held);
                }
                XFlush(m_display);
                m_held = 0;
                m_release = false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    Display* m_display = XOpenDisplay(nullptr);
    Atom m_wmState = 0;
    Atom m_changeState = 0;
    Atom m_netState = 0;
    Atom m_hidden = 0;
    Atom m_fullscreen = 0;
    bool m_grantFullscreen = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_iconified{0};
    std::atomic<Restore> m_restore{Restore::AtOnce};
    std::vector<Window> m_mapped;
    std::atomic<Window> m_held{0};
    Window m_frame = 0;
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

// The child's window manager, for the game's frames to ask.
StandInWindowManager* g_manager = nullptr;

// How a window shows as another client of the server sees it.
struct WindowShown
{
    bool viewable = false;
    bool iconic = false;
};

WindowShown windowShown(Display* probe, Window window)
{
    WindowShown shown;
    XWindowAttributes attributes{};
    shown.viewable = XGetWindowAttributes(probe, window, &attributes) && attributes.map_state == IsViewable;
    const Atom wmState = XInternAtom(probe, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(probe, window, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) ==
            Success &&
        data && count >= 1)
        shown.iconic = reinterpret_cast<long*>(data)[0] == IconicState;
    if (data)
        XFree(data);
    return shown;
}

// A share over the full-screen game: the opener (xdg-open, found on PATH) has ended by the next
// pass of the main loop, which hears how. The game idles as minimized only while the window
// system has it minimized, and an opener that failed brings the window back, whenever the
// minimize lands: SDL ignored a restore of a window it had not yet seen minimized.
TEST_F(ApplicationOnAServerDeathTest, AShareOverTheFullScreenGameMinimizesItOnlyAsTheWindowSystemDoes)
{
    writeManifest(".", "return { { name = 'SettingsManager' },"
                       "         { name = 'GameWindow', width = 320, height = 240, fullScreen = true } }");
    struct Case
    {
        const char* name;
        bool manager;
        const char* opener;
        int shares;
        // After each share: the window is iconic, and the game minimized.
        bool iconic;
        bool minimized;
    };
    const Case cases[] = {
        {"an opener that fails at once, under a window manager", true, "exit 1", 12, false, false},
        {"an opener that works, under a window manager", true, "exit 0", 1, true, true},
        {"an opener that works, without a window manager", false, "exit 0", 1, false, false},
        {"an opener that fails at once, without a window manager", false, "exit 1", 2, false, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings of a case's game, full screen or not, are not the next one's.
        const std::string dataHome = m_dataHome / ("case" + std::to_string(++index));
        m_temp->write("path/xdg-open", std::string("#!/bin/sh\n") + c.opener + "\n");
        ::chmod((*m_temp / "path/xdg-open").c_str(), 0700);
        const auto shareOften = [&c](RecordingApp& app) {
            app.realWindow = true;
            app.onFrame = [&c](RecordingApp& running, int frame) {
                if (frame < 3)
                    return running.stepLoop();
                GameWindow* window = running.getWindow().get();
                SDL_SysWMinfo info;
                SDL_VERSION(&info.version);
                Display* probe = XOpenDisplay(nullptr);
                if (!window || !probe || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window->getNativeWindow()), &info) ||
                    info.subsystem != SDL_SYSWM_X11 || !window->isFullscreen()) {
                    std::fprintf(stderr, "no full-screen game window on the server (window %d, full screen %d)\n",
                                 window != nullptr, window && window->isFullscreen());
                    std::_Exit(2);
                }
                // Without a window manager the minimize asked for comes to nothing: it has been
                // heard once the server has handed it out (to this client too) and SDL has been
                // pumped since.
                XSelectInput(probe, DefaultRootWindow(probe), SubstructureNotifyMask);
                const Atom changeState = XInternAtom(probe, "WM_CHANGE_STATE", False);
                int minimizesAsked = 0;
                int told = 0;
                // Failures told while the window was still off the screen: the box the game puts
                // up then would stand on a bare desktop.
                int toldHidden = 0;
                const auto tell = [&](const utf8string&) {
                    ++told;
                    const WindowShown now = windowShown(probe, info.info.x11.window);
                    if (now.iconic || !now.viewable)
                        ++toldHidden;
                };
                int unexpected = 0;
                const bool opened = std::string(c.opener) == "exit 0";
                for (int share = 0; share < c.shares; ++share) {
                    const int result = shellOpen(window, "https://example.com/", "", "", tell);
                    if (!shellOpenSucceeded(result))
                        std::_Exit(4);
                    // The opener has ended; the main loop has not heard of it yet.
                    siginfo_t ended{};
                    if (::waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT) != 0)
                        std::_Exit(5);
                    WindowShown shown;
                    int pass = 0;
                    int askedAtPass = -1;
                    for (; pass < 1500; ++pass) {
                        running.stepLoop();
                        XSync(info.info.x11.display, False);
                        while (XPending(probe)) {
                            XEvent e;
                            XNextEvent(probe, &e);
                            if (e.type == ClientMessage && e.xclient.message_type == changeState &&
                                e.xclient.window == info.info.x11.window && e.xclient.data.l[0] == IconicState)
                                ++minimizesAsked;
                        }
                        if (askedAtPass < 0 && minimizesAsked > share)
                            askedAtPass = pass;
                        shown = windowShown(probe, info.info.x11.window);
                        // And SDL has seen the window as it is: a share made before SDL saw the window
                        // back would find it minimized still.
                        const bool heard = (c.manager ? g_manager->iconified() > share
                                                      : askedAtPass >= 0 && pass > askedAtPass) &&
                                           ((SDL_GetWindowFlags(static_cast<SDL_Window*>(window->getNativeWindow())) &
                                             SDL_WINDOW_MINIMIZED) != 0) == c.iconic;
                        if (heard && shown.iconic == c.iconic && shown.viewable == !c.iconic &&
                            window->isMinimized() == c.minimized && (opened || told > share))
                            break;
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    }
                    // Each share minimized the window again, where a window manager can.
                    const int iconified = c.manager ? g_manager->iconified() : 0;
                    if (iconified != (c.manager ? share + 1 : 0) || shown.iconic != c.iconic ||
                        shown.viewable == c.iconic || window->isMinimized() != c.minimized) {
                        std::fprintf(stderr, "share %d: iconified %d times, iconic %d, viewable %d, minimized %d after %d passes\n",
                                     share, iconified, shown.iconic, shown.viewable, window->isMinimized(), pass);
                        ++unexpected;
                    }
                }
                XCloseDisplay(probe);
                std::fprintf(stderr, "%d of %d shares ended otherwise; told %d, %d of them over a hidden window\n",
                             unexpected, c.shares, told, toldHidden);
                std::_Exit(unexpected == 0 && toldHidden == 0 && told == (opened ? 0 : c.shares) ? 0 : 3);
            };
        };
        EXPECT_EXIT(
            {
                useServer();
                ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
                setRegistryRootFolder(RegistryRoot::LocalMachine, (dataHome + "/machine").c_str());
                setRegistryRootFolder(RegistryRoot::CurrentUser, (dataHome + "/user").c_str());
                const std::string path = *m_temp / "path";
                ::setenv("PATH", (path + ":" + std::getenv("PATH")).c_str(), 1);
                StandInWindowManager manager;
                if (c.manager && !manager.start())
                    std::_Exit(6);
                g_manager = &manager;
                runApp(shareOften);
                std::_Exit(7);
            },
            ::testing::ExitedWithCode(0), "0 of [0-9]+ shares ended otherwise");
    }
}

// A window manager of the test's own, on a thread, for the waits SDL makes on the server: it
// iconifies the game's window when asked and once at a chosen moment, shows it again when the test
// asks (as a player picking it on the desktop), may withhold the map of an iconified window the
// game asks for (as a desktop that keeps it iconified until the player picks it), and may keep no
// _NET_WM_STATE (an ICCCM-only manager, where SDL hears of a window shown again only by its map).
class RacingWindowManager
{
public:
    enum Moment
    {
        // Iconifies only when asked.
        OnRequest,
        // As the window is asked out of the window system's full screen.
        LeavingFullScreen,
        // As the window's border is changed (_MOTIF_WM_HINTS).
        BorderChange,
    };
    struct Setup
    {
        Moment moment = OnRequest;
        bool mapsIconicWindows = true;
        bool keepsNetState = true;
    };

    explicit RacingWindowManager(const Setup& setup) : m_setup(setup) {}
    ~RacingWindowManager()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool start()
    {
        if (!m_display)
            return false;
        m_wmState = XInternAtom(m_display, "WM_STATE", False);
        m_changeState = XInternAtom(m_display, "WM_CHANGE_STATE", False);
        m_netState = XInternAtom(m_display, "_NET_WM_STATE", False);
        m_hidden = XInternAtom(m_display, "_NET_WM_STATE_HIDDEN", False);
        m_fullscreen = XInternAtom(m_display, "_NET_WM_STATE_FULLSCREEN", False);
        m_motifHints = XInternAtom(m_display, "_MOTIF_WM_HINTS", False);
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureRedirectMask);
        XSync(m_display, False);
        m_thread = std::thread([this] { run(); });
        return true;
    }
    int iconified() const { return m_iconified; }
    bool hasIconic() const { return m_iconic != 0; }
    // Shows the iconified window again, from the manager's thread.
    void showAgain() { m_showAgain = true; }
    // Maximizes the window and iconifies it at once, from the manager's thread.
    void maximizeAndIconify() { m_maximize = true; }
    int shownAgain() const { return m_shownAgain; }
    int mapsWithheld() const { return m_withheld; }

private:
    void setState(Window window, long state)
    {
        long value[2] = {state, 0};
        XChangeProperty(m_display, window, m_wmState, m_wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(value), 2);
        if (!m_setup.keepsNetState)
            return;
        // The window's other states kept; SDL takes a hidden one for minimized.
        std::vector<Atom> states;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, m_netState, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32)
            for (unsigned long i = 0; i < count; ++i)
                if (reinterpret_cast<Atom*>(data)[i] != m_hidden)
                    states.push_back(reinterpret_cast<Atom*>(data)[i]);
        if (data)
            XFree(data);
        if (state == IconicState)
            states.push_back(m_hidden);
        XChangeProperty(m_display, window, m_netState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
    }
    void iconify(Window window)
    {
        // Unmapped first, and at once: the game's requests race this one.
        XUnmapWindow(m_display, window);
        XFlush(m_display);
        setState(window, IconicState);
        m_iconic = window;
        ++m_iconified;
    }
    void show(Window window)
    {
        setState(window, NormalState);
        XMapWindow(m_display, window);
        m_iconic = 0;
        // A window shown takes the focus, which it loses as it is iconified.
        XSync(m_display, False);
        XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    }
    void handle(const XEvent& e)
    {
        if (e.type == MapRequest) {
            const Window window = e.xmaprequest.window;
            if (window == m_iconic && !m_setup.mapsIconicWindows) {
                ++m_withheld;
                return;
            }
            // Told of its border changes, the moment this manager may act on.
            XSelectInput(m_display, window, PropertyChangeMask);
            m_managed = window;
            show(window);
        } else if (e.type == ConfigureRequest) {
            XWindowChanges changes{};
            changes.x = e.xconfigurerequest.x;
            changes.y = e.xconfigurerequest.y;
            changes.width = e.xconfigurerequest.width;
            changes.height = e.xconfigurerequest.height;
            XConfigureWindow(m_display, e.xconfigurerequest.window,
                             e.xconfigurerequest.value_mask & (CWX | CWY | CWWidth | CWHeight), &changes);
        } else if (e.type == ClientMessage && e.xclient.message_type == m_changeState &&
                   e.xclient.data.l[0] == IconicState) {
            iconify(e.xclient.window);
        } else if (e.type == ClientMessage && e.xclient.message_type == m_netState && e.xclient.data.l[0] == 0 &&
                   static_cast<Atom>(e.xclient.data.l[1]) == m_fullscreen) {
            if (m_setup.moment == LeavingFullScreen && m_iconified == 0)
                iconify(e.xclient.window);
        } else if (e.type == PropertyNotify && e.xproperty.atom == m_motifHints) {
            if (m_setup.moment == BorderChange && m_iconified == 0)
                iconify(e.xproperty.window);
        }
    }
    void run()
    {
        while (!m_stop) {
            while (XPending(m_display)) {
                XEvent e;
                XNextEvent(m_display, &e);
                handle(e);
                XFlush(m_display);
            }
            if (m_maximize.exchange(false) && m_managed != 0) {
                // Unmapped first: SDL hears of the maximize only with the window off the screen.
                XUnmapWindow(m_display, m_managed);
                long value[2] = {IconicState, 0};
                XChangeProperty(m_display, m_managed, m_wmState, m_wmState, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(value), 2);
                Atom states[3] = {XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                                  XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False), m_hidden};
                XChangeProperty(m_display, m_managed, m_netState, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(states), 3);
                m_iconic = m_managed;
                ++m_iconified;
                XFlush(m_display);
            }
            if (m_showAgain.exchange(false) && m_iconic != 0) {
                show(m_iconic);
                ++m_shownAgain;
                XFlush(m_display);
            }
            // Woken by the next event at once, or by the test's asking within a millisecond.
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&connection, 1, 1);
        }
    }

    const Setup m_setup;
    Display* m_display = XOpenDisplay(nullptr);
    Atom m_wmState = 0;
    Atom m_changeState = 0;
    Atom m_netState = 0;
    Atom m_hidden = 0;
    Atom m_fullscreen = 0;
    Atom m_motifHints = 0;
    std::atomic<unsigned long> m_iconic{0};
    Window m_managed = 0;
    std::atomic<bool> m_showAgain{false};
    std::atomic<bool> m_maximize{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_iconified{0};
    std::atomic<int> m_shownAgain{0};
    std::atomic<int> m_withheld{0};
    std::thread m_thread;
};

// Runs the game through its main loop in the child, watched from a thread of its own: the game
// must reach its goal (goal() true after a pass) within goalSeconds, then end within 5 s of a
// SIGTERM, saved and with status 0. A game held in a wait ends the child by these bounds.
class ApplicationWaitDeathTest : public ApplicationOnAServerDeathTest
{
protected:
    [[noreturn]] void runWatched(const char* goalText, int goalSeconds,
                                 const std::function<bool(RecordingApp&, int)>& goal)
    {
        static std::atomic<bool> reached{false};
        static std::atomic<bool> ended{false};
        static std::atomic<int> frames{0};
        std::thread watchdog([goalText, goalSeconds] {
            const auto reaches = [](const std::atomic<bool>& flag, int seconds) {
                for (int i = 0; i < seconds * 100 && !flag && !ended; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return flag.load();
            };
            if (!reaches(reached, goalSeconds)) {
                std::fprintf(stderr, "the game did not %s within %d s (pass %d)\n", goalText, goalSeconds,
                             frames.load());
                std::_Exit(8);
            }
            ::kill(::getpid(), SIGTERM);
            if (!reaches(ended, 5)) {
                std::fprintf(stderr, "the game did not end within 5 s of its SIGTERM (pass %d)\n", frames.load());
                std::_Exit(9);
            }
        });
        watchdog.detach();
        const int status = runApp([&goal](RecordingApp& app) {
            app.realWindow = true;
            app.onFrame = [&goal](RecordingApp& running, int frame) {
                frames = frame;
                const bool goOn = running.stepLoop();
                if (!reached && goal(running, frame))
                    reached = true;
                return goOn;
            };
        });
        ended = true;
        const bool asAQuit = reached && status == 0 && countPhase("saveState") == 1;
        std::fprintf(stderr, "the game %s (goal reached %d, status %d, saved %d times)\n",
                     asAQuit ? "ended as a quit does" : "ended otherwise", reached.load(), status,
                     countPhase("saveState"));
        std::_Exit(asAQuit ? 0 : 3);
    }

    // In the child: the game's X window and a connection of the test's own that looks at it.
    static bool gameWindow(RecordingApp& running, Window& id, Display*& probe)
    {
        static Display* own = XOpenDisplay(nullptr);
        GameWindow* window = running.getWindow().get();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!own || !window || !window->getNativeWindow() ||
            !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window->getNativeWindow()), &info) ||
            info.subsystem != SDL_SYSWM_X11)
            return false;
        id = info.info.x11.window;
        probe = own;
        return true;
    }
    static Uint32 sdlFlags(RecordingApp& running)
    {
        return SDL_GetWindowFlags(static_cast<SDL_Window*>(running.getWindow()->getNativeWindow()));
    }
};

// The window manager iconifies the full-screen game's window just as the game, its full-screen
// request not granted, covers the display itself (as the game leaves the window system's full
// screen, or as the border goes), or just before it puts the window back, each before SDL has
// heard of it. SDL changing the border waits until the window is viewable: the game never lets it
// wait for a window off the screen, covers the display or puts the window back once the window
// shows again (the player picks it once the game idles as minimized), and a quit signal then ends
// it as a quit does.
TEST_F(ApplicationWaitDeathTest, AWindowIconifiedAsTheGameCoversTheDisplayHoldsNeitherTheGameNorItsQuit)
{
    writeManifest(".", "return { { name = 'SettingsManager' },"
                       "         { name = 'GameWindow', width = 320, height = 240, fullScreen = true } }");
    struct Case
    {
        const char* name;
        RacingWindowManager::Moment moment;
        // Left full screen (Escape) once covering, with the window iconified just before; then, the
        // window still off the screen, full screen again, left once the window shows.
        bool leave;
        bool again;
        int width;
        int height;
        // Starts enough to see a race that only some of them meet.
        int starts;
    };
    const Case cases[] = {
        {"iconified as the game leaves the window system's full screen", RacingWindowManager::LeavingFullScreen,
         false, false, 400, 300, 2},
        {"iconified as the border goes", RacingWindowManager::BorderChange, false, false, 400, 300, 6},
        {"iconified just before the game puts the window back", RacingWindowManager::OnRequest, true, false, 320, 240,
         2},
        {"iconified just before the game puts the window back, full screen again before it shows",
         RacingWindowManager::OnRequest, true, true, 320, 240, 2},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each start's settings of its own.
        for (int start = 0; start < c.starts; ++start) {
            SCOPED_TRACE(std::string(c.name) + ", start " + std::to_string(start));
            const std::string dataHome = m_dataHome / ("start" + std::to_string(++index));
            EXPECT_EXIT(
                {
                    useServer();
                    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
                    setRegistryRootFolder(RegistryRoot::LocalMachine, (dataHome + "/machine").c_str());
                    setRegistryRootFolder(RegistryRoot::CurrentUser, (dataHome + "/user").c_str());
                    RacingWindowManager::Setup setup;
                    setup.moment = c.moment;
                    RacingWindowManager manager(setup);
                    if (!manager.start())
                        std::_Exit(6);
                    // 1 once left full screen with the window iconified, 2 once left again.
                    int step = 0;
                    const auto shows = [](RecordingApp& running, int width, int height, bool borderless) {
                        Window id = 0;
                        Display* probe = nullptr;
                        XWindowAttributes attributes{};
                        return gameWindow(running, id, probe) && XGetWindowAttributes(probe, id, &attributes) &&
                               attributes.map_state == IsViewable && attributes.width == width &&
                               attributes.height == height &&
                               ((sdlFlags(running) & SDL_WINDOW_BORDERLESS) != 0) == borderless;
                    };
                    runWatched(
                        c.leave ? "put its window back with it iconified and shown again"
                                : "cover the display with its window iconified and shown again",
                        20, [&](RecordingApp& running, int) {
                            GameWindow* window = running.getWindow().get();
                            if (!window)
                                return false;
                            if (c.leave && step == 0 && shows(running, 400, 300, true)) {
                                Window id = 0;
                                Display* probe = nullptr;
                                if (!gameWindow(running, id, probe))
                                    return false;
                                // Iconified as the server has it, SDL not told yet: then Escape.
                                window->setMinimized(true);
                                XWindowAttributes attributes{};
                                for (int i = 0; i < 5000; ++i) {
                                    if (XGetWindowAttributes(probe, id, &attributes) &&
                                        attributes.map_state != IsViewable)
                                        break;
                                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                }
                                window->onEscapePressed();
                                if (c.again)
                                    window->setFullscreen(true);
                                step = 1;
                                return false;
                            }
                            // The player picks the window once the game idles as minimized.
                            if (manager.hasIconic() && window->isMinimized())
                                manager.showAgain();
                            if (c.again && step == 1 && manager.shownAgain() > 0 && window->isFullscreen() &&
                                shows(running, 400, 300, true)) {
                                window->onEscapePressed();
                                step = 2;
                                return false;
                            }
                            const int steps = c.again ? 2 : c.leave ? 1 : 0;
                            return step == steps && manager.shownAgain() > 0 && window->isFullscreen() != c.leave &&
                                   shows(running, c.width, c.height, !c.leave);
                        });
                },
                ::testing::ExitedWithCode(0), "the game ended as a quit does");
        }
    }
}

// The window manager keeps the window iconified, withholding the map the game asks for, as the game
// brings its minimized window back for a second start, or puts back the maximized window of a game
// that may not go full screen just as it is iconified. SDL's own restore waits for that map without
// end: the game goes on, and a quit signal then ends it as a quit does.
TEST_F(ApplicationWaitDeathTest, ARestoreOfAWindowKeptIconifiedHoldsNeitherTheGameNorItsQuit)
{
    struct Case
    {
        const char* name;
        const char* manifest;
        bool secondStart;
    };
    // Windowed, as a game that may not go full screen is.
    const Case cases[] = {
        {"a second start over the minimized game",
         "return { { name = 'SettingsManager' },"
         "         { name = 'GameWindow', width = 320, height = 240, fullScreenAllowed = false } }",
         true},
        {"maximized and iconified at once, the game not allowed full screen",
         "return { { name = 'SettingsManager' },"
         "         { name = 'GameWindow', width = 320, height = 240, fullScreenAllowed = false } }",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeManifest(".", c.manifest);
        EXPECT_EXIT(
            {
                useServer();
                RacingWindowManager::Setup setup;
                setup.mapsIconicWindows = false;
                RacingWindowManager manager(setup);
                if (!manager.start())
                    std::_Exit(6);
                int seenAt = 0;
                runWatched("go on for 20 passes with its window iconified", 10, [&](RecordingApp& running, int frame) {
                    GameWindow* window = running.getWindow().get();
                    if (!window || frame < 3)
                        return false;
                    if (frame == 3 && c.secondStart)
                        window->setMinimized(true);
                    else if (frame == 3)
                        manager.maximizeAndIconify();
                    if (seenAt == 0 && window->isMinimized() && manager.hasIconic()) {
                        if (c.secondStart)
                            window->onSecondInstance("");
                        seenAt = frame;
                    }
                    return seenAt > 0 && (!c.secondStart || manager.mapsWithheld() > 0) && frame >= seenAt + 20;
                });
            },
            ::testing::ExitedWithCode(0), "the game ended as a quit does");
    }
}

// Under a window manager that keeps no _NET_WM_STATE, SDL hears of its window shown again only by
// the map. The game restores the window by asking for the map and leaving it to SDL's events
// (SDL's own restore takes the map for itself and keeps the window minimized, so that its next
// minimize does nothing): the game sees its window minimized and back, over and over.
TEST_F(ApplicationWaitDeathTest, AWindowTheGameRestoresIsSeenBackAndMinimizesAgain)
{
    // Windowed: a full-screen game minimizes and restores itself as its focus goes and comes.
    writeManifest(".", "return { { name = 'SettingsManager' },"
                       "         { name = 'GameWindow', width = 320, height = 240, fullScreenAllowed = false } }");
    EXPECT_EXIT(
        {
            useServer();
            RacingWindowManager::Setup setup;
            setup.keepsNetState = false;
            RacingWindowManager manager(setup);
            if (!manager.start())
                std::_Exit(6);
            // Each round: minimize, seen minimized by all, restore, seen back by all.
            int round = 0;
            bool minimizing = false;
            bool restoring = false;
            runWatched("see its window minimized and back 3 times", 15, [&](RecordingApp& running, int frame) {
                GameWindow* window = running.getWindow().get();
                Window id = 0;
                Display* probe = nullptr;
                if (!window || frame < 3 || !gameWindow(running, id, probe))
                    return false;
                const WindowShown shown = windowShown(probe, id);
                const bool sdlMinimized = (sdlFlags(running) & SDL_WINDOW_MINIMIZED) != 0;
                if (!minimizing) {
                    window->setMinimized(true);
                    minimizing = true;
                } else if (!restoring && shown.iconic && !shown.viewable && sdlMinimized && window->isMinimized()) {
                    window->setMinimized(false);
                    restoring = true;
                } else if (restoring && !shown.iconic && shown.viewable && !sdlMinimized && !window->isMinimized()) {
                    minimizing = restoring = false;
                    ++round;
                }
                return round == 3;
            });
        },
        ::testing::ExitedWithCode(0), "the game ended as a quit does");
}

// The pixel the server shows at the middle of the window, as another client reads it back.
unsigned long pixelShownAtMiddle(Display* probe, Window window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(probe, window, &attributes))
        return ~0ul;
    XImage* image = XGetImage(probe, window, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return pixel;
}

// Whether the window covers the screen, as the server has it.
bool coversScreen(Display* probe, Window window)
{
    XWindowAttributes attributes{};
    XWindowAttributes root{};
    int x = 0;
    int y = 0;
    Window child = 0;
    return XGetWindowAttributes(probe, window, &attributes) &&
           XGetWindowAttributes(probe, DefaultRootWindow(probe), &root) &&
           XTranslateCoordinates(probe, window, DefaultRootWindow(probe), 0, 0, &x, &y, &child) && x <= 0 && y <= 0 &&
           x + attributes.width >= root.width && y + attributes.height >= root.height;
}

// A failed share over the full-screen game that draws: its failure is told (and its box shown)
// only over a frame the game drew once the server showed the window again where the window
// manager leaves it, and soon after: the window system's "restored" may come before the map, a
// window mapped again has lost its picture, and one put back over the screen after its map loses
// what was drawn before. A focus's loss told meanwhile (a full-screen game minimizes itself on it)
// leaves the restore on its way.
TEST_F(ApplicationOnAServerDeathTest, AFailedShareIsToldOverTheGameDrawnAgainOnceTheServerShowsIt)
{
    writeManifest(".", "return { { name = 'SettingsManager' }, { name = 'GameTree' }, { name = 'TaskManager' },"
                       "         { name = 'GameWindow', width = 320, height = 240, fullScreen = true },"
                       "         { name = 'Renderer' } }");
    using Restore = StandInWindowManager::Restore;
    struct Case
    {
        const char* name;
        Restore restore;
        // The held restore is let go once the game heard the focus lost, else a few passes after
        // SDL said the window restored (passes that draw into a window not shown), or once the
        // window mapped off the screen's corner has been drawn in.
        bool afterFocusLoss;
    };
    const Case cases[] = {
        {"a manager that maps at once", Restore::AtOnce, false},
        {"a manager that maps the window before its frame", Restore::FrameLast, false},
        {"the focus's loss told while the restore is held", Restore::Held, true},
        {"the focus's loss told while the window is mapped in a frame still hidden", Restore::FrameLast, true},
        {"a manager that maps the window off the screen's corner, then covers the screen", Restore::PlacedLast,
         false},
    };
    m_temp->write("path/xdg-open", "#!/bin/sh\nexit 1\n");
    ::chmod((*m_temp / "path/xdg-open").c_str(), 0700);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dataHome = m_dataHome / ("drawn" + std::to_string(++index));
        const auto shareOnce = [&c](RecordingApp& app) {
            app.realWindow = true;
            app.onFrame = [&c](RecordingApp& running, int frame) {
                const Color blue(1.0f, 0.0f, 0.0f, 1.0f);
                const Color green(1.0f, 0.0f, 1.0f, 0.0f);
                if (running.getRenderer())
                    running.getRenderer()->setClearColor(blue);
                if (frame < 3)
                    return running.stepLoop();
                GameWindow* window = running.getWindow().get();
                SDL_SysWMinfo info;
                SDL_VERSION(&info.version);
                Display* probe = XOpenDisplay(nullptr);
                if (!window || !probe || !running.getRenderer() ||
                    !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window->getNativeWindow()), &info) ||
                    info.subsystem != SDL_SYSWM_X11 || !window->isFullscreen() || !window->isActive()) {
                    std::fprintf(stderr, "no active full-screen game window drawn on the server\n");
                    std::_Exit(2);
                }
                const Window shownWindow = info.info.x11.window;
                using Clock = std::chrono::steady_clock;
                // Passes of the main loop ended since another client saw the window back over the
                // screen, and since it saw it mapped again.
                int passesBack = -1;
                int passesMapped = 0;
                struct Told
                {
                    bool done = false;
                    WindowShown shown;
                    bool coversScreen = false;
                    unsigned long pixel = 0;
                    int passesAfterBack = 0;
                } told;
                const auto tell = [&](const utf8string&) {
                    told.done = true;
                    told.shown = windowShown(probe, shownWindow);
                    told.coversScreen = coversScreen(probe, shownWindow);
                    told.pixel = pixelShownAtMiddle(probe, shownWindow);
                    told.passesAfterBack = passesBack;
                };
                if (!shellOpenSucceeded(shellOpen(window, "https://example.com/", "", "", tell)))
                    std::_Exit(4);
                bool iconified = false;
                int passesRestored = 0;
                Clock::time_point heldAt{};
                const Clock::time_point start = Clock::now();
                while (!told.done && Clock::now() - start < std::chrono::seconds(20)) {
                    running.stepLoop();
                    XSync(info.info.x11.display, False);
                    const WindowShown shown = windowShown(probe, shownWindow);
                    // Green from the iconify on: what the server shows green was drawn after it.
                    if (shown.iconic && !iconified) {
                        iconified = true;
                        running.getRenderer()->setClearColor(green);
                    }
                    // Back where the window manager leaves it: over the screen.
                    if (passesBack >= 0)
                        ++passesBack;
                    else if (iconified && shown.viewable && !shown.iconic && coversScreen(probe, shownWindow))
                        passesBack = 0;
                    if (iconified && shown.viewable && !shown.iconic)
                        ++passesMapped;
                    if (g_manager->holding()) {
                        if (heldAt == Clock::time_point{})
                            heldAt = Clock::now();
                        const bool sdlRestored =
                            (SDL_GetWindowFlags(static_cast<SDL_Window*>(window->getNativeWindow())) &
                             SDL_WINDOW_MINIMIZED) == 0;
                        passesRestored = sdlRestored ? passesRestored + 1 : 0;
                        if (c.afterFocusLoss && !window->isActive() && Clock::now() - heldAt > std::chrono::milliseconds(600)) {
                            // Past most of the second a restore is waited for: this start tells nothing.
                            std::fprintf(stderr, "the focus's loss came too late to try\n");
                            std::_Exit(8);
                        }
                        // A window mapped off the screen's corner is left there for passes
                        // enough to draw into it more than once.
                        if (c.afterFocusLoss                   ? !window->isActive()
                            : c.restore == Restore::PlacedLast ? passesMapped > 20
                                                               : passesRestored > 10)
                            g_manager->release();
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                const WindowShown now = windowShown(probe, shownWindow);
                XCloseDisplay(probe);
                const bool drawn = told.pixel == 0x00FF00ul;
                std::fprintf(stderr,
                             "told %d: viewable %d, iconic %d, covering the screen %d, pixel %06lx, %d passes "
                             "after the window was back; iconified %d times, iconic now %d\n",
                             told.done, told.shown.viewable, told.shown.iconic, told.coversScreen, told.pixel,
                             told.passesAfterBack,
                             g_manager->iconified(), now.iconic);
                // The frames it waits for are the passes that draw them, not the second a window
                // system that never shows the window is waited for.
                const bool ok = told.done && told.shown.viewable && !told.shown.iconic && told.coversScreen && drawn &&
                                told.passesAfterBack <= 20 && g_manager->iconified() == 1 && !now.iconic;
                std::fprintf(stderr, ok ? "told over the game drawn again\n" : "told otherwise\n");
                std::_Exit(ok ? 0 : 3);
            };
        };
        // A start whose focus's loss came too late (a machine busy for most of a second) is
        // made again.
        int status = -1;
        for (int start = 0; start < 5; ++start) {
            const pid_t game = fork();
            ASSERT_GE(game, 0);
            if (game == 0) {
                useServer();
                ::setenv("XDG_DATA_HOME", (dataHome + "/start" + std::to_string(start)).c_str(), 1);
                setRegistryRootFolder(RegistryRoot::LocalMachine, (dataHome + "/machine").c_str());
                setRegistryRootFolder(RegistryRoot::CurrentUser, (dataHome + "/user").c_str());
                const std::string path = *m_temp / "path";
                ::setenv("PATH", (path + ":" + std::getenv("PATH")).c_str(), 1);
                StandInWindowManager manager;
                manager.setRestore(c.restore);
                manager.grantFullscreen();
                if (!manager.start())
                    std::_Exit(6);
                g_manager = &manager;
                runApp(shareOnce);
                std::_Exit(7);
            }
            ASSERT_EQ(waitpid(game, &status, 0), game);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 8)
                break;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "; the game's lines above";
    }
}

// A process as /proc tells it: its parent, its group, whether it still runs (not a zombie
// nobody reaped).
struct ProcessEntry
{
    pid_t pid = 0;
    std::string name;
    pid_t parent = 0;
    pid_t group = 0;
    bool running = false;
};

std::vector<ProcessEntry> listProcesses()
{
    std::vector<ProcessEntry> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        // Read at once: the process may end meanwhile.
        const int fd =
            ::open((std::string("/proc/") + entry->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char bytes[1024];
        const ssize_t n = ::read(fd, bytes, sizeof bytes - 1);
        ::close(fd);
        if (n <= 0)
            continue;
        const std::string text(bytes, static_cast<std::size_t>(n));
        const std::size_t open = text.find('(');
        const std::size_t close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        ProcessEntry each;
        each.pid = pid;
        each.name = text.substr(open + 1, close - open - 1);
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        rest >> state >> each.parent >> each.group;
        each.running = state != 'Z' && state != 'X';
        found.push_back(each);
    }
    closedir(proc);
    return found;
}

// The box program's process started by that game; 0 while there is none.
pid_t findBox(pid_t game)
{
    for (const ProcessEntry& each : listProcesses())
        if (each.parent == game && each.name == "ovra-messagebox" && each.running)
            return each.pid;
    return 0;
}

// Processes of the group that still run.
int countRunningInGroup(pid_t group)
{
    int count = 0;
    for (const ProcessEntry& each : listProcesses())
        count += each.group == group && each.running ? 1 : 0;
    return count;
}

// Waits for every process of the group to end, at most 10 s: a member killed on a loaded machine
// may still be dying. The count that still runs.
int awaitGroupEnd(pid_t group)
{
    int left = countRunningInGroup(group);
    for (int waited = 0; left > 0 && waited < 10000; waited += 20) {
        usleep(20000);
        left = countRunningInGroup(group);
    }
    return left;
}

// The process's open descriptors on that folder or below it.
int countDescriptorsInto(pid_t pid, const std::string& folder)
{
    int count = 0;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* listing = opendir(fds.c_str());
    if (!listing)
        return -1;
    while (const dirent* entry = readdir(listing)) {
        char target[4096];
        const ssize_t length = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (length > 0 && std::string(target, static_cast<std::size_t>(length)).rfind(folder, 0) == 0)
            ++count;
    }
    closedir(listing);
    return count;
}

// The top-level window of that name on the server (a box, with no window manager); 0 when none.
Window findNamedWindow(Display* display, const char* name)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* each = nullptr;
        if (XFetchName(display, children[i], &each) && each) {
            if (std::strcmp(each, name) == 0)
                found = children[i];
            XFree(each);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The process id the window's owner gave it (_NET_WM_PID); 0 without one.
long windowProcess(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && items == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

// Runs xdotool with the arguments on the server; whether it succeeded.
bool xdotool(const std::string& display, const std::string& arguments)
{
    const std::string program = testing::findInPath("xdotool");
    if (program.empty())
        return false;
    const std::string command = "DISPLAY=" + display + " " + program + " " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The top-level window of that name once the server shows it (a box's, with no window manager);
// 0 when none showed within 10 s.
Window awaitShownWindow(Display* display, const char* name)
{
    for (int waited = 0; waited < 10000; waited += 20) {
        const Window found = findNamedWindow(display, name);
        XWindowAttributes shown;
        if (found && XGetWindowAttributes(display, found, &shown) && shown.map_state == IsViewable)
            return found;
        usleep(20000);
    }
    return 0;
}

// The game's top-level window once the server shows it; 0 when none showed within 20 s.
Window awaitGameWindow(Display* display, pid_t game)
{
    for (int waited = 0; waited < 20000; waited += 20) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                if (windowProcess(display, children[i]) == game &&
                    XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
            }
        if (children)
            XFree(children);
        if (found)
            return found;
        usleep(20000);
    }
    return 0;
}

// X errors ignored while it lives: a window looked at may go meanwhile (a box's, the game's
// first), no reason to end.
struct QuietXErrors
{
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    ~QuietXErrors() { XSetErrorHandler(previous); }
};

// The pixel the server shows at a point of the window; ~0 when it cannot be read.
unsigned long pixelAt(Display* display, Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

// One click on a box's OK (the middle of its foot), once the box has drawn its button there: it
// differs from the box's ground at its corner. False when it never did in 10 s.
bool clickOK(Display* display, const std::string& server, Window box)
{
    XWindowAttributes boxAt;
    if (!XGetWindowAttributes(display, box, &boxAt))
        return false;
    const int okX = boxAt.width / 2;
    const int okY = boxAt.height - 30;
    bool drawn = false;
    for (int waited = 0; !drawn && waited < 10000; waited += 20) {
        const unsigned long ground = pixelAt(display, box, 1, 1);
        const unsigned long ok = pixelAt(display, box, okX, okY);
        drawn = ground != ~0ul && ok != ~0ul && ok != ground;
        if (!drawn)
            usleep(20000);
    }
    if (!drawn)
        return false;
    Window child = 0;
    int x = 0;
    int y = 0;
    XTranslateCoordinates(display, box, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return xdotool(server, "mousemove " + std::to_string(x + okX) + " " + std::to_string(y + okY) + " click 1");
}

// The game of each case: a window on the test's server, its saves guarded against a second
// copy, and a box shown from the main loop's second pass, as a script's showMessageBox or a
// failed share shows one.
class ApplicationBoxTest : public ApplicationOnAServerDeathTest
{
protected:
    void SetUp() override
    {
        ApplicationOnAServerDeathTest::SetUp();
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string(m_runtime.path()));
        writeManifest(".", "return { { name = 'Application', gameId = 'Boxed' }, { name = 'CheckInstance' },"
                           "         { name = 'SettingsManager' },"
                           "         { name = 'GameWindow', width = 320, height = 240, fullScreen = false },"
                           "         { name = 'Renderer' } }");
    }
    void TearDown() override
    {
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
        ApplicationOnAServerDeathTest::TearDown();
    }

    // The game in a child process; it ends 0 once it saved and ended as a quit does, right
    // after the box, the box answering Cancel (closed).
    pid_t startGame(bool assertion = false)
    {
        const pid_t child = fork();
        if (child != 0)
            return child;
        useServer();
        setPlatformServices(nullptr); // chosen anew, on the server
        int answer = 0;
        int passesAfterBox = -1;
        const int status = runApp([&](RecordingApp& app) {
            app.realWindow = true;
            app.onFrame = [&](RecordingApp& running, int pass) {
                if (passesAfterBox >= 0)
                    ++passesAfterBox;
                if (pass == 2) {
                    // A closed assertion dialog answers Debug: the assertion refuses its operation.
                    if (assertion)
                        answer = reportAssertion("Boxed.cpp", "share", "opened", "Sharing did not work", 1)
                                     ? MessageBoxResultCancel
                                     : MessageBoxResultOk;
                    else
                        answer = showMessageBox("Sharing did not work", "Sharing", MessageBoxOk);
                    passesAfterBox = 0;
                }
                // Never ended but by the quit.
                return running.stepLoop();
            };
        });
        const bool asAQuit = status == 0 && countPhase("saveState") == 1 &&
                             answer == MessageBoxResultCancel && passesAfterBox == 0;
        if (!asAQuit) {
            std::fprintf(stderr,
                         "status %d, saved %d times, box answered %d, %d passes after the box (SDL: %s)\n",
                         status, countPhase("saveState"), answer, passesAfterBox, SDL_GetError());
            for (const std::string& line : m_log)
                std::fprintf(stderr, "%s\n", line.c_str());
        }
        std::_Exit(asAQuit ? 0 : 3);
    }

    // The box program the game started, once it runs; 0 when none came within 20 s.
    static pid_t awaitBox(pid_t game)
    {
        for (int waited = 0; waited < 20000; waited += 20) {
            if (const pid_t box = findBox(game))
                return box;
            usleep(20000);
        }
        return 0;
    }

    // The game's process as the case left it: whatever still runs of it (a failed case's)
    // ends with the case, its box first.
    struct GameProcess
    {
        pid_t pid = 0;
        bool reaped = false;
        ~GameProcess()
        {
            if (pid <= 0 || reaped)
                return;
            for (pid_t box = findBox(pid); box != 0; box = findBox(pid))
                kill(-box, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        // Waits for its end, at most the time given; its status, or -1 when it still runs.
        int waitForEnd(int ms)
        {
            int status = 0;
            for (int waited = 0; waited <= ms; waited += 20) {
                if (waitpid(pid, &status, WNOHANG) == pid) {
                    reaped = true;
                    return status;
                }
                usleep(20000);
            }
            return -1;
        }
    };

    std::string savesFolder() const
    {
        return std::filesystem::weakly_canonical(m_dataHome.path() + "/Quorvane/Games/Boxed").string();
    }

    testing::TempFolder m_runtime;
};

// A quit signal (a logout, kill) while a box is up, a script's or the assertion dialog, closes
// the box and ends the game as a quit does, saved, with status 0, at the pass the box was shown
// in; nothing of the box stays. A second start while the box is up hears the game take its
// command line.
TEST_F(ApplicationBoxTest, AQuitSignalClosesTheBoxAndEndsTheGameAsAQuitDoes)
{
    for (const bool assertion : {false, true}) {
        SCOPED_TRACE(assertion ? "the assertion dialog" : "a script's box");
        GameProcess game{startGame(assertion)};
        ASSERT_GT(game.pid, 0);
        const pid_t box = awaitBox(game.pid);
        ASSERT_GT(box, 0) << "the game showed no box";
        ASSERT_GT(countDescriptorsInto(game.pid, savesFolder()), 0) << "the game holds no guard of its saves";
        EXPECT_EQ(countDescriptorsInto(box, savesFolder()), 0) << "the box holds the saves' lock";
        SingleInstanceGuard second;
        EXPECT_TRUE(second.checkOtherInstance("Boxed", "again", utf8string(savesFolder())));
        EXPECT_TRUE(second.handedOver()) << "the game under its box did not answer a second start";
        ASSERT_EQ(kill(game.pid, SIGTERM), 0);
        // Generous for a loaded machine; the game needs a few looks at the box.
        const int status = game.waitForEnd(15000);
        ASSERT_NE(status, -1) << "the game still ran 15 s after the quit signal";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        const int left = awaitGroupEnd(box);
        if (left > 0)
            kill(-box, SIGKILL);
        EXPECT_EQ(left, 0) << "the box outlived the game";
    }
}

// The game killed outright while its box is up: the box goes with it, and nothing holds the
// saves' lock, so the next start is the game.
TEST_F(ApplicationBoxTest, ABoxDiesWithAKilledGameAndHoldsNothingOfIt)
{
    GameProcess game{startGame()};
    ASSERT_GT(game.pid, 0);
    const pid_t box = awaitBox(game.pid);
    ASSERT_GT(box, 0) << "the game showed no box";
    ASSERT_GT(countDescriptorsInto(game.pid, savesFolder()), 0) << "the game holds no guard of its saves";
    ASSERT_EQ(kill(game.pid, SIGKILL), 0);
    ASSERT_EQ(game.waitForEnd(15000) != -1, true) << "the killed game was not reaped";
    const int left = awaitGroupEnd(box);
    if (left > 0)
        kill(-box, SIGKILL);
    EXPECT_EQ(left, 0) << "processes of the box outlived the killed game";
    SingleInstanceGuard next;
    EXPECT_FALSE(next.checkOtherInstance("Boxed", "next", utf8string(savesFolder())));
    EXPECT_TRUE(next.holdsGuard()) << next.getGuardFailure();
}

// A share button whose address does not open (no program to open it is found): each click the
// game's input handler delivers to it shares once, and the failure shows a box at once. The
// answers go down the pipe, a line each.
class ShareOnEachClick : public iInputListener
{
public:
    ShareOnEachClick(int pipe) : m_pipe(pipe) {}
    bool onMouseLeftUp(const MouseMessageData*) override
    {
        shellOpen(nullptr, "https://example.com/", "", "", [this](const utf8string&) {
            const int answer = showMessageBox("Sharing did not work", "Sharing", MessageBoxOk);
            answered = true;
            const std::string line = std::to_string(answer) + "\n";
            if (::write(m_pipe, line.data(), line.size()) < 0)
                std::_Exit(4);
        });
        return true;
    }
    bool answered = false;

private:
    int m_pipe;
};

// Quick clicks on a share button, all of them in the game's queues before it acts on the first
// (a busy game takes them in one pass, and its input handler holds the rest while the first one's
// box is up): one share, one box, and the clicks behind the first act on nothing once it closed.
TEST_F(ApplicationBoxTest, ClicksQueuedBeforeTheFirstShareIsActedOnShowOneBox)
{
    if (testing::findInPath("xdotool").empty()) {
        if (std::getenv("CI"))
            FAIL() << "xdotool is missing; scripts/setup-deps installs it (package xdotool)";
        GTEST_SKIP() << "*** xdotool is missing (apt-get install xdotool): the click test did NOT run ***";
    }
    writeManifest(".", "return { { name = 'Application', gameId = 'Boxed' }, { name = 'CheckInstance' },"
                       "         { name = 'SettingsManager' }, { name = 'GameTree' }, { name = 'TaskManager' },"
                       "         { name = 'GameWindow', width = 320, height = 240, fullScreen = false },"
                       "         { name = 'InputHandler' }, { name = 'Renderer' } }");
    const std::string noOpener = *m_temp / "no-opener";
    m_temp->write("no-opener/.keep", "");
    constexpr int Clicks = 5;
    int answers[2];
    ASSERT_EQ(::pipe(answers), 0);
    // The game says it is ready for the clicks: anything it took before its first pass would
    // act on them as they came.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    GameProcess game{fork()};
    ASSERT_GE(game.pid, 0);
    if (game.pid == 0) {
        ::close(answers[0]);
        ::close(ready[0]);
        useServer();
        ::setenv("PATH", noOpener.c_str(), 1);
        setPlatformServices(nullptr);
        ShareOnEachClick share(answers[1]);
        int passesAfterBox = 0;
        const int status = runApp([&](RecordingApp& app) {
            app.realWindow = true;
            app.onStart = [&share](RecordingApp& running) {
                if (!running.getInputHandler())
                    std::_Exit(5);
                running.getInputHandler()->addGlobalListener(&share);
            };
            app.onFrame = [&](RecordingApp& running, int pass) {
                if (pass == 1) {
                    // Every click in SDL's queue before the first pass takes them.
                    if (::write(ready[1], "r", 1) != 1)
                        std::_Exit(4);
                    int queued = 0;
                    for (int waited = 0; queued < Clicks; waited += 5) {
                        if (waited > 20000) {
                            std::fprintf(stderr, "%d of the clicks reached the game in 20 s\n", queued);
                            std::_Exit(6);
                        }
                        usleep(5000);
                        SDL_PumpEvents();
                        queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONUP);
                    }
                }
                // The clicks behind the box act, if at all, in the pass of the box or the next.
                if (share.answered && ++passesAfterBox > 3)
                    return false;
                return running.stepLoop();
            };
        });
        std::_Exit(status);
    }
    ::close(answers[1]);
    ::close(ready[1]);
    pollfd readiness{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&readiness, 1, 20000), 1) << "the game never came to its first pass";
    ::close(ready[0]);
    Display* display = m_keeper;
    QuietXErrors quietErrors;
    const Window gameWindow = awaitGameWindow(display, game.pid);
    ASSERT_TRUE(gameWindow) << "the game's window never showed";
    XWindowAttributes where;
    ASSERT_TRUE(XGetWindowAttributes(display, gameWindow, &where));
    ASSERT_TRUE(xdotool(m_server.display, "mousemove " + std::to_string(where.x + 10) + " " +
                                              std::to_string(where.y + 10) + " click --repeat " +
                                              std::to_string(Clicks) + " --delay 100 1"));
    const pid_t box = awaitBox(game.pid);
    ASSERT_GT(box, 0) << "the clicks showed no box";
    const Window boxWindow = awaitShownWindow(display, "Sharing");
    ASSERT_TRUE(boxWindow) << "the box's window never showed";
    ASSERT_TRUE(clickOK(display, m_server.display, boxWindow));
    // Until the game ends: every further box is one more share.
    int moreBoxes = 0;
    int status = -1;
    for (int waited = 0; status == -1 && waited < 20000; waited += 20) {
        const pid_t another = findBox(game.pid);
        if (another != 0 && another != box) {
            ++moreBoxes;
            kill(-another, SIGKILL);
            while (countRunningInGroup(another) > 0)
                usleep(10000);
        }
        status = game.waitForEnd(0);
        if (status == -1)
            usleep(20000);
    }
    ASSERT_NE(status, -1) << "the game still ran 20 s after its box";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::string told;
    char bytes[256];
    ssize_t n = 0;
    while ((n = ::read(answers[0], bytes, sizeof bytes)) > 0)
        told.append(bytes, static_cast<std::size_t>(n));
    ::close(answers[0]);
    EXPECT_EQ(moreBoxes, 0);
    EXPECT_EQ(told, std::to_string(MessageBoxResultOk) + "\n") << "the boxes' answers, a line each";
}

// What a share button does when the share fails: each click the game hears shows a box. The
// answers go down the pipe, a line each.
class BoxOnEachClick : public iMessageListener
{
public:
    explicit BoxOnEachClick(int pipe) : m_pipe(pipe) {}
    void onMessage(const Message& message) override
    {
        if (message.getId() != MsgMouseLeftUp)
            return;
        const int answer = showMessageBox("Sharing did not work", "Sharing", MessageBoxOk);
        const std::string line = std::to_string(answer) + "\n";
        if (::write(m_pipe, line.data(), line.size()) < 0)
            std::_Exit(4);
    }

private:
    int m_pipe;
};

// Quick clicks on the game, the second and later ones made while the box is up: the box
// belongs to the game's window, its OK answers the first click on it, and the clicks meant
// for it do nothing afterwards: one box, one share.
TEST_F(ApplicationBoxTest, QuickClicksShowOneBoxWhoseOKAnswersItsFirstClick)
{
    if (testing::findInPath("xdotool").empty()) {
        if (std::getenv("CI"))
            FAIL() << "xdotool is missing; scripts/setup-deps installs it (package xdotool)";
        GTEST_SKIP() << "*** xdotool is missing (apt-get install xdotool): the click test did NOT run ***";
    }
    int answers[2];
    ASSERT_EQ(::pipe(answers), 0);
    // The game says when its listener is in and a pass of its main loop has run.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    GameProcess game{fork()};
    ASSERT_GE(game.pid, 0);
    if (game.pid == 0) {
        ::close(answers[0]);
        ::close(ready[0]);
        useServer();
        setPlatformServices(nullptr);
        BoxOnEachClick clicks(answers[1]);
        const int status = runApp([&](RecordingApp& app) {
            app.realWindow = true;
            app.onStart = [&clicks](RecordingApp& running) { running.addListener(&clicks); };
            app.onFrame = [&](RecordingApp& running, int pass) {
                const bool goOn = running.stepLoop();
                if (pass == 1 && ::write(ready[1], "r", 1) != 1)
                    std::_Exit(4);
                return goOn;
            };
        });
        std::_Exit(status);
    }
    ::close(answers[1]);
    ::close(ready[1]);
    pollfd readiness{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&readiness, 1, 20000), 1) << "the game never ran a pass";
    ::close(ready[0]);
    Display* display = m_keeper;
    QuietXErrors quietErrors;

    const Window gameWindow = awaitGameWindow(display, game.pid);
    ASSERT_TRUE(gameWindow) << "the game's window never showed";

    XWindowAttributes where;
    ASSERT_TRUE(XGetWindowAttributes(display, gameWindow, &where));
    // Clear of the box, which comes up over the middle of the game's window.
    ASSERT_TRUE(xdotool(m_server.display, "mousemove " + std::to_string(where.x + 10) + " " +
                                              std::to_string(where.y + 10) +
                                              " click --repeat 5 --delay 100 1"));
    const pid_t box = awaitBox(game.pid);
    ASSERT_GT(box, 0) << "the clicks showed no box";
    // The box, drawn, belongs to the game's window.
    const Window boxWindow = awaitShownWindow(display, "Sharing");
    ASSERT_TRUE(boxWindow) << "the box's window never showed";
    Window owner = 0;
    XGetTransientForHint(display, boxWindow, &owner);
    EXPECT_EQ(owner, gameWindow) << "a window manager could keep the box under a full-screen game";

    ASSERT_TRUE(clickOK(display, m_server.display, boxWindow));
    const int stillUp = awaitGroupEnd(box);
    EXPECT_EQ(stillUp, 0) << "OK did not answer its first click";
    if (stillUp > 0)
        kill(-box, SIGKILL);
    // Passes of the game go by; whatever box comes up now is one more share.
    int moreBoxes = 0;
    for (int waited = 0; waited < 1500; waited += 20) {
        if (const pid_t another = findBox(game.pid)) {
            ++moreBoxes;
            kill(-another, SIGKILL);
            while (countRunningInGroup(another) > 0)
                usleep(10000);
        }
        usleep(20000);
    }
    ASSERT_EQ(kill(game.pid, SIGTERM), 0);
    const int status = game.waitForEnd(15000);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::string told;
    char bytes[256];
    ssize_t n = 0;
    while ((n = ::read(answers[0], bytes, sizeof bytes)) > 0)
        told.append(bytes, static_cast<std::size_t>(n));
    ::close(answers[0]);
    EXPECT_EQ(moreBoxes, 0);
    EXPECT_EQ(told, std::to_string(MessageBoxResultOk) + "\n") << "the boxes' answers, a line each";
}

// The player's click made with XTest (the library xdotool uses), at once: a program started for it
// would come tens of milliseconds late. False without the library or its extension.
bool clickAt(Display* display, int x, int y)
{
    using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
    using FakeButton = int (*)(Display*, unsigned int, Bool, unsigned long);
    static void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW);
    if (!xtst)
        return false;
    auto motion = reinterpret_cast<FakeMotion>(::dlsym(xtst, "XTestFakeMotionEvent"));
    auto button = reinterpret_cast<FakeButton>(::dlsym(xtst, "XTestFakeButtonEvent"));
    if (!motion || !button)
        return false;
    const bool sent = motion(display, -1, x, y, 0) && button(display, 1, True, 0) && button(display, 1, False, 0);
    // Made once the server answers: the game's connection has the click from then on.
    XSync(display, False);
    return sent;
}

// Whether the window's unmap or destroy came to the display, which hears of its structure, within
// 10 s.
bool awaitWindowGone(Display* display, Window window)
{
    for (int waited = 0; waited < 10000; waited += 1) {
        XEvent event;
        while (XCheckWindowEvent(display, window, StructureNotifyMask, &event))
            if (event.type == UnmapNotify || event.type == DestroyNotify)
                return true;
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        ::poll(&readable, 1, 1);
    }
    return false;
}

// A share button that fails and a Back button side by side, as the game's input handler delivers
// their clicks: a click shows a box when the last one did not, and is a Back otherwise. What each
// did goes down the pipe, a line each.
class BoxThenBack : public iInputListener
{
public:
    explicit BoxThenBack(int pipe) : m_pipe(pipe) {}
    bool onMouseLeftUp(const MouseMessageData*) override
    {
        m_showsBox = !m_showsBox;
        const std::string line =
            m_showsBox ? "box " + std::to_string(showMessageBox("Sharing did not work", "Sharing", MessageBoxOk)) + "\n"
                       : std::string("back\n");
        if (::write(m_pipe, line.data(), line.size()) < 0)
            std::_Exit(4);
        return true;
    }

private:
    int m_pipe;
    bool m_showsBox = false;
};

// The player clicks OK, then Back on the game: at once as the box's window goes, and 50 ms after.
// The box's window gone, the click is the player's answer to the game, not to the box, and acts,
// however long the game took to see its box program end: here the box program ends only once
// the click is made, as on a machine too busy to run the game meanwhile.
TEST_F(ApplicationBoxTest, AClickMadeOnceTheBoxHasGoneActs)
{
    if (testing::findInPath("xdotool").empty()) {
        if (std::getenv("CI"))
            FAIL() << "xdotool is missing; scripts/setup-deps installs it (package xdotool)";
        GTEST_SKIP() << "*** xdotool is missing (apt-get install xdotool): the click test did NOT run ***";
    }
    writeManifest(".", "return { { name = 'Application', gameId = 'Boxed' }, { name = 'CheckInstance' },"
                       "         { name = 'SettingsManager' }, { name = 'GameTree' }, { name = 'TaskManager' },"
                       "         { name = 'GameWindow', width = 320, height = 240, fullScreen = false },"
                       "         { name = 'InputHandler' }, { name = 'Renderer' } }");
    const std::string boxProgram = findBoxProgram();
    ASSERT_FALSE(boxProgram.empty()) << "the build made no box program";
    // The box program, held once its box has gone until the test says the click was made.
    const std::string clicked = *m_temp / "clicked";
    ASSERT_EQ(::mkfifo(clicked.c_str(), 0600), 0);
    const std::string heldBox = m_temp->write(
        "held-box", "#!/bin/bash\n'" + boxProgram + "' \"$@\"\nstatus=$?\nexec 3<>'" + clicked +
                        "'\nread -t 20 -u 3 line\nexit $status\n");
    ::chmod(heldBox.c_str(), 0700);
    // Open for both ends: the line waits there for a box program that has not opened it yet.
    const int toBox = ::open(clicked.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(toBox, 0);
    int lines[2];
    ASSERT_EQ(::pipe(lines), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    GameProcess game{fork()};
    ASSERT_GE(game.pid, 0);
    if (game.pid == 0) {
        ::close(lines[0]);
        ::close(ready[0]);
        useServer();
        setPlatformServices(nullptr);
        setBoxProgramOverride(heldBox);
        BoxThenBack buttons(lines[1]);
        const int status = runApp([&](RecordingApp& app) {
            app.realWindow = true;
            app.onStart = [&buttons](RecordingApp& running) {
                if (!running.getInputHandler())
                    std::_Exit(5);
                running.getInputHandler()->addGlobalListener(&buttons);
            };
            app.onFrame = [&](RecordingApp& running, int pass) {
                const bool goOn = running.stepLoop();
                if (pass == 1 && ::write(ready[1], "r", 1) != 1)
                    std::_Exit(4);
                return goOn;
            };
        });
        std::_Exit(status);
    }
    ::close(lines[1]);
    ::close(ready[1]);
    pollfd readiness{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&readiness, 1, 20000), 1) << "the game never ran a pass";
    ::close(ready[0]);
    Display* display = m_keeper;
    QuietXErrors quietErrors;
    const Window gameWindow = awaitGameWindow(display, game.pid);
    ASSERT_TRUE(gameWindow) << "the game's window never showed";
    XWindowAttributes where;
    ASSERT_TRUE(XGetWindowAttributes(display, gameWindow, &where));
    // Clear of the box, which comes up over the middle of the game's window.
    const int x = where.x + 10;
    const int y = where.y + 10;

    std::string told;
    // The next line the game tells, waiting at most 20 s; empty when none came.
    auto nextLine = [&]() {
        for (int waited = 0; told.find('\n') == std::string::npos && waited < 20000; waited += 20) {
            pollfd readable{lines[0], POLLIN, 0};
            char bytes[64];
            if (::poll(&readable, 1, 20) == 1) {
                const ssize_t n = ::read(lines[0], bytes, sizeof bytes);
                if (n <= 0)
                    break;
                told.append(bytes, static_cast<std::size_t>(n));
            }
        }
        const std::size_t end = told.find('\n');
        if (end == std::string::npos)
            return std::string();
        const std::string line = told.substr(0, end);
        told.erase(0, end + 1);
        return line;
    };
    for (const int afterMs : {0, 50}) {
        SCOPED_TRACE("Back clicked " + std::to_string(afterMs) + " ms after the box's window went");
        ASSERT_TRUE(clickAt(display, x, y)) << "XTest is missing: libXtst.so.6 or the server's extension";
        const Window boxWindow = awaitShownWindow(display, "Sharing");
        ASSERT_TRUE(boxWindow) << "the click showed no box";
        XSelectInput(display, boxWindow, StructureNotifyMask);
        XSync(display, False);
        ASSERT_TRUE(clickOK(display, m_server.display, boxWindow));
        ASSERT_TRUE(awaitWindowGone(display, boxWindow)) << "the box's window stayed 10 s after OK";
        if (afterMs > 0)
            usleep(afterMs * 1000);
        ASSERT_TRUE(clickAt(display, x, y));
        ASSERT_EQ(::write(toBox, "\n", 1), 1);
        EXPECT_EQ(nextLine(), "box " + std::to_string(MessageBoxResultOk));
        EXPECT_EQ(nextLine(), "back") << "the click made once the box had gone did nothing";
    }
    ASSERT_EQ(kill(game.pid, SIGTERM), 0);
    const int status = game.waitForEnd(15000);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ::close(lines[0]);
    ::close(toBox);
}

} // namespace
} // namespace Ovra
