// StationaryCharacter: a staff character with a home spot (the level's cleaner or
// entertainer). Its flag stationaryActive switches its return home and walk replacement on;
// both come later.
#pragma once

#include "actors/CuvCharacter.h"
#include "lua/ObjectFactory.h"

namespace Cuv {

class StationaryCharacter : public CuvCharacter
{
public:
    using _Factory = Ovra::NodeFactory<StationaryCharacter>;

    // Active.
    StationaryCharacter();
    ~StationaryCharacter() override;

    bool isStationaryActive() const { return m_stationaryActive; }
    void setStationaryActive(bool active) { m_stationaryActive = active; }

    // "StationaryCharacter" on "CuvCharacter", with the property "stationaryActive".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    bool m_stationaryActive = true;
};

} // namespace Cuv
