// A share over the full-screen game on a real X server, under a window manager of the test's own:
// the game minimizes as the window system does, and a failed share is told over the game shown
// and drawn again. Each case's game runs in a child process.
#include "app/Application.h"

#include "core/Clock.h"
#include "core/MessageBoxCodes.h"
#include "platform/PlatformServices.h"
#include "platform/SystemServices.h"
#include "render/Renderer.h"
#include "window/GameWindow.h"
#include "window/WindowShowState.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Xlib's macros (None, Status, Bool) after the engine's headers.
#include <X11/keysym.h>

#include "testing/ApplicationOnAServer.h"
#include "testing/StandInWindowManager.h"
#include "testing/XClientTesting.h"

namespace Ovra {
namespace {

using testing::ApplicationOnAServerDeathTest;
using testing::RecordingApp;
using testing::WindowShown;
using testing::coversScreen;
using testing::windowShown;

// A window manager of the test's own: it maps the windows that ask to be mapped and iconifies
// (unmaps, WM_STATE iconic, _NET_WM_STATE hidden) those that ask for that, as a desktop's does; a
// window shown takes the focus, and as a box over another window goes, the focus goes back to
// that window.
class IconifyingWindowManager final : public testing::StandInWindowManager
{
public:
    IconifyingWindowManager() { m_rootEvents |= SubstructureNotifyMask; }
    ~IconifyingWindowManager() override { stop(); }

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
    // Puts each box in a frame with a title bar, as a reparenting desktop does. Chosen before
    // start().
    void frameBoxes() { m_frameBoxes = true; }
    // Whether a restore is held back now.
    bool holding() const { return m_held != 0; }
    void release() { m_release = true; }

private:
    bool asksFullscreen(Window window)
    {
        const std::vector<Atom> states = netStates(window);
        return std::find(states.begin(), states.end(), m_fullscreen) != states.end();
    }
    // A window mapped off the screen's corner that is put back over the screen only on release:
    // what it asks meanwhile (SDL asks for full screen again as the window is restored) waits.
    bool placingLater(Window window) const { return m_restore == Restore::PlacedLast && m_held == window; }
    // A frame the size of the screen at its corner, the window at the frame's.
    void frame(Window window)
    {
        XWindowAttributes root{};
        XGetWindowAttributes(m_display, DefaultRootWindow(m_display), &root);
        putInFrame(window, 0, 0, static_cast<unsigned>(root.width), static_cast<unsigned>(root.height), 0, 0,
                   0);
    }
    // A frame with a title bar around the box, told of the box's going.
    void frameBox(Window box)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_display, box, &attributes);
        const Window frame =
            putInFrame(box, attributes.x, attributes.y, static_cast<unsigned>(attributes.width),
                       static_cast<unsigned>(attributes.height + 20), 0, 20, 0x808080);
        XSelectInput(m_display, frame, SubstructureRedirectMask | SubstructureNotifyMask);
    }
    // The focus back to the window a box was over, as the box goes.
    void boxGone(Window box, bool destroyed)
    {
        const auto found = m_boxes.find(box);
        if (found == m_boxes.end())
            return;
        const Window owner = found->second;
        m_boxes.erase(found);
        // Its window id may come again with the next box.
        m_mapped.erase(std::remove(m_mapped.begin(), m_mapped.end(), box), m_mapped.end());
        dropFrame(box, destroyed);
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_display, owner, &attributes) && attributes.map_state == IsViewable)
            giveFocus(owner);
    }
    void handle(const XEvent& e) override
    {
        if (e.type == MapRequest) {
            const Window window = e.xmaprequest.window;
            const bool again = std::find(m_mapped.begin(), m_mapped.end(), window) != m_mapped.end();
            // A box: a window kept above another this manager shows (SDL keeps the game's window
            // above the root).
            Window owner = 0;
            if (!XGetTransientForHint(m_display, window, &owner) ||
                std::find(m_mapped.begin(), m_mapped.end(), owner) == m_mapped.end())
                owner = 0;
            if (owner != 0)
                m_boxes[window] = owner;
            if (!again) {
                m_mapped.push_back(window);
                if (m_grantFullscreen && asksFullscreen(window))
                    coverScreen(window);
                if (m_restore == Restore::FrameLast && owner == 0)
                    frame(window);
                if (m_frameBoxes && owner != 0)
                    frameBox(window);
            }
            if (again && m_restore != Restore::AtOnce) {
                if (m_restore == Restore::FrameLast) {
                    setState(window, NormalState);
                    XMapWindow(m_display, window);
                } else if (m_restore == Restore::PlacedLast) {
                    XMoveWindow(m_display, window, 1, 20);
                    show(window);
                }
                m_held = window;
            } else {
                show(window);
            }
        } else if (e.type == UnmapNotify) {
            boxGone(e.xunmap.window, false);
        } else if (e.type == DestroyNotify) {
            boxGone(e.xdestroywindow.window, true);
        } else if (e.type == ConfigureRequest && placingLater(e.xconfigurerequest.window)) {
            // Put over the screen on release.
        } else if (e.type == ConfigureRequest) {
            configureAsAsked(e.xconfigurerequest);
        } else if (m_grantFullscreen && e.type == ClientMessage && e.xclient.message_type == m_netState &&
                   e.xclient.data.l[0] != 0 &&
                   (static_cast<Atom>(e.xclient.data.l[1]) == m_fullscreen ||
                    static_cast<Atom>(e.xclient.data.l[2]) == m_fullscreen)) {
            if (!placingLater(e.xclient.window))
                coverScreen(e.xclient.window);
        } else if (e.type == ClientMessage && e.xclient.message_type == m_changeState &&
                   e.xclient.data.l[0] == IconicState) {
            iconify(e.xclient.window);
        }
    }
    void betweenEvents() override
    {
        if (m_held == 0 || !m_release)
            return;
        if (m_restore == Restore::PlacedLast)
            coverScreen(m_held);
        else
            show(m_held);
        m_held = 0;
        m_release = false;
    }

    bool m_grantFullscreen = false;
    bool m_frameBoxes = false;
    std::atomic<Restore> m_restore{Restore::AtOnce};
    std::vector<Window> m_mapped;
    // The boxes shown, each with the window it is over.
    std::map<Window, Window> m_boxes;
    std::atomic<Window> m_held{0};
    std::atomic<bool> m_release{false};
};

