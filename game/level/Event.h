// Event: the scripted event of a shift. Its Lua table holds the event script's hooks, which
// the game calls by name (a station announces arrivals and placements to it). Its own hooks
// and the event bar are still to come.
#pragma once

#include "core/Interface.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"

namespace Cuv {

class Event : public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    using _Factory = Ovra::SharedFactoryOf<Event>;

    // With the Lua class "Event"; a derived class sets its own afterwards.
    Event();
    ~Event() override;

    // The event's step in each frame the level adds time; nothing in the plain event.
    virtual void update(int dt);

    // "Event" on "LuaObject".
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
