// The instance lookups of the engine's class library (data/engine/core.lua), in native code:
// reading and writing a key of an object whose metatable is its class. One raw read finds the
// getter or setter table of the class chain that holds a property (and a bound getter or setter
// is run without a Lua call of its own); every other key is a method or a field found through
// the class tables as they are, so a replaced method is seen at once.
#pragma once

#include <string>
#include <typeinfo>
#include <vector>

struct lua_State;

namespace Ovra {
class LuaState;
class LuaWrapperBase;
}

namespace Ovra::ClassAccess {

// Sets the global table instanceAccess the class library uses when it links a class:
// link(class, getters, setters) answers the class's "__index" and "__newindex" functions, and
// propertyAdded is the "__newindex" of every getter and setter table, through which a new
// property becomes known to every class that inherits it.
void install(lua_State* L);

// Under LuaJIT a class's "__newindex" is a Lua function, which the compiler keeps inside a
// script's loop: a number written to a property whose setter is a bound member taking a
// floating-point number (LuaWrapperBase::writesNumbers) goes from compiled code straight to
// that member through LuaJIT's FFI, with no Lua stack and no call out of the loop. What it
// passes are numbers alone, each checked here: the state's place among those that write this
// way, the object's own table's address (named only while that table is a live object's, see
// LuaState::objectOfTable) and the setter's number. Anything else, and every object whose class
// the setter does not allow (LuaWrapperBase::allowNumberWrites), takes the usual path; an object
// of a class no setter allows stops trying after its first write. Scripts never see the FFI:
// the state's copy of it is taken away from require at install.
class DirectWrites
{
public:
    explicit DirectWrites(LuaState* state);
    ~DirectWrites();
    DirectWrites(const DirectWrites&) = delete;
    DirectWrites& operator=(const DirectWrites&) = delete;

    // This state's place; 0 when every place is taken (no direct writes then).
    int place() const { return m_place; }
    // The setter's number, given on first asking.
    int idOf(LuaWrapperBase* setter);
    // A setter going away; its number then names nothing.
    void forget(int id);
    // What a failed write's target threw, once.
    std::string takeError();
    // A class some setter writes directly into (LuaWrapperBase::allowNumberWrites); objects of
    // other classes never try.
    void allowClass(const std::type_info& type);
    bool allowsClass(const std::type_info& type) const;

    // What compiled code calls: WriteDone, WriteRefused or WriteFailed (LuaWrapperBase), or
    // WriteNever for an object of a class no setter allows, which then stops trying.
    static int write(int place, double table, int id, double value) noexcept;
    static constexpr int WriteNever = 3;

private:
    LuaState* m_state;
    int m_place = 0;
    std::vector<LuaWrapperBase*> m_setters{nullptr}; // by number; 0 names none
    std::string m_error;
    std::vector<const std::type_info*> m_classes;
};

// Makes the table at index, a new object's own table, known to direct writes (nothing without
// them): its address is what they name the object by.
void addObjectTable(lua_State* L, int index);

// Whether the function at index is one of the class lookups whose upvalues scripts may not
// reach (a native one's are out of reach anyway).
bool isSealed(lua_State* L, int index);

} // namespace Ovra::ClassAccess
