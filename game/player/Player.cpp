// Player: the profile's progress rules, the walk over the story's shifts, upgrade choices,
// hint memory, saving, loading and merging, and the way to the current one.
#include "player/Player.h"

#include "app/Application.h"
#include "core/DebugLog.h"
#include "lua/LuaHost.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaState.h"
#include "saves/PlayerManager.h"

#include <algorithm>
#include <climits>
#include <string>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// shifts[room][shift]; nil when anything on the way is missing.
LuaVar shiftLevels(int room, int shift)
{
    // A missing room comes back as nil, which fails the table test, so callers need only one check
    // on the result.
    const LuaVar rooms = Player::getRoomShifts(room);
    return rooms.isTable() ? rooms.getAt(shift) : LuaVar();
}

// A level entry that is a table and not marked as story.
bool isPlayedLevel(const LuaVar& entry)
{
    return entry.isTable() && !LuaVar(entry["story"]).toBool();
}

LuaVar textArray(Ovra::LuaState* state, const std::set<utf8string>& texts)
{
    // The set is walked in sorted order, so the same contents give the same array on each save.
    LuaVar array = LuaVar::newTable(state);
    for (const utf8string& text : texts)
        array.pushBack(text);
    return array;
}

} // namespace

Player::Player(const Ovra::utf8string& name) : AbstractPlayer(name)
{
    setLuaClass("Player");
}

Player::~Player() = default;

bool Player::hasUnlockedSomething() const
{
    // Room 1 with shift 1 is the starting point and gives false; room 1 with shift 2, or room 2
    // with shift 1, gives true.
    return unlockedRoom > 1 || (unlockedRoom == 1 && unlockedShift > 1);
}

int Player::getUnlockedShiftInRoom(int room) const
{
    if (room < unlockedRoom)
        return 4;
    return room == unlockedRoom ? unlockedShift : 0;
}

int Player::getMaxShift(const LuaVar& room) const
{
    int chosen = getCurrentRoom();
    // A fractional room number is cut off, so 1.9 asks about room 1.
    if (room.isNumber())
        chosen = Ovra::LuaIndexing::truncateToInt(room.toNumber());
    // A room beyond the unlocked one also gives 4, where getUnlockedShiftInRoom gives 0.
    return chosen == unlockedRoom ? unlockedShift : 4;
}

LuaVar Player::getRoomShifts(int room)
{
    Ovra::LuaState* state = Ovra::luaHost().luaState;
    // Without a Lua state there is no table to read, and the empty value makes the walk find no
    // next level, shift or room.
    if (!state)
        return LuaVar();
    const LuaVar shifts = state->getGlobal("shifts").toLuaVar();
    return shifts.isTable() ? shifts.getAt(room) : LuaVar(state);
}

bool Player::hasNextLevel(int level, int room, int shift) const
{
    const LuaVar levels = shiftLevels(room, shift);
    // INT_MAX is turned away because level + 1 below would overflow.
    if (!levels.isTable() || level == INT_MAX)
        return false;
    if (!skipStory)
        return levels.getAt(level + 1).isTable();
    const int count = levels.length();
    // A level below 1 starts the search at the first entry. With entries played, story, played and
    // level 1, entry 2 is passed over and entry 3 gives true.
    for (int a = std::max(level, 0) + 1; a <= count; ++a)
        if (isPlayedLevel(levels.getAt(a)))
            return true;
    return false;
}

bool Player::hasNextShift(int room, int shift) const
{
    if (shift == INT_MAX)
        return false;
    // Shift 0 is a valid argument and asks whether the room has a first shift; hasNextRoom relies
    // on that.
    const LuaVar next = shiftLevels(room, shift + 1);
    return next.isTable() && next.getAt(1).isTable();
}

bool Player::hasNextRoom(int room) const
{
    // The INT_MAX test must come first, since room + 1 is computed in both later conditions.
    return room != INT_MAX && getRoomShifts(room + 1).isTable() && hasNextShift(room + 1, 0);
}

