// The fields of a saved record that the game does not know (a newer version's, a tool's): kept
// as read and written back with the record, so running an older copy of the game loses none.
#pragma once

#include "files/SavedFields.h"
#include "lua/LuaVar.h"

#include <initializer_list>
#include <vector>

namespace Ovra {

class UnknownFields
{
public:
    // Keeps each field of stored whose key written (what the game writes of the record it
    // read) lacks and known does not name; known lists the keys the game writes only at times.
    // The records inside are looked into the same way, where written holds a table too. In a
    // list the game writes (a table with no named entry) the entries keyed 1, 2, ... are its
    // readers' to judge; its other keys are its own fields, kept. A field a reader noted (see
    // SavedFields::wasNoted) is not kept: it was replaced and the original is kept aside.
    // Saved files are read as data, so only plain data is written back: numbers, strings,
    // booleans and tables of those keyed by numbers, strings or booleans, none inside itself.
    // A field of anything else is noted in fields and dropped, and the file's owner keeps the
    // original aside.
    // Keeping a field is no damage: nothing is logged for it.
    void keep(const LuaVar& stored, const LuaVar& written, SavedFields& fields,
              std::initializer_list<const char*> known = {});
    // Writes each kept field into record, at its place, where the record inside holds nothing
    // under its key: a field the game writes itself always wins, and a record the game no
    // longer writes takes its unknown fields with it.
    void writeInto(LuaVar& record) const;
    // Takes the other's fields that this one lacks (another copy of the same record).
    void add(const UnknownFields& other);

    bool empty() const { return m_fields.empty(); }

private:
    void keepBelow(const LuaVar& stored, const LuaVar& written, SavedFields& fields,
                   std::initializer_list<const char*> known, std::vector<LuaVar>& path);

    struct Field
    {
        // The keys from the record down to the field.
        std::vector<LuaVar> path;
        LuaVar value;
    };
    std::vector<Field> m_fields;
};

// Whether value can be written back as it was read (see UnknownFields::keep), in a file the
// reader takes: plain data, no larger written alone than a saved table can be, and no table in
// it met along more than one path (the text would hold it once for each). why says, when not,
// what stops it.
bool isPlainData(const LuaVar& value, utf8string* why = nullptr);

} // namespace Ovra
