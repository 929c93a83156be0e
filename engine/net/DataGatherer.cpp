// DataGatherer: the session table, its records and the periodic update.
#include "net/DataGatherer.h"

#include "core/Formatting.h"
#include "lua/LuaState.h"
#include "platform/SystemInfo.h"

#include <lua.hpp>

namespace Ovra {

namespace {

// Gathers facts about a session in one Lua table and passes it to an uploader. The table holds
// platform data, game data and, under session_data, a list of records for each key. start fills
// the first two and then starts the uploader or, when deferred, posts a request instead; run later
// sends updates as time passes. Records are opened and closed by key and requester. Without an
// interpreter the table is never made, and start, run and the record methods then do nothing.
const char* const kDefaultGameName = "Quorvane Application";

// A record made without a requester stores nil; 0 and a null pointer mean the same.
bool isWithoutRequester(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    return type == LUA_TNIL || (type == LUA_TNUMBER && lua_tonumber(L, index) == 0) ||
           (type == LUA_TLIGHTUSERDATA && lua_touserdata(L, index) == nullptr);
}

bool isRequester(lua_State* L, int index, const void* requester)
{
    if (!requester)
        return isWithoutRequester(L, index);
    // The pointer serves as an identity: its address is compared and it is not followed, so the
    // requester may be gone by then.
    return lua_type(L, index) == LUA_TLIGHTUSERDATA && lua_touserdata(L, index) == requester;
}

} // namespace

DataGatherer::DataGatherer(LuaState* state, int uploadInterval, const utf8string& baseAddress,
                           Sources sources)
    : iTask("DataGatherer"), m_uploader(std::make_shared<DataUploader>(baseAddress)),
      m_uploadInterval(uploadInterval), m_state(state), m_sources(std::move(sources))
{
    // Reads the member because the parameter has been moved from.
    m_uploader->setUniqueIdSource(m_sources.uniqueId);
    if (!m_state || !m_state->interpreter())
        return;
    m_data = LuaVar::newTable(m_state);
    // Made at once because getSessionData indexes into it directly.
    m_data["session_data"].setNewTable();
}

DataGatherer::~DataGatherer()
{
    // The uploader's thread ends before the table it was built from goes.
    m_uploader.reset();
}

void DataGatherer::start(bool deferred)
{
    if (!m_data.isTable())
        return;
    fillPlatformData();
    fillGameData();
    getSettingsData()["ingame"] = true;
    if (!deferred)
        m_uploader->start(m_data);
    else if (m_sources.postRequest)
        m_sources.postRequest(19, "session_id");
}

void DataGatherer::fillPlatformData()
{
    const PlatformFacts facts = m_sources.platformFacts ? m_sources.platformFacts() : readPlatformFacts();
    LuaVar platform = LuaVar::newTable(m_state);
    platform["Fullscreen"] = m_sources.isFullScreen ? m_sources.isFullScreen() : false;
    platform["ComputerName"] = facts.computerName;
    platform["CPUSpeed"] = facts.cpuSpeed;
    platform["CPUType"] = facts.cpuType;
    platform["NumberOfCPUs"] = facts.cpuCount;
    platform["CPUCaps"] = facts.cpuCaps;
    platform["OSName"] = facts.osName;
    platform["OSBuild"] = facts.osBuild;
    platform["PhysMem"] = facts.physicalMemoryMiB;
    // Four hex digits, padded with zeros: 0x900 becomes "#0900".
    platform["DirectX"] = formatString("#%04x", static_cast<unsigned>(facts.directXVersion));
    platform["ScreenWidth"] = facts.screenWidth;
    platform["ScreenHeight"] = facts.screenHeight;
    platform["BitDepth"] = facts.bitDepth;
    m_data["platform_data"] = platform;
}

void DataGatherer::fillGameData()
{
    utf8string title = kDefaultGameName;
    const LuaVar texts = m_state->getGlobal("texts");
    if (texts.isTable())
        LuaVar(texts["GAME_TITLE"]).asString(title);
    LuaVar game = LuaVar::newTable(m_state);
    game["game_name"] = title;
    game["game_version"] = getExecutableVersion() + " ";
    game["game_applicationid"] = m_sources.gameId;
    m_data["game_data"] = game;
}

LuaVar DataGatherer::getSessionData(const utf8string& key)
{
    if (!m_data.isTable())
        return LuaVar();
    // Searching and adding both come through here, so a key gets its list the first time it is
    // asked for, even by a search.
    LuaTableRef entry = m_data["session_data"][key.c_str()];
    entry.ensureTable();
    return LuaVar(entry);
}

LuaVar DataGatherer::addSessionRecord(const utf8string& key)
{
    LuaVar records = getSessionData(key);
    if (!records.isTable())
        return LuaVar();
    LuaVar record = LuaVar::newTable(m_state);
    // Lists count from 1, so after two records the new one goes to position 3. Callers fill the
    // record after this, which works because the list refers to the same table.
    records[records.length() + 1] = record;
    return record;
}

LuaVar DataGatherer::openSessionRecord(const utf8string& key, const void* requester)
{
    if (!m_data.isTable())
        return LuaVar();
    // Ends the requester's earlier record under this key before a new one starts. If it has none,
    // the last open record without a requester is closed in its place.
    closeSessionRecord(key, requester);
    LuaVar record = addSessionRecord(key);
    record["start_datetime"] = getTimeStamp();
    record["requester"].assignPointer(requester);
    record["closed"] = false;
    return record;
}

LuaVar DataGatherer::closeSessionRecord(const utf8string& key, const void* requester)
{
    LuaVar record = findOpenSessionRecord(key, requester);
    if (!record.isTable())
        return record;
    record["end_datetime"] = getTimeStamp();
    record["closed"] = true;
    return record;
}

LuaVar DataGatherer::findOpenSessionRecord(const utf8string& key, const void* requester)
{
    const LuaVar records = getSessionData(key);
    if (!records.isTable())
        return LuaVar();
    lua_State* L = records.luaStateOf();
    // Puts the stack back on every way out, including the return inside the loop, which leaves the
    // record and two of its fields pushed.
    LuaStackGuard guard(L);
    records.push();
    const int table = lua_gettop(L);
    const int count = static_cast<int>(lua_objlen(L, table));
    int fallback = 0;
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, table, i);
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "closed");
            // Only a stored false means open; a record with no closed field is passed over.
            const bool open = lua_isboolean(L, -1) && !lua_toboolean(L, -1);
            lua_getfield(L, -2, "requester");
            if (open && isRequester(L, -1, requester))
                return records.getAt(i);
            if (open && isWithoutRequester(L, -1))
                fallback = i;
            lua_pop(L, 2);
        }
        lua_pop(L, 1);
    }
    // For a requester with no record of its own, open records 1 and 3 without a requester give 3,
    // the last. A null requester matches inside the loop and gets 1, the first.
    return fallback > 0 ? records.getAt(fallback) : LuaVar();
}

void DataGatherer::run(int elapsedMs)
{
    // The time goes on adding up while the uploader is busy, so an overdue update leaves on the
    // first call after it finishes. With an interval of 60, 60000 ms is not yet enough and 60001
    // is.
    m_elapsedMs += elapsedMs;
    // Without a positive interval there are no periodic updates.
    if (m_uploadInterval <= 0 || !(m_uploadInterval < m_elapsedMs / 1000.0) || m_uploader->isRunning())
        return;
    if (m_data.isTable())
        m_uploader->update(m_data);
    // Starts again from zero, so time beyond the interval is not carried into the next one.
    m_elapsedMs = 0;
}

} // namespace Ovra
