// Unknown fields: picking them out of a record read, checking they can be written back, and
// putting them into the record saved.
#include "files/UnknownFields.h"

#include "files/SavedTables.h"

#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>

namespace Ovra {

namespace {

std::size_t maxKeptBytes = UnknownFields::kMaxFileBytes;
// Each field kept is told from the others by its number, whichever thread reads its file.
std::atomic<std::uint64_t> lastFieldId{0};

bool isPlainKeyType(int type)
{
    return type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TBOOLEAN;
}

// How a field reads in the log: "stats[1].sh[2].newer", "[3]".
utf8string pathName(const std::vector<LuaVar>& path)
{
    std::string name;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const bool bare = i == 0 && path[i].isString();
        name += bare ? path[i].toString().bytes() : SavedFields::entryName(path[i]).bytes();
    }
    return utf8string(name);
}

bool isKnown(const LuaVar& key, std::initializer_list<const char*> known)
{
    if (!key.isString())
        return false;
    const std::string name = key.toString().bytes();
    return std::any_of(known.begin(), known.end(), [&](const char* k) { return name == k; });
}

// Why a value measured (see measureSavedText) cannot be written back as read; empty when it
// can. Past the measure's limit it is too large, whatever the rest of it holds.
utf8string whyNotPlain(const SavedTextSize& size, std::size_t limit, const utf8string& tooLarge)
{
    if (!size.writable)
        return size.why;
    if (size.bytes > limit)
        return tooLarge;
    // A few bytes of locals shared by a loop become megabytes of text and tables, and cost
    // every save that much to write and check: such a value is not kept at all.
    if (size.shares)
        return "holds a table met along more than one path";
    return utf8string();
}

} // namespace

bool isPlainData(const LuaVar& value, utf8string* why)
{
    // A file of a few kilobytes can share one table along countless paths: measured, each table
    // is looked at once, and a value that could never be written back into a file the reader
    // takes is no more kept than one of another type.
    const SavedTextSize size = measureSavedText(value, 0);
    const utf8string reason =
        whyNotPlain(size, kMaxSavedTableBytes,
                    "would take more than the " + utf8string(std::to_string(kMaxSavedTableBytes)) +
                        " bytes of a saved table to write");
    if (why != nullptr)
        *why = reason;
    return reason.empty();
}

std::size_t UnknownFields::setMaxFileBytes(std::size_t bytes)
{
    return std::exchange(maxKeptBytes, bytes);
}

std::size_t UnknownFields::maxFileBytes()
{
    return maxKeptBytes;
}

void UnknownFields::keep(const LuaVar& stored, const LuaVar& written, SavedFields& fields, Budget& budget,
                         std::initializer_list<const char*> known)
{
    m_fields.clear();
    std::vector<LuaVar> path;
    keepBelow(stored, written, fields, budget, known, path);
}

