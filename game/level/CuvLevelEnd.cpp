// CuvLevel at the end of a shift: the shift's result in the player profile, the analytics
// record "level" completed with the counters the level kept, and the table queries that size
// and seat customer groups.
#include "level/CuvLevel.h"

#include "app/Application.h"
#include "core/Random.h"
#include "kitchen/IngredientButton.h"
#include "kitchen/Table.h"
#include "level/EndLevelInfo.h"
#include "level/Event.h"
#include "level/events/EventBar.h"
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "net/DataGatherer.h"
#include "player/CuvPlayer.h"
#include "saves/PlayerManager.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// A global of the game's Lua state as an integer; 0 without the state or the global.
int globalInt(const char* name)
{
    Ovra::LuaState* state = Ovra::luaHost().luaState;
    if (!state || !state->interpreter())
        return 0;
    return state->getGlobal(name).toInt();
}

// A number below n (n > 0) from the engine's generator, drawn as 15-bit numbers; two are
// combined when n exceeds what one can reach.
int random15Below(int n)
{
    Ovra::Random& random = *Ovra::getGlobalRandom();
    int drawn = random.getInt(0, 32768);
    // Shifting the first draw by 15 bits makes room for the second, so the combined number stays
    // below 2^30 and fits an int. For n = 40000, draws of 1 and 5 give 32768 + 5 = 32773, and the
    // remainder is 32773 as well.
    if (n > 32767)
        drawn = (drawn << 15) | random.getInt(0, 32768);
    return drawn % n;
}

utf8string difficultyName(int difficulty)
{
    switch (difficulty) {
    case 0:
        return "Easy";
    case 1:
        return "Medium";
    case 2:
        return "Hard";
    default:
        return utf8string();
    }
}

} // namespace

// Moods run from 4, ecstatic, down to 0, angry; a number outside that range changes no counter.
void CuvLevel::incCheckoutCount(int mood)
{
    switch (mood) {
    case 4:
        ++m_checkoutEcstaticCount;
        break;
    case 3:
        ++m_checkoutHappyCount;
        break;
    case 2:
        ++m_checkoutNeutralCount;
        break;
    case 1:
        ++m_checkoutAnnoyedCount;
        break;
    case 0:
        ++m_checkoutAngryCount;
        break;
    default:
        break;
    }
}

// Judges the shift by score alone: reaching the target exactly is a win, and reaching the expert
// score lifts a win to expert. With countResult false, statistics, unlocks, money and streaks stay
// as they are, yet the record is still stored and the players file saved. Without a current player
// it returns before doing either.
void CuvLevel::saveEndLevelInfo(bool countResult)
{
    Player* player = Player::getCurrent();
    if (!player)
        return;
    auto* cuvPlayer = dynamic_cast<CuvPlayer*>(player);
    ShiftStatistics* stats = cuvPlayer ? cuvPlayer->getCurrentShiftStats() : nullptr;
    const int room = player->getCurrentRoom();
    const int shift = player->getCurrentShift();
    const int score = m_score.value;
    const bool won = score >= m_targetScore;
    const bool expert = score >= m_expertScore;

    auto info = std::make_shared<EndLevelInfo>();
    info->room = room;
    info->shift = shift;
    info->subLevel = player->level;
    info->score = score;
    info->targetScore = m_targetScore;
    info->expertScore = m_expertScore;
    // Read before the reward below is added, so a player with 40 who earns 100 leaves 40 here.
    info->money = cuvPlayer ? cuvPlayer->money : 0;
    info->foundMouse = LuaTableRef(getLuaObject(), "foundMouse").toBool();

    if (countResult && won) {
        if (cuvPlayer && room == 1 && shift == 4)
            cuvPlayer->calendarShownSinceShift4 = false;
        if (stats) {
            stats->highestScore = std::max(stats->highestScore, score);
            // max keeps an earlier expert result of 2 when the shift is later won at target level,
            // which counts 1.
            stats->completedLevel = std::max(stats->completedLevel, expert ? 2 : 1);
            ++stats->numTimesShiftFinished;
        }
        if (m_targetScore > 0)
            info->unlockedNew = player->unlockAfterShift(shift);
        if (cuvPlayer)
            cuvPlayer->money += decorationMoney(expert);
        Player::savePlayersFile();

        // The streak grows before the comparison, so the threshold has to be passed, not met: with
        // 2 in the level's table the third win raises the meta difficulty. A missing value reads 0
        // and lets the first win do so.
        ++player->winningStreak;
        player->losingStreak = 0;
        if (LuaTableRef(getLuaObject(), "levelsWonForHigherDifficulty").toInt() < player->winningStreak)
            player->raiseMetaDifficulty();
        if (cuvPlayer) {
            const bool allClean = Table::allEmpty(this);
            int& cleanStreak = cuvPlayer->gameStats.levelsCleanBeforeEnd;
            cleanStreak = allClean ? cleanStreak + 1 : 0;
        }
    } else if (countResult) {
        ++player->losingStreak;
        player->winningStreak = 0;
        if (LuaTableRef(getLuaObject(), "levelsLostForLowerDifficulty").toInt() < player->losingStreak)
            player->lowerMetaDifficulty();
    }

    if (cuvPlayer)
        cuvPlayer->lastEndLevelInfo = std::move(info);
    // Takes in what changed after the win's earlier save, such as the streaks, and is the one
    // direct save call here for a loss or an uncounted result.
    Player::savePlayersFile();
}

