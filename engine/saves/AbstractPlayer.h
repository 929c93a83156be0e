// AbstractPlayer: the base of the game's player profiles: a name, a revision that grows with
// every change another copy of the players file must not undo, and the checkpoints reached.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/utf8string.h"
#include "files/SavedFields.h"
#include "files/UnknownFields.h"
#include "lua/LuaObject.h"

namespace Ovra {

class AbstractPlayer : public BaseObject, public LuaObject
{
public:
    // Revision 1, no checkpoints.
    explicit AbstractPlayer(const utf8string& name = utf8string());
    ~AbstractPlayer() override;

    // Writes "_name", "_rev" and "_checkpointReached" into the table. A derived class calls
    // this first, then writes its own fields and "class", the name its factory is known by.
    virtual void save(LuaVar& table) const;
    // Takes the larger revision, every checkpoint and every unknown field of the other that
    // this one lacks; the name stays. A derived class calls this first.
    virtual void merge(const AbstractPlayer& other);
    // Told when the profile becomes (true) or stops being (false) the current one.
    virtual void setCurrent(bool current);

    // The base setup, then "_name" (a string), "_rev" (a whole number) and the texts of
    // "_checkpointReached" 1 .. its length; a text longer than SavedFields::kMaxTextBytes is
    // not taken (the player manager makes no profile of a name that long). A field not used
    // as stored is logged and kept in getLoadedFields; a derived class reads its own fields
    // through loadedFields().
    void setup(const LuaVar& desc) override;
    // What the last setup could not take as stored; empty when it took the record whole.
    const SavedFields& getLoadedFields() const { return m_loadedFields; }
    // After setup from a saved record: keeps the record's fields that save does not write, to
    // be written back with the profile (see UnknownFields), taking their text from the file's
    // budget; one that cannot be is noted in getLoadedFields. The player manager calls it for
    // every profile it reads.
    void keepUnknownFields(const LuaVar& desc, UnknownFields::Budget& budget);
    const UnknownFields& getUnknownFields() const { return m_unknownFields; }

    const utf8string& getName() const { return m_name; }
    int getRevision() const { return m_revision; }
    void setRevision(int revision) { m_revision = revision; }
    const OvVector<utf8string>& getCheckpointsReached() const { return m_checkpointsReached; }
    void addCheckpointReached(const utf8string& checkpoint) { m_checkpointsReached.pushBack(checkpoint); }

    // "AbstractPlayer" on "LuaObject", with the read-only property name.
    static void registerLuaClass(LuaState* state);

protected:
    SavedFields& loadedFields() { return m_loadedFields; }

private:
    utf8string m_name;
    int m_revision = 1;
    OvVector<utf8string> m_checkpointsReached;
    SavedFields m_loadedFields;
    UnknownFields m_unknownFields;
};

} // namespace Ovra
