// The members of the level's Lua class "Level" that name characters and the stations that
// hold them.
#pragma once

namespace Ovra {
class LuaState;
} // namespace Ovra

namespace Cuv {

// Binds onto "Level" (registering it first when it is missing) the methods getStation,
// getCharacter and getCharacters. Character's registration runs it (Station's registers
// Character first), so the game has them with the rest of the class before any script runs.
void bindLevelCharacterMembers(Ovra::LuaState* state);

} // namespace Cuv
