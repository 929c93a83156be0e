// CuvPlayer: the statistics lookups, saving, loading and merging the game's record, and the
// Lua class.
#include "player/CuvPlayer.h"

#include "core/Assert.h"
#include "lua/LuaClass.h"

#include <algorithm>
#include <climits>
#include <string>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// Keeps a profile's record and moves it to and from Lua tables. save() writes the fields under
// fixed keys, setup() reads the same keys back while noting what it could not use as stored, and
// merge() folds another copy into this one; each runs Player's version first. The shift lookups
// all rest on one range check, which keeps their indexes inside roomStats. Scripts reach the
// record through the getters and methods bound at the end.
bool isStatisticsShift(int room, int shift)
{
    // Callers subtract 1 from both numbers to index the arrays, so passing this check means room
    // index 0 and a shift index from 0 to ShiftCount - 1.
    return room == 1 && shift >= 1 && shift <= Player::ShiftCount;
}

// The stored flags, saved and loaded by the same names.
template <typename F> void forEachFlag(F visit)
{
    // Each entry pairs a stored key with a pointer to the member, so a flag added here is both
    // saved and loaded. Changing a key's text makes existing saves lose that flag.
    visit("seenBonusSparkles", &CuvPlayer::seenBonusSparkles);
    visit("likeKetria", &CuvPlayer::likeKetria);
    visit("hasSeenShopUnlockAnimation", &CuvPlayer::hasSeenShopUnlockAnimation);
    visit("hasSeenPlayedBeforeQuestion", &CuvPlayer::hasSeenPlayedBeforeQuestion);
    visit("hasSeenExitQuestions", &CuvPlayer::hasSeenExitQuestions);
    visit("hasSeenEpisode1Questions", &CuvPlayer::hasSeenEpisode1Questions);
    visit("hasSeenEpisode2Questions", &CuvPlayer::hasSeenEpisode2Questions);
    visit("isEpisode2Unlocked", &CuvPlayer::isEpisode2Unlocked);
}

} // namespace

CuvPlayer::CuvPlayer(const utf8string& name) : Player(name)
{
    setLuaClass("CuvPlayer");
}

CuvPlayer::~CuvPlayer() = default;

RoomStatistics* CuvPlayer::getCurrentRoomStats()
{
    return getCurrentRoom() == 1 ? &roomStats[0] : nullptr;
}

bool CuvPlayer::hasSeenUnlockAnimation(const utf8string& name) const
{
    return std::find(hasSeenUnlockAnimations.begin(), hasSeenUnlockAnimations.end(), name) !=
           hasSeenUnlockAnimations.end();
}

void CuvPlayer::addSeenUnlockAnimation(const utf8string& name)
{
    // The search keeps the names unique. setup() adds its names through this method as well, so a
    // name stored twice is kept once.
    if (!hasSeenUnlockAnimation(name))
        hasSeenUnlockAnimations.push_back(name);
}

ShiftStatistics& CuvPlayer::getShiftStats(int room, int shift)
{
    // Worked out before the check because it is also the fallback. With four shifts, shift 9 is
    // clamped to 4 and gives index 3, and shift 0 gives index 0; the room plays no part. For a
    // valid pair the clamp changes nothing, so the same reference is the exact record.
    ShiftStatistics& nearest = roomStats[0].shiftStats[std::clamp(shift, 1, ShiftCount) - 1];
    OVRA_ASSERT_OR_RETURN(isStatisticsShift(room, shift), "no statistics for that room and shift", nearest);
    return nearest;
}

ShiftStatistics* CuvPlayer::findShiftStats(int room, int shift)
{
    return isStatisticsShift(room, shift) ? &roomStats[room - 1].shiftStats[shift - 1] : nullptr;
}

ShiftStatistics* CuvPlayer::getCurrentShiftStats()
{
    // Goes through the lookup that reports nothing, since being outside the recorded shifts is an
    // ordinary case here and callers test for null.
    return findShiftStats(getCurrentRoom(), getCurrentShift());
}

void CuvPlayer::foundMouse()
{
    if (ShiftStatistics* stats = getCurrentShiftStats())
        stats->foundMouse = true;
}

void CuvPlayer::save(LuaVar& table) const
{
    Player::save(table);
    Ovra::LuaState* state = table.getState();
    // Set after Player::save(), so this class name is the one that stays in the table.
    table["class"] = "CuvPlayer";
    table["_money"] = money;
    table["startDaysOfYear"] = startDaysOfYear;
    table["dayFailTipId"] = dayFailTipId;
    forEachFlag([&](const char* key, bool CuvPlayer::*flag) { table[key] = this->*flag; });
    LuaVar animations = LuaVar::newTable(state);
    for (const utf8string& name : hasSeenUnlockAnimations)
        animations.pushBack(name);
    table["hasSeenUnlockAnimations"] = animations;
    gameStats.save(table);
    LuaVar rooms = LuaVar::newTable(state);
    for (const RoomStatistics& room : roomStats) {
        LuaVar entry = LuaVar::newTable(state);
        room.save(entry);
        rooms.pushBack(entry);
    }
    table["stats"] = rooms;
    LuaVar flags = LuaVar::newTable(state);
    // Lua lists start at 1, so ue[0] is stored at key 1. The cast turns the proxy object that
    // std::vector<bool> returns into a plain bool.
    for (size_t i = 0; i < ue.size(); ++i)
        flags[static_cast<int>(i) + 1] = static_cast<bool>(ue[i]);
    table["ue"] = flags;
}

