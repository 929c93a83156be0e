// Conversions between the Lua stack and the native parameter and result types of bound
// functions. Other layers extend them for their own value types by specialising LuaConvert
// (or by giving the type a static fromLua(const LuaVar&)) and LuaPush.
#pragma once

#include "core/Point.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaObject.h"
#include "lua/LuaVar.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <typeinfo>

namespace Ovra {

namespace LuaConvertDetail {
// The live object whose own table the stack value is, found by the table's address without a
// call; null for anything else. Only a table: a light userdata's pointer could be a stale
// object's address that a table took over since.
inline Interface* objectOfOwnTable(LuaState* state, lua_State* L, int index)
{
    if (!state || lua_type(L, index) != LUA_TTABLE)
        return nullptr;
    return state->objectOfTable(lua_topointer(L, index));
}
// The live native object a stack value carries (see LuaIndexing::objectAt); index absolute.
// An object's own table, the usual self, is looked up first, without a call.
inline Interface* objectAt(LuaState* state, lua_State* L, int index)
{
    if (Interface* object = objectOfOwnTable(state, L, index))
        return object;
    return LuaIndexing::objectAt(state, L, index);
}
// Where a T lies inside an object depends on the object's class alone, so the full cross-cast
// is made once per class and its answer kept, keyed by the address of the class's type_info:
// a call compares addresses only (type_info's own == compares the names whenever the addresses
// differ, as they do for every derived class). Each thread keeps the answers for T of a few
// classes; a class whose answer others pushed out is cast in full again and kept anew.
struct CastAnswer
{
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0; // NotCastable when no T is inside
};
constexpr std::ptrdiff_t NotCastable = PTRDIFF_MIN;
constexpr std::size_t CastAnswerSlots = 8;

// The slots a class's answer may take: its home slot and the next one.
inline std::size_t castAnswerHome(const std::type_info* type)
{
    // A type_info takes 16 bytes or more: its lowest four address bits say little.
    return (reinterpret_cast<std::uintptr_t>(type) >> 4) % CastAnswerSlots;
}

// How many full cross-casts this thread has made (what the answers save, for tests).
inline thread_local long fullCastCount = 0;

// The full cross-cast of an object of the class type (at whole) to T, kept in answers: in the
// class's home slot, the answer there moving to the next slot, so the two classes that came
// last to a home slot both stay.
template <typename T>
[[gnu::noinline]] T* castAndKeep(Interface* object, const std::type_info* type, char* whole,
                                 CastAnswer* answers)
{
    ++fullCastCount;
    T* cast = dynamic_cast<T*>(object);
    const std::size_t home = castAnswerHome(type);
    if (answers[home].type)
        answers[(home + 1) % CastAnswerSlots] = answers[home];
    answers[home] = CastAnswer{type, cast ? reinterpret_cast<char*>(cast) - whole : NotCastable};
    return cast;
}

// The object as a T, null when it is none.
template <typename T> [[gnu::always_inline]] inline T* castObject(Interface* object)
{
    if (!object)
        return nullptr;
    if constexpr (std::is_polymorphic_v<T>) {
        thread_local CastAnswer answers[CastAnswerSlots];
        const std::type_info* type = &typeid(*object);
        char* whole = static_cast<char*>(dynamic_cast<void*>(object));
        // An object of T itself starts with its T.
        if (type == &typeid(T))
            return reinterpret_cast<T*>(whole);
        const std::size_t home = castAnswerHome(type);
        const CastAnswer* answer = &answers[home];
        if (answer->type != type) {
            answer = &answers[(home + 1) % CastAnswerSlots];
            if (answer->type != type)
                return castAndKeep<T>(object, type, whole, answers);
        }
        return answer->offset == NotCastable ? nullptr : reinterpret_cast<T*>(whole + answer->offset);
    } else {
        return dynamic_cast<T*>(object);
    }
}
// A handle on a stack value of the thread L (nil for a missing argument); the stack is left as
// it was.
LuaVar handleAt(LuaState* state, lua_State* L, int index);
// Pops the value on top of the thread L into a handle.
LuaVar popHandle(LuaState* state, lua_State* L);
// Lua's string conversion of a string or number, "" for anything else.
utf8string stringAt(lua_State* L, int index);

template <typename T>
concept HasFromLua = requires(const LuaVar& value)
{
    {
        T::fromLua(value)
        } -> std::convertible_to<T>;
};
} // namespace LuaConvertDetail

// A type without a conversion of its own converts through T::fromLua.
template <typename T, typename Enable = void> struct LuaConvert
{
    static_assert(LuaConvertDetail::HasFromLua<T>, "no Lua conversion for this parameter type");
    using Value = T;
    static Value fromStack(LuaState* state, lua_State* L, int index)
    {
        return T::fromLua(LuaConvertDetail::handleAt(state, L, index));
    }
    static const Value& pass(const Value& value) { return value; }
};

template <> struct LuaConvert<bool>
{
    using Value = bool;
    static bool fromStack(LuaState*, lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
    static bool pass(bool value) { return value; }
};

// Numbers (and enumerations) through Lua's number conversion, truncated toward zero for
// integers.
template <typename T>
struct LuaConvert<T,
                  std::enable_if_t<(std::is_arithmetic_v<T> || std::is_enum_v<T>)&&!std::is_same_v<T, bool>>>
{
    using Value = T;
    static T fromStack(LuaState*, lua_State* L, int index)
    {
        const double number = lua_tonumber(L, index);
        if constexpr (std::is_floating_point_v<T>)
            return static_cast<T>(number);
        else
            return static_cast<T>(LuaIndexing::truncateToInt(number));
    }
    static T pass(T value) { return value; }
};

template <> struct LuaConvert<utf8string>
{
    using Value = utf8string;
    static utf8string fromStack(LuaState*, lua_State* L, int index)
    {
        return LuaConvertDetail::stringAt(L, index);
    }
    static const utf8string& pass(const utf8string& value) { return value; }
};

template <> struct LuaConvert<LuaVar>
{
    using Value = LuaVar;
    static LuaVar fromStack(LuaState* state, lua_State* L, int index)
    {
        return LuaConvertDetail::handleAt(state, L, index);
    }
    static const LuaVar& pass(const LuaVar& value) { return value; }
};

template <> struct LuaConvert<PointF>
{
    using Value = PointF;
    static PointF fromStack(LuaState* state, lua_State* L, int index)
    {
        return LuaConvertDetail::handleAt(state, L, index).toPoint();
    }
    static const PointF& pass(const PointF& value) { return value; }
};

// A pointer to a native class: the object the value carries, when it is of that class.
template <typename T> struct LuaConvert<T*, std::enable_if_t<std::is_class_v<T>>>
{
    using Value = T*;
    static T* fromStack(LuaState* state, lua_State* L, int index)
    {
        return LuaConvertDetail::castObject<T>(LuaConvertDetail::objectAt(state, L, index));
    }
    static T* pass(T* value) { return value; }
};

// Results, pushed onto the thread that called (a coroutine's own stack when one runs).
template <typename T, typename Enable = void> struct LuaPush
{
    // A native object (a result returned by reference) pushes its Lua table.
    static void push(LuaState*, lua_State* L, const T& object) { pushLuaObjectOnto(L, asLuaObject(&object)); }
};

template <> struct LuaPush<bool>
{
    static void push(LuaState*, lua_State* L, bool value) { lua_pushboolean(L, value); }
};

template <typename T>
struct LuaPush<T, std::enable_if_t<(std::is_arithmetic_v<T> || std::is_enum_v<T>)&&!std::is_same_v<T, bool>>>
{
    static void push(LuaState*, lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
};

// Texts reach Lua up to their first zero byte.
template <> struct LuaPush<utf8string>
{
    static void push(LuaState*, lua_State* L, const utf8string& text) { lua_pushstring(L, text.c_str()); }
};

template <> struct LuaPush<const char*>
{
    static void push(LuaState*, lua_State* L, const char* text) { lua_pushstring(L, text); }
};

template <> struct LuaPush<LuaVar>
{
    static void push(LuaState*, lua_State* L, const LuaVar& value) { value.pushOnto(L); }
};

template <> struct LuaPush<LuaTableRef>
{
    static void push(LuaState*, lua_State* L, const LuaTableRef& entry) { entry.pushOnto(L); }
};

template <typename T> struct LuaPush<T*, std::enable_if_t<std::is_class_v<T>>>
{
    static void push(LuaState*, lua_State* L, T* object) { pushLuaObjectOnto(L, asLuaObject(object)); }
};

// No value pushes nil.
template <typename T> struct LuaPush<std::optional<T>>
{
    static void push(LuaState* state, lua_State* L, const std::optional<T>& value)
    {
        if (value)
            LuaPush<T>::push(state, L, *value);
        else
            lua_pushnil(L);
    }
};

} // namespace Ovra
