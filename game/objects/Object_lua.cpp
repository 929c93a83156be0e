// The object's Lua class "Object": the actor's methods first, then the object's getters,
// setters and methods in the order they are registered. A "cpp_" pair is one bound function
// under both names, so a script that replaces the plain name still reaches the native one.
#include "objects/Object.h"

#include "lua/LuaCall.h"
#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaValueTypes.h"
#include "objects/LevelObjectBindings.h"
#include "objects/ObjectController.h"
#include "objects/ObjectOrder.h"
#include "objects/WorkTask.h"
#include "world/Level.h"
#include "world/Target.h"

#include <functional>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;
using Ovra::utf8string;

namespace {

// A body that runs only with an object as self; without one the call is reported through
// the bridge and yields R's default.
template <typename R, typename... A, typename F> std::function<R(Object*, A...)> onObject(F body)
{
    return Ovra::withSelf<Object, R, A...>(body);
}

// Members bound directly report a call without their object as self the same way.
using Ovra::bindSelfGetter;
using Ovra::bindSelfMethod;
using Ovra::bindSelfSetter;
template <typename F> void overridable(LuaVar& cls, const char* name, F function)
{
    Ovra::requireSelf(Ovra::bindOverridable(cls, name, function));
}

} // namespace

void Object::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("SpriteExt", state))
        SpriteExt::registerLuaClass(state);
    if (!Ovra::hasLuaClass("Order", state) && objectOrders().registerLuaClass)
        objectOrders().registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Object", state, "SpriteExt");
    if (cls.isNil())
        return;
    bindLevelObjectMembers(state);
    Actor::bindLuaMembers(cls);

    using O = Object;
    bindSelfGetter(cls, "workPos",
                   onObject<LuaVar>([](O& o) { return Ovra::pointToLuaTable(o.getWorkPos()); }));
    bindSelfGetter(cls, "workTarget", &O::getWorkTarget);
    bindSelfGetter(cls, "selected", &O::isSelected);
    bindSelfGetter(cls, "clickable", &O::isClickable);
    bindSelfGetter(cls, "doHighlight", &O::getDoHighlight);
    bindSelfGetter(cls, "highlighted", onObject<bool>([](O& o) { return o.getHighlightState() == 1; }));
    bindSelfGetter(cls, "isDown", onObject<bool>([](O& o) { return o.getHighlightState() == 2; }));
    bindSelfGetter(cls, "stock", onObject<int>([](O& o) { return o.getStock().value; }));
    bindSelfGetter(cls, "maxStock", onObject<int>([](O& o) { return o.getStock().maximum; }));
    bindSelfGetter(cls, "displayStock", onObject<int>([](O& o) { return o.getStock().displayed; }));
    bindSelfGetter(cls, "usesStock", onObject<bool>([](O& o) { return o.getStock().bounded; }));
    bindSelfGetter(cls, "pendingWorkTaskCount", &O::pendingWorkTaskCount);
    bindSelfGetter(cls, "pendingWorkTaskWithCount", &O::pendingWorkTaskWithCount);
    bindSelfGetter(cls, "alwaysLock", &O::getAlwaysLock);
    bindSelfGetter(cls, "highlightTargetAlpha", &O::getHighlightTargetAlpha);
    bindSelfGetter(cls, "order", onObject<ObjectOrder*>([](O& o) { return o.getOrder().get(); }));

    bindSelfSetter(cls, "acceptingTasks",
                   onObject<void, bool>([](O& o, bool accepting) { o.setAcceptingTasks(accepting); }));
    bindSelfSetter(cls, "selected", onObject<void, bool>([](O& o, bool selected) {
                       o.getController()->setSelectedState(selected);
                   }));
    bindSelfSetter(cls, "isInside", &O::setIsInside);
    bindSelfSetter(cls, "clickable", onObject<void, bool>([](O& o, bool clickable) {
                       o.getController()->setClickable(clickable);
                   }));
    bindSelfSetter(cls, "doHighlight", &O::setDoHighlight);
    // Coordinates the value does not give, or a value that is no table, give 0.
    bindSelfSetter(cls, "workPos", onObject<void, LuaVar>([](O& o, const LuaVar& value) {
                       PointF point;
                       Ovra::pointFromLua(value, point);
                       o.setWorkPos(point);
                   }));
    bindSelfSetter(cls, "positionLock", &O::setPositionLock);
    bindSelfSetter(cls, "obstructs", &O::setObstructs);
    bindSelfSetter(cls, "highlighted", &O::setHighlighted);
    bindSelfSetter(cls, "isDown", &O::setDown);
    bindSelfSetter(cls, "highlightSound", &O::setHighlightSound);
    bindSelfSetter(cls, "stock", &O::setStockAmount);
    bindSelfSetter(cls, "maxStock", &O::setMaxStock);
    // A name of the cursor table; any other value changes nothing.
    bindSelfSetter(cls, "cursorType", onObject<void, LuaVar>([](O& o, const LuaVar& name) {
                       const int index = name.toEnumIndex(cursorTypeNames);
                       if (index >= 0)
                           o.setCursorTypeIndex(index);
                   }));
    bindSelfSetter(cls, "alwaysLock", &O::setAlwaysLock);
    bindSelfSetter(cls, "highlightTargetAlpha", &O::setHighlightTargetAlpha);
    bindSelfSetter(cls, "orderMaxSlotCount", &O::setOrderMaxSlotCount);
    bindSelfSetter(cls, "orderMaxHorizontalSlotCount", &O::setOrderMaxHorizontalSlotCount);

    bindSelfMethod(cls, "onCreate", &O::onCreate);
    bindSelfMethod(cls, "onLink", &O::onLink);
    bindSelfMethod(cls, "onMouseDown", &O::onMouseDown);
    bindSelfMethod(cls, "onMouseUp", &O::onMouseUp);
    bindSelfMethod(cls, "onMouseEnter", &O::onMouseEnter);
    bindSelfMethod(cls, "onMouseLeave", &O::onMouseLeave);
    overridable(cls, "onClick", &O::cpp_onClick);
    bindSelfMethod(cls, "onMessageClick", &O::onMessageClick);
    bindSelfMethod(cls, "acceptsDrop", &O::acceptsDrop);
    bindSelfMethod(cls, "onObjectDrop", &O::onObjectDrop);
    bindSelfMethod(cls, "onDragStart", &O::onDragStart);
    bindSelfMethod(cls, "onDragUpdate", &O::onDragUpdate);
    bindSelfMethod(cls, "onDragEnd", &O::onDragEnd);
    overridable(cls, "onWorkStart", &O::onWorkStart);
    bindSelfMethod(cls, "default_onWorkUpdate", &O::default_onWorkUpdate);
    overridable(cls, "onWorkFinish", &O::onWorkFinish);
    overridable(cls, "onWorkCancel", &O::onWorkCancel);
    overridable(cls, "onWorkClick", &O::onWorkClick);
    bindSelfMethod(cls, "cpp_getWorkCharacter", &O::cpp_getWorkCharacter);
    bindSelfMethod(cls, "handleTrigger", &O::handleTrigger);
    bindSelfMethod(cls, "updateAppearance", &O::updateAppearance);
    bindSelfMethod(cls, "calcMessagePosition", &O::calcMessagePosition);
    bindSelfMethod(cls, "incStock", &O::incStock);
    bindSelfMethod(cls, "decStock", &O::decStock);
    bindSelfMethod(cls, "incDisplayStock", &O::incDisplayStock);
    bindSelfMethod(cls, "decDisplayStock", &O::decDisplayStock);
    bindSelfMethod(cls, "resetStock", &O::resetStock);
    bindSelfMethod(cls, "onStockChange", &O::onStockChange);
    bindSelfMethod(cls, "createOrder", &O::createOrder);
    bindSelfMethod(cls, "updateOrderOverhead", &O::updateOrderOverhead);
}

