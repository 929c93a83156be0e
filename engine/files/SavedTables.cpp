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
// others, when given, receives the other names the chunk assigns, as the log shows them (in byte
// order).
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
        // Each cut short for the log, and said to be left out where the reader left it out.
        std::vector<std::pair<std::string, const char*>> named;
        for (const LuaVarIterator& entry : globals)
            if (entry.key().toString().bytes() != globalName)
                named.emplace_back(entry.key().toString().bytes(), whyLeftOut(entry.value()));
        std::sort(named.begin(), named.end());
        others->clear();
        for (const auto& [name, leftOut] : named) {
            bool cut = false;
            others->push_back(utf8string(cutForLog(name, 40, &cut) + (cut ? "..." : "") +
                                         (leftOut != nullptr ? ", which " + std::string(leftOut) : "")));
        }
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
    // A whole number this small is written as its digits: counted without formatting it, which
    // costs more than the rest of the measure.
    if (number == std::floor(number) && std::fabs(number) < 1e15) {
        std::size_t bytes = std::signbit(number) ? 2 : 1;
        for (auto rest = static_cast<std::uint64_t>(std::fabs(number)); rest >= 10; rest /= 10)
            ++bytes;
        return bytes;
    }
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

// The nils the saver writes in a table beyond one for each of its entries (holesAllowed).
constexpr std::size_t kSavedHolesAllowed = 8;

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
    std::size_t looseNumberKeys() const { return m_looseNumberKeys; }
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
        std::size_t looseNumberKeys; // of it and the tables inside it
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
            m_looseNumberKeys += known->second.looseNumberKeys;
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
        const std::size_t looseBefore = m_looseNumberKeys;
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
        // as "nil" while the nils stay no more than the entries and kSavedHolesAllowed; other
        // numbers are written as "[n] = ".
        std::sort(numberKeys.begin(), numberKeys.end());
        double nextIndex = 1;
        std::size_t nils = 0;
        for (const double key : numberKeys) {
            if (key >= nextIndex && key == std::floor(key) &&
                key - nextIndex <= static_cast<double>(count + kSavedHolesAllowed - nils)) {
                nils += static_cast<std::size_t>(key - nextIndex);
                nextIndex = key + 1;
            } else {
                bytes = add(bytes, savedNumberBytes(key) + 5);
                ++m_looseNumberKeys;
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
        m_measured.emplace(place, Measured{bytes, levels, m_looseNumberKeys - looseBefore});
        return bytes;
    }

    lua_State* m_L;
    int m_layoutDepth;
    std::size_t m_cap;
    bool m_failed = false;
    bool m_shares = false;
    std::size_t m_tablesWalked = 0;
    std::size_t m_looseNumberKeys = 0;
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
    size.looseNumberKeys = measure.looseNumberKeys();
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

// Whether an unknown field's value, written alone as a saved table, would be read back: what no
// record could take with it. A value of no table is a few bytes (or the most a file keeps of
// such fields) and always would.
bool readsBackAlone(LuaState& state, const LuaVar& value, const utf8string& path, utf8string& why)
{
    if (!value.isTable())
        return true;
    // Kept, it was measured, and is no larger than a file keeps of such fields.
    bool reads = false;
    const LuaState::FileWriter check = [&](const utf8string& target, std::string_view bytes) {
        reads = readsBackWhole(state, bytes, target, "field", why);
        return false;
    };
    state.saveTable(value, path, "field", false, 0, check);
    if (!reads && why.empty())
        why = "could not be written as text";
    return reads;
}

// "with profile \"Ann\": x, a field the game does not know," for the log.
utf8string withFields(const std::vector<utf8string>& names)
{
    return "with " + listedForLog(names) +
           (names.size() == 1 ? ", a field the game does not know," : ", fields the game does not know,");
}

// Where a table stands in the interpreter: the same table in two places is met twice.
const void* identityOf(const LuaVar& value)
{
    lua_State* L = value.luaStateOf();
    if (L == nullptr || !value.isTable())
        return nullptr;
    value.pushOnto(L);
    const void* identity = lua_topointer(L, -1);
    lua_pop(L, 1);
    return identity;
}

// Walks built and read (the same table, as saved and as the next start reads it back) side by
// side: each unknown field (a table of built found in fields, by its number) that read holds
// as a left-out marker, or holds one inside, is added to leftOut with why it was left out.
// False, with why, when something of the record's own was left out.
bool findLeftOut(const LuaVar& built, const LuaVar& read,
                 const std::unordered_map<const void*, std::size_t>& fields,
                 std::vector<std::pair<std::size_t, utf8string>>& leftOut, utf8string& why)
{
    static const std::unordered_map<const void*, std::size_t> none;
    for (const LuaVarIterator& entry : built) {
        const LuaVar& value = entry.value();
        if (!value.isTable())
            continue;
        LuaVar holder = read;
        const LuaVar there = LuaVar(holder[entry.key()]);
        const auto field = fields.find(identityOf(value));
        if (const char* marked = whyLeftOut(there)) {
            if (field == fields.end()) {
                why = marked;
                return false;
            }
            leftOut.emplace_back(field->second, utf8string(marked));
        } else if (!there.isTable()) {
            continue;
        } else if (field != fields.end()) {
            // Something inside the field went: the field goes whole.
            std::vector<std::pair<std::size_t, utf8string>> inner;
            utf8string inside;
            if (!findLeftOut(value, there, none, inner, inside))
                leftOut.emplace_back(field->second, inside);
        } else if (!findLeftOut(value, there, fields, leftOut, why)) {
            return false;
        }
    }
    return true;
}

// The unknown fields of table (numbered as unknown last met them) that the next start would
// leave out of its text (see LiteralChunkLimits::markLeftOut), each with why. False when it
// would leave out something of the record's own instead, or not take the text at all.
bool fieldsLeftOut(LuaState& state, const LuaVar& table, const UnknownFields::Selection& unknown,
                   const utf8string& path, const char* globalName, int layoutDepth,
                   std::vector<std::pair<std::size_t, utf8string>>& leftOut)
{
    // A text past the file's size is not made only to be refused.
    if (measureSavedText(table, layoutDepth).bytes + std::char_traits<char>::length(globalName) + 4 >
        kMaxSavedTableBytes)
        return false;
    std::string text;
    const LuaState::FileWriter keep = [&](const utf8string&, std::string_view bytes) {
        text.assign(bytes);
        return false;
    };
    state.saveTable(table, path, globalName, false, layoutDepth, keep);
    LuaVar globals(&state);
    utf8string error;
    if (text.empty() || text.size() > kMaxSavedTableBytes ||
        !readLiteralChunk(state, text, chunkNameOf(path), globals, error, savedTableLimits()))
        return false;
    const LuaVar read = LuaVar(globals[globalName]);
    if (!read.isTable())
        return false;
    std::unordered_map<const void*, std::size_t> fields;
    for (std::size_t i = 0; i < unknown.met(); ++i)
        if (const void* identity = identityOf(unknown.valueOf(i)))
            fields.emplace(identity, i);
    utf8string own;
    return findLeftOut(table, read, fields, leftOut, own) && !leftOut.empty();
}

// How deep each table of record stands in it (the record at 0), by where the interpreter keeps it.
std::unordered_map<const void*, int> depthsOfTables(const LuaVar& record)
{
    std::unordered_map<const void*, int> depths;
    std::vector<std::pair<LuaVar, int>> open{{record, 0}};
    depths.emplace(identityOf(record), 0);
    while (!open.empty()) {
        const auto [table, depth] = open.back();
        open.pop_back();
        for (const LuaVarIterator& entry : table) {
            const LuaVar& value = entry.value();
            if (value.isTable() && depths.emplace(identityOf(value), depth + 1).second)
                open.emplace_back(value, depth + 1);
        }
    }
    return depths;
}

// What an entry adds to the text of a table standing at depth that holds others: its key, its
// value and what lays it out. A whole number key is counted written with its key; a run of the
// list it joins may cost more or less, which the read-back after sees.
std::size_t savedEntryBytes(const LuaVar& key, const LuaVar& value, int depth, int layoutDepth)
{
    std::size_t bytes = 0;
    if (key.isString()) {
        const std::string name = key.toString().bytes();
        bytes = isSavedName(name.data(), name.size()) ? name.size() + 3 : savedStringBytes(name.data(), name.size()) + 5;
    } else if (key.isNumber()) {
        bytes = savedNumberBytes(key.toNumber()) + 5;
    } else {
        bytes = (key.toBool() ? 4 : 5) + 5;
    }
    bytes += measureSavedText(value, layoutDepth, kMaxSavedTableBytes, depth + 1).bytes;
    return bytes + (depth < layoutDepth ? 4 * static_cast<std::size_t>(depth) + 6 : 2);
}

// The fields, in the order built, that would take total past limit with those kept before them;
// each after them that still fits stays, and total ends as the kept fields' sum.
std::vector<std::size_t> fieldsPastLimit(const std::vector<std::size_t>& adds, std::size_t& total, std::size_t limit)
{
    std::vector<std::size_t> past;
    for (std::size_t i = 0; i < adds.size(); ++i) {
        if (total + adds[i] > limit)
            past.push_back(i);
        else
            total += adds[i];
    }
    return past;
}

} // namespace

