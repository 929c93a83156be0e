// Event: the script's product names, the per-frame and mouse-move entries, and the Lua class
// with the hooks' defaults.
#include "level/Event.h"

#include "lua/LuaClass.h"

namespace Cuv {

Event::Event()
{
    setLuaClass("Event");
}

Event::~Event() = default;

Ovra::OvVector<Ovra::utf8string> Event::getProductNames()
{
    Ovra::OvVector<Ovra::utf8string> names;
    const Ovra::LuaVar answer = firstResult("getProductNames");
    if (answer.isTable()) {
        for (const auto& entry : answer)
            names.pushBack(entry.value().toString());
    } else if (answer.isString()) {
        names.pushBack(answer.toString());
    }
    return names;
}

void Event::update(int dt)
{
    const Ovra::LuaTableRef hook(getLuaObject(), "onTick");
    if (getLuaObject().isTable() && hook.toLuaVar().toBool())
        hook.callMethod(dt);
}

bool Event::handleMouseMoved(float x, float y, bool leftButtonDown)
{
    if (!getLuaObject().isTable() || !Ovra::LuaTableRef(getLuaObject(), "onMouseMoved").toLuaVar().toBool())
        return false;
    return hookAnswer("onMouseMoved", x, y, leftButtonDown);
}

void Event::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("Event", state, "LuaObject");
    if (cls.isNil())
        return;
    // Bound on the class, so a function of the same name in the script's table wins.
    for (const char* name : {"onShiftStart", "onShiftClose", "onShiftFinish", "onShiftPendingFinish",
                             "onStep", "getProductNames", "onShiftFinishStart"})
        Ovra::bindSelfMethod(cls, name, &Event::hookDefault);
    Ovra::bindSelfMethod(cls, "onClick", &Event::defaultOnClick);
}

std::shared_ptr<Event> dynamicCastToEvent(const std::shared_ptr<Ovra::BaseObject>& object)
{
    return std::dynamic_pointer_cast<Event>(object);
}

} // namespace Cuv
