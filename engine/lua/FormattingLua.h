// The script face of number formatting: the native function behind qvf.toNumberString.
#pragma once

struct lua_State;

namespace Ovra {

// One argument: a number, or a table with the value at [1] or "v" and the decimals at [2] or
// "precision" (default -1, six digits). Answers one string, the number formatted with the
// game's grouping and fraction symbols. Anything else formats 0.
int luaToNumberString(lua_State* L);

} // namespace Ovra
