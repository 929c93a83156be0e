// Saved tables: the players and scores files, Lua chunks that assign one global table. They
// are read as data, table literals that nothing runs (lua/data/LiteralChunk.h), and replaced whole
// on disk. Reading, the text measure, writing and the record's search each have a source file
// of their own: SavedTableReading, SavedTextMeasure, SavedTableWriting and SavedRecordSearch.
#pragma once

#include "core/utf8string.h"
#include "files/UnknownFields.h"
#include "lua/LuaVar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace Ovra {

class ObjectFactory;

// Files larger than this are refused unread; saved tables are a few kilobytes.
inline constexpr std::size_t kMaxSavedTableBytes = 16u << 20;

// What reading a saved file found, kept by its owner until the first save over it. The game
// starts afresh from a file it cannot take, or goes on with the part it could, but the player's
// bytes must survive: a refused file (or one only partly taken) is moved aside before that
// save, and one that could not even be read is never written over.
struct SavedFileState
{
    enum Kind
    {
        Missing,    // nothing there: saving creates it
        Taken,      // read and used
        Refused,    // there, but not taken whole (damaged, foreign, too large, no regular file,
                    // or entries in it that could not be used)
        Unreadable, // there, but it could not be opened or read, or a quit signal stopped
                    // the reading
    };
    Kind kind = Missing;
    // Why it was refused or could not be read, for the log.
    utf8string reason;

    // What stood at the path as reading found it (and as each save left it): another program
    // may replace or change the file while the game runs, and a save must not write over what
    // the game never read. Known once the file was looked for; present says whether a file
    // (followed through a link) stood there; read, whether its bytes were read or written, and
    // then their length and digest. Only the bytes count: a file touched, set to the mode it had
    // or linked to from elsewhere (a backup tool) holds what the game holds, as does another
    // file with the same bytes; the file's times cannot tell a rewrite made within the same
    // tick of the clock.
    struct OnDisk
    {
        bool known = false;
        bool present = false;
        bool read = false;
        std::size_t size = 0;
        std::uint64_t digest = 0;

        // Records that the file holds bytes.
        void holds(std::string_view bytes);
        // Whether bytes are what the file was recorded to hold.
        bool holdsBytes(std::string_view bytes) const;
    };
    OnDisk onDisk;

    void refuse(const utf8string& why)
    {
        kind = Refused;
        reason = why;
    }
};

// Reads the file through the script archives (plain files without them) and answers, in out,
// the value the chunk assigned to the global name (nil when it assigned none). The stored
// bytes are tried first, then their unscrambled form. False, with out nil, when the file
// cannot be opened, is too large, or is refused in both forms (see readLiteralChunk: code of
// any kind refuses it, as damage does). found, when given, says which: the owner refuses a
// file it reads but does not take (another version); it also records what stood at the path
// (found->onDisk): nothing, or the bytes read. A quit signal (QuitSignalScope) stops the
// reading within a few thousand tokens: found then says unreadable, so the file is neither
// moved aside nor written over.
bool readSavedTable(LuaState& state, const utf8string& path, const char* globalName, LuaVar& out,
                    SavedFileState* found = nullptr);
// The same over bytes already in memory (a copy delivered by a synchronisation service).
bool readSavedTableBytes(LuaState& state, std::string_view bytes, const utf8string& chunkName,
                         const char* globalName, LuaVar& out);

// What the values of one saved table may hold in the interpreter when read (the reader's memory
// bound, LiteralChunkLimits::maxMemory). Tests set a smaller one to reach it with small tables;
// answers the bound it replaces.
std::size_t setSavedTableMemoryBound(std::size_t bytes);

// Creates the object a saved description names in its "class", when that class is baseClass
// or derives from it; empty otherwise. The name comes from the file, so nothing else is made
// from it and an unknown name is no error.
std::shared_ptr<BaseObject> createSavedObject(ObjectFactory& factory, const LuaVar& desc,
                                              const char* baseClass);

