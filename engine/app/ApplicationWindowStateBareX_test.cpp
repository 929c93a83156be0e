// The game's window through the main loop under window managers of the test's own on a bare X
// server: it ends in the state the player last asked for, whatever the manager did meanwhile. Each
// case runs in a child process, watched by a thread that ends it with its own message.
#include "app/Application.h"

#include "core/Clock.h"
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
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <thread>

// Xlib's macros (None, Status, Bool) after the engine's headers.
#include "testing/ApplicationOnAServer.h"
#include "testing/StandInWindowManager.h"

namespace Ovra {
namespace {

using testing::PassWatchdog;
using testing::RecordingApp;

// The game of most cases: 320x240, started full screen.
const char* const FullScreenGameManifest =
    "return { { name = 'SettingsManager' },"
    "         { name = 'GameWindow', width = 320, height = 240, fullScreen = true } }";

// A window manager on a thread. As a desktop's: it keeps each window's full-screen state itself
// (told by _NET_WM_STATE messages, whether the window is shown or iconified; a property the client
// writes meanwhile is not read), iconifies on WM_CHANGE_STATE and shows a window again when the
// test asks, as it was. Or, as twm: no full screen at all, and each window in a frame with a title
// bar, placed where the client asks its window to be.
class DesktopManager final : public testing::StandInWindowManager
{
public:
    static constexpr int TitleHeight = 20;

    struct Setup
    {
        // As twm; else as a desktop's.
        bool titleFrames = false;
        // Configure requests wait in the manager's queue until its clock is this far past their
        // coming, and are carried out in the order they came, as a busy manager answers; 0 for at
        // once.
        uint64_t lateMs = 0;
        // Tells a client its frame's moves (ICCCM's synthetic ConfigureNotify), as twm does; false
        // for a manager that does not.
        bool tellsMoves = true;
    };

    // clock: the one the lateness is counted by.
    explicit DesktopManager(const Setup& setup, iClock& clock = steadyClock())
        : m_setup(setup), m_clock(clock)
    {
        m_tellsMoves = setup.tellsMoves;
    }
    ~DesktopManager() override { stop(); }
    // The full-screen state this manager keeps for the window.
    bool holdsFullscreen() const { return m_holdsFullscreen; }
    // Its record of the configure requests: how many it carried out, whether one waits in its
    // queue, and when (by its clock) it carried out the last.
    int requestsCarriedOut() const { return m_carriedOut; }
    bool holdsRequests() const { return m_waiting > 0; }
    uint64_t lastCarriedOutAt() const { return m_lastCarriedOutAt; }

private:
    struct Managed
    {
        bool fullscreen = false;
        // The place and size before full screen.
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    struct Waiting
    {
        XConfigureRequestEvent request;
        uint64_t cameAt;
    };

