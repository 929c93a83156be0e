// The fields of a saved record that the game does not know (a newer version's, a tool's): kept
// as read and written back with the record, so running an older copy of the game loses none.
#pragma once

#include "files/SavedFields.h"
#include "lua/LuaVar.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <unordered_set>
#include <vector>

namespace Ovra {

class UnknownFields
{
    struct Field
    {
        // The keys from the record down to the field.
        std::vector<LuaVar> path;
        LuaVar value;
        // The same field in copies of the record (see add).
        std::uint64_t id;
        // How the field reads in the log, with its record ("profile \"Ann\": stats.x").
        utf8string shown;
    };

public:
    // The most one file keeps of fields the game does not know, in bytes of their text as the
    // saver writes each on one line: far more than a newer version adds to its records, little
    // enough that a file of megabytes of them costs no start and no save more than a moment.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;
    // The bound a Budget starts from: kMaxFileBytes, unless a test set another to reach it
    // with small files. Answers the bound it replaces.
    static std::size_t setMaxFileBytes(std::size_t bytes);
    static std::size_t maxFileBytes();
    // What is left of the bound to one file as it is read: made for each file, and given to
    // the keep of each of its records, which take from it in the order they are read.
    struct Budget
    {
        std::size_t left = maxFileBytes();
    };

    // Keeps each field of stored whose key written (what the game writes of the record it
    // read) lacks and known does not name; known lists the keys the game writes only at times.
    // A table's fields are taken in the order the game writes them (number keys, then names,
    // then booleans, each sorted), the order of the file as the game wrote it: the interpreter's
    // own order of a table is no order of the text.
    // The records inside are looked into the same way, where written holds a table too. In a
    // list the game writes (a table with no named entry) the entries keyed 1, 2, ... are its
    // readers' to judge; its other keys are its own fields, kept. A field a reader noted (see
    // SavedFields::wasNoted) is not kept: it was replaced and the original is kept aside.
    // Saved files are read as data, so only plain data is written back: numbers, strings,
    // booleans and tables of those keyed by numbers, strings or booleans, none inside itself.
    // A field of anything else, or one whose text would take more than is left of budget, is
    // noted in fields and dropped, and the file's owner keeps the original aside; each field
    // kept takes its text from budget. Each is measured once, and no further than what is left.
    // Keeping a field is no damage: nothing is logged for it.
    void keep(const LuaVar& stored, const LuaVar& written, SavedFields& fields, Budget& budget,
              std::initializer_list<const char*> known = {});
    // Which of the kept fields a save writes back. Each field writeInto meets is numbered, in
    // the order the record is built, so that a save (writeSavedRecord) can judge each and build
    // the record without those the next start would not read back; a field given up is never
    // written again, nor numbered. The owner of the records keeps one for its file.
    class Selection
    {
    public:
        // The next build writes the fields numbered below upTo.
        void begin(std::size_t upTo = SIZE_MAX);
        // How many fields the last build met.
        std::size_t met() const { return m_met.size(); }
        // Gives up the field numbered so in the last build, answering how it reads in the log
        // ("profile \"Ann\": x"). Only while the records built are as they were then.
        utf8string giveUp(std::size_t number);
        // What the field numbered so in the last build is known by in every build: its number
        // shifts as fields before it are given up, this does not.
        std::uint64_t idOf(std::size_t number) const { return m_met[number]->id; }
        // The value of the field numbered so in the last build, as giveUp may.
        const LuaVar& valueOf(std::size_t number) const { return m_met[number]->value; }
        // The key it stands under, and the table of the last build that holds it (where the
        // interpreter keeps it; null when that build did not write it).
        const LuaVar& keyOf(std::size_t number) const { return m_met[number]->path.back(); }
        const void* holderOf(std::size_t number) const { return m_holders[number]; }

    private:
        friend class UnknownFields;
        bool takes(const Field& field);

        std::size_t m_upTo = SIZE_MAX;
        std::vector<const Field*> m_met;
        std::vector<const void*> m_holders;
        std::unordered_set<std::uint64_t> m_givenUp;
    };

    // Writes each kept field into record, at its place, where the record inside holds nothing
    // under its key: a field the game writes itself always wins, and a record the game no
    // longer writes takes its unknown fields with it. With a selection, only the fields it takes.
    void writeInto(LuaVar& record, Selection* selection = nullptr) const;
    // Takes the other's fields that this one lacks (another copy of the same record).
    void add(const UnknownFields& other);

    bool empty() const { return m_fields.empty(); }

private:
    void keepBelow(const LuaVar& stored, const LuaVar& written, SavedFields& fields, Budget& budget,
                   std::initializer_list<const char*> known, std::vector<LuaVar>& path);

    std::vector<Field> m_fields;
};

// Whether value can be written back as it was read (see UnknownFields::keep), in a file the
// reader takes: plain data, no larger written alone than a saved table can be, and no table in
// it met along more than one path (the text would hold it once for each). why says, when not,
// what stops it.
bool isPlainData(const LuaVar& value, utf8string* why = nullptr);

} // namespace Ovra