void UnknownFields::keepBelow(const LuaVar& stored, const LuaVar& written, SavedFields& fields,
                              Budget& budget, std::initializer_list<const char*> known,
                              std::vector<LuaVar>& path)
{
    if (!stored.isTable())
        return;
    // A table the game writes with no named entry is a list. Its entries (keys 1, 2, ...) are
    // the readers': they log what they do not take (a duplicate, an entry past its end), and a
    // list read as a set is written back in its own order. Any other key of it ("named", true,
    // 0, 1.5) is no entry but the list's own field, kept like a record's. Records in the list
    // are looked into.
    bool isRecord = !written.isTable();
    LuaVar lookup = written;
    if (!isRecord)
        for (const LuaVarIterator& entry : lookup)
            isRecord = isRecord || entry.key().isString();
    // Walked only as far as a reader takes a list: a small file whose records all share one
    // long table must not cost its length once per record.
    // At most half that many fields are kept of one table, so that with the game's own they
    // are walked whole when the file written from them is read again.
    constexpr std::size_t kMaxKept = SavedFields::kMaxListEntries / 2;
    const utf8string here = path.empty() ? utf8string("its fields") : pathName(path);
    // Taken in the order the game writes them, not in the interpreter's.
    std::vector<std::pair<LuaVar, LuaVar>> entries;
    bool tooLong = false;
    for (const LuaVarIterator& entry : stored) {
        if (entries.size() == static_cast<std::size_t>(SavedFields::kMaxListEntries)) {
            tooLong = true;
            break;
        }
        entries.emplace_back(entry.key(), entry.value());
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return savedKeyBefore(a.first, b.first); });
    std::size_t kept = 0;
    for (const auto& [key, value] : entries) {
        const LuaVar ours = lookup.isTable() ? LuaVar(lookup[key]) : LuaVar(stored.getState());
        if (value.isTable() && ours.isTable()) {
            path.push_back(key);
            keepBelow(value, ours, fields, budget, {}, path);
            path.pop_back();
            continue;
        }
        if (!ours.isNil() || (!isRecord && SavedFields::isListIndex(key)) ||
            (path.empty() && isKnown(key, known)))
            continue;
        path.push_back(key);
        const utf8string name = pathName(path);
        if (fields.wasNoted(name)) {
            // A reader used something else in its place (or dropped it) and the original is
            // kept aside: kept here too, it would be stored twice, or noted at every load.
            path.pop_back();
            continue;
        }
        if (!isPlainKeyType(key.type())) {
            fields.note(name, value, "has a key of type " + key.typeName(), "it is dropped");
            path.pop_back();
            continue;
        }
        // Measured once, and no further than the file has left: a field of megabytes met
        // when little is left costs that little.
        const std::size_t limit = std::min(budget.left, kMaxSavedTableBytes);
        const SavedTextSize size = measureSavedText(value, 0, limit);
        const utf8string why =
            whyNotPlain(size, limit,
                        "would take more than what is left of the " +
                            utf8string(std::to_string(maxKeptBytes)) + " bytes a file keeps of such fields");
        if (!why.empty()) {
            fields.note(name, value, "is unknown and " + why + ", so it cannot be kept", "it is dropped");
        } else if (kept == kMaxKept) {
            // Counted only as one more is met: the game's own fields after the last kept one
            // (a file written with that many) are no more of them.
            path.pop_back();
            fields.note(here, stored,
                        "holds more than " + utf8string(std::to_string(kMaxKept)) +
                            " fields the game does not know",
                        "only the first " + utf8string(std::to_string(kMaxKept)) + " are kept");
            break;
        } else {
            m_fields.push_back(Field{path, value, ++lastFieldId, fields.describe(name)});
            budget.left -= size.bytes;
            ++kept;
        }
        path.pop_back();
    }
    if (tooLong && !fields.wasNoted(here))
        fields.noteTooLong(here, stored, SavedFields::kMaxListEntries);
}

void UnknownFields::Selection::begin(std::size_t upTo)
{
    m_upTo = upTo;
    m_met.clear();
    m_holders.clear();
}

bool UnknownFields::Selection::takes(const Field& field)
{
    if (m_givenUp.count(field.id) != 0)
        return false;
    const std::size_t number = m_met.size();
    m_met.push_back(&field);
    m_holders.push_back(nullptr);
    return number < m_upTo;
}

utf8string UnknownFields::Selection::giveUp(std::size_t number)
{
    m_givenUp.insert(m_met[number]->id);
    return m_met[number]->shown;
}

void UnknownFields::writeInto(LuaVar& record, Selection* selection) const
{
    for (const Field& field : m_fields) {
        if (selection != nullptr && !selection->takes(field))
            continue;
        LuaVar parent = record;
        for (std::size_t i = 0; i + 1 < field.path.size() && parent.isTable(); ++i)
            parent = LuaVar(parent[field.path[i]]);
        // A record the game no longer writes takes its unknown fields with it.
        if (parent.isTable() && LuaVar(parent[field.path.back()]).isNil()) {
            parent[field.path.back()] = field.value;
            if (selection != nullptr && parent.luaStateOf() != nullptr) {
                lua_State* L = parent.luaStateOf();
                parent.pushOnto(L);
                selection->m_holders.back() = lua_topointer(L, -1);
                lua_pop(L, 1);
            }
        }
    }
}

void UnknownFields::add(const UnknownFields& other)
{
    for (const Field& theirs : other.m_fields) {
        const bool have = std::any_of(m_fields.begin(), m_fields.end(), [&](const Field& ours) {
            return std::equal(ours.path.begin(), ours.path.end(), theirs.path.begin(), theirs.path.end());
        });
        if (!have)
            m_fields.push_back(theirs);
    }
}

} // namespace Ovra
