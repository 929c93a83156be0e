// View: construction and the Lua class.
#include "level/world/View.h"

#include "lua/LuaClass.h"

namespace Cuv {

View::View()
{
    setLuaClass("View");
}

View::~View() = default;

void View::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("GameNode", state))
        GameNode::registerLuaClass(state);
    Ovra::createLuaClass("View", state, "GameNode");
}

} // namespace Cuv