void Player::setLevel(int room, int shift, int requested)
{
    if (requested < 1)
        return;
    // A new profile already stands at room 1, shift 1, level 1 but has no file name yet. The
    // levelFile test lets that first request through so the name gets loaded.
    if (roomId == room && shiftId == shift && level == requested && !levelFile.empty())
        return;
    const LuaVar rooms = getRoomShifts(room);
    if (!rooms.isTable())
        return;
    roomId = room;
    // Returns before the level lookup, so level and levelFile keep their earlier values.
    if (shift == -1) {
        shiftId = -1;
        return;
    }
    const LuaVar levels = rooms.getAt(shift);
    // Kept as it always was: the room has already changed when the shift is missing.
    if (!levels.isTable())
        return;
    shiftId = shift;
    const int count = levels.length();
    // A request past the end lands on the last level: 9 in a shift of 5 becomes 5.
    requested = std::min(count, requested);
    level = requested;
    if (skipStory && count >= 1) {
        // level follows the latest played entry until one at or after the request is found. With
        // levels 1, 2 and 4 of 5 played, a request for 3 goes through 1 and 2 and stops at 4,
        // while a request for 5 runs out and stays at 4. If no entry is played, level keeps the
        // clamped request.
        for (int i = 1; i <= count; ++i) {
            if (!isPlayedLevel(levels.getAt(i)))
                continue;
            level = i;
            if (i >= requested)
                break;
        }
    }
    const LuaVar entry = levels.getAt(level);
    // An entry that is no table leaves the previous levelFile in place although level has changed.
    if (entry.isTable())
        levelFile = entry.getAt(1).toString();
}

void Player::incLevel()
{
    // hasNextLevel and setLevel both honour skipStory, so level + 1 may be a story entry: setLevel
    // then moves on to the played one that hasNextLevel found. After the last level of the last
    // room no branch applies and the position stays.
    if (hasNextLevel(level, roomId, shiftId)) {
        if (roomId >= 1)
            setLevel(roomId, shiftId, level + 1);
    } else if (hasNextShift(roomId, shiftId)) {
        if (roomId >= 1)
            setLevel(roomId, shiftId + 1, 1);
    } else if (hasNextRoom(roomId)) {
        if (roomId + 1 >= 1)
            setLevel(roomId + 1, 1, 1);
    }
}

int Player::getCurrentRoom() const
{
    // With no room chosen, an unlocked room of 2 still gives 1.
    return roomId != -1 ? roomId : std::min(unlockedRoom, 1);
}

int Player::getCurrentShift() const
{
    // With no shift chosen, an unlocked shift of 3 gives 2.
    return shiftId != -1 ? shiftId : std::min(unlockedShift - 1, 4);
}

int Player::getStoryLevelIdx() const
{
    if (getCurrentRoom() == unlockedRoom && unlockedShift > 4)
        return unlockedShift > 6 ? 3 : 2;
    return 1;
}

void Player::selectUpgrade(const Ovra::utf8string& group, const Ovra::utf8string& item, bool ae)
{
    UpgradeGroup& record = upgrades[group];
    // A new item is inserted with status 0, then raised to 1. A status of 2 is kept, so selecting
    // an item again doesn't lower it.
    int& status = record.status[item];
    if (status == 0)
        status = 1;
    record.selection = item;
    record.ae = ae;
}

const Ovra::utf8string& Player::getUpgradeSelection(const Ovra::utf8string& group)
{
    // The lookup may insert the group, so the method can't be const. The reference points into the
    // map and holds until that group is erased; later insertions don't move it.
    return upgrades[group].selection;
}

void Player::setUpgradeSelection(const utf8string& group, const LuaVar& value)
{
    if (value.isString()) {
        selectUpgrade(group, value.toString(), true);
        return;
    }
    const LuaVar item = value.isTable() ? value.getAt(1) : LuaVar();
    // Also catches a value that was neither text nor table, because item is then nil.
    if (!item.isString())
        return;
    const LuaVar flag = value.getAt(2);
    selectUpgrade(group, item.toString(), flag.isBoolean() ? flag.toBool() : true);
}

