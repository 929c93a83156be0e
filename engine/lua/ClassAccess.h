// The instance lookups of the engine's class library (data/engine/core.lua), in native code:
// reading and writing a key of an object whose metatable is its class. One raw read finds the
// getter or setter table of the class chain that holds a property (and a bound getter or setter
// is run without a Lua call of its own); every other key is a method or a field found through
// the class tables as they are, so a replaced method is seen at once.
#pragma once

struct lua_State;

namespace Ovra::ClassAccess {

// Sets the global table instanceAccess the class library uses when it links a class:
// link(class, getters, setters) answers the class's "__index" and "__newindex" functions, and
// propertyAdded is the "__newindex" of every getter and setter table, through which a new
// property becomes known to every class that inherits it.
void install(lua_State* L);

} // namespace Ovra::ClassAccess