// The child's window manager, for the game's frames to ask.
IconifyingWindowManager* g_manager = nullptr;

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
                const GameXWindow game = gameXWindow(running);
                Display* probe = XOpenDisplay(nullptr);
                if (!game.window || !probe || !window->isFullscreen()) {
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
                    const WindowShown now = windowShown(probe, game.window);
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
                        XSync(game.connection, False);
                        while (XPending(probe)) {
                            XEvent e;
                            XNextEvent(probe, &e);
                            if (e.type == ClientMessage && e.xclient.message_type == changeState &&
                                e.xclient.window == game.window && e.xclient.data.l[0] == IconicState)
                                ++minimizesAsked;
                        }
                        if (askedAtPass < 0 && minimizesAsked > share)
                            askedAtPass = pass;
                        shown = windowShown(probe, game.window);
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
                useDataHome(dataHome);
                usePathFirst(*m_temp / "path");
                IconifyingWindowManager manager;
                if (c.manager && !manager.start())
                    std::_Exit(6);
                g_manager = &manager;
                runApp(shareOften);
                std::_Exit(7);
            },
            ::testing::ExitedWithCode(0), "0 of [0-9]+ shares ended otherwise");
    }
}

// The pixel the server shows at the middle of the window, as another client reads it back.
unsigned long pixelShownAtMiddle(Display* probe, Window window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(probe, window, &attributes))
        return ~0ul;
    const unsigned long pixel = testing::pixelAt(probe, window, attributes.width / 2, attributes.height / 2);
    return pixel == ~0ul ? pixel : pixel & 0xFFFFFFul;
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
    using Restore = IconifyingWindowManager::Restore;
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
                const GameXWindow game = gameXWindow(running);
                Display* probe = XOpenDisplay(nullptr);
                if (!game.window || !probe || !running.getRenderer() || !window->isFullscreen() ||
                    !window->isActive()) {
                    std::fprintf(stderr, "no active full-screen game window drawn on the server\n");
                    std::_Exit(2);
                }
                const Window shownWindow = game.window;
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
                    XSync(game.connection, False);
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
                setEnvironment("XDG_DATA_HOME", dataHome + "/start" + std::to_string(start));
                setRegistryRootFolder(RegistryRoot::LocalMachine, (dataHome + "/machine").c_str());
                setRegistryRootFolder(RegistryRoot::CurrentUser, (dataHome + "/user").c_str());
                usePathFirst(*m_temp / "path");
                IconifyingWindowManager manager;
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

