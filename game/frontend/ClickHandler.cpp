// Native click handlers stored where the button's script handler would be.
#include "frontend/ClickHandler.h"

#include "lua/LuaTableRef.h"
#include "lua/LuaWrapper.h"
#include "scene/GameNode.h"

namespace Cuv {

bool bindClick(Ovra::GameNode* node, std::function<void()> call)
{
    if (!node || !call)
        return false;
    Ovra::LuaTableRef entry = node->getCommandCallback();
    Ovra::LuaState* state = entry.table().getState();
    if (!entry.table().isTable() || !state || !Ovra::pushWrapper(state, std::move(call)))
        return false;
    entry.popAssign();
    return true;
}

} // namespace Cuv
