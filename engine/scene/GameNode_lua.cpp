// The node's Lua class and the game tree's global table.
#include "scene/GameNode.h"

#include "lua/LuaClass.h"
#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"

#include <memory>

namespace Ovra {

void GameNode::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    LuaVar cls = createLuaClass("GameNode", state, "LuaObject");
    if (cls.isNil())
        return;
    pushWrapper(state, std::function<utf8string(LuaVar)>(&objectToString));
    cls["__tostring"].popAssign();
}

void GameTree::publishAsGlobal(LuaState* state)
{
    if (!state || !state->interpreter() || !getLuaObject().isTable())
        return;
    LuaVar& table = getLuaObject();
    state->getGlobal("gameTree") = table;

    pushWrapper(state, std::function<void(LuaVar)>([](LuaVar) {}));
    table["logVisibleSprites"].popAssign();

    // Called without the table, it reports the missing self like any bound method.
    auto wrapper = std::make_shared<LuaWrapperBase*>(nullptr);
    *wrapper = pushWrapper(state, std::function<void(LuaVar)>([wrapper](LuaVar self) {
                               if (!self.isTable() && *wrapper)
                                   (*wrapper)->reportError(-100, utf8string());
                           }));
    table["logAll"].popAssign();
}

} // namespace Ovra
