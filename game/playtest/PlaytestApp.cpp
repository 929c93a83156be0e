// PlaytestApp: the player's actions in, the days' results out.
#include "playtest/PlaytestApp.h"

#include "customers/CustomerGroup.h"
#include "frontend/scenes/SceneGame.h"
#include "level/CuvLevel.h"
#include "lua/LuaHost.h"
#include "level/EndLevelInfo.h"
#include "player/CuvPlayer.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "testing/FakeClock.h"
#include "testing/OnePixelFrames.h"
#include "window/GameWindow.h"

#include <SDL2/SDL_video.h>

#include <cstdio>
#include <cstring>
#include <set>

namespace Cuv {

using namespace Ovra;

namespace {

// One line of what the player sees, for the trace: the scene, its boxes and buttons, and in a
// shift the balloons, the tray, the pay icon and the machines' looks.
std::string describe(const SeenScreen& screen)
{
    std::string text = "screen " + screen.scene + ", boxes:";
    for (const std::string& box : screen.dialogs)
        text += " " + box;
    text += ", buttons:";
    for (const SeenScreen::Press& press : screen.presses)
        text += " " + press.name;
    // readScreen fills in the kitchen of a played level even while the shift stands still, so
    // those lists are dropped here rather than there.
    if (!screen.shiftRunning)
        return text;
    text += " shift: orders";
    for (const SeenOrder& order : screen.orders) {
        text += order.where == SeenOrder::Hatch ? " hatch[" : order.where == SeenOrder::Table ? " table[" : " [";
        for (const std::string& want : order.wants)
            text += want;
        // The first point is where a click serves the order, the second the balloon itself, as in
        // " table[ab]@300,200/310,120". Products inside the brackets run together without a
        // separator.
        text += "]@" + std::to_string(order.clickAt.x) + "," + std::to_string(order.clickAt.y) + "/" +
                std::to_string(order.balloon.x) + "," + std::to_string(order.balloon.y);
    }
    text += " dirty tables";
    for (const SeenTable& table : screen.tables)
        if (table.dirty)
            text += " " + std::to_string(table.at.x) + (table.beingCleaned ? "(cleaned)" : "");
    text += " tray";
    for (const SeenTrayItem& item : screen.tray)
        text += " " + item.product;
    text += " stack \"" + screen.trayStack + "\"";
    text += std::string(" pays ") + (screen.someonePays ? "yes" : "no") + (screen.heroBusy ? ", hero busy" : "") +
            " machines";
    for (const SeenButton& button : screen.buttons)
        text += " " + button.product + ":" + std::to_string(button.look);
    return text;
}

} // namespace

// The seed is set on construction, which playWeek does before run(), so it is in place when the
// main loop starts.
PlaytestApp::PlaytestApp(SkilledPlayer& player, int difficulty, uint64_t randomSeed, uint64_t gameTimeLimitMs)
    : m_player(player), m_difficulty(difficulty), m_limitMs(gameTimeLimitMs)
{
    setRandomSeed(randomSeed);
}

// Asked again for each event, and 0 when there is no window, which is also SDL's own value for
// none.
uint32_t PlaytestApp::windowId()
{
    const std::shared_ptr<GameWindow>& window = getWindow();
    auto* sdlWindow = window ? static_cast<SDL_Window*>(window->getNativeWindow()) : nullptr;
    return sdlWindow ? SDL_GetWindowID(sdlWindow) : 0;
}

// Every type but SDL_MOUSEMOTION is filled in as a left button event, so pass just motion, button
// down or button up. The motion and button parts share memory in SDL's union, which is why one of
// them is written and not both.
void PlaytestApp::queueMouse(Uint32 type, int x, int y)
{
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.windowID = windowId();
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.windowID = windowId();
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
    }
    m_queue.push_back(event);
}

// Either kind of action becomes three events: move, press, release for a click; text, Return down,
// Return up for typing. mainLoopStep sends one per frame, so an action is spread over three
// frames.
void PlaytestApp::queueAction(const PlayerAction& action)
{
    if (action.kind == PlayerAction::Click) {
        queueMouse(SDL_MOUSEMOTION, action.at.x, action.at.y);
        queueMouse(SDL_MOUSEBUTTONDOWN, action.at.x, action.at.y);
        queueMouse(SDL_MOUSEBUTTONUP, action.at.x, action.at.y);
        return;
    }
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    typed.text.windowID = windowId();
    // The event was zeroed above, so leaving the last byte untouched keeps the text terminated.
    // SDL's field has 32 bytes, so at most 31 bytes of the text are sent.
    std::strncpy(typed.text.text, action.text.c_str(), sizeof typed.text.text - 1);
    m_queue.push_back(typed);
    // Return has to come after the text, so that the name is in place when it is confirmed.
    for (const Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event key{};
        key.type = type;
        key.key.windowID = windowId();
        key.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        key.key.keysym.sym = SDLK_RETURN;
        key.key.keysym.scancode = SDL_SCANCODE_RETURN;
        m_queue.push_back(key);
    }
}

