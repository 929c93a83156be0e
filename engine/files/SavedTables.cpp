// Saved tables: reading them as table literals (nothing in them runs), writing them whole.
#include "files/SavedTables.h"

#include "core/ContentDigest.h"
#include "core/DebugLog.h"
#include "core/FileNames.h"
#include "core/Scrambler.h"
#include "core/Utf8.h"
#include "files/SavedFields.h"
#include "files/ScriptLoading.h"
#include "lua/data/LiteralChunk.h"
#include "lua/ObjectFactory.h"
#include "platform/AtomicFile.h"
#include "platform/MoveAside.h"
#include "platform/QuitSignals.h"
#include "platform/RegularFile.h"

#include <lua.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Ovra {

namespace {

// The file's own name: the chunk's name in parse errors, which Lua cuts to 60 bytes, so a
// long folder would leave only its start.
utf8string chunkNameOf(const utf8string& path)
{
    const std::size_t slash = path.bytes().find_last_of('/');
    return slash == std::string::npos ? path : utf8string(path.bytes().substr(slash + 1));
}

// Whether bytes read as someone's text: well-formed UTF-8 with no control character but
// whitespace. Scrambled bytes almost never do; the text the game writes (plain ASCII) and an
// editor's always do.
bool looksLikeText(std::string_view bytes)
{
    for (const char c : bytes) {
        const bool whitespace = c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        if ((static_cast<unsigned char>(c) < 0x20 && !whitespace) || c == 0x7F)
            return false;
    }
    return isValidUtf8(bytes);
}

std::size_t memoryBound = LiteralChunkLimits().maxMemory;

// The limits saved tables are read with, at a start and when a save reads its text back.
LiteralChunkLimits savedTableLimits()
{
    LiteralChunkLimits limits;
    limits.maxMemory = memoryBound;
    // A value nested too deep, too large to read or holding too many number keys is one field
    // the owner drops (it is no plain data: see UnknownFields), not the file.
    limits.markLeftOut = true;
    return limits;
}

// "a, b and 2 more", for the log.
utf8string listedForLog(const std::vector<utf8string>& names)
{
    constexpr std::size_t kShown = 5;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i].bytes();
    if (names.size() > kShown)
        text += " and " + std::to_string(names.size() - kShown) + " more";
    return utf8string(text);
}

// Reads bytes as a chunk named chunkName; a refusal is logged under logName. A quit signal
// stops the reading (stopped then says so): the file is no worse for it, and the start ends soon.
// others, when given, receives the other names the chunk assigns (in byte order, for the log).
bool readSavedChunk(LuaState& state, std::string_view bytes, const utf8string& chunkName,
                    const utf8string& logName, const char* globalName, LuaVar& out, bool* stopped = nullptr,
                    std::vector<utf8string>* others = nullptr)
{
    if (stopped != nullptr)
        *stopped = false;
    out = LuaVar(&state);
    if (bytes.size() > kMaxSavedTableBytes) {
        debugLog("SavedTables", logName + " refused: larger than a saved table can be");
        return false;
    }
    LuaVar globals(&state);
    utf8string storedError;
    LiteralChunkLimits limits = savedTableLimits();
    // A quit signal stops a start's reading, not a save's read-back.
    limits.stopRequested = &QuitSignalScope::received;
    const auto stoppedBy = [&](const utf8string& error) {
        if (error != utf8string(kLiteralChunkStopped))
            return false;
        debugLog("SavedTables", logName + " not read to its end: the game is quitting");
        if (stopped != nullptr)
            *stopped = true;
        return true;
    };
    if (!readLiteralChunk(state, bytes, chunkName, globals, storedError, limits)) {
        if (stoppedBy(storedError))
            return false;
        // Saved tables are stored scrambled; a plain copy (a hand-edited file) reads as stored.
        std::string plain(bytes);
        descrambleBuffer(plain.data(), plain.size());
        utf8string plainError;
        if (!readLiteralChunk(state, plain, chunkName, globals, plainError, limits)) {
            if (stoppedBy(plainError))
                return false;
            // The error of the form that is the file's text; the other form's error speaks of
            // bytes nobody wrote. Text is what only one form looks like; when both or neither
            // do, it is the form that names the table, else the unscrambled one.
            const bool storedLooksText = looksLikeText(bytes);
            const bool plainLooksText = looksLikeText(plain);
            const bool storedIsText = storedLooksText != plainLooksText
                                          ? storedLooksText
                                          : bytes.find(globalName) != std::string_view::npos &&
                                                plain.find(globalName) == std::string::npos;
            const std::string& error = (storedIsText ? storedError : plainError).bytes();
            // The reader's own refusals already say so.
            const bool saysRefused = error.rfind("refused: ", 0) == 0;
            debugLog("SavedTables", logName + (saysRefused ? " " : " refused: ") + utf8string(error));
            return false;
        }
    }
    out = LuaVar(globals[globalName]);
    if (others != nullptr) {
        others->clear();
        for (const LuaVarIterator& entry : globals)
            if (entry.key().toString().bytes() != globalName)
                others->push_back(entry.key().toString());
        std::sort(others->begin(), others->end());
    }
    return true;
}

} // namespace

