// Lua's math.random and math.randomseed drawn from the program-wide generator (core/Random)
// instead of the interpreter's own: plain Lua 5.1 draws from the C library's rand(), which the
// application seeds from the clock, and LuaJIT from a generator of its own with a fixed start.
// So a script draws the same numbers under either interpreter, from the one seed a start (or
// a scripted run, through the Random component) gives the whole game.
#pragma once

struct lua_State;

namespace Ovra {

// Replaces math.random and math.randomseed in an interpreter whose math library is open.
// math.random keeps Lua 5.1's forms: no argument, a real in [0, 1); (m), an integer in
// [1, m]; (m, n), an integer in [m, n]; an empty interval or more arguments is an error.
// math.randomseed(x) replaces the program-wide generator with one seeded by x.
void installEngineRandom(lua_State* L);

} // namespace Ovra