bool Player::checkAnimationSeen(const Ovra::utf8string& name)
{
    // For "intro" in room 1, shift 2, level 3 the key is "_intro_1_2_3", so the same animation
    // counts as unseen in another level. These keys are saved, so changing their form would make
    // old profiles forget what was seen.
    const Ovra::utf8string key = "_" + name + "_" + std::to_string(roomId) + "_" + std::to_string(shiftId) +
                                 "_" + std::to_string(level);
    // insert reports true for a new key, so the first ask returns false and later ones true.
    return !seenAnimations.insert(key).second;
}

bool Player::unlockAfterShift(int shift)
{
    bool unlocked = false;
    if (shift >= 4) {
        // Once room 2 is open, winning shift 4 again changes nothing, so unlockedShift is not set
        // back to 1.
        if (unlockedRoom < 2) {
            unlockedRoom = 2;
            unlockedShift = 1;
            unlocked = true;
        }
    } else if (unlockedRoom == 1) {
        // Shift 2 gives a reach of 3, shift 3 gives 4, and a shift of 0 or less counts as 1 and
        // gives 2. Replaying shift 1 with shift 3 already unlocked gives 2, which is lower, so
        // nothing changes.
        const int reach = std::min(std::max(shift, 1) + 1, 4);
        if (unlockedShift < reach) {
            unlockedShift = reach;
            unlocked = true;
        }
    }
    // Called before the save, so what a derived class changes in the profile here still reaches
    // the file.
    onProgressChanged();
    // The result of the save is not passed on; the return value speaks only of the unlock.
    savePlayersFile();
    return unlocked;
}

void Player::raiseMetaDifficulty()
{
    metaDifficulty = std::min(metaDifficulty + 1, 2);
    // The streaks are cleared even when the difficulty was already at its limit.
    winningStreak = 0;
    losingStreak = 0;
}

void Player::lowerMetaDifficulty()
{
    metaDifficulty = std::max(metaDifficulty - 1, 0);
    winningStreak = 0;
    losingStreak = 0;
}

// Changes only the values in memory; writing the players file is left to the caller.
void Player::resetProgress()
{
    showHints = true;
    neverShowHints.clear();
    unlockedRoom = 1;
    unlockedShift = 1;
    difficulty = 1;
    losingStreak = 0;
    winningStreak = 0;
    metaDifficulty = 2;
}

void Player::save(LuaVar& table) const
{
    AbstractPlayer::save(table);
    // The nested tables must be made in the same Lua state as the table they are stored in.
    Ovra::LuaState* state = table.getState();
    table["class"] = "Player";
    table["neverShowHints"] = textArray(state, neverShowHints);
    table["seenAnimations"] = textArray(state, seenAnimations);
    LuaVar groups = LuaVar::newTable(state);
    // Each group becomes {s = selection, ae = flag, status = {item = number}}, the shape that
    // setup reads back.
    for (const auto& [name, group] : upgrades) {
        LuaVar entry = LuaVar::newTable(state);
        entry["s"] = group.selection;
        entry["ae"] = group.ae;
        LuaVar status = LuaVar::newTable(state);
        for (const auto& [item, value] : group.status)
            status[item] = value;
        entry["status"] = status;
        groups[name] = entry;
    }
    table["upgrades"] = groups;
    table["_unlockedRoom"] = unlockedRoom;
    table["_unlockedShift"] = unlockedShift;
    // The level and its file name are not written here; setup finds them again through setLevel.
    table["_roomId"] = roomId;
    table["_shiftId"] = shiftId;
    table["_skip"] = skipStory;
    table["_showHints"] = showHints;
    table["_losingStreak"] = losingStreak;
    table["_winningStreak"] = winningStreak;
    table["_difficulty"] = difficulty;
    table["_metaDifficulty"] = metaDifficulty;
}

