// Event: the scripted event of a shift. Its Lua table is the event's script: the game calls
// its hooks by name at fixed moments and reads a few of its fields ("completed", "won",
// "customCursor"); the class gives the hooks that need one a default that does nothing.
#pragma once

#include "core/OvVector.h"
#include "core/utf8string.h"
#include "lua/ObjectFactory.h"
#include "world/LevelEvent.h"

namespace Cuv {

class Event : public LevelEvent
{
public:
    using _Factory = Ovra::SharedFactoryOf<Event>;

    // With the Lua class "Event"; a derived class sets its own afterwards.
    Event();
    ~Event() override;

    // The product names the event asks for: the script's "getProductNames" gives a table,
    // whose values become names (strings as they are, numbers in Lua's text form, anything
    // else empty), or one string; anything else gives none.
    virtual Ovra::OvVector<Ovra::utf8string> getProductNames();

    // The event's step in each frame the level adds time: the script's "onTick" with dt, when
    // the table has a truthy one.
    void update(int dt) override;
    // The script's "onMouseMoved" (x, y, leftButtonDown) when the table has a truthy one;
    // whether its first result is truthy, false without one.
    bool handleMouseMoved(float x, float y, bool leftButtonDown) override;

    // "Event" on "LuaObject" with the hooks' defaults.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // The defaults behind the script's hooks: nothing, and a click that is not taken.
    void hookDefault() {}
    bool defaultOnClick() { return false; }
};

// The object as an event; empty when it is none.
std::shared_ptr<Event> dynamicCastToEvent(const std::shared_ptr<Ovra::BaseObject>& object);

} // namespace Cuv
