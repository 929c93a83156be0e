// The object's Lua class "Object": the actor's methods first, then the object's getters,
// setters and methods in the order they are registered. A "cpp_" pair is one bound function
// under both names, so a script that replaces the plain name still reaches the native one.
#include "objects/Object.h"

#include "actors/Character.h"
#include "actors/WorkTask.h"
#include "customers/Order.h"
#include "level/Target.h"
#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaValueTypes.h"
#include "objects/ObjectController.h"

#include <functional>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;
using Ovra::utf8string;

namespace {

// A body that runs only with an object as self; without one the call is reported through
// the bridge and yields R's default.
template <typename R, typename... A, typename F> std::function<R(Object*, A...)> on(F body)
{
    return Ovra::withSelf<Object, R, A...>(body);
}

template <typename F> void getter(LuaVar& cls, const char* property, F function)
{
    Ovra::requireSelf(Ovra::bindGetter(cls, property, nullptr, function));
}
template <typename F> void setter(LuaVar& cls, const char* property, F function)
{
    Ovra::requireSelf(Ovra::bindSetter(cls, property, nullptr, function));
}
template <typename F> void method(LuaVar& cls, const char* name, F function)
{
    Ovra::requireSelf(Ovra::bindMethod(cls, name, function));
}
template <typename F> void overridable(LuaVar& cls, const char* name, F function)
{
    Ovra::requireSelf(Ovra::bindOverridable(cls, name, function));
}

LuaVar pointTable(const PointF& point)
{
    LuaVar table(Ovra::luaHost().luaState);
    Ovra::pointToLua(point, table);
    return table;
}

} // namespace

void Object::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("SpriteExt", state))
        SpriteExt::registerLuaClass(state);
    if (!Ovra::hasLuaClass("Order", state))
        Order::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Object", state, "SpriteExt");
    if (cls.isNil())
        return;
    Actor::bindLuaMembers(cls);

    using O = Object;
    getter(cls, "workPos", on<LuaVar>([](O& o) { return pointTable(o.getWorkPos()); }));
    getter(cls, "workTarget", &O::getWorkTarget);
    getter(cls, "selected", &O::isSelected);
    getter(cls, "clickable", &O::isClickable);
    getter(cls, "doHighlight", &O::getDoHighlight);
    getter(cls, "highlighted", on<bool>([](O& o) { return o.getHighlightState() == 1; }));
    getter(cls, "isDown", on<bool>([](O& o) { return o.getHighlightState() == 2; }));
    getter(cls, "stock", on<int>([](O& o) { return o.getStock().value; }));
    getter(cls, "maxStock", on<int>([](O& o) { return o.getStock().maximum; }));
    getter(cls, "displayStock", on<int>([](O& o) { return o.getStock().displayed; }));
    getter(cls, "usesStock", on<bool>([](O& o) { return o.getStock().bounded; }));
    getter(cls, "pendingWorkTaskCount", &O::pendingWorkTaskCount);
    getter(cls, "pendingWorkTaskWithCount", &O::pendingWorkTaskWithCount);
    getter(cls, "alwaysLock", &O::getAlwaysLock);
    getter(cls, "highlightTargetAlpha", &O::getHighlightTargetAlpha);
    getter(cls, "order", on<Order*>([](O& o) { return o.getOrder().get(); }));

    setter(cls, "acceptingTasks",
           on<void, bool>([](O& o, bool accepting) { o.setAcceptingTasks(accepting); }));
    setter(cls, "selected",
           on<void, bool>([](O& o, bool selected) { o.getController()->setSelectedState(selected); }));
    setter(cls, "isInside", &O::setIsInside);
    setter(cls, "clickable",
           on<void, bool>([](O& o, bool clickable) { o.getController()->setClickable(clickable); }));
    setter(cls, "doHighlight", &O::setDoHighlight);
    // Coordinates the value does not give, or a value that is no table, give 0.
    setter(cls, "workPos", on<void, LuaVar>([](O& o, const LuaVar& value) {
               PointF point;
               Ovra::pointFromLua(value, point);
               o.setWorkPos(point);
           }));
    setter(cls, "positionLock", &O::setPositionLock);
    setter(cls, "obstructs", &O::setObstructs);
    setter(cls, "highlighted", &O::setHighlighted);
    setter(cls, "isDown", &O::setDown);
    setter(cls, "highlightSound", &O::setHighlightSound);
    setter(cls, "stock", &O::setStockAmount);
    setter(cls, "maxStock", &O::setMaxStock);
    // A name of the cursor table; any other value changes nothing.
    setter(cls, "cursorType", on<void, LuaVar>([](O& o, const LuaVar& name) {
               const int index = name.toEnumIndex(cursorTypeNames);
               if (index >= 0)
                   o.setCursorTypeIndex(index);
           }));
    setter(cls, "alwaysLock", &O::setAlwaysLock);
    setter(cls, "highlightTargetAlpha", &O::setHighlightTargetAlpha);
    setter(cls, "orderMaxSlotCount", &O::setOrderMaxSlotCount);
    setter(cls, "orderMaxHorizontalSlotCount", &O::setOrderMaxHorizontalSlotCount);

    method(cls, "onCreate", &O::onCreate);
    method(cls, "onLink", &O::onLink);
    method(cls, "onMouseDown", &O::onMouseDown);
    method(cls, "onMouseUp", &O::onMouseUp);
    method(cls, "onMouseEnter", &O::onMouseEnter);
    method(cls, "onMouseLeave", &O::onMouseLeave);
    overridable(cls, "onClick", &O::cpp_onClick);
    method(cls, "onMessageClick", &O::onMessageClick);
    method(cls, "acceptsDrop", &O::acceptsDrop);
    method(cls, "onObjectDrop", &O::onObjectDrop);
    method(cls, "onDragStart", &O::onDragStart);
    method(cls, "onDragUpdate", &O::onDragUpdate);
    method(cls, "onDragEnd", &O::onDragEnd);
    overridable(cls, "onWorkStart", &O::onWorkStart);
    method(cls, "default_onWorkUpdate", &O::default_onWorkUpdate);
    overridable(cls, "onWorkFinish", &O::onWorkFinish);
    overridable(cls, "onWorkCancel", &O::onWorkCancel);
    overridable(cls, "onWorkClick", &O::onWorkClick);
    method(cls, "cpp_getWorkCharacter", &O::cpp_getWorkCharacter);
    method(cls, "handleTrigger", &O::handleTrigger);
    method(cls, "updateAppearance", &O::updateAppearance);
    method(cls, "calcMessagePosition", &O::calcMessagePosition);
    method(cls, "incStock", &O::incStock);
    method(cls, "decStock", &O::decStock);
    method(cls, "incDisplayStock", &O::incDisplayStock);
    method(cls, "decDisplayStock", &O::decDisplayStock);
    method(cls, "resetStock", &O::resetStock);
    method(cls, "onStockChange", &O::onStockChange);
    method(cls, "createOrder", &O::createOrder);
    method(cls, "updateOrderOverhead", &O::updateOrderOverhead);
}

} // namespace Cuv