std::size_t setSavedTableMemoryBound(std::size_t bytes)
{
    return std::exchange(memoryBound, bytes);
}

bool readSavedTableBytes(LuaState& state, std::string_view bytes, const utf8string& chunkName,
                         const char* globalName, LuaVar& out)
{
    return readSavedChunk(state, bytes, chunkName, chunkName, globalName, out);
}

namespace {

// Why the archives gave no file: asked of the plain path, where saved files live.
void classifyUnopened(const utf8string& path, SavedFileState& found)
{
    FileOpenFailure failure = FileOpenFailure::None;
    const int fd = openRegularFile(path, &failure);
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    if (failure == FileOpenFailure::Missing) {
        found.kind = SavedFileState::Missing;
    } else if (failure == FileOpenFailure::NotRegular) {
        found.refuse(describeFileOpenFailure(failure));
    } else {
        found.kind = SavedFileState::Unreadable;
        found.reason = describeFileOpenFailure(FileOpenFailure::Unreadable, error);
    }
    if (found.kind != SavedFileState::Missing)
        debugLog("SavedTables", path + " " + found.reason + ": it is not read");
}

} // namespace

void SavedFileState::OnDisk::holds(std::string_view bytes)
{
    known = true;
    present = true;
    read = true;
    size = bytes.size();
    digest = contentDigest(bytes);
}

bool SavedFileState::OnDisk::holdsBytes(std::string_view bytes) const
{
    return read && size == bytes.size() && digest == contentDigest(bytes);
}

namespace {

// What stands at a path now, found as the writer finds it (relative to the guarded folder when
// it lies there) and followed through a link as the reader follows it: nothing, or a file, read
// when it is a regular one a saved table can be. Not known when the folder cannot be opened.
struct StandingFile
{
    bool known = false;
    bool present = false;
    bool read = false;
    std::string bytes;
};

StandingFile lookAtFile(const utf8string& path)
{
    StandingFile found;
    std::string name;
    const int folderFd = openFolderOfFile(path, name);
    if (folderFd < 0)
        return found;
    FileOpenFailure failure = FileOpenFailure::None;
    found.read = readRegularFileAt(folderFd, name, kMaxSavedTableBytes, found.bytes, &failure);
    ::close(folderFd);
    found.known = true;
    // Nothing there, or a link to nothing: no file to lose.
    found.present = failure != FileOpenFailure::Missing;
    return found;
}

// Whether a file stands at path that does not hold what the game read or last wrote there:
// another program replaced or changed it, or put one where there was none. One that cannot be
// read is taken for changed. When the game never looked, nothing is known to have changed.
bool changedOnDisk(const SavedFileState& found, const StandingFile& now)
{
    if (!found.onDisk.known || !now.known || !now.present)
        return false;
    return !now.read || !found.onDisk.holdsBytes(now.bytes);
}

} // namespace

