// HighScoreTable: one named high-score table as the scores file keeps it: its entries, the
// last score of this run, the most entries it may hold and its id.
#pragma once

#include "core/OvVector.h"
#include "files/UnknownFields.h"
#include "lua/LuaVar.h"
#include "saves/HighScoreEntry.h"

#include <memory>

namespace Ovra {

class ObjectFactory;
class SavedFields;

class HighScoreTable
{
public:
    // The most entries taken of one table's list: far more than a board shows, few enough that
    // a small file whose lists share one entry thousands of times costs little to take in. Past
    // it the rest is dropped and noted (the owner keeps the file aside).
    static constexpr int kMaxEntries = 100;

    // A record's "lastScore", "uid" and "maxEntries" when they are whole numbers, and each
    // entry of the list "entries" (keyed 1, 2, ...) the factory makes into a HighScoreEntry
    // (others are dropped, and so is one whose name is longer than SavedFields::kMaxTextBytes),
    // up to kMaxEntries. Without a factory no entry is made. What is
    // not used as stored is noted in fields (see SavedFields), when given. Fields the game does
    // not know, of the record, of an entry or of the list itself (a named key), are kept and
    // written back by toLua (see UnknownFields), taking their text from the file's budget
    // (without one, from a budget of the record's own).
    static std::shared_ptr<HighScoreTable> fromLua(const LuaVar& desc, ObjectFactory* factory,
                                                   SavedFields* fields = nullptr,
                                                   UnknownFields::Budget* budget = nullptr);
    // Writes "maxEntries", "lastScore", "uid" and, only when there are entries (or fields kept
    // of the list), "entries"; with unknown, the fields kept of the record and its entries that
    // it takes too (the scores file gives up those the next start would not read back).
    void toLua(LuaVar& table, UnknownFields::Selection* unknown = nullptr) const;

    OvVector<std::shared_ptr<HighScoreEntry>>& getEntries() { return m_entries; }
    const OvVector<std::shared_ptr<HighScoreEntry>>& getEntries() const { return m_entries; }
    int getLastScore() const { return m_lastScore; }
    void setLastScore(int score) { m_lastScore = score; }
    int getMaxEntries() const { return m_maxEntries; }
    void setMaxEntries(int count) { m_maxEntries = count; }
    int getUid() const { return m_uid; }
    void setUid(int uid) { m_uid = uid; }

private:
    static void readEntries(HighScoreTable& table, const LuaVar& entries, ObjectFactory& factory,
                            SavedFields& read, UnknownFields::Budget& budget);

    OvVector<std::shared_ptr<HighScoreEntry>> m_entries;
    int m_lastScore = -1;
    int m_maxEntries = -1;
    int m_uid = 0;
    UnknownFields m_unknownFields;
};

} // namespace Ovra
