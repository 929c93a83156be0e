// IngredientButton: construction, the ingredients its script lists, and the Lua class.
#include "kitchen/IngredientButton.h"

#include "lua/LuaCall.h"
#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"

namespace Cuv {

IngredientButton::IngredientButton()
{
    setLuaClass("IngredientButton");
}

IngredientButton::~IngredientButton() = default;

Ovra::OvVector<Ovra::utf8string> IngredientButton::listPossibleIngredients() const
{
    Ovra::OvVector<Ovra::utf8string> names;
    const Ovra::LuaTableRef method(getLuaObject(), "listPossibleIngredients");
    if (!method.toBool())
        return names;
    const Ovra::LuaVar listed = method.callMethod();
    if (!listed.isTable())
        return names;
    for (auto it = listed.begin(); it != listed.end(); ++it)
        names.pushBack(it.value().toString());
    return names;
}

void IngredientButton::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Object", state))
        Object::registerLuaClass(state);
    Ovra::createLuaClass("IngredientButton", state, "Object");
}

} // namespace Cuv
