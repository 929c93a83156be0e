// The waits SDL makes on a real X server for a window the window manager iconifies, withholds or
// shows again at the worst moment: none holds the game or its quit. Each case's game runs in a
// child process, watched.
#include "app/Application.h"

#include "render/Renderer.h"
#include "window/GameWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

// Xlib's macros (None, Status, Bool) after the engine's headers.
#include "testing/ApplicationOnAServer.h"
#include "testing/StandInWindowManager.h"
#include "testing/XClientTesting.h"

namespace Ovra {
namespace {

using testing::ApplicationOnAServerDeathTest;
using testing::RecordingApp;
using testing::WindowShown;
using testing::windowShown;

// A window manager of the test's own for the waits SDL makes on the server: it iconifies the
// game's window when asked and once at a chosen moment, shows it again when the test asks (as a
// player picking it on the desktop), may withhold the map of an iconified window the game asks for
// (as a desktop that keeps it iconified until the player picks it), and may keep no _NET_WM_STATE
// (an ICCCM-only manager, where SDL hears of a window shown again only by its map).
class RacingWindowManager final : public testing::StandInWindowManager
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

    explicit RacingWindowManager(const Setup& setup) : m_setup(setup)
    {
        m_keepsNetState = setup.keepsNetState;
        if (m_display)
            m_motifHints = XInternAtom(m_display, "_MOTIF_WM_HINTS", False);
    }
    ~RacingWindowManager() override { stop(); }
    // Maximizes the window and iconifies it at once, from the manager's thread.
    void maximizeAndIconify() { m_maximize = true; }
    int mapsWithheld() const { return m_withheld; }

private:
    void handle(const XEvent& e) override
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
            configureAsAsked(e.xconfigurerequest);
        } else if (e.type == ClientMessage && e.xclient.message_type == m_changeState &&
                   e.xclient.data.l[0] == IconicState) {
            iconify(e.xclient.window);
        } else if (e.type == ClientMessage && e.xclient.message_type == m_netState &&
                   e.xclient.data.l[0] == 0 && static_cast<Atom>(e.xclient.data.l[1]) == m_fullscreen) {
            if (m_setup.moment == LeavingFullScreen && m_iconified == 0)
                iconify(e.xclient.window);
        } else if (e.type == PropertyNotify && e.xproperty.atom == m_motifHints) {
            if (m_setup.moment == BorderChange && m_iconified == 0)
                iconify(e.xproperty.window);
        }
    }
    void betweenEvents() override
    {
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
    }

    const Setup m_setup;
    Atom m_motifHints = 0;
    Window m_managed = 0;
    std::atomic<bool> m_maximize{false};
    std::atomic<int> m_withheld{0};
};

// Each case's game runs to its goal through its main loop (runToGoal), then ends on a SIGTERM as
// a quit does: a game held in a wait, or one that misses its goal or its quit, ends the child by
// its own line.
class ApplicationWaitDeathTest : public ApplicationOnAServerDeathTest
{
protected:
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
        {"iconified as the game leaves the window system's full screen",
         RacingWindowManager::LeavingFullScreen, false, false, 400, 300, 2},
        {"iconified as the border goes", RacingWindowManager::BorderChange, false, false, 400, 300, 6},
        {"iconified just before the game puts the window back", RacingWindowManager::OnRequest, true, false,
         320, 240, 2},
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
                    useDataHome(dataHome);
                    RacingWindowManager::Setup setup;
                    setup.moment = c.moment;
                    RacingWindowManager manager(setup);
                    if (!manager.start())
                        std::_Exit(6);
                    // 1 once left full screen with the window iconified, 2 once left again.
                    int step = 0;
                    const auto shows = [](const GamePass& pass, int width, int height, bool borderless) {
                        XWindowAttributes attributes{};
                        return pass.window && pass.probe &&
                               XGetWindowAttributes(pass.probe, pass.window, &attributes) &&
                               attributes.map_state == IsViewable && attributes.width == width &&
                               attributes.height == height &&
                               ((sdlFlags(pass.game) & SDL_WINDOW_BORDERLESS) != 0) == borderless;
                    };
                    runToGoal(c.leave ? "put its window back with it iconified and shown again"
                                      : "cover the display with its window iconified and shown again",
                              AfterGoal::Quit, [&](const GamePass& pass) {
                                  GameWindow* window = pass.game.getWindow().get();
                                  if (!window)
                                      return false;
                                  if (c.leave && step == 0 && shows(pass, 400, 300, true)) {
                                      const Window id = pass.window;
                                      Display* probe = pass.probe;
                                      // Iconified as the server has it, SDL not told yet: then Escape.
                                      window->setMinimized(true);
                                      XWindowAttributes attributes{};
                                      const auto deadline =
                                          std::chrono::steady_clock::now() + std::chrono::seconds(30);
                                      while (!XGetWindowAttributes(probe, id, &attributes) ||
                                             attributes.map_state == IsViewable) {
                                          if (std::chrono::steady_clock::now() >= deadline) {
                                              std::fprintf(stderr, "the manager did not iconify the window "
                                                                   "within 30 s\n");
                                              std::_Exit(7);
                                          }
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
                                  if (c.again && step == 1 && manager.shownAgain() > 0 &&
                                      window->isFullscreen() && shows(pass, 400, 300, true)) {
                                      window->onEscapePressed();
                                      step = 2;
                                      return false;
                                  }
                                  const int steps = c.again ? 2 : c.leave ? 1 : 0;
                                  return step == steps && manager.shownAgain() > 0 &&
                                         window->isFullscreen() != c.leave &&
                                         shows(pass, c.width, c.height, !c.leave);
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
                runToGoal("go on for 20 passes with its window iconified", AfterGoal::Quit,
                          [&](const GamePass& pass) {
                              GameWindow* window = pass.game.getWindow().get();
                              const int frame = pass.number;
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
                              return seenAt > 0 && (!c.secondStart || manager.mapsWithheld() > 0) &&
                                     frame >= seenAt + 20;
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
    writeManifest(".",
                  "return { { name = 'SettingsManager' },"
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
            runToGoal("see its window minimized and back 3 times", AfterGoal::Quit,
                      [&](const GamePass& pass) {
                          GameWindow* window = pass.game.getWindow().get();
                          if (!window || pass.number < 3 || !pass.window || !pass.probe)
                              return false;
                          const WindowShown shown = windowShown(pass.probe, pass.window);
                          const bool sdlMinimized = (sdlFlags(pass.game) & SDL_WINDOW_MINIMIZED) != 0;
                          if (!minimizing) {
                              window->setMinimized(true);
                              minimizing = true;
                          } else if (!restoring && shown.iconic && !shown.viewable && sdlMinimized &&
                                     window->isMinimized()) {
                              window->setMinimized(false);
                              restoring = true;
                          } else if (restoring && !shown.iconic && shown.viewable && !sdlMinimized &&
                                     !window->isMinimized()) {
                              minimizing = restoring = false;
                              ++round;
                          }
                          return round == 3;
                      });
        },
        ::testing::ExitedWithCode(0), "the game ended as a quit does");
}

} // namespace
} // namespace Ovra