// The player's OK on each box the game shows ("Sharing"): Return pressed on the box once the window
// manager gave it the focus, from a thread and a connection of its own while the game waits for
// its box. A box never answered holds the game, which its watchdog ends. It looks only once told
// to: a window it looks at may go meanwhile, and the error is the game's X error handler's, which
// the game puts in place as it starts (Xlib's own ends the process).
class BoxAnswerer
{
public:
    BoxAnswerer()
    {
        std::thread([this] { run(); }).detach();
    }
    void startLooking() { m_looking = true; }
    int answered() const { return m_answered; }

private:
    // The box's window, on the root or in a window manager's frame; 0 while there is none.
    static Window findBox(Display* display)
    {
        if (const Window box = testing::findNamedWindow(display, "Sharing"))
            return box;
        Window root = 0;
        Window parent = 0;
        Window* frames = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &frames, &count))
            return 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            Window* children = nullptr;
            unsigned int inside = 0;
            if (!XQueryTree(display, frames[i], &root, &parent, &children, &inside))
                continue;
            for (unsigned int j = 0; j < inside && !found; ++j) {
                char* name = nullptr;
                if (XFetchName(display, children[j], &name) && name) {
                    if (std::strcmp(name, "Sharing") == 0)
                        found = children[j];
                    XFree(name);
                }
            }
            if (children)
                XFree(children);
        }
        if (frames)
            XFree(frames);
        return found;
    }
    void run()
    {
        while (!m_looking)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        const Window root = DefaultRootWindow(display);
        Window answeredBox = 0;
        for (;;) {
            // Told of each box's going by the box itself: the next box may come with the same
            // window id.
            while (XPending(display)) {
                XEvent e;
                XNextEvent(display, &e);
                if ((e.type == DestroyNotify && e.xdestroywindow.window == answeredBox) ||
                    (e.type == UnmapNotify && e.xunmap.window == answeredBox))
                    answeredBox = 0;
            }
            const Window box = findBox(display);
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            if (box != 0 && answeredBox == 0 && focus == box) {
                XSelectInput(display, box, StructureNotifyMask);
                XKeyEvent key{};
                key.display = display;
                key.window = box;
                key.root = root;
                key.time = CurrentTime;
                key.same_screen = True;
                key.keycode = XKeysymToKeycode(display, XK_Return);
                key.type = KeyPress;
                XSendEvent(display, box, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
                key.type = KeyRelease;
                XSendEvent(display, box, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
                XFlush(display);
                answeredBox = box;
                ++m_answered;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::atomic<bool> m_looking{false};
    std::atomic<int> m_answered{0};
};

// Share, OK on the failure's box, Share again, the opener failing each time, over the full-screen
// game under a window manager that grants full screen, iconifies the window for the share and
// gives the focus to the box and back (as a desktop's does).
class ShareRetriedDeathTest : public ApplicationOnAServerDeathTest
{
protected:
    struct Case
    {
        const char* name;
        int shares;
        // Passes of the main loop after the one that showed the box before the share is made
        // again; -1 as the box's OK returns, before the game's pass goes on.
        int retryAfterPasses;
        // The opener fails at once (before the window is iconified, mostly) or once the window
        // manager has had the time to iconify it.
        const char* opener;
        // The window manager puts the box in a frame of its own.
        bool boxInFrame;
    };
    struct Manager
    {
        // It marks the window iconic before it unmaps it (StandInWindowManager::marksBeforeUnmapping),
        // and unmaps it as late as this unless the client asks it raised first.
        bool marksFirst;
        int unmapLaterMs;
        // The least time each row's goal gets.
        int goalSeconds;
    };

    // Each row in a child of its own: the game ends shown after its last box (viewable, not
    // iconic, not minimized, drawn again), and no box is told over the game hidden.
    template <std::size_t N>
    void playRetries(const Case (&cases)[N], const Manager& how)
    {
        writeManifest(".",
                      "return { { name = 'SettingsManager' }, { name = 'GameTree' }, { name = 'TaskManager' },"
                      "         { name = 'GameWindow', width = 320, height = 240, fullScreen = true },"
                      "         { name = 'Renderer' } }");
        int index = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string name = "retried" + std::to_string(++index);
            const std::string dataHome = m_dataHome / name;
            m_temp->write(name + "/xdg-open", std::string("#!/bin/sh\n") + c.opener + "\n");
            ::chmod((*m_temp / (name + "/xdg-open")).c_str(), 0700);
            EXPECT_EXIT(
                {
                    useServer();
                    useDataHome(dataHome);
                    usePathFirst(*m_temp / name);
                    // Chosen anew, on the test's server: the real box.
                    setPlatformServices(nullptr);
                    IconifyingWindowManager manager;
                    manager.grantFullscreen();
                    if (c.boxInFrame)
                        manager.frameBoxes();
                    if (how.marksFirst)
                        manager.marksBeforeUnmapping(how.unmapLaterMs);
                    if (!manager.start())
                        std::_Exit(6);
                    BoxAnswerer player;
                    // Blue until the last box went, green after: what the server shows green was drawn
                    // since.
                    const Color blue(1.0f, 0.0f, 0.0f, 1.0f);
                    const Color green(1.0f, 0.0f, 1.0f, 0.0f);
                    int shares = 0;
                    int told = 0;
                    int lastPass = 0;
                    int boxPass = 0;
                    uint64_t lastBoxAt = 0;
                    uint64_t sharedAt = 0;
                    std::function<void(GameWindow*, Display*, Window)> share;
                    share = [&](GameWindow* window, Display* probe, Window game) {
                        ++shares;
                        sharedAt = steadyClock().now();
                        player.startLooking();
                        const int result = shellOpen(
                            window, "https://example.com/", "", "", [&, window, probe, game](const utf8string&) {
                                ++told;
                                const WindowShown shown = windowShown(probe, game);
                                if (!shown.viewable || shown.iconic) {
                                    std::fprintf(stderr,
                                                 "box %d told over the game hidden: viewable %d, iconic %d; %llu ms "
                                                 "after its share; minimized %d; iconified %d times, shown again "
                                                 "%d times\n",
                                                 told, shown.viewable, shown.iconic,
                                                 static_cast<unsigned long long>(steadyClock().now() - sharedAt),
                                                 window->isMinimized(), manager.iconified(), manager.shownAgain());
                                    std::_Exit(3);
                                }
                                const int answer =
                                    showMessageBox("Sharing did not work", "Sharing", MessageBoxOk);
                                if (answer != MessageBoxResultOk) {
                                    std::fprintf(stderr, "box %d answered %d\n", told, answer);
                                    std::_Exit(5);
                                }
                                lastBoxAt = steadyClock().now();
                                boxPass = lastPass + 1;
                                if (shares < c.shares && c.retryAfterPasses < 0)
                                    share(window, probe, game);
                            });
                        if (!shellOpenSucceeded(result))
                            std::_Exit(4);
                    };
                    runToGoal("end shown and drawn after its last box", AfterGoal::Exit,
                              [&](const GamePass& pass) {
                                  lastPass = pass.number;
                                  GameWindow* window = pass.game.getWindow().get();
                                  Renderer* renderer = pass.game.getRenderer().get();
                                  if (!window || !renderer || !pass.window || !pass.probe)
                                      return false;
                                  renderer->setClearColor(told == c.shares ? green : blue);
                                  const WindowShown shown = windowShown(pass.probe, pass.window);
                                  if (shares == 0) {
                                      noteSeen(
                                          "not shared yet: full screen %d, active %d, viewable %d, covering %d",
                                          window->isFullscreen(), window->isActive(), shown.viewable,
                                          coversScreen(pass.probe, pass.window));
                                      if (window->isFullscreen() && window->isActive() && shown.viewable &&
                                          coversScreen(pass.probe, pass.window))
                                          share(window, pass.probe, pass.window);
                                      return false;
                                  }
                                  if (shares < c.shares && told == shares && c.retryAfterPasses >= 0 &&
                                      pass.number - boxPass >= c.retryAfterPasses)
                                      share(window, pass.probe, pass.window);
                                  const unsigned long pixel = pixelShownAtMiddle(pass.probe, pass.window);
                                  noteSeen(
                                      "%d shares, %d told, %d boxes answered; viewable %d, iconic %d, minimized "
                                      "%d, pixel %06lx; iconified %d times",
                                      shares, told, player.answered(), shown.viewable, shown.iconic,
                                      window->isMinimized(), pixel, manager.iconified());
                                  // Judged once the restore's bound (three seconds) is over since the last box:
                                  // whatever the game still waited for is over by then.
                                  return told == c.shares && steadyClock().now() - lastBoxAt >= 3000 &&
                                         shown.viewable && !shown.iconic && !window->isMinimized() &&
                                         pixel == 0x00FF00ul;
                              },
                              {2, how.goalSeconds});
                },
                ::testing::ExitedWithCode(0), "the game reached its goal");
        }
    }
};

// The second share's minimize meets the restore the first one's box followed, still on its way;
// whatever their order, the game ends shown after its last box. A retry within 50 ms of the OK
// left the game minimized for good, once with the next box shown over nothing.
TEST_F(ShareRetriedDeathTest, AFailedShareRetriedAtOnceEndsWithTheGameShownAfterItsBox)
{
    const Case cases[] = {
        {"shared once", 1, 0, "exit 1", false},
        {"shared again as the box's OK returns", 2, -1, "exit 1", false},
        {"shared again as the box's OK returns, an opener that fails later", 2, -1, "sleep 0.2; exit 1",
         false},
        {"shared again after the box's pass", 2, 0, "exit 1", false},
        {"shared again a pass after the box's", 2, 1, "exit 1", false},
        {"shared again five passes after the box's", 2, 5, "exit 1", false},
        {"the box in a frame, shared again as its OK returns", 2, -1, "exit 1", true},
        {"the box in a frame, shared again a pass after the box's", 2, 1, "exit 1", true},
        {"shared again as each box's OK returns, six times, an opener that fails later", 6, -1,
         "sleep 0.2; exit 1", false},
    };
    playRetries(cases, {false, 0, 60});
}

// Under a window manager that marks the window iconic and hidden before it unmaps it (SDL says
// minimized while the server still shows the window): a restore made at that word maps a window
// still mapped, which does nothing, and the unmap that follows leaves the game iconified for good.
TEST_F(ShareRetriedDeathTest, UnderAManagerThatMarksTheWindowBeforeItUnmapsItTheGameEndsShown)
{
    const Case cases[] = {
        {"shared once", 1, 0, "exit 1", false},
        {"shared again as the box's OK returns", 2, -1, "exit 1", false},
        {"shared again a pass after the box's", 2, 1, "exit 1", false},
    };
    playRetries(cases, {true, testing::StandInWindowManager::UnmapLaterMs, testing::PassWatchdog::GoalSeconds});
}

// The same manager, busy: the unmap comes later than the game waits for it, so the restore is made
// over the window still shown, and the raise it asks is what has the manager unmap the window. An
// opener that fails once SDL has the window minimized asks its restore of a window the server
// still shows, which the raise alike unmaps.
TEST_F(ShareRetriedDeathTest, UnderAManagerThatUnmapsTheMarkedWindowLateTheGameEndsShown)
{
    const Case cases[] = {
        {"shared once", 1, 0, "exit 1", false},
        {"shared again as the box's OK returns", 2, -1, "exit 1", false},
        {"shared once, an opener that fails after the word", 1, 0, "sleep 0.5; exit 1", false},
    };
    playRetries(cases, {true, 3 * static_cast<int>(WindowShowState::FullscreenGraceMs) / 2,
                        testing::PassWatchdog::GoalSeconds});
}

} // namespace
} // namespace Ovra