bool readSavedTable(LuaState& state, const utf8string& path, const char* globalName, LuaVar& out,
                    SavedFileState* found)
{
    SavedFileState ignored;
    SavedFileState& result = found != nullptr ? *found : ignored;
    result = SavedFileState();
    out = LuaVar(&state);
    // The folder is written into by the saves; named to the start-up sweep before anything is.
    sweepAtomicWriteFolder(getFolderPart(path));
    // A file stands there unless none is found; its bytes, once read, are what the game holds.
    result.onDisk.known = true;
    result.onDisk.present = true;
    std::shared_ptr<ArchiveFile> file = openScriptFile(path);
    if (!file) {
        classifyUnopened(path, result);
        result.onDisk.present = result.kind != SavedFileState::Missing;
        return false;
    }
    file->open();
    const uint32_t size = file->isOpen() ? file->getSize() : 0;
    if (size > kMaxSavedTableBytes) {
        debugLog("SavedTables", path + " refused: larger than a saved table can be");
        result.refuse("larger than a saved table can be");
        return false;
    }
    std::string bytes(size, '\0');
    file->seek(0, 0);
    if (!file->isOpen() || file->read(bytes.data(), size) != size) {
        debugLog("SavedTables", path + " cannot be read: it is not read");
        result.kind = SavedFileState::Unreadable;
        result.reason = "cannot be read";
        return false;
    }
    result.onDisk.holds(bytes);
    bool stopped = false;
    std::vector<utf8string> others;
    if (!readSavedChunk(state, bytes, chunkNameOf(path), path, globalName, out, &stopped, &others)) {
        // Cut short, it says nothing of the file: kept as it is, neither moved aside nor written over.
        if (stopped) {
            result.kind = SavedFileState::Unreadable;
            result.reason = "was not read to its end (the game is quitting)";
        } else {
            result.refuse("damaged or not a saved table");
        }
        return false;
    }
    result.kind = SavedFileState::Taken;
    // The save writes the one name: what the file holds under others would go with it unseen.
    if (!others.empty()) {
        for (utf8string& name : others) {
            bool cut = false;
            name = utf8string(cutForLog(name.bytes(), 40, &cut) + (cut ? "..." : ""));
        }
        const utf8string reason = "names at its top level that the game does not use (" + listedForLog(others) + ")";
        debugLog("SavedTables",
                 path + " not taken whole: " + reason + "; the file is moved aside before the next save");
        result.refuse(reason);
    }
    return true;
}

namespace {

// The sizes below follow data/engine/serialize.lua, the one writer of saved tables.

std::size_t savedNumberBytes(double number)
{
    if (std::isnan(number))
        return 3; // 0/0
    if (std::isinf(number))
        return number > 0 ? 5 : 6; // 1e999, -1e999
    char text[40];
    return static_cast<std::size_t>(std::snprintf(text, sizeof text, "%.17g", number));
}

// Quoted: printable ASCII as it is, quotes and backslashes escaped, other bytes as \ddd.
std::size_t savedStringBytes(const char* text, std::size_t length)
{
    std::size_t bytes = 2;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        bytes += c == '"' || c == '\\' ? 2 : c < 0x20 || c >= 0x7F ? 4 : 1;
    }
    return bytes;
}

bool isSavedName(const char* text, std::size_t length)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (length == 0 || !letter(text[0]))
        return false;
    for (std::size_t i = 1; i < length; ++i)
        if (!letter(text[i]) && !(text[i] >= '0' && text[i] <= '9'))
            return false;
    return !isReservedWord(std::string_view(text, length));
}

// Far deeper than any reader takes; it only keeps the walk's own stack bounded.
constexpr int kMaxMeasuredDepth = 1000;

// Walks a value as the saver would write it, each table once per layout level it is met at
// (what a table costs depends on its depth only while it is laid out), adding up what the
// text would hold and stopping once that is past the limit.
class SavedTextMeasure
{
public:
    SavedTextMeasure(lua_State* L, int layoutDepth, std::size_t limit)
        : m_L(L), m_layoutDepth(std::max(layoutDepth, 0)), m_cap(limit + 1)
    {}