// Runs after the frame, so it sees the state that frame left behind. Leaving the game scene
// forgets the level, which makes the next one count from zero even if it has the same address.
void PlaytestApp::watchLevel()
{
    SceneManager* scenes = getSceneManager().get();
    auto* game = scenes ? dynamic_cast<SceneGame*>(scenes->getCurrentSceneOrTransition()) : nullptr;
    if (!game) {
        m_level = nullptr;
        m_dayEndShown = false;
        return;
    }
    CuvLevel* level = game->getLevel();
    // Counting comes before the day-end check, so guests who leave in the same frame are still in
    // the row. A story level is not counted and leaves the played level's totals as they were.
    if (level && level->getIsGamePlayLevel())
        countGuests(*level);

    // The day's result as the day-end screen shows it: after the last day the week's story
    // comes first, so the screen stands over the story, not the played level.
    const bool dayEnd = game->getDayEnd() != nullptr;
    // The screen stays up for many frames; comparing with the last frame gives one row per
    // showing.
    if (dayEnd && !m_dayEndShown) {
        const auto* player = dynamic_cast<const CuvPlayer*>(Player::getCurrent());
        if (const EndLevelInfo* info = player ? player->lastEndLevelInfo.get() : nullptr) {
            DayResult row;
            row.day = info->shift;
            row.difficulty = m_difficulty;
            row.score = info->score;
            row.target = info->targetScore;
            row.expert = info->expertScore;
            // A day with no target above 0 is not noted as won, whatever isCompleted says.
            row.won = info->targetScore > 0 && info->isCompleted();
            row.served = m_served;
            row.leftUnserved = m_left;
            // Done before the row is added, so it does not count itself: with two earlier rows for
            // the same day, attempt goes up by two.
            for (const DayResult& earlier : m_results)
                if (earlier.day == row.day)
                    ++row.attempt;
            m_results.push_back(row);
            if (m_trace)
                std::printf("%scheckouts by mood 4 3 2 1 0: %d %d %d %d %d, orders at once %d, hand-overs in a row %d\n",
                            formatWeekTable({row}).c_str(), m_byMood[4], m_byMood[3], m_byMood[2], m_byMood[1],
                            m_byMood[0], m_fullOrders, m_chains);
        }
    }
    m_dayEndShown = dayEnd;
}

// Tells served guests from lost ones by matching the rise in the checkout total with the groups
// that begin to leave in the same frame. It needs to run every frame, or payments and departures
// of different moments would be mixed.
void PlaytestApp::countGuests(CuvLevel& level)
{
    // Each played level counts afresh: a level made later may well stand where the last one
    // stood, so a level is told by its being current while the game scene is up.
    if (&level != m_level) {
        m_level = &level;
        m_groups.clear();
        m_checkouts = m_served = m_left = 0;
    }
    // A group that starts leaving just as a checkout is counted has paid; any other went
    // without paying.
    const int checkouts = level.getCheckoutEcstaticCount() + level.getCheckoutHappyCount() +
                          level.getCheckoutNeutralCount() + level.getCheckoutAnnoyedCount() +
                          level.getCheckoutAngryCount();
    // Payments since the last frame. If the total goes from 5 to 6 while two groups start to
    // leave, the first one collected counts as served and the other as left. A payment with no
    // departing group is not carried over to a later frame.
    int paid = checkouts - m_checkouts;
    m_checkouts = checkouts;
    m_byMood[4] = level.getCheckoutEcstaticCount();
    m_byMood[3] = level.getCheckoutHappyCount();
    m_byMood[2] = level.getCheckoutNeutralCount();
    m_byMood[1] = level.getCheckoutAnnoyedCount();
    m_byMood[0] = level.getCheckoutAngryCount();
    m_fullOrders = level.getFullOrderAtOnceCount();
    m_chains = level.getCustomerChainCount();
    OvVector<CustomerGroup*> groups;
    if (level.getGameLayer())
        Level::collectOfClass(level.getGameLayer().get(), groups);
    std::set<const CustomerGroup*> present;
    for (CustomerGroup* group : groups) {
        present.insert(group);
        GroupSeen& seen = m_groups[group];
        // The largest size seen is kept, so a group that shrinks before or while it leaves still
        // counts in full.
        seen.size = std::max(seen.size, group->getSize());
        // isLeaving may hold for many frames; the flag lets a group be counted just once.
        if (group->isLeaving() && !seen.leaving) {
            seen.leaving = true;
            if (paid > 0) {
                --paid;
                m_served += seen.size;
            } else {
                m_left += seen.size;
            }
        }
    }
    // Groups no longer in the layer are dropped. Otherwise a new group at the same address would
    // inherit the old size and leaving flag and go uncounted.
    for (auto it = m_groups.begin(); it != m_groups.end();)
        it = present.count(it->first) ? std::next(it) : m_groups.erase(it);
}