// What the chunk serializeTable makes for a value would hold: its size in bytes (the value
// alone, laid out to layoutDepth levels as if it stood at the top) and how many levels of tables
// it nests. Each table is looked at once however many places share it, so a file of a few
// kilobytes that shares one table along many paths costs its size, not the size of every path;
// the count stops a little past limit. why says, when the saver would refuse the value (a
// table inside itself, a value or key that is no plain data), what stops it.
struct SavedTextSize
{
    std::size_t bytes = 0;
    int levels = 0;
    bool writable = true;
    // Whether some table is met along more than one path: the text holds it once for each.
    bool shares = false;
    utf8string why;
    // How many tables had their entries walked: the work the measure did.
    std::size_t tablesWalked = 0;
    // Number keys the text writes with their key ("[5] = "): the reader bounds those in a file
    // (LiteralChunkLimits::maxLooseNumberKeys). Counted up to where the measure stopped.
    std::size_t looseNumberKeys = 0;
};
// With atDepth, the value is measured as it stands that many levels down in a table laid out
// to layoutDepth levels: what it adds there, indented as it is.
SavedTextSize measureSavedText(const LuaVar& value, int layoutDepth, std::size_t limit = kMaxSavedTableBytes,
                               int atDepth = 0);

// Whether key a comes before key b in the order the saver writes a table's keys: numbers, then
// strings, then booleans, each sorted; keys of other types (which no saved table has) last.
bool savedKeyBefore(const LuaVar& a, const LuaVar& b);

// Whether the table, saved as globalName laid out to layoutDepth levels, would be read back:
// no larger than kMaxSavedTableBytes and nested no deeper than the reader takes. why says,
// when not, what stops it.
bool fitsSavedTable(const LuaVar& table, const char* globalName, int layoutDepth, utf8string* why = nullptr);
// The most levels of tables a saved table nests and is still read back.
int maxSavedTableLevels();

// Writes the table as the chunk serializeTable makes (globalName = table, laid out to
// layoutDepth levels), scrambled when asked, replacing the file whole and private to the user
// (writeFileAtomically of platform/AtomicFile.h). With found (what reading the file found): a
// refused file is moved aside first, once (and put back when the new file cannot be written);
// so is a file that does not hold the bytes read or last written (found->onDisk: another
// program replaced or changed it, or put one where there was none), which is then refused for
// it; an unreadable one that is still there is kept and nothing is written. No copy is made of
// bytes that would not be lost: the file is written over when it holds what is written now or
// what a copy moved aside before holds. A table the next start would refuse is never written:
// a file read before (found taken or refused) is then moved aside, once, so the next start does
// not read it again only to fail the same way; another is kept. What is surely too much (see
// fitsSavedTable) is not even made into text; the text made is read back through the reader,
// with all its limits, before it replaces anything.
// unreadableWhy, when given, receives what stops the reader in place of the log line and the
// moving aside (empty when the reader would take the table, or the save failed otherwise). False
// when the script function is missing or fails, the file is kept, or it cannot be written; each
// with a log line. Older copies moved aside are removed only once the new file is in place.
bool writeSavedTable(LuaState& state, const LuaVar& table, const utf8string& path, const char* globalName,
                     int layoutDepth, bool scramble, SavedFileState* found = nullptr,
                     utf8string* unreadableWhy = nullptr);

// Saves a record that keeps the fields the game does not know (see UnknownFields): build(&unknown)
// makes it with those unknown takes (each written into the record through it), build(nullptr) the
// game's own record alone. Unknown fields that can each be written back may, with the record,
// be more than the next start reads: then fields go, never the record. Each field is judged once,
// so that a save costs a few builds of the record however many go: one the next start would not
// read back even alone goes alone, said on a line of its own; in the order built, one that would
// pass the reader's count of number keys outside a list with the record and the fields kept
// before it goes; in the order built, one that the measure finds would take the text past the
// size a file can be with the record and the fields kept before it goes, and each after it that
// still fits stays; then those the reader would leave out of the record past its memory bound
// go; what no measure foresees (the reader leaving out a value of the record's own first,
// the fields' number keys joining a list) is found by halving, and from the first field the
// record cannot take with those before it the rest go. Each is said under logName with
// why, and found is refused so that the file holding them is kept aside before the save. A field
// given up stays so in unknown: later saves do not write it. When the record alone would be
// refused, nothing is written and logName says so; the file there is moved aside once as
// writeSavedTable does (found stays refused for the fields given up: should the move fail, no
// later save writes over their only copy).
bool writeSavedRecord(LuaState& state, const std::function<LuaVar(UnknownFields::Selection* unknown)>& build,
                      UnknownFields::Selection& unknown, const utf8string& path, const char* globalName,
                      int layoutDepth, bool scramble, SavedFileState& found, const char* logName);

} // namespace Ovra