bool writeSavedRecord(LuaState& state, const std::function<LuaVar(UnknownFields::Selection* unknown)>& build,
                      UnknownFields::Selection& unknown, const utf8string& path, const char* globalName,
                      int layoutDepth, bool scramble, SavedFileState& found, const char* logName)
{
    unknown.begin();
    LuaVar kept = build(&unknown);
    const SavedFileState before = found;
    utf8string refused;
    const utf8string keptAside = ", and the file is kept aside before the save";
    // Gives up the fields (numbered as the last build met them). Those that may not be read
    // back even alone (mayFailAlone) are tried so, and each that is not is said on a line of
    // its own (the first few of many: the file's bound on such fields leaves room for few),
    // with the reader's words; the others on one line, with why(one).
    const auto giveUp = [&](const std::vector<std::size_t>& numbers, const std::function<bool(std::size_t)>& mayFailAlone,
                            const std::function<utf8string(bool one)>& why) {
        std::vector<utf8string> beside;
        std::vector<utf8string> unsaid;
        std::size_t said = 0;
        utf8string reason;
        for (const std::size_t number : numbers) {
            utf8string aloneWhy;
            const bool alone =
                mayFailAlone(number) && !readsBackAlone(state, unknown.valueOf(number), path, aloneWhy);
            const utf8string name = unknown.giveUp(number);
            if (!alone) {
                beside.push_back(name);
                continue;
            }
            reason = withFields({name}) + " the table " + aloneWhy;
            if (said++ < SavedFields::kMaxLogged)
                debugLog(logName, path + " " + reason + "; it is dropped alone" + keptAside);
            else
                unsaid.push_back(name);
        }
        if (!unsaid.empty())
            debugLog(logName, path + " with " + listedForLog(unsaid) +
                                  ", more fields the game does not know, the table would not be read back with "
                                  "any one of them; they are dropped alone" +
                                  keptAside);
        if (!beside.empty()) {
            const bool one = beside.size() == 1;
            reason = withFields(beside) + " " + why(one);
            debugLog(logName,
                     path + " " + reason + "; " + (one ? "it is" : "they are") + " dropped" + keptAside);
        }
        if (found.kind == SavedFileState::Taken)
            found.refuse(reason);
    };
    // Built again without what was given up, and written when the next start reads it back.
    const auto writeKept = [&]() {
        unknown.begin();
        kept = build(&unknown);
        return writeSavedTable(state, kept, path, globalName, layoutDepth, scramble, &found, &refused);
    };

    const std::size_t maxLoose = savedTableLimits().maxLooseNumberKeys;
    const auto pastLooseWhy = [&](bool one) {
        return "the table would hold more than " + utf8string(std::to_string(maxLoose)) +
               " number keys outside a list beside the record and the fields kept before " + (one ? "it" : "them") +
               " (more than the next start reads)";
    };
    // What each field adds to the reader's count of number keys outside a list (the measure
    // counts what the saver writes). No record takes back one past the count alone: it goes
    // before the record is first made into text, so a file holding such fields costs its saves
    // about what another does.
    std::vector<std::size_t> looseOf;
    std::vector<std::size_t> noRecordTakes;
    for (std::size_t i = 0; i < unknown.met(); ++i) {
        const LuaVar& value = unknown.valueOf(i);
        looseOf.push_back(value.isTable() ? measureSavedText(value, 0).looseNumberKeys : 0);
        if (looseOf.back() > maxLoose)
            noRecordTakes.push_back(i);
    }
    if (!noRecordTakes.empty()) {
        giveUp(noRecordTakes, [](std::size_t) { return true; }, pastLooseWhy);
        // Numbered again as the next build meets them: in the same order, without those.
        for (auto number = noRecordTakes.rbegin(); number != noRecordTakes.rend(); ++number)
            looseOf.erase(looseOf.begin() + static_cast<std::ptrdiff_t>(*number));
        unknown.begin();
        kept = build(&unknown);
    }
    const std::size_t count = unknown.met();
    if (writeSavedTable(state, kept, path, globalName, layoutDepth, scramble, &found, &refused))
        return true;
    if (refused.empty())
        return false;
    if (count == 0) {
        found = before;
        cannotBeWrittenBack(logName, path, refused, &found);
        return false;
    }

    // The reader's count is the file's: in the order built, a field that would pass it with the
    // record and the fields kept before it goes. Linear in the record and its fields, however
    // many go.
    std::size_t fieldsLoose = 0;
    for (const std::size_t loose : looseOf)
        fieldsLoose += loose;
    const std::size_t allLoose = measureSavedText(kept, layoutDepth).looseNumberKeys;
    std::size_t keptLoose = allLoose > fieldsLoose ? allLoose - fieldsLoose : 0;
    const std::vector<std::size_t> pastLoose = fieldsPastLimit(looseOf, keptLoose, maxLoose);
    if (!pastLoose.empty()) {
        giveUp(pastLoose, [](std::size_t) { return false; }, pastLooseWhy);
        if (writeKept())
            return true;
        if (refused.empty())
            return false;
    }

    // Past the reader's memory bound, or nested too deep where they stand: what the next start
    // would leave out of the record read back goes, as it would go there, when it is all
    // unknown fields.
    std::vector<std::pair<std::size_t, utf8string>> leftOut;
    if (fieldsLeftOut(state, kept, unknown, path, globalName, layoutDepth, leftOut)) {
        std::sort(leftOut.begin(), leftOut.end());
        std::vector<std::size_t> numbers;
        std::vector<std::string> whys;
        for (const auto& [number, why] : leftOut) {
            numbers.push_back(number);
            if (std::find(whys.begin(), whys.end(), why.bytes()) == whys.end())
                whys.push_back(why.bytes());
        }
        std::string said;
        for (std::size_t i = 0; i < whys.size(); ++i)
            said += (i == 0 ? "" : i + 1 == whys.size() ? " or " : ", ") + whys[i];
        giveUp(
            numbers, [](std::size_t) { return true; },
            [&](bool one) {
                return utf8string("beside the record and the other fields, the next start would leave ") +
                       (one ? "it" : "them") + " out of the table: " + (one ? "it " : "each ") + said;
            });
        if (writeKept())
            return true;
        if (refused.empty())
            return false;
    }

    // The size of the file, foreseen by the measure: the record without the fields, and what
    // each adds where it stands; in the order built, a field that would take the text past the
    // size with those kept before it goes, and each after it that still fits stays. Linear in
    // the record, with one build more.
    const std::size_t around = std::char_traits<char>::length(globalName) + 4;
    if (measureSavedText(kept, layoutDepth).bytes + around > kMaxSavedTableBytes) {
        const std::size_t count = unknown.met();
        const std::unordered_map<const void*, int> depths = depthsOfTables(kept);
        std::vector<std::size_t> adds(count, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const auto holder = depths.find(unknown.holderOf(i));
            if (holder != depths.end())
                adds[i] = savedEntryBytes(unknown.keyOf(i), unknown.valueOf(i), holder->second, layoutDepth);
        }
        unknown.begin(0);
        std::size_t total = measureSavedText(build(&unknown), layoutDepth).bytes + around;
        const std::vector<std::size_t> pastSize = fieldsPastLimit(adds, total, kMaxSavedTableBytes);
        if (!pastSize.empty() && total <= kMaxSavedTableBytes) {
            const utf8string size = utf8string(std::to_string(kMaxSavedTableBytes));
            giveUp(pastSize, [](std::size_t) { return false; }, [&](bool one) {
                return "the table would be larger than a saved table can be read back (" + size +
                       " bytes) beside the record and the fields kept before " + (one ? "it" : "them");
            });
            if (writeKept())
                return true;
            if (refused.empty())
                return false;
        }
    }

    // What none of that foresees (the reader leaving out a value of the record's own first,
    // the fields' number keys joining a list): the record is built with the first fields
    // only, halving, and from the first one it cannot take with those before it, the rest go.
    const std::size_t left = unknown.met();
    const auto readsBackWith = [&](std::size_t upTo, utf8string& why) {
        unknown.begin(upTo);
        return wouldReadBack(state, build(&unknown), path, globalName, layoutDepth, why);
    };
    utf8string why;
    if (left == 0 || !readsBackWith(0, why)) {
        found = before;
        cannotBeWrittenBack(logName, path, left == 0 ? refused : why, &found);
        return false;
    }
    std::size_t low = 0;
    std::size_t high = left;
    utf8string whyAtHigh = refused;
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (readsBackWith(middle, why)) {
            low = middle;
        } else {
            high = middle;
            whyAtHigh = why;
        }
    }
    std::vector<std::size_t> rest;
    for (std::size_t number = low; number < left; ++number)
        rest.push_back(number);
    giveUp(
        rest, [](std::size_t) { return false; },
        [&](bool one) {
            return one ? "the table " + whyAtHigh + " with the fields before it"
                       : "the table cannot take the first of them with the fields before it (it " + whyAtHigh +
                             "), and the rest go with it";
        });
    if (writeKept())
        return true;
    if (refused.empty())
        return false;
    // Refused after all (the record's own part changed under it): nothing was written.
    found = before;
    cannotBeWrittenBack(logName, path, refused, &found);
    return false;
}

} // namespace Ovra