int CuvLevel::decorationMoney(bool expert) const
{
    int reward = globalInt("decorationMoneyTarget");
    if (expert)
        reward += globalInt("decorationMoneyExpert");
    return reward;
}

void CuvLevel::addHeroWalkDistance(float distance)
{
    auto* player = dynamic_cast<CuvPlayer*>(Player::getCurrent());
    if (!player)
        return;
    m_heroWalkDistance += distance;
    player->gameStats.pixelsTraveled += distance;
}

// Caps the level's largest group by the biggest table in play. A wish of 3 with a table for 4
// stays 3, 9 becomes 4, and a missing or non-positive one becomes 4. The result replaces the wish
// in the level's table, so a later call starts from the lowered number; with no table in play it
// writes 0.
void CuvLevel::updateTableGroupSize()
{
    LuaVar table = getLuaObject();
    if (!table.isTable())
        return;
    const LuaTableRef entry(table, "maxTableGroupSize");
    const int wanted = entry.isNil() ? -1 : entry.toInt();
    Ovra::OvVector<Table*> tables;
    collectOfClass(getGameLayer().get(), tables);
    int largest = 0;
    for (const Table* t : tables)
        if (t->getUsedInGameplay())
            largest = std::max(largest, t->getNumChairs());
    table["maxTableGroupSize"] = wanted < 1 ? largest : std::min(wanted, largest);
}

// Picks the smallest table in play that is unoccupied and seats the group, or null when there is
// none. Keeping small groups off large tables leaves those for larger groups.
Table* CuvLevel::findFreeTable(int groupSize, bool allowUnclean) const
{
    Ovra::OvVector<Table*> tables;
    collectOfClass(getGameLayer().get(), tables);
    // A shuffle that swaps each place with a random one at or before it, so tables of equal size
    // share the picks instead of the first collected one winning each time. With fewer than two
    // tables no number is drawn.
    for (int i = 1; i < tables.size(); ++i)
        std::swap(tables[i], tables[random15Below(i + 1)]);
    Table* best = nullptr;
    for (Table* t : tables) {
        if (!t->getUsedInGameplay() || t->isOccupied() || t->getNumChairs() < groupSize)
            continue;
        if (!allowUnclean && !t->isClean())
            continue;
        // The strict comparison keeps the first of equally large tables, which is what lets the
        // shuffle decide between them.
        if (!best || t->getNumChairs() < best->getNumChairs())
            best = t;
    }
    return best;
}

// Unbounded stocks do not block the result, and a level without ingredient buttons yields true, as
// all_of does for an empty range.
bool CuvLevel::areIngredientButtonsStockedMaximum() const
{
    Ovra::OvVector<IngredientButton*> buttons;
    collectOfClass(getGameLayer().get(), buttons);
    return std::all_of(buttons.begin(), buttons.end(), [](const IngredientButton* button) {
        const DisplayedCounter& stock = button->getStock();
        return !stock.bounded || stock.value == stock.maximum;
    });
}