void Player::setup(const LuaVar& table)
{
    AbstractPlayer::setup(table);
    Ovra::SavedFields& fields = loadedFields();
    // Ids are added to those the profile already holds; neither set is cleared before loading.
    fields.readTexts(table, "neverShowHints", [this](const utf8string& id) { neverShowHints.insert(id); });
    fields.readTexts(table, "seenAnimations",
                     [this](const utf8string& name) { seenAnimations.insert(name); });
    const LuaVar groups = fields.readTable(table, "upgrades", "no upgrades are used");
    if (groups.isTable()) {
        int groupsWalked = 0;
        for (auto it = groups.begin(); it != groups.end(); ++it) {
            // Counted before any check, so dropped entries use up the limit too. The 100th group
            // is still read, and the 101st is logged and ends the loop.
            if (++groupsWalked > MaxUpgradeGroups) {
                fields.noteTooLong("upgrades", groups, MaxUpgradeGroups);
                break;
            }
            // Lives for one pass of the loop and puts the group's name in front of the fields
            // noted meanwhile; an empty field name then stands for the group entry itself.
            const Ovra::SavedFields::Scope scope(fields, "upgrades" + Ovra::SavedFields::entryName(it.key()));
            const LuaVar& entry = it.value();
            // Groups and items are known by name: the game never stores another key, and
            // taken as its text ("1") it would be stored under another key than read.
            if (!it.key().isString()) {
                fields.note("", entry, "has a key of type " + it.key().typeName(), "it is dropped");
                continue;
            }
            if (Ovra::SavedFields::isTooLongText(it.key())) {
                fields.noteTooLongKey("", entry);
                continue;
            }
            // The group is inserted before its value is checked, which is how an entry that is no
            // table still yields an empty group.
            UpgradeGroup& group = upgrades[it.key().toString()];
            if (!entry.isTable()) {
                fields.note("", entry, "is no table", "an empty group is used");
                continue;
            }
            const Ovra::SavedFields::Scope inner(fields, ".");
            fields.readText(entry, "s", group.selection);
            fields.readBool(entry, "ae", group.ae);
            const LuaVar status = fields.readTable(entry, "status", "no item is owned");
            if (status.isTable()) {
                int itemsWalked = 0;
                for (auto item = status.begin(); item != status.end(); ++item) {
                    // The count starts again for each group, so the limit applies to one status
                    // table and not to the whole profile.
                    if (++itemsWalked > MaxUpgradeItems) {
                        fields.noteTooLong("status", status, MaxUpgradeItems);
                        break;
                    }
                    const Ovra::utf8string field = "status" + Ovra::SavedFields::entryName(item.key());
                    if (!item.key().isString()) {
                        fields.note(field, item.value(), "has a key of type " + item.key().typeName(),
                                    "it is dropped");
                        continue;
                    }
                    if (Ovra::SavedFields::isTooLongText(item.key())) {
                        fields.noteTooLongKey(field, item.value());
                        continue;
                    }
                    int& owned = group.status[item.key().toString()];
                    // Set first, so a value that can't be read leaves the item not owned, even if
                    // the profile held another status for it.
                    owned = 0;
                    fields.readIntValue(field, item.value(), owned);
                }
            }
        }
    }
    // A hand-edited or damaged file must not carry the profile where no play can: room 2
    // opens when room 1 is done, and is the furthest the game unlocks.
    fields.readInt(table, "_unlockedRoom", unlockedRoom, 1, RoomCount + 1);
    fields.readInt(table, "_unlockedShift", unlockedShift, 1, ShiftCount);
    // Must be read before the setLevel call at the end, which uses it to choose the first level.
    fields.readBool(table, "_skip", skipStory);
    fields.readBool(table, "_showHints", showHints);
    fields.readInt(table, "_losingStreak", losingStreak, 0, INT_MAX);
    fields.readInt(table, "_winningStreak", winningStreak, 0, INT_MAX);
    // Always read as "value or default": false is no value, a numeric string its number.
    fields.readLooseInt(table, "_difficulty", difficulty, 0, 2);
    fields.readLooseInt(table, "_metaDifficulty", metaDifficulty, 0, 2);

    // Kept as it always was: whatever room was saved, a loaded profile resumes in room 1, at
    // the first level of its shift (the first shift when none was set). Only a room or shift
    // no play can have saved (neither -1, "not set", nor one the game has) is damage.
    const LuaVar savedRoom(table["_roomId"]);
    // A value that is no number becomes 0, which the test below rejects, so it is noted as damage.
    const double room = savedRoom.isNumber() ? savedRoom.toNumber() : 0.0;
    // Passes -1, 1 and 2 without a note, and a missing value as well. The range is tested before
    // the cast so that a huge number is never converted to int, and the cast comparison rejects
    // fractions such as 1.5.
    if (!savedRoom.isNil() &&
        !(room == -1 || (room >= 1 && room <= RoomCount + 1 && room == static_cast<int>(room))))
        fields.note("_roomId", savedRoom, "is no room the game has", "1 is used");
    roomId = 1;
    const LuaVar savedShift(table["_shiftId"]);
    // Handled apart because -1 is a normal saved value, while readInt with a minimum of 1 would
    // treat it as out of range.
    if (savedShift.isNumber() && savedShift.toNumber() == -1)
        shiftId = 1;
    else
        fields.readInt(table, "_shiftId", shiftId, 1, ShiftCount);
    // Covers a field that left shiftId untouched while the profile still held a value such as -1
    // from before the load.
    shiftId = std::clamp(shiftId, 1, ShiftCount);
    // Derives level and levelFile from the "shifts" table. If that table is not there yet, the
    // call returns early and both keep their values, while room and shift are already set above.
    setLevel(1, shiftId, 1);
}

