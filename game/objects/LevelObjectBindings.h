// The members of the level's Lua class "Level" that name objects.
#pragma once

namespace Ovra {
class LuaState;
} // namespace Ovra

namespace Cuv {

// Binds onto "Level" (registering it first when it is missing) the native defaults of the
// level script's pointer callbacks (onMouseDown, onMouseUp, onClick, onObjectDrop,
// onMessageClick) and the methods getObject and getObjects. Object's
// registration runs it, so the game has them with the rest of the class before any script.
void bindLevelObjectMembers(Ovra::LuaState* state);

} // namespace Cuv
