// The application's run on a real X server without a window manager (Xvfb of the test's own),
// each case in a child process: the game's end there is its exit status.
#include "app/Application.h"

#include "platform/SystemServices.h"
#include "render/Renderer.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/XvfbTesting.h"
#include "window/GameWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    }

    // In the child: the game's window on the server.
    void useServer()
    {
        ::setenv("DISPLAY", m_server.display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
    }

    testing::XvfbServer m_server;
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
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureRedirectMask);
        XSync(m_display, False);
        m_thread = std::thread([this] { run(); });
        return true;
    }
    int iconified() const { return m_iconified; }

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
    void run()
    {
        while (!m_stop) {
            while (XPending(m_display)) {
                XEvent e;
                XNextEvent(m_display, &e);
                if (e.type == MapRequest) {
                    setState(e.xmaprequest.window, NormalState);
                    XMapWindow(m_display, e.xmaprequest.window);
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
                    setState(e.xclient.window, IconicState);
                    XUnmapWindow(m_display, e.xclient.window);
                    ++m_iconified;
                }
                XFlush(m_display);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    Display* m_display = XOpenDisplay(nullptr);
    Atom m_wmState = 0;
    Atom m_changeState = 0;
    Atom m_netState = 0;
    Atom m_hidden = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_iconified{0};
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
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings of a case's game, full screen or not, are not the next one's.
        const std::string dataHome = m_dataHome / ("case" + std::to_string(++index));
        m_temp->write("path/xdg-open", std::string("#!/bin/sh\n") + c.opener + "\n");
        ::chmod((*m_temp / "path/xdg-open").c_str(), 0700);
        const auto shareOften = [this, &c](RecordingApp& app) {
            app.realWindow = true;
            app.onFrame = [this, &c](RecordingApp& running, int frame) {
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
                int told = 0;
                int unexpected = 0;
                for (int share = 0; share < c.shares; ++share) {
                    const int result = shellOpen(window, "https://example.com/", "", "",
                                                 [&told](const utf8string&) { ++told; });
                    if (!shellOpenSucceeded(result))
                        std::_Exit(4);
                    // The opener has ended; the main loop has not heard of it yet.
                    siginfo_t ended{};
                    if (::waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT) != 0)
                        std::_Exit(5);
                    WindowShown shown;
                    int pass = 0;
                    for (; pass < 400; ++pass) {
                        running.stepLoop();
                        XSync(info.info.x11.display, False);
                        shown = windowShown(probe, info.info.x11.window);
                        // And SDL has seen the window as it is: a share made before SDL saw the window
                        // back would find it minimized still.
                        const bool heard = (c.manager ? g_manager->iconified() > share : pass > 50) &&
                                           ((SDL_GetWindowFlags(static_cast<SDL_Window*>(window->getNativeWindow())) &
                                             SDL_WINDOW_MINIMIZED) != 0) == c.iconic;
                        if (heard && shown.iconic == c.iconic && shown.viewable == !c.iconic &&
                            window->isMinimized() == c.minimized)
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
                const bool opened = std::string(c.opener) == "exit 0";
                std::fprintf(stderr, "%d of %d shares ended otherwise; told %d\n", unexpected, c.shares, told);
                std::_Exit(unexpected == 0 && told == (opened ? 0 : c.shares) ? 0 : 3);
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

} // namespace
} // namespace Ovra