    // The value at the top of the stack, met at depth; levels receives how many tables deep
    // it nests.
    std::size_t measureTop(int depth, int& levels)
    {
        levels = 0;
        switch (lua_type(m_L, -1)) {
        case LUA_TNUMBER:
            return savedNumberBytes(lua_tonumber(m_L, -1));
        case LUA_TBOOLEAN:
            return lua_toboolean(m_L, -1) ? 4 : 5;
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(m_L, -1, &length);
            return savedStringBytes(text, length);
        }
        case LUA_TTABLE:
            return measureTable(depth, levels);
        case LUA_TLIGHTUSERDATA:
            if (const char* reason = leftOutReason(lua_touserdata(m_L, -1)))
                return fail(reason);
            [[fallthrough]];
        default:
            return fail(std::string("holds a ") + lua_typename(m_L, lua_type(m_L, -1)));
        }
    }

    bool failed() const { return m_failed; }
    bool shares() const { return m_shares; }
    std::size_t tablesWalked() const { return m_tablesWalked; }
    const std::string& why() const { return m_why; }

private:
    struct Place
    {
        const void* table;
        int depth;
        bool operator==(const Place& other) const { return table == other.table && depth == other.depth; }
    };
    struct PlaceHash
    {
        std::size_t operator()(const Place& place) const
        {
            return std::hash<const void*>()(place.table) ^
                   (static_cast<std::size_t>(place.depth) * 0x9E3779B9u);
        }
    };
    struct Measured
    {
        std::size_t bytes;
        int levels;
    };

    std::size_t fail(const std::string& why)
    {
        if (!m_failed)
            m_why = why;
        m_failed = true;
        return 0;
    }
    std::size_t add(std::size_t a, std::size_t b) const { return std::min(a + b, m_cap); }

    std::size_t measureTable(int depth, int& levels)
    {
        // An empty table is "{}" wherever it stands, however often: nothing to remember of it.
        if (!lua_checkstack(m_L, 2))
            return fail("is nested too deep");
        lua_pushnil(m_L);
        if (lua_next(m_L, -2) == 0) {
            levels = 1;
            return 2;
        }
        lua_pop(m_L, 2);
        const void* identity = lua_topointer(m_L, -1);
        const Place place{identity, std::min(depth, m_layoutDepth)};
        if (const auto known = m_measured.find(place); known != m_measured.end()) {
            m_shares = true;
            levels = known->second.levels;
            return known->second.bytes;
        }
        if (m_open.count(identity) != 0)
            return fail("holds itself");
        if (depth >= kMaxMeasuredDepth || !lua_checkstack(m_L, 3))
            return fail("is nested too deep");
        if (!m_seen.insert(identity).second)
            m_shares = true;
        m_open.insert(identity);
        ++m_tablesWalked;
        const int table = lua_gettop(m_L);
        std::size_t bytes = 2; // { }
        std::size_t count = 0;
        int below = 0;
        std::vector<double> numberKeys;
        lua_pushnil(m_L);
        while (lua_next(m_L, table) != 0) {
            ++count;
            std::size_t length = 0;
            switch (lua_type(m_L, -2)) {
            case LUA_TNUMBER:
                // Keyed or not, known once every number key is seen.
                numberKeys.push_back(lua_tonumber(m_L, -2));
                break;
            case LUA_TSTRING: {
                // lua_tolstring on a string key leaves it a string: the walk goes on.
                const char* text = lua_tolstring(m_L, -2, &length);
                bytes =
                    add(bytes, isSavedName(text, length) ? length + 3 : savedStringBytes(text, length) + 5);
                break;
            }
            case LUA_TBOOLEAN:
                bytes = add(bytes, (lua_toboolean(m_L, -2) ? 4 : 5) + 5); // [true] =
                break;
            default:
                fail(std::string("holds a key of type ") + lua_typename(m_L, lua_type(m_L, -2)));
                break;
            }
            int inner = 0;
            if (!m_failed)
                bytes = add(bytes, measureTop(depth + 1, inner));
            below = std::max(below, inner);
            lua_pop(m_L, 1);
            if (m_failed || bytes >= m_cap) {
                lua_pop(m_L, 1);
                break;
            }
        }
        m_open.erase(identity);
        if (m_failed)
            return 0;
        // The run 1, 2, 3 ... in the saver's key order goes without keys, a hole in it written
        // as "nil" while the nils stay no more than the entries; other numbers are written as
        // "[n] = ".
        std::sort(numberKeys.begin(), numberKeys.end());
        double nextIndex = 1;
        std::size_t nils = 0;
        for (const double key : numberKeys) {
            if (key >= nextIndex && key == std::floor(key) &&
                key - nextIndex <= static_cast<double>(count - nils)) {
                nils += static_cast<std::size_t>(key - nextIndex);
                nextIndex = key + 1;
            } else {
                bytes = add(bytes, savedNumberBytes(key) + 5);
            }
        }
        bytes = add(bytes, 3 * nils);
        // Laid out: each entry (a nil too) on a line of its own, indented, with a comma; else
        // ", " between.
        const std::size_t written = std::min(count + nils, m_cap);
        if (depth < m_layoutDepth && written > 0) {
            const std::size_t indent = 4 * static_cast<std::size_t>(depth);
            bytes = add(bytes, written * (indent + 6) + indent + 1);
        } else if (written > 1) {
            bytes = add(bytes, 2 * (written - 1));
        }
        levels = below + 1;
        m_measured.emplace(place, Measured{bytes, levels});
        return bytes;
    }

    lua_State* m_L;
    int m_layoutDepth;
    std::size_t m_cap;
    bool m_failed = false;
    bool m_shares = false;
    std::size_t m_tablesWalked = 0;
    std::string m_why;
    std::unordered_set<const void*> m_open;
    std::unordered_set<const void*> m_seen;
    std::unordered_map<Place, Measured, PlaceHash> m_measured;
};

