// The application's run on a real X server (Xvfb of the test's own), with no window manager or a
// stand-in one the case starts, each case's game in a child process: the game's end there is its exit status, and a run to a
// goal through the game's main loop, watched, ends the child by its own line. Include it after
// the engine's headers: Xlib's macros (None, Status, Bool) come with it.
#pragma once

#include "platform/Registry.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/PassWatchdog.h"
#include "testing/ScopedEnvironment.h"
#include "testing/XvfbTesting.h"
#include "window/GameWindow.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Ovra::testing {

// How ApplicationOnAServerDeathTest::runToGoal runs the game.
struct RunToGoalOptions
{
    // The main thread rests after each pass, for the case's own threads (a window manager) on a
    // loaded machine.
    int pauseMs = 0;
    // The least time the goal gets (PassWatchdog), for one that waits on grace times.
    int goalSeconds = PassWatchdog::GoalSeconds;
};

class ApplicationOnAServerDeathTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        OVRA_START_XVFB(m_server, screen());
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

    // The server's screen, as Xvfb takes it: a fixture whose cases need another size says so.
    virtual const char* screen() const { return "400x300x24"; }

    // The variable set as given until the fixture ends (in a child, for the child's life).
    void setEnvironment(const char* name, const std::string& value)
    {
        m_environment.push_back(std::make_unique<ScopedEnvironment>(name, value.c_str()));
    }
    // In the child: the game's window on the server.
    void useServer()
    {
        setEnvironment("DISPLAY", m_server.display);
        setEnvironment("SDL_VIDEODRIVER", "x11");
    }
    // In the child: saves and settings of the start's own, full screen or not, not the next one's.
    void useDataHome(const std::string& dataHome)
    {
        setEnvironment("XDG_DATA_HOME", dataHome);
        setRegistryRootFolder(RegistryRoot::LocalMachine, (dataHome + "/machine").c_str());
        setRegistryRootFolder(RegistryRoot::CurrentUser, (dataHome + "/user").c_str());
    }
    // In the child: the folder's programs found first (an opener of the case's own).
    void usePathFirst(const std::string& folder)
    {
        const char* path = std::getenv("PATH");
        setEnvironment("PATH", folder + (path ? ":" + std::string(path) : std::string()));
    }

    // In the child: the game's window as the server knows it, and the game's own connection
    // there (to sync with what the game has sent); a window of 0 while there is none yet.
    struct GameXWindow
    {
        Window window = 0;
        Display* connection = nullptr;
    };
    static GameXWindow gameXWindow(RecordingApp& running)
    {
        GameWindow* window = running.getWindow().get();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!window || !window->getNativeWindow() ||
            !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window->getNativeWindow()), &info) ||
            info.subsystem != SDL_SYSWM_X11)
            return {};
        return {info.info.x11.window, info.info.x11.display};
    }

    // What a goal sees after a pass of the game's main loop, in the child.
    struct GamePass
    {
        RecordingApp& game;
        int number;
        // The game's window on the server and a connection of the child's own that looks at it;
        // a window of 0 while there is none yet.
        Window window;
        Display* probe;
    };
    // What the child does once the goal is reached: end there, status 0, saying "the game reached
    // its goal"; or send the game a SIGTERM, which it must end on as a quit does (saved once,
    // status 0), the child then ending 0 saying "the game ended as a quit does", else 3.
    enum class AfterGoal
    {
        Exit,
        Quit,
    };
    // In the child: the game on the test's server through its main loop, the goal asked after each
    // pass (goalText says what the game is to do). A PassWatchdog ends the child by its own line,
    // with what the goal last noted (noteSeen), when the game misses the goal or a wait holds it.
    [[noreturn]] void runToGoal(const char* goalText, AfterGoal after,
                                const std::function<bool(const GamePass&)>& goal,
                                const RunToGoalOptions& options = {})
    {
        const int pauseMs = options.pauseMs;
        PassWatchdog watchdog(goalText, seenLine(), options.goalSeconds);
        bool reached = false;
        const int status = runApp([&](RecordingApp& app) {
            app.realWindow = true;
            app.onFrame = [&](RecordingApp& running, int pass) {
                static Display* probe = XOpenDisplay(nullptr);
                const bool goOn = running.stepLoop();
                watchdog.passed(pass);
                if (reached)
                    return goOn;
                if (goal({running, pass, gameXWindow(running).window, probe})) {
                    reached = true;
                    if (after == AfterGoal::Quit) {
                        watchdog.reachedThenQuit();
                        return goOn;
                    }
                    watchdog.ended();
                    std::fprintf(stderr, "the game reached its goal\n");
                    std::_Exit(0);
                }
                if (pauseMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                return goOn;
            };
        });
        watchdog.ended();
        if (after == AfterGoal::Exit) {
            std::fprintf(stderr, "the game ended before it reached its goal (status %d)\n", status);
            std::_Exit(7);
        }
        const bool asAQuit = reached && status == 0 && countPhase("saveState") == 1;
        std::fprintf(stderr, "the game %s (goal reached %d, status %d, saved %d times)\n",
                     asAQuit ? "ended as a quit does" : "ended otherwise", reached, status,
                     countPhase("saveState"));
        std::_Exit(asAQuit ? 0 : 3);
    }
    // What the goal saw last, for the child's line when the goal is missed.
    [[gnu::format(printf, 1, 2)]] static void noteSeen(const char* format, ...)
    {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(seenLine(), SeenSize, format, arguments);
        va_end(arguments);
    }

    XvfbServer m_server;
    Display* m_keeper = nullptr;

private:
    static constexpr std::size_t SeenSize = 256;
    static char* seenLine()
    {
        static char line[SeenSize] = "";
        return line;
    }

    std::vector<std::unique_ptr<ScopedEnvironment>> m_environment;
};

} // namespace Ovra::testing
