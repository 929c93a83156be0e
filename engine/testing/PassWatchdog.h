// PassWatchdog: ends a test's child whose game misses its goal, judged by what the game's main
// loop did rather than by the time a loaded machine takes: a goal not met within a number of
// passes is missed, and a loop that makes no pass for a minute is held in a wait (a pass takes a
// fraction of a second even on a machine loaded a hundred times over). Quick passes alone never
// miss a goal: one that waits on the game's own grace times gets GoalSeconds at the least.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace Ovra::testing {

class PassWatchdog
{
public:
    // A game that needs a few dozen passes for its goal is far from these.
    static constexpr int GoalPasses = 600;
    static constexpr int GoalSeconds = 20;
    static constexpr int QuitPasses = 200;
    static constexpr int StallSeconds = 60;

    // Watches from a thread of its own until the child ends; goalText says what the game is to do,
    // seen (when given) what the goal last saw, for the child's line. One a child.
    // goalSeconds: the least time a goal gets, for one that waits on grace times of its own.
    explicit PassWatchdog(const char* goalText, const char* seen = nullptr, int goalSeconds = GoalSeconds)
        : m_goalText(goalText), m_seen(seen), m_goalSeconds(goalSeconds)
    {
        touch();
        std::thread([this] { watch(); }).detach();
    }

    // After each pass: a goal or a quit whose passes are spent ends the child with its line
    // (status 8 for the goal, 9 for the quit).
    void passed(int pass)
    {
        touch();
        m_pass = pass;
        char line[256];
        if (m_phase == Goal && pass > GoalPasses && secondsSince(m_startedAt) >= m_goalSeconds) {
            std::snprintf(line, sizeof line, "the game did not %s within %d passes and %d s", m_goalText,
                          GoalPasses, m_goalSeconds);
            fail(8, line);
        }
        if (m_phase == Quit && pass > m_quitFrom + QuitPasses) {
            std::snprintf(line, sizeof line, "the game did not end within %d passes of its SIGTERM",
                          QuitPasses);
            fail(9, line);
        }
    }
    // The goal is met: the child sends itself a SIGTERM, which the game must end on as a quit.
    void reachedThenQuit()
    {
        m_quitFrom = m_pass.load();
        m_phase = Quit;
        ::kill(::getpid(), SIGTERM);
    }
    // The game's run is over: nothing more to watch.
    void ended() { m_phase = Done; }

private:
    enum Phase
    {
        Goal,
        Quit,
        Done
    };

    static long long nowCount() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
    static double secondsSince(long long count)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::duration(nowCount() - count)).count();
    }
    void touch() { m_lastPassAt = nowCount(); }
    void watch()
    {
        while (m_phase != Done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (m_phase == Done || secondsSince(m_lastPassAt) <= StallSeconds)
                continue;
            char line[256];
            if (m_phase == Goal) {
                std::snprintf(line, sizeof line, "the game made no pass for %d s while it was to %s",
                              StallSeconds, m_goalText);
                fail(8, line);
            }
            std::snprintf(line, sizeof line,
                          "the game made no pass for %d s and did not end after its SIGTERM", StallSeconds);
            fail(9, line);
        }
    }
    [[noreturn]] void fail(int status, const char* line)
    {
        const bool seen = m_seen && *m_seen;
        std::fprintf(stderr, "%s (pass %d%s%s)\n", line, m_pass.load(), seen ? ", " : "", seen ? m_seen : "");
        std::_Exit(status);
    }

    const char* m_goalText;
    const char* m_seen;
    const int m_goalSeconds;
    const long long m_startedAt = nowCount();
    std::atomic<long long> m_lastPassAt{0};
    std::atomic<int> m_pass{0};
    std::atomic<int> m_quitFrom{0};
    std::atomic<int> m_phase{Goal};
};

} // namespace Ovra::testing
