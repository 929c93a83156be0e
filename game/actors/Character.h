// Character: the walking actor of a level, an object that goes to stations and queues. The
// level's hero is one. Walking, states and emotions are still to come.
#pragma once

#include "core/WeakRef.h"
#include "objects/Object.h"

namespace Cuv {

class Station;

class Character : public Object
{
public:
    Character();
    Character(const Character& other);
    ~Character() override;

    // What a station tells the character: it is on its way (nothing to do yet), it has been
    // placed there (the station becomes its current one), it left (it has none).
    virtual void onComeToStation(Station* station);
    virtual void onEnterStation(Station* station);
    virtual void onLeaveStation(Station* station);
    // The station the character was last placed at; null once it left or the station went.
    Station* getStation() const;

    // "Character" on "Object".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // Weak: the station holds its occupants.
    Ovra::WeakRef<Station> m_station;
};

} // namespace Cuv
