// The record's search: which fields the game does not know a save gives up, so that the next
// start reads back the record it writes (writeSavedRecord), with as many of them as it can take.
#include "files/SavedTables.h"

#include "core/DebugLog.h"
#include "files/SavedFields.h"
#include "files/SavedTablesInternal.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Ovra {

namespace {

// Whether the text of table, saved as globalName, reads back through the reader: the text is
// made and read, and nothing is written.
bool readsBackAsText(LuaState& state, const LuaVar& table, const utf8string& path, const char* globalName,
                     int layoutDepth, utf8string& why)
{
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

// Whether the text of table, saved as globalName, would be read back: the measure, then the
// text made and read through the reader. Nothing is written.
bool wouldReadBack(LuaState& state, const LuaVar& table, const utf8string& path, const char* globalName,
                   int layoutDepth, utf8string& why)
{
    return fitsSavedTable(table, globalName, layoutDepth, &why) &&
           readsBackAsText(state, table, path, globalName, layoutDepth, why);
}

// Whether an unknown field's value, written alone as a saved table, would be read back: what no
// record could take with it. A value of no table is a few bytes (or the most a file keeps of
// such fields) and always would. Kept, it was measured, and is no larger than a file keeps of
// such fields.
bool readsBackAlone(LuaState& state, const LuaVar& value, const utf8string& path, utf8string& why)
{
    return !value.isTable() || readsBackAsText(state, value, path, "field", 0, why);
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
    if (measureSavedText(table, layoutDepth).bytes + savedBytesAroundTable(globalName) > kMaxSavedTableBytes)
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

// The fields, in the order built, that would take total past limit with those kept before them;
// each after them that still fits stays, and total ends as it began plus the fields kept.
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

// What one stage of the search gives up: fields numbered as the last build met them, and why.
struct GivenUp
{
    std::vector<std::size_t> numbers;
    // Whether the next start might refuse each even written alone: each is then tried so, and
    // one it refuses is said on a line of its own, with the reader's words.
    bool triedAlone = false;
    // Why the others go, said of one field or of several.
    std::function<utf8string(bool one)> why;
    // Set, with why, when the record would be refused without any of the fields: nothing is
    // written.
    std::optional<utf8string> recordRefused;
};

// One save of a record with the fields the game does not know. The stages run in turn, each
// judging the record as last built by a foresight of its own of what the next start would
// refuse; after each that gives up fields, the record is built again without them and the save
// tried, and the search stops at the first save written (or failed for a reason of its own,
// said in the log). What a stage learns of a field for a later one is kept by the field's id,
// which stays when the fields are numbered anew.
class RecordSearch
{
public:
    RecordSearch(LuaState& state, const std::function<LuaVar(UnknownFields::Selection* unknown)>& build,
                 UnknownFields::Selection& unknown, const utf8string& path, const char* globalName, int layoutDepth,
                 bool scramble, SavedFileState& found, const char* logName)
        : m_state(state), m_build(build), m_unknown(unknown), m_path(path), m_globalName(globalName),
          m_layoutDepth(layoutDepth), m_scramble(scramble), m_found(found), m_logName(logName)
    {}

    bool run()
    {
        using Stage = GivenUp (RecordSearch::*)();
        // In the order they must run: each judges the record as the stages before it left it,
        // and reads what they learnt. pastLooseKeysTogether weighs each field by the count
        // pastLooseKeysAlone kept of it (m_looseOf); the reader is asked only of a text within
        // the file's size, so the size's stage goes before the reader's, or a text past both
        // bounds would go to the halving and lose every field after the first that fails; the
        // halving, for what none foresees, is last.
        static constexpr Stage kStages[] = {&RecordSearch::pastLooseKeysAlone, &RecordSearch::pastLooseKeysTogether,
                                            &RecordSearch::pastTheFileSize, &RecordSearch::leftOutByTheReader,
                                            &RecordSearch::fromTheFirstThatFails};
        rebuild();
        bool tried = false;
        for (const Stage stage : kStages) {
            const GivenUp given = (this->*stage)();
            if (given.recordRefused)
                return notWritten(*given.recordRefused);
            if (!given.numbers.empty()) {
                giveUp(given);
                rebuild();
            } else if (tried) {
                continue;
            }
            // The first stage's record is tried whether it gave up anything or not.
            tried = true;
            if (writeSavedTable(m_state, m_kept, m_path, m_globalName, m_layoutDepth, m_scramble, &m_found,
                                &m_refused))
                return true;
            if (m_refused.empty())
                return false;
            // Nothing left to give up: the record alone is what the next start would refuse.
            if (m_unknown.met() == 0)
                return notWritten(m_refused);
        }
        // Refused after all (the record's own part changed under it): nothing was written.
        return notWritten(m_refused);
    }

private:
    // No record takes back a field holding more number keys outside a list than the reader
    // takes in a file: it goes before the record is first made into text, so that a file
    // holding such fields costs its saves about what another does. What each field adds to
    // the reader's count (the measure counts what the saver writes) is kept for the next stage.
    GivenUp pastLooseKeysAlone()
    {
        GivenUp given;
        given.triedAlone = true;
        given.why = [this](bool one) { return pastLooseWhy(one); };
        for (std::size_t i = 0; i < m_unknown.met(); ++i) {
            const LuaVar& value = m_unknown.valueOf(i);
            const std::size_t loose = value.isTable() ? measureSavedText(value, 0).looseNumberKeys : 0;
            m_looseOf.emplace(m_unknown.idOf(i), loose);
            if (loose > m_maxLoose)
                given.numbers.push_back(i);
        }
        return given;
    }

    // The reader's count is the file's: in the order built, a field that would pass it with the
    // record and the fields kept before it goes. Linear in the record and its fields, however
    // many go.
    GivenUp pastLooseKeysTogether()
    {
        std::vector<std::size_t> looseOf;
        std::size_t fieldsLoose = 0;
        for (std::size_t i = 0; i < m_unknown.met(); ++i) {
            // Each field a build meets now was counted at the first build: a field not counted
            // is a fault of the stages' order, not a field of no loose keys.
            looseOf.push_back(m_looseOf.at(m_unknown.idOf(i)));
            fieldsLoose += looseOf.back();
        }
        const std::size_t allLoose = measureSavedText(m_kept, m_layoutDepth).looseNumberKeys;
        std::size_t keptLoose = allLoose > fieldsLoose ? allLoose - fieldsLoose : 0;
        GivenUp given;
        given.numbers = fieldsPastLimit(looseOf, keptLoose, m_maxLoose);
        given.why = [this](bool one) { return pastLooseWhy(one); };
        return given;
    }

    // The size of the file, foreseen by the measure: the record without the fields, and what
    // each adds where it stands; in the order built, a field that would take the text past the
    // size with those kept before it goes, and each after it that still fits stays. Linear in
    // the record, with one build more. A record past the size without any of them is left to
    // the last stage, which finds it so.
    GivenUp pastTheFileSize()
    {
        const std::size_t around = savedBytesAroundTable(m_globalName);
        if (measureSavedText(m_kept, m_layoutDepth).bytes + around <= kMaxSavedTableBytes)
            return {};
        const std::unordered_map<const void*, int> depths = depthsOfTables(m_kept);
        std::vector<std::size_t> adds(m_unknown.met(), 0);
        for (std::size_t i = 0; i < adds.size(); ++i) {
            const auto holder = depths.find(m_unknown.holderOf(i));
            if (holder != depths.end())
                adds[i] = savedEntryBytes(m_unknown.keyOf(i), m_unknown.valueOf(i), holder->second, m_layoutDepth);
        }
        m_unknown.begin(0);
        std::size_t total = measureSavedText(m_build(&m_unknown), m_layoutDepth).bytes + around;
        GivenUp given;
        given.numbers = fieldsPastLimit(adds, total, kMaxSavedTableBytes);
        if (total > kMaxSavedTableBytes)
            return {};
        given.why = [](bool one) {
            return "the table would be larger than a saved table can be read back (" +
                   utf8string(std::to_string(kMaxSavedTableBytes)) + " bytes) beside the record and the fields kept before " +
                   (one ? "it" : "them");
        };
        return given;
    }

    // Past the reader's memory bound, or nested too deep where they stand: what the next start
    // would leave out of the record read back goes, as it would go there, when it is all
    // unknown fields.
    GivenUp leftOutByTheReader()
    {
        std::vector<std::pair<std::size_t, utf8string>> leftOut;
        if (!fieldsLeftOut(m_state, m_kept, m_unknown, m_path, m_globalName, m_layoutDepth, leftOut))
            return {};
        std::sort(leftOut.begin(), leftOut.end());
        GivenUp given;
        given.triedAlone = true;
        std::vector<std::string> whys;
        for (const auto& [number, why] : leftOut) {
            given.numbers.push_back(number);
            if (std::find(whys.begin(), whys.end(), why.bytes()) == whys.end())
                whys.push_back(why.bytes());
        }
        std::string said;
        for (std::size_t i = 0; i < whys.size(); ++i)
            said += (i == 0 ? "" : i + 1 == whys.size() ? " or " : ", ") + whys[i];
        given.why = [said](bool one) {
            return utf8string("beside the record and the other fields, the next start would leave ") +
                   (one ? "it" : "them") + " out of the table: " + (one ? "it " : "each ") + said;
        };
        return given;
    }

    // What none of the measures foresees (the reader leaving out a value of the record's own
    // first, the fields' number keys joining a list): the record is built with the first
    // fields only, halving, and from the first one it cannot take with those before it, the
    // rest go.
    GivenUp fromTheFirstThatFails()
    {
        const auto readsBackWith = [&](std::size_t upTo, utf8string& why) {
            m_unknown.begin(upTo);
            return wouldReadBack(m_state, m_build(&m_unknown), m_path, m_globalName, m_layoutDepth, why);
        };
        const std::size_t count = m_unknown.met();
        GivenUp given;
        utf8string why;
        if (!readsBackWith(0, why)) {
            given.recordRefused = why;
            return given;
        }
        std::size_t low = 0;
        std::size_t high = count;
        utf8string whyAtHigh = m_refused;
        while (high - low > 1) {
            const std::size_t middle = low + (high - low) / 2;
            if (readsBackWith(middle, why)) {
                low = middle;
            } else {
                high = middle;
                whyAtHigh = why;
            }
        }
        for (std::size_t number = low; number < count; ++number)
            given.numbers.push_back(number);
        given.why = [whyAtHigh](bool one) {
            return one ? "the table " + whyAtHigh + " with the fields before it"
                       : "the table cannot take the first of them with the fields before it (it " + whyAtHigh +
                             "), and the rest go with it";
        };
        return given;
    }

    utf8string pastLooseWhy(bool one) const
    {
        return "the table would hold more than " + utf8string(std::to_string(m_maxLoose)) +
               " number keys outside a list beside the record and the fields kept before " + (one ? "it" : "them") +
               " (more than the next start reads)";
    }

    // Gives up the fields. Those tried alone that the next start would refuse even so are each
    // said on a line of their own (the first few of many: the file's bound on such fields leaves
    // room for few), with the reader's words; the others on one line, with given.why. The file
    // read is refused for it, so that it is kept aside before the save.
    void giveUp(const GivenUp& given)
    {
        const utf8string keptAside = ", and the file is kept aside before the save";
        std::vector<utf8string> beside;
        std::vector<utf8string> unsaid;
        std::size_t said = 0;
        utf8string reason;
        for (const std::size_t number : given.numbers) {
            utf8string aloneWhy;
            const bool alone =
                given.triedAlone && !readsBackAlone(m_state, m_unknown.valueOf(number), m_path, aloneWhy);
            const utf8string name = m_unknown.giveUp(number);
            if (!alone) {
                beside.push_back(name);
                continue;
            }
            reason = withFields({name}) + " the table " + aloneWhy;
            if (said++ < SavedFields::kMaxLogged)
                debugLog(m_logName, m_path + " " + reason + "; it is dropped alone" + keptAside);
            else
                unsaid.push_back(name);
        }
        if (!unsaid.empty())
            debugLog(m_logName, m_path + " with " + listedForLog(unsaid) +
                                    ", more fields the game does not know, the table would not be read back with "
                                    "any one of them; they are dropped alone" +
                                    keptAside);
        if (!beside.empty()) {
            const bool one = beside.size() == 1;
            reason = withFields(beside) + " " + given.why(one);
            debugLog(m_logName,
                     m_path + " " + reason + "; " + (one ? "it is" : "they are") + " dropped" + keptAside);
        }
        if (m_found.kind == SavedFileState::Taken)
            m_found.refuse(reason);
    }

    // The record built with every field not given up.
    void rebuild()
    {
        m_unknown.begin();
        m_kept = m_build(&m_unknown);
    }

    // Nothing is written, and the file there is dealt with as writeSavedTable deals with a table
    // the next start would refuse. found stays refused for the fields given up: they are in no
    // file but that one, which no later save may write over without a copy.
    bool notWritten(const utf8string& why)
    {
        cannotBeWrittenBack(m_logName, m_path, why, &m_found);
        return false;
    }

    LuaState& m_state;
    const std::function<LuaVar(UnknownFields::Selection* unknown)>& m_build;
    UnknownFields::Selection& m_unknown;
    const utf8string& m_path;
    const char* m_globalName;
    int m_layoutDepth;
    bool m_scramble;
    SavedFileState& m_found;
    const char* m_logName;
    const std::size_t m_maxLoose = savedTableLimits().maxLooseNumberKeys;
    // The record as last built with the fields not given up, and why the reader refused the
    // last text tried.
    LuaVar m_kept;
    utf8string m_refused;
    // What each field adds to the reader's count of number keys outside a list, by its id.
    std::unordered_map<std::uint64_t, std::size_t> m_looseOf;
};

} // namespace

bool writeSavedRecord(LuaState& state, const std::function<LuaVar(UnknownFields::Selection* unknown)>& build,
                      UnknownFields::Selection& unknown, const utf8string& path, const char* globalName,
                      int layoutDepth, bool scramble, SavedFileState& found, const char* logName)
{
    return RecordSearch(state, build, unknown, path, globalName, layoutDepth, scramble, found, logName).run();
}

} // namespace Ovra