// Keys of a kind together, in the saver's order of kinds.
int savedKeyRank(const LuaVar& key)
{
    switch (key.type()) {
    case LUA_TNUMBER:
        return 0;
    case LUA_TSTRING:
        return 1;
    case LUA_TBOOLEAN:
        return 2;
    default:
        return 3;
    }
}

} // namespace

bool savedKeyBefore(const LuaVar& a, const LuaVar& b)
{
    const int rankA = savedKeyRank(a);
    const int rankB = savedKeyRank(b);
    if (rankA != rankB)
        return rankA < rankB;
    switch (rankA) {
    case 0:
        return a.toNumber() < b.toNumber();
    case 1:
        return a.toString().bytes() < b.toString().bytes();
    case 2:
        return !a.toBool() && b.toBool();
    default:
        return false;
    }
}

SavedTextSize measureSavedText(const LuaVar& value, int layoutDepth, std::size_t limit, int atDepth)
{
    SavedTextSize size;
    lua_State* L = value.luaStateOf();
    if (L == nullptr) {
        size.writable = false;
        size.why = "has no interpreter";
        return size;
    }
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 4)) {
        size.writable = false;
        size.why = "is nested too deep";
        return size;
    }
    value.pushOnto(L);
    SavedTextMeasure measure(L, layoutDepth, limit);
    size.bytes = measure.measureTop(std::max(atDepth, 0), size.levels);
    lua_settop(L, top);
    size.writable = !measure.failed();
    size.shares = measure.shares();
    size.why = utf8string(measure.why());
    size.tablesWalked = measure.tablesWalked();
    return size;
}

