// Table: construction and the Lua class.
#include "kitchen/Table.h"

#include "lua/LuaClass.h"

namespace Cuv {

Table::Table()
{
    setLuaClass("Table");
}

Table::~Table() = default;

void Table::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Object", state))
        Object::registerLuaClass(state);
    Ovra::createLuaClass("Table", state, "Object");
}

} // namespace Cuv
