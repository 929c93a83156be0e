// Reading the fields of a record kept in a saved table (a profile, a high-score table). What
// the game cannot use as stored (another type, a number out of range or not whole, a list that
// is no table, an entry that makes nothing) is replaced by what the game uses instead, and
// each replacement is logged, naming the field, the value as stored and what is used. The
// file's owner then keeps the original aside before saving over it, as it does with a file it
// could not take whole. An absent field (nil) keeps its default silently: older files lack
// newer fields.
#pragma once

#include "core/utf8string.h"
#include "lua/LuaVar.h"

#include <climits>
#include <vector>

namespace Ovra {

class SavedFields
{
public:
    // whose names the record in the log ("profile \"Ann\"").
    explicit SavedFields(const utf8string& whose = utf8string()) : m_whose(whose) {}

    void setWhose(const utf8string& whose) { m_whose = whose; }
    // Forgets what was noted, for a record read again.
    void clear() { m_fields.clear(); }

    // The readers answer whether the stored value was taken as it is (or was absent). A
    // number is checked against the range as stored, before any conversion: one outside is
    // brought to the nearer end, one between two whole numbers is cut toward zero; a value of
    // another type (NaN included) leaves value as it was. Each of those is noted.
    bool readInt(const LuaVar& record, const char* key, int& value, int low = INT_MIN, int high = INT_MAX);
    // The same for a value already looked up (an entry of a list), named field in the log.
    bool readIntValue(const utf8string& field, const LuaVar& stored, int& value, int low = INT_MIN,
                      int high = INT_MAX);
    // The same for a field that was always read as "value or default": nil and false keep
    // value silently, and a numeric string counts as its number (noted all the same).
    bool readLooseInt(const LuaVar& record, const char* key, int& value, int low = INT_MIN,
                      int high = INT_MAX);
    // A finite number; one past float's range is brought to its end.
    bool readFloat(const LuaVar& record, const char* key, float& value);
    bool readBool(const LuaVar& record, const char* key, bool& value);
    bool readString(const LuaVar& record, const char* key, utf8string& value);
    // The same for one of the game's own texts: one longer than kMaxTextBytes is noted too,
    // and value keeps what it was.
    bool readText(const LuaVar& record, const char* key, utf8string& value);
    // The table under key; nil when absent, and nil when it holds anything else, noted with
    // instead (what is used in its place: "no records are used").
    LuaVar readTable(const LuaVar& record, const char* key, const char* instead);
    // Each entry of the list under key as a text, in the table's order; a value that is no
    // text is given as Lua's text of it, and noted. An entry is keyed 1, 2, ...: a key of any
    // other kind ("named", true, 0) is the list's own field, never one of its texts (the
    // record's owner keeps it as stored, see UnknownFields). A text longer than kMaxTextBytes
    // is noted and dropped. At most kMaxListEntries entries are walked (see there).
    template <typename Add> void readTexts(const LuaVar& record, const char* key, Add add)
    {
        const LuaVar list = readTable(record, key, "no texts are used");
        if (!list.isTable())
            return;
        int walked = 0;
        // Read as a set, an entry past a gap is taken all the same; written back, it closes
        // the gap, so it is noted and the original kept aside.
        const int run = listRun(list);
        for (const LuaVarIterator& entry : list) {
            if (++walked > kMaxListEntries) {
                noteTooLong(utf8string(key), list, kMaxListEntries);
                break;
            }
            if (!isListIndex(entry.key()))
                continue;
            if (isTooLongText(entry.value())) {
                noteTooLongText(utf8string(key) + entryName(entry.key()), entry.value());
                continue;
            }
            if (entry.key().toNumber() > run)
                note(utf8string(key) + entryName(entry.key()), entry.value(), pastGap(run),
                     "it is read all the same, and written back in the gap's place");
            const utf8string text = entry.value().toString();
            if (!entry.value().isString())
                note(utf8string(key) + entryName(entry.key()), entry.value(), "is no text",
                     "\"" + text + "\" is used");
            add(text);
        }
    }

    // The most entries walked of one list or table in a saved record (a set of texts, a
    // profile's checkpoints, its upgrade groups or the items of one): far more than play
    // makes, few enough that a small file whose lists all share one long table costs little to
    // take in. Past it the rest is dropped, noted, and the file kept aside.
    static constexpr int kMaxListEntries = 1000;
    // Notes that the list under field holds more than limit entries, of which the first are used.
    void noteTooLong(const utf8string& field, const LuaVar& list, int limit);

