// PlaytestApp: the game's own application played by the skilled player. Every frame it hands
// one waiting event to SDL; when none waits, it shows the player the screen at most once every
// 300 ms of game time and queues the mouse events (or the typing) of its answer, so the player
// also acts at most that often. It notes each day's result as the day-end screen shows it, and ends
// once the calendar announces the end of the week. Random is seeded; the clock is the run's.
#pragma once

#include "frontend/CuvApp.h"
#include "playtest/SkilledPlayer.h"
#include "playtest/WeekTable.h"

#include <SDL2/SDL_events.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace Cuv {

class CustomerGroup;
class CuvLevel;

class PlaytestApp : public CuvApp
{
public:
    // The player looks at the screen, and so acts, at most this often, in game time.
    static constexpr uint64_t LookSpacingMs = 300;

    PlaytestApp(SkilledPlayer& player, int difficulty, uint64_t randomSeed, uint64_t gameTimeLimitMs);

    const std::vector<DayResult>& results() const { return m_results; }
    bool isWeekOver() const { return m_player.isWeekOver(); }
    // Why the run ended early ("" when the week was played out).
    const std::string& failure() const { return m_failure; }
    // Each action printed with its game time and why, and what the player sees: every five
    // seconds at level 1, on every look at level 2; 0 prints nothing.
    void setTrace(int level) { m_trace = level; }

protected:
    bool mainLoopStep() override;

private:
    void queueAction(const PlayerAction& action);
    void queueMouse(Uint32 type, int x, int y);
    uint32_t windowId();
    // The guests of the level leaving, paid or not, and the day's result once its end shows.
    void watchLevel();
    void countGuests(CuvLevel& level);

    SkilledPlayer& m_player;
    int m_difficulty;
    uint64_t m_startMs = 0, m_limitMs;
    uint64_t m_lastLookMs = 0, m_lastTracedMs = 0;
    bool m_started = false;
    int m_trace = 0;
    std::deque<SDL_Event> m_queue;
    std::vector<DayResult> m_results;
    std::string m_failure;

    struct GroupSeen
    {
        int size = 0;
        bool leaving = false;
    };
    const CuvLevel* m_level = nullptr;
    std::map<const CustomerGroup*, GroupSeen> m_groups;
    int m_checkouts = 0, m_served = 0, m_left = 0;
    // The played level's tallies at the last look, for the trace of the day's end: checkouts
    // by mood (4 the best), orders of several handed over at once, hand-overs in a row.
    int m_byMood[5] = {}, m_fullOrders = 0, m_chains = 0;
    bool m_dayEndShown = false;
};

// What a week played came to: a row per day played and why it ended early ("" when the
// calendar announced its end).
struct WeekRun
{
    std::vector<DayResult> days;
    std::string failure;
};

// Plays the bundled week (from dataFolder, the program's own when empty) at the difficulty, on
// a fake clock whose every frame moves game time speed times as far as it would; seed seeds
// the game's random numbers. The saves and settings go where the XDG folders of the
// environment say. trace is the level of setTrace.
WeekRun playWeek(int difficulty, uint64_t seed, int speed, int trace, const std::string& dataFolder);

} // namespace Cuv