    // _NET_WM_STATE as this manager has the window: full screen or not, whatever the client wrote.
    std::vector<Atom> keptNetStates(Window window) override
    {
        const auto found = m_managed.find(window);
        if (found != m_managed.end() && found->second.fullscreen)
            return {m_fullscreen};
        return {};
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
    void beforeShowAgain(Window window) override
    {
        Managed& managed = m_managed[window];
        placeFullscreen(window, managed, managed.fullscreen);
    }
    void configure(const XConfigureRequestEvent& request)
    {
        ++m_carriedOut;
        m_lastCarriedOutAt = m_clock.now();
        auto found = m_managed.find(request.window);
        // Refused while full screen: the client is told where the window stays.
        if (found != m_managed.end() && found->second.fullscreen) {
            tellPlace(request.window);
            return;
        }
        const Window frame = frameOf(request.window);
        if (frame == 0) {
            configureAsAsked(request);
            return;
        }
        // The frame goes where the client asks its window to be; the window under the title, told
        // where that put it.
        XWindowChanges changes{};
        changes.x = request.x;
        changes.y = request.y;
        changes.width = request.width;
        changes.height = request.height + TitleHeight;
        XConfigureWindow(m_display, frame, request.value_mask & (CWX | CWY | CWWidth | CWHeight), &changes);
        changes.height = request.height;
        XConfigureWindow(m_display, request.window, request.value_mask & (CWWidth | CWHeight), &changes);
        tellPlace(request.window);
    }
    void handle(const XEvent& e) override
    {
        if (e.type == MapRequest) {
            const Window window = e.xmaprequest.window;
            const bool first = m_managed.find(window) == m_managed.end();
            Managed& managed = m_managed[window];
            if (first && m_setup.titleFrames) {
                XWindowAttributes attributes{};
                XGetWindowAttributes(m_display, window, &attributes);
                putInFrame(window, attributes.x, attributes.y, static_cast<unsigned>(attributes.width),
                           static_cast<unsigned>(attributes.height + TitleHeight), 0, TitleHeight, 0x808080);
            } else if (first) {
                for (const Atom state : netStates(window))
                    if (state == m_fullscreen)
                        placeFullscreen(window, managed, true);
            }
            show(window);
        } else if (e.type == ConfigureRequest) {
            if (m_setup.lateMs == 0) {
                configure(e.xconfigurerequest);
                return;
            }
            m_queue.push_back({e.xconfigurerequest, m_clock.now()});
            ++m_waiting;
        } else if (e.type == ClientMessage && e.xclient.message_type == m_changeState &&
                   e.xclient.data.l[0] == IconicState) {
            iconify(e.xclient.window);
        } else if (!m_setup.titleFrames && e.type == ClientMessage && e.xclient.message_type == m_netState &&
                   (static_cast<Atom>(e.xclient.data.l[1]) == m_fullscreen ||
                    static_cast<Atom>(e.xclient.data.l[2]) == m_fullscreen)) {
            const Window window = e.xclient.window;
            Managed& managed = m_managed[window];
            const long action = e.xclient.data.l[0];
            const bool fullscreen = action == 2 ? !managed.fullscreen : action == 1;
            placeFullscreen(window, managed, fullscreen);
            setState(window, m_iconic == window ? IconicState : NormalState);
        }
    }
    void betweenEvents() override
    {
        while (!m_queue.empty() && m_clock.now() - m_queue.front().cameAt >= m_setup.lateMs) {
            const XConfigureRequestEvent request = m_queue.front().request;
            m_queue.pop_front();
            configure(request);
            --m_waiting;
        }
    }

    const Setup m_setup;
    iClock& m_clock;
    std::map<Window, Managed> m_managed;
    std::deque<Waiting> m_queue;
    std::atomic<int> m_waiting{0};
    std::atomic<int> m_carriedOut{0};
    std::atomic<uint64_t> m_lastCarriedOutAt{0};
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

// Whether the window shows over the whole display with its whole picture: viewable at the root's
// corner, the root's size.
bool coversDisplay(Display* probe, const ShownPlace& place)
{
    XWindowAttributes root{};
    return XGetWindowAttributes(probe, DefaultRootWindow(probe), &root) && place.viewable && place.x == 0 &&
           place.y == 0 && place.width == root.width && place.height == root.height;
}

// Whether the window has stayed where it is to be while the manager did nothing, for settleMs by
// the manager's clock: long enough for the game to look again at where the manager left it (its
// grace time, a second) and for the manager to carry out what it asked then. With 0, there at once
// is enough. Counts the times the window left after it was there.
struct StaysOver
{
    explicit StaysOver(uint64_t settle) : settleMs(settle) {}

    const uint64_t settleMs;
    int left = 0;

    bool judge(bool there, const DesktopManager& manager, uint64_t now)
    {
        if (!there || manager.holdsRequests()) {
            if (m_there && !there)
                ++left;
            m_there = false;
            return false;
        }
        if (!m_there) {
            m_there = true;
            m_since = now;
        }
        return now - std::max(m_since, manager.lastCarriedOutAt()) >= settleMs;
    }

private:
    bool m_there = false;
    uint64_t m_since = 0;
};

class ApplicationWindowStateDeathTest : public testing::ApplicationOnAServerDeathTest
{
protected:
    // In the child: the game on the test's server under the manager, through its main loop, to the
    // goal (asked after each pass once the game's window is on the server); the child ends with
    // status 0 once it is reached, else with its own line once the watchdog finds it missed or
    // held.
    [[noreturn]] void runUnder(testing::StandInWindowManager& manager, const char* goalText,
                               const std::function<bool(RecordingApp&, Window, Display*)>& goal,
                               int goalSeconds = PassWatchdog::GoalSeconds)
    {
        if (!manager.start())
            std::_Exit(6);
        runToGoal(goalText, AfterGoal::Exit,
                  [&goal](const GamePass& pass) {
                      return pass.window && pass.probe && goal(pass.game, pass.window, pass.probe);
                  },
                  {2, goalSeconds});
    }

    // In the child: the full-screen game under the manager ends with its whole picture over the
    // display, taken by the game for shown full screen, and stays there for settleMs (StaysOver).
    [[noreturn]] void runToWholePicture(DesktopManager& manager, uint64_t settleMs, int goalSeconds)
    {
        StaysOver stays{settleMs};
        runUnder(
            manager, "cover the display with its whole picture and stay there",
            [&](RecordingApp& running, Window id, Display* probe) {
                const ShownPlace place = shownPlace(probe, id);
                const bool shown = running.getWindow()->isShownFullscreen();
                noteSeen("viewable %d at %d,%d, %dx%d, shown full screen %d, minimized %d, left the display %d "
                         "times; the manager carried out %d requests, holds %d, told %d places, iconified %d times",
                         place.viewable, place.x, place.y, place.width, place.height, shown,
                         running.getWindow()->isMinimized(), stays.left, manager.requestsCarriedOut(),
                         manager.holdsRequests(), manager.placesTold(), manager.iconified());
                return stays.judge(coversDisplay(probe, place) && shown, manager, steadyClock().now());
            },
            goalSeconds);
    }

    // In the child: a failed share over the full-screen game under the manager is told over the
    // game back over the whole display, a few passes after it is back, and the game stays there for
    // settleMs (StaysOver). The share is made once the window covers the display.
    [[noreturn]] void runToFailedShareTold(DesktopManager& manager, uint64_t settleMs, int goalSeconds)
    {
        bool shared = false;
        bool iconified = false;
        // Passes since the window was back over the screen; -1 before.
        int passesBack = -1;
        bool told = false;
        int toldAfter = -1;
        StaysOver stays{settleMs};
        runUnder(
            manager, "tell the failure over the game back on the screen, which stays there",
            [&](RecordingApp& running, Window id, Display* probe) {
                GameWindow* window = running.getWindow().get();
                const ShownPlace place = shownPlace(probe, id);
                const bool covers = coversDisplay(probe, place);
                if (!shared) {
                    noteSeen("not shared yet: viewable %d at %d,%d, %dx%d, shown full screen %d",
                             place.viewable, place.x, place.y, place.width, place.height,
                             window->isShownFullscreen());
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
                iconified = iconified || manager.hasIconic();
                if (passesBack >= 0)
                    ++passesBack;
                else if (iconified && covers)
                    passesBack = 0;
                noteSeen(
                    "iconified %d, passes back %d, told %d after %d; viewable %d at %d,%d, %dx%d, left the "
                    "display %d times",
                    iconified, passesBack, told, toldAfter, place.viewable, place.x, place.y, place.width,
                    place.height, stays.left);
                // The frames it waits for are a few passes, not the bound's seconds.
                if ((told && (toldAfter < 0 || toldAfter > 20)) || (!told && passesBack > 200)) {
                    std::fprintf(stderr, "told %d passes after the game was back (%d passes since)\n",
                                 toldAfter, passesBack);
                    std::_Exit(3);
                }
                return iconified && told && stays.judge(covers, manager, steadyClock().now());
            },
            goalSeconds);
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
                DesktopManager manager({});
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
                                 noteSeen("not seen minimized: game %d, manager %d", window->isMinimized(),
                                          manager.hasIconic());
                                 // The player picks the window once the game idles as minimized.
                                 if (window->isMinimized() && manager.hasIconic()) {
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
                             noteSeen(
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
    writeManifest(".", FullScreenGameManifest);
    EXPECT_EXIT(
        {
            useServer();
            DesktopManager manager({true});
            runToWholePicture(manager, 0, PassWatchdog::GoalSeconds);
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
            usePathFirst(*m_temp / "path");
            DesktopManager manager({true});
            runToFailedShareTold(manager, 0, PassWatchdog::GoalSeconds);
        },
        ::testing::ExitedWithCode(0), "the game reached its goal");
}

// A window manager as twm (frames with a title bar, no full screen) on a display the size of the
// game's picture: full screen shows the whole picture, the window over the display from its
// corner, none of it off the screen, at the start and when the player presses Escape (which
// leaves nothing, the game not fitting windowed) and ticks full screen again. The window the
// display's size sat under the title, its foot off the screen, and the game took it for shown
// full screen since its size was the display's.
class ApplicationAtTheDisplaysSizeDeathTest : public ApplicationWindowStateDeathTest
{
protected:
    const char* screen() const override { return "320x240x24"; }
};

TEST_F(ApplicationAtTheDisplaysSizeDeathTest, FullScreenUnderATitleBarShowsTheWholePicture)
{
    writeManifest(".", FullScreenGameManifest);
    struct Case
    {
        const char* name;
        // Escape once the window shows, then full screen ticked again.
        bool again;
    };
    const Case cases[] = {{"started full screen", false}, {"full screen again after Escape", true}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dataHome = m_dataHome / ("case" + std::to_string(++index));
        EXPECT_EXIT(
            {
                useServer();
                useDataHome(dataHome);
                DesktopManager manager({true});
                int step = c.again ? 0 : 2;
                runUnder(manager, "cover the display with its whole picture",
                         [&](RecordingApp& running, Window id, Display* probe) {
                             GameWindow* window = running.getWindow().get();
                             const ShownPlace place = shownPlace(probe, id);
                             if (step == 0 && place.viewable && window->isShownFullscreen()) {
                                 window->onEscapePressed();
                                 step = 1;
                             } else if (step == 1 && place.viewable) {
                                 window->setFullscreen(true);
                                 step = 2;
                             }
                             noteSeen(
                                 "step %d: viewable %d at %d,%d, %dx%d; full screen %d, shown full screen %d",
                                 step, place.viewable, place.x, place.y, place.width, place.height,
                                 window->isFullscreen(), window->isShownFullscreen());
                             return step == 2 && coversDisplay(probe, place) && window->isFullscreen() &&
                                    window->isShownFullscreen();
                         });
            },
            ::testing::ExitedWithCode(0), "the game reached its goal");
    }
}

// A display smaller than the game's windowed size: full screen shows the whole picture there too,
// the window the display's size over it from its corner. Without a window manager, or under one
// without full screen, the window kept its windowed size centred over the display, the picture's
// edges off the screen, and the game took it for covering the display.
class ApplicationOnASmallDisplayDeathTest : public ApplicationWindowStateDeathTest
{
protected:
    const char* screen() const override { return "240x180x24"; }
};

TEST_F(ApplicationOnASmallDisplayDeathTest, FullScreenShowsTheWholePictureOnADisplaySmallerThanTheWindow)
{
    writeManifest(".", FullScreenGameManifest);
    struct Case
    {
        const char* name;
        bool manager; // a window manager as twm's, without full screen
    };
    const Case cases[] = {{"no window manager", false}, {"a window manager without full screen", true}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dataHome = m_dataHome / ("case" + std::to_string(++index));
        EXPECT_EXIT(
            {
                useServer();
                useDataHome(dataHome);
                DesktopManager manager({true});
                if (c.manager && !manager.start())
                    std::_Exit(6);
                runToGoal("cover the small display with its whole picture", AfterGoal::Exit,
                          [&](const GamePass& pass) {
                              GameWindow* window = pass.game.getWindow().get();
                              if (!window || !pass.window || !pass.probe)
                                  return false;
                              const ShownPlace place = shownPlace(pass.probe, pass.window);
                              noteSeen("viewable %d at %d,%d, %dx%d; full screen %d, shown full screen %d",
                                       place.viewable, place.x, place.y, place.width, place.height,
                                       window->isFullscreen(), window->isShownFullscreen());
                              return coversDisplay(pass.probe, place) && window->isShownFullscreen();
                          },
                          {2, PassWatchdog::GoalSeconds});
            },
            ::testing::ExitedWithCode(0), "the game reached its goal");
    }
}

// The managers of the cases below frame the window under a title bar without full screen, carry
// out configure requests 1.5 s late (longer than the game's grace time) or at once, and tell the
// game of their frame's moves or do not. The one at once that never tells is the stand-in as it
// was, under which SDL's own move after the game's left the window a title bar off now and then
// on a loaded machine, with nothing to make the game look again.
struct ManagerCase
{
    const char* name;
    uint64_t lateMs;
    bool tellsMoves;
};
const ManagerCase slowOrSilentManagers[] = {
    {"a manager 1.5 s late that tells of its frame's moves", 1500, true},
    {"a manager 1.5 s late that never tells of its frame's moves", 1500, false},
    {"a manager at once that never tells of its frame's moves", 0, false},
};
// Twice the game's grace time (a second) and the lateness: the game's look at where the manager
// left the window, and the manager's answer to it, are over by then.
constexpr uint64_t settleMs(const ManagerCase& c)
{
    return 2 * (1000 + c.lateMs);
}
// The goal waits on the lateness and the grace time over and over.
constexpr int SlowGoalSeconds = 60;

// Under those managers the full-screen game's whole picture ends over the display and stays there.
// Under the late one that tells, the game looked where the window stood, moved it by what it read
// while the manager's answers were on their way, and each answer told made it look and move again:
// the window kept jumping between places off the display.
TEST_F(ApplicationWindowStateDeathTest, FullScreenUnderASlowOrSilentManagerEndsAndStaysOverTheWholeDisplay)
{
    writeManifest(".", FullScreenGameManifest);
    int index = 0;
    for (const ManagerCase& c : slowOrSilentManagers) {
        SCOPED_TRACE(c.name);
        const std::string dataHome = m_dataHome / ("case" + std::to_string(++index));
        EXPECT_EXIT(
            {
                useServer();
                useDataHome(dataHome);
                DesktopManager manager({true, c.lateMs, c.tellsMoves});
                runToWholePicture(manager, settleMs(c), SlowGoalSeconds);
            },
            ::testing::ExitedWithCode(0), "the game reached its goal");
    }
}

// A failed share over the full-screen game under those managers: told over the game back over the
// whole display a few passes after it is back, and the game stays there.
TEST_F(ApplicationWindowStateDeathTest,
       AFailedShareUnderASlowOrSilentManagerIsToldOverTheGameBackOnTheWholeDisplay)
{
    writeManifest(".",
                  "return { { name = 'SettingsManager' }, { name = 'GameTree' }, { name = 'TaskManager' },"
                  "         { name = 'GameWindow', width = 320, height = 240, fullScreen = true },"
                  "         { name = 'Renderer' } }");
    m_temp->write("path/xdg-open", "#!/bin/sh\nexit 1\n");
    ::chmod((*m_temp / "path/xdg-open").c_str(), 0700);
    int index = 0;
    for (const ManagerCase& c : slowOrSilentManagers) {
        SCOPED_TRACE(c.name);
        const std::string dataHome = m_dataHome / ("case" + std::to_string(++index));
        EXPECT_EXIT(
            {
                useServer();
                useDataHome(dataHome);
                usePathFirst(*m_temp / "path");
                DesktopManager manager({true, c.lateMs, c.tellsMoves});
                runToFailedShareTold(manager, settleMs(c), SlowGoalSeconds);
            },
            ::testing::ExitedWithCode(0), "the game reached its goal");
    }
}

} // namespace
} // namespace Ovra
