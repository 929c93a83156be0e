// Saved fields: the typed readers that note what they could not take as stored.
#include "files/SavedFields.h"

#include "core/DebugLog.h"
#include "lua/data/LiteralChunk.h"

#include <lua.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace Ovra {

namespace {

// Gives a finite number the shortest decimal text that reads back as exactly the same double, so a
// logged value can be compared with the stored one. NaN and the infinities are answered first; NaN
// equals nothing, so the read-back test below could never succeed for it.
utf8string numberText(double number)
{
    if (std::isnan(number))
        return "nan";
    if (std::isinf(number))
        return number > 0 ? "inf" : "-inf";
    // The shortest form that reads back as the same number: the fewest digits, or a whole
    // number written out when that is no longer ("10", not "1e+01"; "1e+09" all the same).
    char text[32];
    // Seventeen significant digits identify any double, so the last pass leaves an exact text even
    // when no earlier one matched. 0.1 stops at one digit, 1234.5 at five.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, number);
        if (std::strtod(text, nullptr) == number)
            break;
    }
    // Below 1e17 the written-out form has at most 17 digits and a sign, which fits the buffer.
    // 1500 gives "1.5e+03" above and "1500" here, so the whole form wins; a tie, as with "1e+04"
    // and "10000", goes to the whole form too.
    if (number == std::floor(number) && std::fabs(number) < 1e17) {
        char whole[32];
        std::snprintf(whole, sizeof whole, "%.0f", number);
        if (std::strlen(whole) <= std::strlen(text))
            return utf8string(whole);
    }
    return utf8string(text);
}

utf8string intText(int value)
{
    return utf8string(std::to_string(value));
}

// A field's name as the log shows it: a key of megabytes is part of the name, and one damaged
// field must not flood the log.
std::string shownFieldName(const std::string& name)
{
    bool cut = false;
    const std::string shown = cutForLog(name, 200, &cut);
    return cut ? shown + "..." : shown;
}

utf8string tooLongWhy()
{
    return "is longer than " + intText(static_cast<int>(SavedFields::kMaxTextBytes)) + " bytes";
}

} // namespace

// A left-out table is marked by a light userdata, and the pointer itself is what leftOutReason
// looks up. The value is pushed only to read that pointer and popped again, so the Lua stack ends
// as it began.
const char* whyLeftOut(const LuaVar& value)
{
    lua_State* L = value.luaStateOf();
    if (L == nullptr || !value.isLightUserdata())
        return nullptr;
    value.pushOnto(L);
    const char* reason = leftOutReason(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return reason;
}

utf8string describeStoredValue(const LuaVar& value)
{
    if (value.isNumber())
        return numberText(value.toNumber());
    if (value.isString()) {
        // Cut short so one damaged field cannot flood the log.
        bool cut = false;
        // The 40 bytes are counted before escaping, so the shown text can come out longer than
        // that.
        const std::string text = cutForLog(value.toString().bytes(), 40, &cut);
        std::string shown = "\"";
        for (const char c : text) {
            if (c == '"' || c == '\\')
                shown += '\\';
            // Control bytes are written as decimal escapes, a line break as \10, which keeps the
            // log entry on one line. Without the cast, bytes from 0x80 up could be negative where
            // char is signed and would be escaped as well.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\%d", static_cast<unsigned char>(c));
                shown += escaped;
            } else {
                shown += c;
            }
        }
        return utf8string(shown + (cut ? "...\"" : "\""));
    }
    if (value.isBoolean())
        return value.toBool() ? "true" : "false";
    // A marker stands where a table was, so it is described as the table the file held, not as
    // userdata.
    if (value.isTable() || whyLeftOut(value) != nullptr)
        return "a table";
    if (value.isNil())
        return "nil";
    return "a " + value.typeName();
}