// The members of "Level" that name objects; the rest of the class is in world/Level_lua.cpp.
void bindLevelObjectMembers(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Level", state))
        Level::registerLuaClass(state);
    LuaVar cls = Ovra::getLuaClass("Level", state);
    if (cls.isNil())
        return;
    // As for the rest of the class: only a live level as self runs an entry.
    using Ovra::withSelf;
    // The native defaults of the level script's callbacks, under their plain names.
    bindSelfMethod(cls, "onMouseDown", &Level::onMouseDown);
    bindSelfMethod(cls, "onMouseUp", &Level::onMouseUp);
    bindSelfMethod(cls, "onClick", &Level::onClick);
    bindSelfMethod(cls, "onObjectDrop", &Level::onObjectDrop);
    bindSelfMethod(cls, "onMessageClick", &Level::onMessageClick);
    bindSelfMethod(cls, "getObject", withSelf<Level, Object*, utf8string>([](Level& l, utf8string name) {
                       return l.getObject<Object>(name);
                   }));
    bindSelfMethod(cls, "getObjects", withSelf<Level, LuaVar>([state](Level& l) {
                       Ovra::OvVector<Object*> objects;
                       l.collectObjects(objects);
                       LuaVar array = LuaVar::newTable(state);
                       for (Object* object : objects)
                           array.pushBack(object->getLuaObject());
                       return array;
                   }));
}

} // namespace Cuv
