// Product: construction and the Lua class.
#include "customers/Product.h"

#include "lua/LuaClass.h"

namespace Cuv {

Product::Product()
{
    setLuaClass("Product");
}

Product::~Product() = default;

void Product::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    Ovra::createLuaClass("Product", state, "LuaObject");
}

} // namespace Cuv