void Player::merge(const AbstractPlayer& other)
{
    AbstractPlayer::merge(other);
    const auto* player = dynamic_cast<const Player*>(&other);
    // Merging a profile with itself must stop here, since the insertions below would feed a set
    // its own range.
    if (!player || player == this)
        return;
    // The further of the two unlocks: a shift counts only within the same room.
    if (unlockedRoom < player->unlockedRoom) {
        // Room and shift are taken as a pair: room 1, shift 4 merged with room 2, shift 1 gives
        // room 2, shift 1, not shift 4.
        unlockedRoom = player->unlockedRoom;
        unlockedShift = player->unlockedShift;
    } else if (unlockedRoom == player->unlockedRoom) {
        unlockedShift = std::max(unlockedShift, player->unlockedShift);
    }
    seenAnimations.insert(player->seenAnimations.begin(), player->seenAnimations.end());
    neverShowHints.insert(player->neverShowHints.begin(), player->neverShowHints.end());
    for (const auto& [name, theirs] : player->upgrades) {
        UpgradeGroup& ours = upgrades[name];
        // When only this profile has a selection, the group stays as it is, item statuses
        // included. When both are empty, the owned items are still merged.
        if (!ours.selection.empty() && theirs.selection.empty())
            continue;
        ours.selection = theirs.selection;
        ours.ae = theirs.ae;
        for (const auto& [item, status] : theirs.status) {
            if (status <= 0)
                continue;
            // Only items the other profile owns get this far, so the lookup adds no unowned ones.
            // A status already set here is kept; an unowned item becomes 1 even when the other has
            // 2.
            int& here = ours.status[item];
            if (here == 0)
                here = 1;
        }
    }
}

bool Player::savePlayersFile()
{
    Ovra::Application* app = Ovra::theApplication;
    return app && app->getPlayerManager() && app->getPlayerManager()->save();
}

Player* Player::getCurrent()
{
    Ovra::Application* app = Ovra::theApplication;
    if (!app || !app->getPlayerManager())
        return nullptr;
    // The manager keeps the profile, so the caller must not delete it, and should ask again after
    // the current player may have changed.
    return dynamic_cast<Player*>(app->getPlayerManager()->getCurrentPlayer().get());
}

} // namespace Cuv