bool fitsSavedTable(const LuaVar& table, const char* globalName, int layoutDepth, utf8string* why)
{
    // globalName = table, and a line break.
    const std::size_t around = std::char_traits<char>::length(globalName) + 4;
    const SavedTextSize size = measureSavedText(table, layoutDepth, kMaxSavedTableBytes - around);
    utf8string reason;
    if (!size.writable)
        reason = size.why;
    else if (size.bytes + around > kMaxSavedTableBytes)
        reason = "would be larger than a saved table can be read back (" +
                 utf8string(std::to_string(kMaxSavedTableBytes)) + " bytes)";
    else if (size.levels > maxSavedTableLevels())
        reason = "would nest tables deeper than a saved table can be read back (" +
                 utf8string(std::to_string(maxSavedTableLevels())) + " levels)";
    if (why != nullptr)
        *why = reason;
    return reason.empty();
}

int maxSavedTableLevels()
{
    return LiteralChunkLimits().maxDepth;
}

std::shared_ptr<BaseObject> createSavedObject(ObjectFactory& factory, const LuaVar& desc,
                                              const char* baseClass)
{
    LuaState* state = factory.getState();
    utf8string className;
    if (!state || !state->interpreter() || !desc.isTable() || !desc.readString("class", className))
        return nullptr;
    const LuaVar cls = LuaVar(state->getGlobal("getClass")).call(className);
    if (!LuaVar(state->getGlobal("isKindOf")).call(cls, baseClass).toBool())
        return nullptr;
    return factory.createShared(desc);
}

namespace {

// Whether the next start takes the chunk text (as the saver made it, before scrambling) whole:
// read through the same reader, with every limit it has (size, memory, depth). The measure
// cannot foresee all of them; only the reader itself is sure.
// why says, when not, what stops it.
bool readsBackWhole(LuaState& state, std::string_view text, const utf8string& path, const char* globalName,
                    utf8string& why)
{
    if (text.size() > kMaxSavedTableBytes) {
        why =
            "would be " + utf8string(std::to_string(text.size())) + " bytes, more than a saved table can be";
        return false;
    }
    LuaVar globals(&state);
    utf8string error;
    // Unlike at a start, a value left out refuses the text: it would be dropped there.
    LiteralChunkLimits limits = savedTableLimits();
    limits.markLeftOut = false;
    if (!readLiteralChunk(state, text, chunkNameOf(path), globals, error, limits)) {
        why = "would not be read back (" + error + ")";
        return false;
    }
    if (!LuaVar(globals[globalName]).isTable()) {
        why = "would not be read back whole";
        return false;
    }
    return true;
}

// The game's own table is what the next start would refuse: nothing is written. A file read at
// this start (taken or refused) is what the game could not write back: it is kept aside, once,
// so that no later start pays for reading it again only to fail the same way; another is kept.
void cannotBeWrittenBack(const utf8string& logName, const utf8string& path, const utf8string& why,
                         SavedFileState* found)
{
    if (found != nullptr &&
        (found->kind == SavedFileState::Taken || found->kind == SavedFileState::Refused)) {
        debugLog(logName, path + " not saved: the table " + why + "; the file there is moved aside");
        if (moveFileAside(path, "the game could not write it back: the table " + why))
            found->kind = SavedFileState::Missing;
        return;
    }
    debugLog(logName, path + " not saved: the table " + why + "; the file there is kept");
}

// Before a save writes over target: a refused file, or one that does not hold what the game
// read or last wrote there, is moved aside as a refused file is; older copies stay until the
// new file is in place (a save that fails puts this one back and must have cost no other). Only
// bytes that would be lost are copied: not those about to be written, nor those a copy moved
// aside before holds. False when the file had to be moved and could not be.
bool keepAsideBeforeWriting(SavedFileState& found, const utf8string& target, std::string_view writing,
                            utf8string& movedTo)
{
    if (found.kind != SavedFileState::Refused && !found.onDisk.known)
        return true;
    const StandingFile now = lookAtFile(target);
    // A refused file replaced since is no longer what it was refused for; one refused unread
    // (too large, no regular file) cannot be told from its replacement and keeps its reason.
    if ((found.kind != SavedFileState::Refused || found.onDisk.read) && changedOnDisk(found, now))
        found.refuse("changed on disk since the game read it");
    if (found.kind != SavedFileState::Refused)
        return true;
    if (now.read) {
        utf8string held;
        if (now.bytes == writing)
            held = "it holds what is written now";
        else if (const utf8string copy = movedAsideCopyHolding(target, now.bytes); !copy.empty())
            held = "a copy moved aside before holds the same bytes (" + copy + ")";
        if (!held.empty()) {
            // Left refused: should the write fail, the file stays as the next save finds it.
            debugLog("SavedTables",
                     target + " (" + found.reason + ") is written over without a copy: " + held);
            return true;
        }
    }
    if (!moveFileAside(target, found.reason, &movedTo, MovedAsideCopies::KeepOlder))
        return false;
    found.kind = SavedFileState::Missing;
    return true;
}

} // namespace