std::string cutForLog(const std::string& text, std::size_t maxBytes, bool* cut)
{
    const bool longer = text.size() > maxBytes;
    if (cut != nullptr)
        *cut = longer;
    if (!longer)
        return text;
    // text[end] is the first byte left off. While it is a UTF-8 continuation byte the cut lies
    // inside a character, so it moves back to that character's first byte. With the bytes 61 C3 A9
    // and a limit of 2, end goes from 2 to 1 and only "a" is kept.
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

utf8string SavedFields::entryName(const LuaVar& key)
{
    if (key.isNumber())
        return "[" + numberText(key.toNumber()) + "]";
    if (key.isString())
        return "." + key.toString();
    return "[" + describeStoredValue(key) + "]";
}

bool SavedFields::isListIndex(const LuaVar& key)
{
    if (!key.isNumber())
        return false;
    const double index = key.toNumber();
    // Infinity equals its own floor, so it needs its own test; NaN already fails the first
    // comparison.
    return index >= 1 && index == std::floor(index) && !std::isinf(index);
}

int SavedFields::listRun(const LuaVar& list, int upTo)
{
    // Entries 1, 2 and 4 give a run of 2. A list longer than upTo gives upTo, so the result is not
    // always the full length.
    int run = 0;
    while (run < upTo && !list.getAt(run + 1).isNil())
        ++run;
    return run;
}

utf8string SavedFields::pastGap(int after)
{
    return after == 0 ? utf8string("is past a gap in the list, which has no [1]")
                      : "is past a gap in the list, after [" + utf8string(std::to_string(after)) + "]";
}

void SavedFields::notePastList(const char* key, const LuaVar& list, int count, const utf8string& used)
{
    // The whole table is walked, as keys past a gap can be anywhere. Keys are compared as doubles,
    // so one too large for an int is still judged correctly.
    for (const LuaVarIterator& entry : list)
        if (isListIndex(entry.key()) && entry.key().toNumber() > count)
            note(utf8string(key) + entryName(entry.key()), entry.value(), pastGap(count), used);
}

bool SavedFields::wasNoted(const utf8string& field) const
{
    // Names are stored with the prefix in force when they were noted, so this must be asked under
    // the same Scope.
    const utf8string name = m_prefix + field;
    return std::find(m_fields.begin(), m_fields.end(), name) != m_fields.end();
}

LuaVar SavedFields::storedAt(const LuaVar& record, const char* key)
{
    // A record that is no table reads as if all its fields were absent: the readers keep their
    // defaults and note nothing.
    if (!record.isTable())
        return LuaVar(record.getState());
    return LuaVar(record[key]);
}

utf8string SavedFields::describe(const utf8string& field) const
{
    const utf8string whose = m_whose.empty() ? utf8string() : m_whose + ": ";
    return whose + utf8string(shownFieldName((m_prefix + field).bytes()));
}

void SavedFields::note(const utf8string& field, const LuaVar& stored, const utf8string& why,
                       const utf8string& used)
{
    const utf8string name = m_prefix + field;
    // The full name is stored, uncut, since wasNoted compares whole names; only the log and the
    // summary shorten it.
    m_fields.push_back(name);
    const char* leftOut = whyLeftOut(stored);
    // For a marker, a why such as "is no table" gives way to the reason the table was left out,
    // unless why already contains that reason.
    const utf8string said =
        leftOut != nullptr && why.bytes().find(leftOut) == std::string::npos ? leftOut : why;
    // A damaged file may hold thousands of such values: the first few tell what happened.
    if (m_fields.size() <= kMaxLogged)
        debugLog("SavedFields", describe(field) + " = " + describeStoredValue(stored) + " " + said + "; " + used);
    else if (m_fields.size() == kMaxLogged + 1)
        debugLog("SavedFields",
                 (m_whose.empty() ? utf8string() : m_whose + ": ") + "more fields not used as stored are not listed");
}

void SavedFields::noteTooLong(const utf8string& field, const LuaVar& list, int limit)
{
    const std::string count = std::to_string(limit);
    note(field, list, utf8string("holds more than " + count + " entries"),
         utf8string("only the first " + count + " are read"));
}

bool SavedFields::isTooLongText(const LuaVar& value)
{
    // A text of exactly kMaxTextBytes still passes. The type is tested first, so length is asked
    // only of strings.
    return value.isString() && static_cast<std::size_t>(value.length()) > kMaxTextBytes;
}

void SavedFields::noteTooLongText(const utf8string& field, const LuaVar& text)
{
    // This only writes the note; dropping the text is left to the caller, as readTexts does by
    // skipping the entry.
    note(field, text, tooLongWhy(), "it is dropped");
}

void SavedFields::noteTooLongKey(const utf8string& field, const LuaVar& value)
{
    note(field, value, "has a key that " + tooLongWhy(), "it is dropped");
}

void SavedFields::countInner(const SavedFields& inner, const utf8string& prefix)
{
    // The inner names already carry the inner object's own prefix. With "stats." here, prefix
    // "sh[2]." and inner field "x", the name becomes "stats.sh[2].x".
    for (const utf8string& field : inner.m_fields)
        m_fields.push_back(m_prefix + prefix + field);
}

utf8string SavedFields::summary() const
{
    std::string text = std::to_string(m_fields.size()) + " field(s) not used as stored (";
    for (std::size_t i = 0; i < m_fields.size() && i < kMaxLogged; ++i)
        text += (i == 0 ? "" : ", ") + shownFieldName(m_fields[i].bytes());
    return utf8string(text + (m_fields.size() > kMaxLogged ? ", ...)" : ")"));
}

// All range tests are made on the double, because converting one that int cannot hold is
// undefined. In each branch value is set before the note, so the log shows what is really used.
// With a range of 0 to 10, 12.5 becomes 10 and is noted once, as out of range.
bool SavedFields::takeNumber(const utf8string& key, const LuaVar& stored, double number, int& value, int low,
                             int high)
{
    if (std::isnan(number)) {
        note(key, stored, "is no number", intText(value) + " is used");
        return false;
    }
    const utf8string range = "(" + intText(low) + " to " + intText(high) + ")";
    if (number < low) {
        value = low;
        note(key, stored, "is out of range " + range, intText(value) + " is used");
        return false;
    }
    if (number > high) {
        value = high;
        note(key, stored, "is out of range " + range, intText(value) + " is used");
        return false;
    }
    // The cast drops the fraction, 2.7 to 2 and -2.7 to -2; comparing the result with the original
    // number shows whether there was one.
    value = static_cast<int>(number);
    if (value != number) {
        note(key, stored, "is not whole", intText(value) + " is used");
        return false;
    }
    return true;
}

bool SavedFields::readInt(const LuaVar& record, const char* key, int& value, int low, int high)
{
    return readIntValue(key, storedAt(record, key), value, low, high);
}

bool SavedFields::readIntValue(const utf8string& key, const LuaVar& stored, int& value, int low, int high)
{
    if (stored.isNil())
        return true;
    if (!stored.isNumber()) {
        note(key, stored, "is no number", intText(value) + " is used");
        return false;
    }
    return takeNumber(key, stored, stored.toNumber(), value, low, high);
}

bool SavedFields::readLooseInt(const LuaVar& record, const char* key, int& value, int low, int high)
{
    const LuaVar stored = storedAt(record, key);
    if (stored.isNil() || (stored.isBoolean() && !stored.toBool()))
        return true;
    if (stored.isNumber())
        return takeNumber(key, stored, stored.toNumber(), value, low, high);
    // Lua's own conversion, as the field was always read: a numeric string is its number,
    // anything else 0.
    int used = value;
    // takeNumber notes the field itself when it has to change the number, so a note is added here
    // only when it took the number as it was. With a range of 0 to 10, "12" is noted as out of
    // range and "7" as no number: one note each.
    if (takeNumber(key, stored, stored.toNumber(), used, low, high))
        note(key, stored, "is no number", intText(used) + " is used");
    value = used;
    return false;
}

bool SavedFields::readFloat(const LuaVar& record, const char* key, float& value)
{
    const LuaVar stored = storedAt(record, key);
    if (stored.isNil())
        return true;
    // NAN stands in for a value of another type, so one finiteness test catches both cases and the
    // note then tells them apart.
    const double number = stored.isNumber() ? stored.toNumber() : NAN;
    if (!std::isfinite(number)) {
        note(key, stored, stored.isNumber() ? "is not finite" : "is no number",
             numberText(value) + " is used");
        return false;
    }
    // The limit is tested before narrowing, since a double beyond float's range has no defined
    // conversion. Rounding to the nearest float, as for 0.1, counts as taken and is not noted.
    if (std::fabs(number) > FLT_MAX) {
        value = number > 0 ? FLT_MAX : -FLT_MAX;
        note(key, stored, "is out of range", numberText(value) + " is used");
        return false;
    }
    value = static_cast<float>(number);
    return true;
}

bool SavedFields::readBool(const LuaVar& record, const char* key, bool& value)
{
    const LuaVar stored = storedAt(record, key);
    if (stored.isNil())
        return true;
    if (!stored.isBoolean()) {
        note(key, stored, "is no boolean", utf8string(value ? "true" : "false") + " is used");
        return false;
    }
    value = stored.toBool();
    return true;
}

bool SavedFields::readString(const LuaVar& record, const char* key, utf8string& value)
{
    const LuaVar stored = storedAt(record, key);
    if (stored.isNil())
        return true;
    if (!stored.isString()) {
        note(key, stored, "is no text", "\"" + value + "\" is used");
        return false;
    }
    value = stored.toString();
    return true;
}

bool SavedFields::readText(const LuaVar& record, const char* key, utf8string& value)
{
    const LuaVar stored = storedAt(record, key);
    // The length is tested before readString copies the text, so an overlong one never reaches
    // value. Absent values and other types fall through to readString, which handles them.
    if (isTooLongText(stored)) {
        note(key, stored, tooLongWhy(), "\"" + value + "\" is used");
        return false;
    }
    return readString(record, key, value);
}

LuaVar SavedFields::readTable(const LuaVar& record, const char* key, const char* instead)
{
    const LuaVar stored = storedAt(record, key);
    // What comes back is either a table or nil, so callers need only test isTable. A left-out
    // table's marker is neither, so it is noted below with the reason it was left out.
    if (stored.isNil() || stored.isTable())
        return stored;
    note(key, stored, "is no table", instead);
    return LuaVar(record.getState());
}

} // namespace Ovra