// Outcome and earnings are written for the reason "end" only; other fields depend on whether
// player, statistics and event exist, and a key that does not apply is left out. Call it after
// saveEndLevelInfo: room, shift, mouse, streaks and finish count come from what that stored in the
// profile.
void CuvLevel::sendEndLevelAnalytics(const utf8string& reason)
{
    Ovra::Application* app = Ovra::theApplication;
    if (!app || !app->getDataGatherer())
        return;
    // The record is closed first and completed after. Both happen here, on the main thread,
    // and the gatherer serialises records only later on this thread, so nothing half written
    // can leave.
    LuaVar record = app->getDataGatherer()->closeSessionRecord("level", this);
    if (!app->getPlayerManager() || !record.isTable())
        return;
    Player* player = Player::getCurrent();
    auto* cuvPlayer = dynamic_cast<CuvPlayer*>(player);
    const ShiftStatistics* stats = cuvPlayer ? cuvPlayer->getCurrentShiftStats() : nullptr;
    const int score = m_score.value;

    if (reason == utf8string("end")) {
        const bool won = score >= m_targetScore;
        const bool expert = score >= m_expertScore;
        record["Outcome"] = utf8string(won ? "won" : "lost");
        record["OutcomeType"] = utf8string(expert ? "expert" : won ? "target" : "lost");
        record["MoneyEarned"] = won ? decorationMoney(expert) : 0;
    }
    if (stats) {
        record["NrOfTimesShiftFinished"] = stats->numTimesShiftFinished;
        if (const EndLevelInfo* info = cuvPlayer->lastEndLevelInfo.get()) {
            record["RoomId"] = info->room;
            record["ShiftId"] = info->shift;
            record["HasMouse"] = info->foundMouse;
        }
    }
    record["EndReason"] = reason;
    record["Score"] = score;
    if (player) {
        record["LosingStreak"] = player->losingStreak;
        record["WinningStreak"] = player->winningStreak;
    }
    const std::pair<const char*, int> counters[] = {
        {"NumCustomersLeavesAngry", m_angryLeaveCount},
        {"NumCustomersLeavesTableFull", m_tableWaitLeaveCount},
        {"EntertainerUsed", m_entertainCount},
        {"Combo2Person", m_combo2PersonCount},
        {"Combo3Person", m_combo3PersonCount},
        {"CheckoutEcstatic", m_checkoutEcstaticCount},
        {"CheckoutHappy", m_checkoutHappyCount},
        {"CheckoutNeutral", m_checkoutNeutralCount},
        {"CheckoutAngry", m_checkoutAngryCount},
        {"CheckoutAnnoyed", m_checkoutAnnoyedCount},
        {"FullOrderAtOnce", m_fullOrderAtOnceCount},
        {"CustomerChains", m_customerChainCount},
        {"MoodNeverDropped", m_moodNeverDroppedCount},
        {"CompoundQuit", m_compoundQuitCount},
        {"MouseScore", m_mouseScoreSum},
        {"EntertainmentUse", m_entertainCount},
    };
    for (const auto& [key, value] : counters)
        record[key] = value;
    record["ElapsedLevelTime"] = getElapsedTime();
    record["LevelDuration"] = getLevelDuration();
    record["HeroWalkDistance"] = m_heroWalkDistance;
    if (player)
        record["AlwaysSkipStory"] = utf8string(player->skipStory ? "true" : "false");
    if (const std::shared_ptr<Event>& event = getCurrentEvent()) {
        record["Event_Score"] = m_eventScoreSum;
        if (m_eventBar)
            record["Event_Progress"] = m_eventBar->progress();
        const LuaTableRef won(event->getLuaObject(), "won");
        // nil is asked for first because toBool would turn an undecided event into "lost".
        record["EventWon"] = utf8string(won.isNil() ? "nil" : won.toBool() ? "won" : "lost");
        if (won.toBool())
            record["EventWonTime"] = m_eventCompletedTime;
    }
    if (player) {
        record["Difficulty"] = difficultyName(player->difficulty);
        // The profile counts in half steps: 1 is reported as 0.5 and 2 as 1.0.
        record["MetaDifficulty"] = player->metaDifficulty * 0.5;
    }
}

void CuvLevel::onSeenPlayedBeforeQuestion(bool answer)
{
    auto* player = dynamic_cast<CuvPlayer*>(Player::getCurrent());
    if (!player || player->hasSeenPlayedBeforeQuestion)
        return;
    // Set before the gatherer is looked up, so the first answer uses up the question even when
    // there is no session data to take it.
    player->hasSeenPlayedBeforeQuestion = true;
    if (Ovra::theApplication && Ovra::theApplication->getDataGatherer()) {
        LuaVar table = Ovra::theApplication->getDataGatherer()->getSessionData("retention_data");
        if (table.isTable())
            table["played_before"] = answer;
    }
}

} // namespace Cuv