bool writeSavedTable(LuaState& state, const LuaVar& table, const utf8string& path, const char* globalName,
                     int layoutDepth, bool scramble, SavedFileState* found, utf8string* unreadableWhy)
{
    if (unreadableWhy != nullptr)
        *unreadableWhy = utf8string();
    if (!state.interpreter())
        return false;
    if (found != nullptr && found->kind == SavedFileState::Unreadable) {
        // Only once it is gone (the player removed it) may a new file take its place.
        FileOpenFailure failure = FileOpenFailure::None;
        const int fd = openRegularFile(path, &failure);
        if (fd >= 0)
            ::close(fd);
        if (failure != FileOpenFailure::Missing) {
            debugLog("SavedTables", path + " not saved: the file there " + found->reason + " and is kept");
            return false;
        }
        found->kind = SavedFileState::Missing;
    }
    // What the reader would refuse is not written: the next start would lose the file whole.
    utf8string unreadable;
    // A caller that asks why says it itself (it may go on with less).
    const auto refuse = [&](const utf8string& target, const utf8string& why) {
        if (unreadableWhy != nullptr)
            *unreadableWhy = why;
        else
            cannotBeWrittenBack("SavedTables", target, why, found);
        return false;
    };
    // Measured first, so that what is surely too much is never made into text.
    if (!fitsSavedTable(table, globalName, layoutDepth, &unreadable))
        return refuse(path, unreadable);
    // The one way tables are saved (LuaState::saveTable): the script makes the text only; it
    // reaches the disk here, already scrambled, synced and replaced in one step.
    bool written = false;
    const LuaState::FileWriter write = [&](const utf8string& target, std::string_view bytes) {
        written = true;
        std::string plain;
        if (scramble) {
            plain.assign(bytes);
            descrambleBuffer(plain.data(), plain.size());
        }
        utf8string why;
        if (!readsBackWhole(state, scramble ? std::string_view(plain) : bytes, target, globalName, why))
            return refuse(target, why);
        sweepAtomicWriteFolder(getFolderPart(target));
        utf8string movedTo;
        if (found != nullptr && !keepAsideBeforeWriting(*found, target, bytes, movedTo))
            return false;
        int error = 0;
        if (!writeFileAtomically(target, bytes, 0600, &error)) {
            debugLog("SavedTables",
                     target + " not saved: it could not be written (" + describeWriteError(error) + ")");
            // The refused file stays in place until a new one can take it.
            if (putMovedFileBack(movedTo, target))
                found->kind = SavedFileState::Refused;
            return false;
        }
        if (!movedTo.empty())
            removeOlderMovedAsideCopies(target, movedTo);
        // The file the next save expects to find.
        if (found != nullptr)
            found->onDisk.holds(bytes);
        return true;
    };
    if (state.saveTable(table, path, globalName, scramble, layoutDepth, write).isNil()) {
        if (!written)
            debugLog("SavedTables", path + " not saved: the table could not be written as text");
        return false;
    }
    if (found != nullptr)
        found->kind = SavedFileState::Taken;
    return true;
}

