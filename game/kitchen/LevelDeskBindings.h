// The member of the level's Lua class "Level" that names desks.
#pragma once

namespace Ovra {
class LuaState;
} // namespace Ovra

namespace Cuv {

// Binds onto "Level" (registering it first when it is missing) the method getDesk. Desk's
// registration runs it, so the game has it with the rest of the class before any script.
void bindLevelDeskMembers(Ovra::LuaState* state);

} // namespace Cuv
