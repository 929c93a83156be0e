// IngredientButton: the clickable source of one ingredient in the kitchen. For now it is an
// object (its stock is the object's own) whose script may say which ingredients it supplies.
#pragma once

#include "core/OvVector.h"
#include "core/utf8string.h"
#include "lua/ObjectFactory.h"
#include "objects/Object.h"

namespace Cuv {

class IngredientButton : public Object
{
public:
    using _Factory = Ovra::NodeFactory<IngredientButton>;

    IngredientButton();
    ~IngredientButton() override;

    // The values of the table the script's "listPossibleIngredients" answers, as texts in
    // table order (strings as they are, numbers in Lua's form, anything else empty); none
    // when the script has no such method or its answer is no table.
    Ovra::OvVector<Ovra::utf8string> listPossibleIngredients() const;

    // "IngredientButton" on "Object".
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
