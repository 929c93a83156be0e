// AbstractPlayer: the profile fields every player class saves, reads back and merges.
#include "saves/AbstractPlayer.h"

#include "lua/LuaClass.h"

#include <algorithm>
#include <string>

namespace Ovra {

// Moves a profile between its Lua record and memory, and joins two copies of it. Setup reads the
// record and logs what it could not take as stored, then keepUnknownFields compares the same
// record with what save writes and retains the rest. Merge only adds checkpoints and raises the
// revision, so it loses no progress held by this copy.
AbstractPlayer::AbstractPlayer(const utf8string& name) : m_name(name)
{
    setLuaClass("AbstractPlayer");
}

AbstractPlayer::~AbstractPlayer() = default;

void AbstractPlayer::save(LuaVar& table) const
{
    table["_name"] = m_name;
    table["_rev"] = m_revision;
    LuaVar checkpoints = LuaVar::newTable(table.getState());
    for (const utf8string& checkpoint : m_checkpointsReached)
        checkpoints.pushBack(checkpoint);
    table["_checkpointReached"] = checkpoints;
}

void AbstractPlayer::merge(const AbstractPlayer& other)
{
    if (other.m_revision > m_revision)
        m_revision = other.m_revision;
    // The check keeps a checkpoint both copies have from being added again; new ones follow the
    // existing ones in the other copy's order.
    for (const utf8string& checkpoint : other.m_checkpointsReached)
        if (!m_checkpointsReached.contains(checkpoint))
            m_checkpointsReached.pushBack(checkpoint);
    m_unknownFields.add(other.m_unknownFields);
}

void AbstractPlayer::setCurrent(bool /*current*/)
{}

void AbstractPlayer::setup(const LuaVar& desc)
{
    LuaObject::setup(desc);
    SavedFields& fields = m_loadedFields;
    // Cleared first, so the notes describe this record and not one read earlier.
    fields.clear();
    fields.setWhose("profile");
    fields.readText(desc, "_name", m_name);
    // Set again once the name is known, so that later notes say which profile they concern.
    fields.setWhose("profile \"" + m_name + "\"");
    fields.readInt(desc, "_rev", m_revision);
    const LuaVar checkpoints = fields.readTable(desc, "_checkpointReached", "no checkpoints are used");
    if (!checkpoints.isTable())
        return;
    // The cap bounds the work a damaged or huge record can cause.
    const int length = checkpoints.length();
    const int count = std::min(length, SavedFields::kMaxListEntries);
    for (int i = 1; i <= count; ++i) {
        const LuaVar checkpoint = checkpoints.getAt(i);
        if (SavedFields::isTooLongText(checkpoint)) {
            // An overlong text is noted and skipped, and the entries after it are still read.
            fields.noteTooLongText("_checkpointReached[" + utf8string(std::to_string(i)) + "]", checkpoint);
            continue;
        }
        if (!checkpoint.isString())
            fields.note("_checkpointReached[" + utf8string(std::to_string(i)) + "]", checkpoint, "is no text",
                        "\"" + checkpoint.toString() + "\" is used");
        m_checkpointsReached.pushBack(checkpoint.toString());
    }
    // Only the list is read: entries past it (named ones, or after a hole) are not.
    if (length > count)
        fields.noteTooLong("_checkpointReached", checkpoints, SavedFields::kMaxListEntries);
    // This second walk only reports entries the list loop did not reach, and it has the same cap.
    int walked = 0;
    for (const LuaVarIterator& entry : checkpoints) {
        if (++walked > SavedFields::kMaxListEntries) {
            // When the length itself was over the cap, the note was already made above.
            if (length <= count)
                fields.noteTooLong("_checkpointReached", checkpoints, SavedFields::kMaxListEntries);
            break;
        }
        const LuaVar key = entry.key();
        const double index = key.isNumber() ? key.toNumber() : 0.0;
        // With length 3, the keys 1 to 3 pass, while 5, 2.5 and "x" (which counts as 0) are noted.
        // The range is checked first, so the cast to int cannot overflow.
        if (!(index >= 1 && index <= length && index == static_cast<int>(index)))
            fields.note("_checkpointReached" + SavedFields::entryName(key), entry.value(), "is past the list",
                        "it is dropped");
    }
}

void AbstractPlayer::keepUnknownFields(const LuaVar& desc, UnknownFields::Budget& budget)
{
    // What the profile writes of itself now is what the game knows of it.
    LuaVar written = LuaVar::newTable(desc.getState());
    // Save is virtual, so the fields a derived class writes count as known too. Call this after
    // setup, which clears the notes that are passed on here.
    save(written);
    m_unknownFields.keep(desc, written, m_loadedFields, budget);
}

void AbstractPlayer::registerLuaClass(LuaState* state)
{
    // The parent class is registered first if needed, as the new class names it as its base.
    if (!hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    LuaVar cls = createLuaClass("AbstractPlayer", state, "LuaObject");
    bindGetter(cls, "name", nullptr, &AbstractPlayer::getName);
    bindReadOnly(cls, "name");
}

} // namespace Ovra