// One step checks for an end, then sends one event or takes one look, then runs the game's frame
// and notes what it changed. Returning false ends the run.
bool PlaytestApp::mainLoopStep()
{
    const uint64_t now = getClock().now();
    // Game time is measured from the first step, not from the clock's zero, for the limit as well
    // as the trace.
    if (!m_started) {
        m_started = true;
        m_startMs = now;
    }
    // Tested before the two failures, so a week that ends just as the time runs out still counts
    // as played out and m_failure stays empty.
    if (m_player.isWeekOver()) {
        if (m_trace)
            std::printf("%7.1f s  the calendar announces the end of the week\n", (now - m_startMs) / 1000.0);
        return false;
    }
    if (m_player.hasGivenUp()) {
        m_failure = "day " + std::to_string(m_player.dayStarted()) + " was lost " +
                    std::to_string(SkilledPlayer::MaxTries) + " times";
        return false;
    }
    if (now - m_startMs > m_limitMs) {
        m_failure = "the week was not over after " + std::to_string(m_limitMs / 60000) + " minutes of game time";
        return false;
    }
    // A look waits until the queue is empty; otherwise the player would decide on a screen that
    // does not yet show its last click.
    if (!m_queue.empty()) {
        // SDL copies the event into its own queue, so it can be popped right away.
        SDL_PushEvent(&m_queue.front());
        m_queue.pop_front();
    } else if (now - m_lastLookMs >= LookSpacingMs) {
        m_lastLookMs = now;
        const SeenScreen screen = readScreen(*this);
        // The five seconds are tested only on a look, so at level 1 the line comes with the first
        // look after they have passed.
        if (m_trace >= 2 || (m_trace == 1 && now - m_lastTracedMs >= 5000)) {
            m_lastTracedMs = now;
            std::printf("%7.1f s  %s\n", (now - m_startMs) / 1000.0, describe(screen).c_str());
        }
        if (const std::optional<PlayerAction> action = m_player.next(screen, now - m_startMs)) {
            if (m_trace)
                std::printf("%7.1f s  %-40s at %d,%d\n", (now - m_startMs) / 1000.0, action->why.c_str(), action->at.x,
                            action->at.y);
            queueAction(*action);
        }
    }
    bool going = false;
    {
        // The player reads the node tree, never a pixel.
        const Testing::OnePixelFrame onePixel;
        going = CuvApp::mainLoopStep();
    }
    // Called even when the frame asked to stop, so a result shown in the last frame is not lost.
    watchLevel();
    return going;
}

// Uses process-wide state, theApplication and the Lua host's error hook, so two weeks cannot be
// played side by side. The player and the clock are locals that the app refers to, which is why
// the app is deleted before they go out of scope.
WeekRun playWeek(int difficulty, uint64_t seed, int speed, int trace, const std::string& dataFolder)
{
    SkilledPlayer player(difficulty, "Playtest");
    Ovra::Testing::FakeClock clock;
    // The frame limiter's sleep is what moves game time on: each one moves it speed times as far.
    clock.onSleep = [&clock, speed](int64_t ms) {
        // Adds what is missing from the sleep's own step: at speed 10 a sleep of 16 ms gets 144
        // more, 160 in all. The test for ms above 0 matters because a negative number would turn
        // huge in the unsigned cast.
        if (ms > 0 && speed > 1)
            clock.advance(static_cast<uint64_t>(ms) * static_cast<uint64_t>(speed - 1));
    };
    // A week takes some ten minutes of game time, lost days played again included.
    constexpr uint64_t Limit = 40 * 60000;
    auto* app = new PlaytestApp(player, difficulty, seed, Limit);
    if (!dataFolder.empty())
        app->setProgramDir(Ovra::utf8string(dataFolder));
    app->setClock(clock);
    app->setTrace(trace);
    Ovra::theApplication = app;
    // A script that fails on the way is a fault of the week, whether or not the player noticed.
    std::string firstScriptError;
    int scriptErrors = 0;
    // The former hook is kept and put back after the run, as the new one refers to locals of this
    // call.
    const auto reported = Ovra::luaHost().errorReported;
    Ovra::luaHost().errorReported = [&](const std::string& report) {
        if (scriptErrors++ == 0)
            firstScriptError = report;
    };
    const int status = app->run();
    Ovra::luaHost().errorReported = reported;
    // Results and failure are copied out here, because the app that holds them is deleted below.
    WeekRun week{app->results(), app->failure()};
    // The app's own reason comes first, then script errors, then an early end, so a later check
    // does not overwrite an earlier reason.
    if (week.failure.empty() && scriptErrors > 0)
        week.failure = std::to_string(scriptErrors) + " script error(s), the first: " + firstScriptError;
    if (week.failure.empty() && !app->isWeekOver())
        week.failure = "the game ended (status " + std::to_string(status) + ") before the week did";
    delete app;
    Ovra::theApplication = nullptr;
    return week;
}

} // namespace Cuv
