// The game's tooltip from its blueprint.
#include "frontend/GameTooltip.h"

#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "lua/ObjectFactory.h"
#include "widgets/Tooltip.h"

namespace Cuv {

// Builds the tooltip that the Lua global table blueprints describes under "tooltip", using the
// factory's own Lua state.
std::shared_ptr<Ovra::Tooltip> createGameTooltip(Ovra::ObjectFactory& factory)
{
    Ovra::LuaState* state = factory.getState();
    if (!state || !state->interpreter())
        return nullptr;
    const Ovra::LuaVar blueprints = Ovra::LuaTableRef(state->getGlobals(), "blueprints").toLuaVar();
    const Ovra::LuaVar description = Ovra::LuaTableRef(blueprints, "tooltip").toLuaVar();
    if (!description.isTable())
        return nullptr;
    // The cast turns an object of another class into an empty pointer, so callers check one result
    // for every failure.
    return std::dynamic_pointer_cast<Ovra::Tooltip>(factory.createShared(description));
}

} // namespace Cuv