void CuvPlayer::setup(const LuaVar& table)
{
    Player::setup(table);
    // The readers and notes below share this one object, which gathers the remarks on the whole
    // load.
    Ovra::SavedFields& fields = loadedFields();
    fields.readInt(table, "startDaysOfYear", startDaysOfYear);
    // The lower bound keeps a negative balance out of the record; earnMoney() relies on that when
    // it subtracts the amount from INT_MAX instead of adding first, to avoid overflow.
    fields.readInt(table, "_money", money, 0, INT_MAX);
    fields.readInt(table, "dayFailTipId", dayFailTipId);
    forEachFlag([&](const char* key, bool CuvPlayer::*flag) { fields.readBool(table, key, this->*flag); });
    fields.readTexts(table, "hasSeenUnlockAnimations",
                     [this](const utf8string& name) { addSeenUnlockAnimation(name); });
    gameStats.read(table, fields);
    const LuaVar rooms = fields.readTable(table, "stats", "no statistics are used");
    if (rooms.isTable()) {
        const int length = rooms.length();
        // Limits the loop to the records that exist: three stored rooms give a count of 1, and the
        // surplus is only noted further down.
        const int count = std::min(length, static_cast<int>(roomStats.size()));
        for (int i = 1; i <= count; ++i) {
            // This scope names the entry itself, for the note with an empty key below. The dot is
            // added by a second scope once the entry is known to be a table, for the keys inside
            // it.
            const Ovra::SavedFields::Scope scope(fields, "stats[" + utf8string(std::to_string(i)) + "]");
            const LuaVar entry = rooms.getAt(i);
            if (!entry.isTable()) {
                fields.note("", entry, "is no table", "no statistics are used");
                // The room's record keeps the values it had, and the loop goes on to the next
                // entry.
                continue;
            }
            const Ovra::SavedFields::Scope inner(fields, ".");
            roomStats[i - 1].read(entry, fields);
        }
        if (length > count)
            fields.note("stats", rooms, "holds " + utf8string(std::to_string(length)) + " rooms",
                        "the first " + utf8string(std::to_string(count)) + " is used");
        fields.notePastList("stats", rooms, length, "it is dropped");
    }
    const LuaVar flags = fields.readTable(table, "ue", "the flags stay as they were");
    if (flags.isTable()) {
        const int length = flags.length();
        // A shorter stored list leaves the remaining flags untouched: with one entry only ue[0] is
        // set. A longer one is cut to the size of ue.
        const int count = std::min(length, static_cast<int>(ue.size()));
        for (int i = 1; i <= count; ++i) {
            const LuaVar flag = flags.getAt(i);
            // A value of another type is still used, by its truth value, and the note then says
            // which boolean came out of it.
            ue[i - 1] = flag.toBool();
            if (!flag.isBoolean())
                fields.note("ue[" + utf8string(std::to_string(i)) + "]", flag, "is no boolean",
                            utf8string(flag.toBool() ? "true" : "false") + " is used");
        }
        if (length > count)
            fields.note("ue", flags, "holds " + utf8string(std::to_string(length)) + " flags",
                        "the first " + utf8string(std::to_string(count)) + " are used");
        fields.notePastList("ue", flags, length, "it is dropped");
    }
}

void CuvPlayer::merge(const Ovra::AbstractPlayer& other)
{
    // Runs before the type test, so the progress kept by Player is merged even when the other
    // profile is not a CuvPlayer.
    Player::merge(other);
    // The pointer form of the cast yields null for another class instead of throwing. Merging a
    // record with itself stops here too.
    const auto* player = dynamic_cast<const CuvPlayer*>(&other);
    if (!player || player == this)
        return;
    // Two copies of one profile may share the same earnings, so the amounts are not added: 300 and
    // 450 give 450.
    money = std::max(money, player->money);
    roomStats[0].merge(player->roomStats[0]);
    gameStats.merge(player->gameStats);
    // Grown first so that each index of the other list is valid in this one. { true, false }
    // merged with { false, false, true } becomes { true, false, true }; when this list is the
    // longer one, its tail stays as it is.
    if (ue.size() < player->ue.size())
        ue.resize(player->ue.size(), false);
    for (size_t i = 0; i < player->ue.size(); ++i)
        ue[i] = ue[i] || player->ue[i];
}

void CuvPlayer::registerLuaClass(Ovra::LuaState* state)
{
    // The base class has to be registered before createLuaClass() names it. The tests by name keep
    // classes that are already there from being registered again.
    if (!Ovra::hasLuaClass("Player", state))
        Player::registerLuaClass(state);
    // The records it hands to scripts.
    if (!Ovra::hasLuaClass("GameStatistics", state))
        GameStatistics::registerLuaClass(state);
    if (!Ovra::hasLuaClass("RoomStatistics", state))
        RoomStatistics::registerLuaClass(state);
    if (!Ovra::hasLuaClass("ShiftStatistics", state))
        ShiftStatistics::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("CuvPlayer", state, "Player");
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "money", &CuvPlayer::getMoney);
    // With assignment closed, scripts credit money through earnMoney(), which applies the limits.
    Ovra::bindReadOnly(cls, "money");
    // Hands out the address of the member, not a copy, so scripts see the player's live
    // statistics.
    Ovra::bindSelfGetter(cls, "gameStats", Ovra::withSelf<CuvPlayer, GameStatistics*>([](CuvPlayer& p) {
                             return &p.gameStats;
                         }));
    Ovra::bindReadOnly(cls, "gameStats");
    // Script numbers are truncated; a pair without a record answers nil.
    Ovra::bindSelfMethod(cls, "getShiftStats", &CuvPlayer::findShiftStats);
    Ovra::bindSelfMethod(cls, "foundMouse", &CuvPlayer::foundMouse);
    Ovra::bindSelfMethod(cls, "earnMoney", &CuvPlayer::earnMoney);
}

} // namespace Cuv
