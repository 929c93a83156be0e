// Tray: construction, its size and balloon, and the Lua class.
#include "kitchen/Tray.h"

#include "customers/OrderBalloon.h"
#include "lua/LuaClass.h"
#include "lua/LuaValueTypes.h"

namespace Cuv {

Tray::Tray()
{
    setLuaClass("Tray");
}

Tray::~Tray() = default;

void Tray::setStartPopup(const Ovra::SmartPtr<OrderBalloon>& popup)
{
    m_startPopup = popup;
}

void Tray::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Object", state))
        Object::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("Tray", state, "Object");
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "maxSize", &Tray::getMaxSize);
    Ovra::bindSelfMethod(cls, "setMaxSize", &Tray::setMaxSize);
}

} // namespace Cuv
