// Tray: the Lua class "Tray" and its members.
#include "kitchen/Tray.h"

#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "scene/Sprite.h"

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

template <typename R, typename... A, typename F> std::function<R(Tray*, A...)> on(F body)
{
    return Ovra::withSelf<Tray, R, A...>(body);
}

LuaVar productsTable(const Tray& tray)
{
    LuaVar array = LuaVar::newTable(tray.getLuaObject().getState());
    for (const Ovra::SmartPtr<Ovra::Sprite>& container : tray.getProducts())
        array.pushBack(container->getLuaObject());
    return array;
}

// The sprites among the table's values, in its traversal order; anything else is skipped.
Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>> spritesOf(const LuaVar& table)
{
    Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>> sprites;
    if (!table.isTable())
        return sprites;
    for (auto it = table.begin(); it != table.end(); ++it)
        if (auto* sprite = dynamic_cast<Ovra::Sprite*>(it.value().toCppObject()))
            sprites.pushBack(Ovra::SmartPtr<Ovra::Sprite>(sprite));
    return sprites;
}

} // namespace

void Tray::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Object", state))
        Object::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Tray", state, "Object");
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "maxSize", &Tray::getMaxSize);
    Ovra::bindSelfGetter(cls, "full", &Tray::isFull);
    Ovra::bindSelfGetter(cls, "products", on<LuaVar>([](Tray& t) { return productsTable(t); }));
    // The start popup and the commit come with the popup; until then a start shows nothing
    // and a commit takes nothing.
    Ovra::bindSelfMethod(cls, "startIngredient", on<void, LuaVar>([](Tray&, const LuaVar&) {}));
    Ovra::bindSelfMethod(cls, "commitIngredient",
                         on<bool, LuaVar, LuaVar>([](Tray&, const LuaVar&, const LuaVar&) { return false; }));
    Ovra::bindSelfMethod(cls, "clearCurrentIngredients", &Tray::clearCurrentIngredients);
    Ovra::bindSelfMethod(cls, "isValidNextIngredient", &Tray::isValidNextIngredient);
    Ovra::bindSelfMethod(cls, "checkCompoundIngredients", &Tray::checkCompoundIngredients);
    Ovra::bindSelfMethod(cls, "removeProductsToTarget",
                         on<void, LuaVar, LuaVar>([](Tray& t, const LuaVar& products, const LuaVar& target) {
                             t.removeProductsToTarget(spritesOf(products),
                                                      dynamic_cast<Ovra::GameNode*>(target.toCppObject()));
                         }));
    Ovra::bindSelfMethod(cls, "makesValidProductOrStart", &Tray::makesValidProductOrStart);
    Ovra::bindSelfMethod(cls, "makesValidProduct", &Tray::makesValidProduct);
    Ovra::bindSelfMethod(cls, "getCurrentIngredients", &Tray::getCurrentIngredientsName);
    Ovra::bindSelfMethod(cls, "getCurrentIngredientCount",
                         on<int>([](Tray& t) { return t.getCurrentIngredients().size(); }));
    Ovra::bindSelfMethod(cls, "getLastIngredient", &Tray::getLastIngredient);
    Ovra::bindSelfMethod(cls, "getIngredientSource",
                         on<Object*, int>([](Tray& t, int index) { return t.getIngredientSource(index); }));
    Ovra::bindSelfMethod(cls, "addHintArrowToRemove", &Tray::addHintArrowToRemove);
    Ovra::bindSelfMethod(cls, "setMaxSize", &Tray::setMaxSize);
}

} // namespace Cuv