namespace {

// The most times a save builds and reads back a record to find the unknown fields it cannot take:
// one field is found in as many tries as halving the fields takes (16 of 50000), so a few are
// found one by one; a file made of such fields costs no save more than that.
constexpr int kMaxRecordTries = 40;

// Whether the text of table, saved as globalName, would be read back: the measure, then the
// text made and read through the reader. Nothing is written.
bool wouldReadBack(LuaState& state, const LuaVar& table, const utf8string& path, const char* globalName,
                   int layoutDepth, utf8string& why)
{
    if (!fitsSavedTable(table, globalName, layoutDepth, &why))
        return false;
    bool reads = false;
    const LuaState::FileWriter check = [&](const utf8string& target, std::string_view bytes) {
        reads = readsBackWhole(state, bytes, target, globalName, why);
        return false;
    };
    state.saveTable(table, path, globalName, false, layoutDepth, check);
    if (!reads && why.empty())
        why = "could not be written as text";
    return reads;
}

} // namespace

bool writeSavedRecord(LuaState& state, const std::function<LuaVar(UnknownFields::Selection* unknown)>& build,
                      UnknownFields::Selection& unknown, const utf8string& path, const char* globalName,
                      int layoutDepth, bool scramble, SavedFileState& found, const char* logName)
{
    unknown.begin();
    const LuaVar withUnknown = build(&unknown);
    const std::size_t count = unknown.met();
    utf8string refused;
    const bool written =
        writeSavedTable(state, withUnknown, path, globalName, layoutDepth, scramble, &found, &refused);
    if (written || refused.empty())
        return written;
    if (count == 0) {
        cannotBeWrittenBack(logName, path, refused, &found);
        return false;
    }
    // Which fields make it so. Each only adds to the record, so what the record cannot take
    // with some fields it cannot take with more: the first field that it cannot take with those
    // before it (but those given up) is found by halving, and the search goes on after it.
    int tries = 0;
    std::vector<std::size_t> passedOver;
    const auto readsBackWith = [&](std::size_t upTo, utf8string& why) {
        ++tries;
        unknown.begin(upTo, passedOver);
        return wouldReadBack(state, build(&unknown), path, globalName, layoutDepth, why);
    };
    utf8string why;
    if (!readsBackWith(0, why)) {
        cannotBeWrittenBack(logName, path, why, &found);
        return false;
    }
    // The fields below taken are known to be read back with the record (but those passed over);
    // all of them are known not to be.
    // Out of tries, the fields from restFrom on go together.
    std::size_t taken = 0;
    std::size_t restFrom = count;
    for (;;) {
        std::size_t low = taken;
        std::size_t high = count;
        while (high - low > 1 && tries < kMaxRecordTries) {
            const std::size_t middle = low + (high - low) / 2;
            (readsBackWith(middle, why) ? low : high) = middle;
        }
        if (high - low > 1) {
            restFrom = low;
            break;
        }
        passedOver.push_back(low);
        taken = high;
        if (taken == count || (tries < kMaxRecordTries && readsBackWith(count, why)))
            break;
        if (tries >= kMaxRecordTries) {
            restFrom = taken;
            break;
        }
    }
    for (std::size_t i = restFrom; i < count; ++i)
        passedOver.push_back(i);
    // Numbered as the first build numbered them: every build meets every field not given up.
    std::vector<utf8string> names;
    for (const std::size_t number : passedOver)
        names.push_back(unknown.giveUp(number));
    const SavedFileState before = found;
    const bool one = names.size() == 1;
    const utf8string reason = "with " + listedForLog(names) +
                              (one ? ", a field the game does not know, the table "
                                   : ", fields the game does not know, the table ") +
                              refused;
    debugLog(logName, path + " " + reason + (one ? "; it is" : "; they are") +
                          " dropped alone, and the file is kept aside before the save");
    if (found.kind == SavedFileState::Taken)
        found.refuse(reason);
    unknown.begin();
    utf8string lastRefused;
    const bool lastWritten =
        writeSavedTable(state, build(&unknown), path, globalName, layoutDepth, scramble, &found, &lastRefused);
    if (lastWritten || lastRefused.empty())
        return lastWritten;
    // Refused after all (the record's own part changed under it): nothing was written.
    found = before;
    cannotBeWrittenBack(logName, path, lastRefused, &found);
    return false;
}

} // namespace Ovra
