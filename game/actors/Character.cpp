// Character: construction, copying, its current station and its Lua class.
#include "actors/Character.h"

#include "lua/LuaClass.h"
#include "lua/LuaValueTypes.h"
#include "objects/Station.h"

namespace Cuv {

Character::Character()
{
    setLuaClass("Character");
}

Character::Character(const Character& other) : Object(other)
{
    setLuaClass("Character");
}

Character::~Character() = default;

void Character::onComeToStation(Station* /*station*/)
{}

void Character::onEnterStation(Station* station)
{
    m_station.reset(station);
}

void Character::onLeaveStation(Station* /*station*/)
{
    m_station.reset(nullptr);
}

Station* Character::getStation() const
{
    return m_station.lock().get();
}

void Character::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Object", state))
        Object::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("Character", state, "Object");
    if (cls.isNil())
        return;
    Ovra::requireSelf(Ovra::bindGetter(cls, "station", nullptr, &Character::getStation));
    Ovra::requireSelf(Ovra::bindMethod(cls, "onComeToStation", &Character::onComeToStation));
    Ovra::requireSelf(Ovra::bindMethod(cls, "onEnterStation", &Character::onEnterStation));
    Ovra::requireSelf(Ovra::bindMethod(cls, "onLeaveStation", &Character::onLeaveStation));
}

} // namespace Cuv
