// HighScoreEntry: one line of a high-score table, a name and a score, created by the object
// factory under the class name "HighScoreEntry" when the scores file is read.
#pragma once

#include "core/Interface.h"
#include "core/utf8string.h"
#include "files/SavedFields.h"
#include "files/UnknownFields.h"
#include "lua/LuaObject.h"

namespace Ovra {

class HighScoreEntry : public BaseObject, public LuaObject
{
public:
    HighScoreEntry();
    HighScoreEntry(const utf8string& name, int score);
    ~HighScoreEntry() override;

    // The base setup, then "name" (a string) and "score" (a whole number); a field not used
    // as stored is logged and kept in getLoadedFields.
    void setup(const LuaVar& desc) override;
    const SavedFields& getLoadedFields() const { return m_loadedFields; }
    // After setup from a saved record: keeps the record's fields that save does not write, to
    // be written back with the entry (see UnknownFields), taking their text from the file's
    // budget; one that cannot be is noted in getLoadedFields.
    void keepUnknownFields(const LuaVar& desc, UnknownFields::Budget& budget);
    const UnknownFields& getUnknownFields() const { return m_unknownFields; }
    // Writes "class", "name" and "score"; a derived class calls this first and then writes
    // its own fields and its own "class".
    virtual void save(LuaVar& table) const;

    const utf8string& getName() const { return m_name; }
    void setName(const utf8string& name) { m_name = name; }
    int getScore() const { return m_score; }
    void setScore(int score) { m_score = score; }

    // "HighScoreEntry" on "LuaObject", with the properties name and score.
    static void registerLuaClass(LuaState* state);

private:
    utf8string m_name;
    int m_score = 0;
    SavedFields m_loadedFields;
    UnknownFields m_unknownFields;
};

} // namespace Ovra