    // The longest of the game's own texts taken from a saved record, in bytes: a player's or a
    // score entry's name (the name dialog takes 20 characters), a hint id, the name of an
    // animation or a checkpoint, an upgrade group, item or selection. Far more than play makes,
    // little enough that a few megabytes of one are never carried from save to save. What holds
    // a longer one is dropped (a profile, an entry, a key), noted, and the file kept aside.
    static constexpr std::size_t kMaxTextBytes = 256;
    // Whether value is a string longer than kMaxTextBytes.
    static bool isTooLongText(const LuaVar& value);
    // Notes that the text under field is longer than kMaxTextBytes and dropped.
    void noteTooLongText(const utf8string& field, const LuaVar& text);
    // Notes that the key of the record under field is longer than kMaxTextBytes and the record
    // dropped.
    void noteTooLongKey(const utf8string& field, const LuaVar& value);

    // Records one replacement and logs it: "<whose>: <field> = <stored> <why>; <used>". Of a
    // table the reader left out, why is what the reader said of it (unless why says so already):
    // it no longer stands there to be judged, and the log is to say why it went.
    void note(const utf8string& field, const LuaVar& stored, const utf8string& why, const utf8string& used);
    // Counts (without logging again) what reading an inner record noted, its fields named
    // below prefix.
    void countInner(const SavedFields& inner, const utf8string& prefix);

    // While a Scope lives, fields are named below prefix ("stats[1].sh[2].").
    class Scope
    {
    public:
        Scope(SavedFields& fields, const utf8string& prefix) : m_fields(fields), m_saved(fields.m_prefix)
        {
            fields.m_prefix = m_saved + prefix;
        }
        ~Scope() { m_fields.m_prefix = m_saved; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        SavedFields& m_fields;
        utf8string m_saved;
    };

    // How the field (named below the current prefix) reads in the log, with whose record it
    // is: "profile \"Ann\": stats.x".
    utf8string describe(const utf8string& field) const;

    // Whether a reader noted the field (named below the current prefix, as note names it):
    // the game used something else in its place and the original is kept aside.
    bool wasNoted(const utf8string& field) const;

    // The fields noted since the last clear, in order.
    const std::vector<utf8string>& getFields() const { return m_fields; }
    // "3 field(s) not used as stored (_money, stats, _name)", for the owner's line.
    utf8string summary() const;
    // Notes past this many are counted but not logged one by one, nor named in the summary.
    static constexpr std::size_t kMaxLogged = 20;

    // How an entry's key follows its list's name: "[2]" or ".name".
    static utf8string entryName(const LuaVar& key);
    // Whether key places an entry in a list: a whole number from 1.
    static bool isListIndex(const LuaVar& key);
    // How many entries the list holds from 1 on, up to the first missing one: the game writes
    // none past it, so an entry keyed further ([10] after [1]) stood past a gap. Counted no
    // further than upTo, the most of the list a reader takes: a shared list may be long.
    static int listRun(const LuaVar& list, int upTo = kMaxListEntries);
    // "is past a gap in the list, after [3]": the why of the note on an entry keyed past the
    // list's end (a border: nothing stands right after it).
    static utf8string pastGap(int after);
    // Notes each entry of the list under key that is keyed past count (the list's length as
    // the reader took it), saying what became of it.
    void notePastList(const char* key, const LuaVar& list, int count, const utf8string& used);

private:
    // The stored value under key; nil when the record is no table.
    static LuaVar storedAt(const LuaVar& record, const char* key);
    bool takeNumber(const utf8string& field, const LuaVar& stored, double number, int& value, int low,
                    int high);

    utf8string m_whose;
    utf8string m_prefix;
    std::vector<utf8string> m_fields;
};

// How a stored value reads in the log: a number in its shortest exact form (inf, nan), a
// string quoted and cut short, a table as "a table".
utf8string describeStoredValue(const LuaVar& value);
// Why the reader left out the table that stood where value, its marker, stands now (see
// LiteralChunkLimits::markLeftOut): "would take too much memory to read", "is nested too deep".
// Null for any other value.
const char* whyLeftOut(const LuaVar& value);
// The text cut to at most maxBytes, never inside a character, for the log; "cut" says whether
// anything was left off.
std::string cutForLog(const std::string& text, std::size_t maxBytes, bool* cut = nullptr);

} // namespace Ovra
