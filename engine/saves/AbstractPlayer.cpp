// AbstractPlayer: the profile fields every player class saves, reads back and merges.
#include "saves/AbstractPlayer.h"

#include "lua/LuaClass.h"

namespace Ovra {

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
    for (const utf8string& checkpoint : other.m_checkpointsReached)
        if (!m_checkpointsReached.contains(checkpoint))
            m_checkpointsReached.pushBack(checkpoint);
}

void AbstractPlayer::setCurrent(bool /*current*/)
{}

void AbstractPlayer::setup(const LuaVar& desc)
{
    LuaObject::setup(desc);
    desc.readString("_name", m_name);
    desc.readInt("_rev", m_revision);
    const LuaVar checkpoints = desc["_checkpointReached"];
    if (!checkpoints.isTable())
        return;
    const int count = checkpoints.length();
    for (int i = 1; i <= count; ++i)
        m_checkpointsReached.pushBack(checkpoints.getAt(i).toString());
}

void AbstractPlayer::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    LuaVar cls = createLuaClass("AbstractPlayer", state, "LuaObject");
    bindGetter(cls, "name", nullptr, &AbstractPlayer::getName);
    bindReadOnly(cls, "name");
}

} // namespace Ovra
