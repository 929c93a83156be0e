// The class bridge: native classes become Lua class tables made by the engine's Lua class
// library (data/engine/core.lua), and registration code binds methods, getters and setters
// into them.
#pragma once

#include "lua/LuaHost.h"
#include "lua/LuaWrapper.h"

#include <functional>
#include <optional>
#include <type_traits>
#include <typeinfo>

namespace Ovra {

// Whether the class library knows a class of that name.
bool hasLuaClass(const utf8string& name, LuaState* state);
// Creates the class through the library and links it to its parent (none when parentName is
// empty); answers the class table to bind into, nil when the library failed.
LuaVar createLuaClass(const utf8string& name, LuaState* state, const utf8string& parentName);

namespace LuaClassDetail {
template <typename F> struct IsStdFunction : std::false_type
{};
template <typename S> struct IsStdFunction<std::function<S>> : std::true_type
{};

// Pushes a bound function for a member function, a function pointer or a function object;
// each is called directly, a std::function only when that is what the caller holds.
template <typename F> void pushBound(LuaState* state, F function)
{
    if constexpr (std::is_member_function_pointer_v<F>)
        pushMethod(state, function);
    else if constexpr (std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>)
        pushFunction(state, function);
    else if constexpr (IsStdFunction<F>::value)
        pushWrapper(state, std::move(function));
    else
        pushCallable(state, std::move(function));
}
// Pops the bound function on top of the stack into a handle.
LuaVar popBound(LuaState* state);

// Makes the bound function; empty when the class has no interpreter.
template <typename F> LuaVar makeBound(const LuaVar& cls, F function)
{
    LuaState* state = cls.getState();
    if (!state || !state->interpreter())
        return LuaVar();
    pushBound(state, function);
    return popBound(state);
}
} // namespace LuaClassDetail

// cls[name] = the bound function; answers it so parameters can be declared on it.
template <typename F> LuaVar bindMethod(LuaVar& cls, const char* name, F function)
{
    LuaVar bound = LuaClassDetail::makeBound(cls, function);
    if (bound.getState())
        cls[name] = bound;
    return bound;
}

// A property read through cls.__getters[property]; also the method methodName when given.
template <typename F> LuaVar bindGetter(LuaVar& cls, const char* property, const char* methodName, F getter)
{
    LuaVar bound = methodName ? bindMethod(cls, methodName, getter) : LuaClassDetail::makeBound(cls, getter);
    if (bound.getState())
        cls.getGetters()[property] = bound;
    return bound;
}

// A property written through cls.__setters[property]; also the method methodName when given.
template <typename F> LuaVar bindSetter(LuaVar& cls, const char* property, const char* methodName, F setter)
{
    LuaVar bound = methodName ? bindMethod(cls, methodName, setter) : LuaClassDetail::makeBound(cls, setter);
    if (bound.getState())
        cls.getSetters()[property] = bound;
    return bound;
}

// A property scripts may read but not write: writing it reports and changes nothing.
void bindReadOnly(LuaVar& cls, const char* property);

// Lets compiled script code write numbers through cls's own setter of property straight into
// objects whose exact class is type (LuaWrapperBase::allowNumberWrites: for a class whose
// member runs no script); the setter is announced anew so every class reaching it knows.
void allowDirectWrites(LuaVar& cls, const char* property, const std::type_info& type);

// Makes a member bound directly (bindMethod, bindGetter, bindSetter) report a call without
// its object as the bridge's missing-self error (-100) before it yields nil.
void requireSelf(const LuaVar& bound);

// bindMethod, bindGetter (no method name) and bindSetter with requireSelf: how most classes
// bind their members.
template <typename F> LuaVar bindSelfMethod(LuaVar& cls, const char* name, F function)
{
    LuaVar bound = bindMethod(cls, name, function);
    requireSelf(bound);
    return bound;
}
template <typename F> LuaVar bindSelfGetter(LuaVar& cls, const char* property, F function)
{
    LuaVar bound = bindGetter(cls, property, nullptr, function);
    requireSelf(bound);
    return bound;
}
template <typename F> LuaVar bindSelfSetter(LuaVar& cls, const char* property, F function)
{
    LuaVar bound = bindSetter(cls, property, nullptr, function);
    requireSelf(bound);
    return bound;
}

// The body of a member of class T that runs only with an object of T as self: a call without
// one is reported as the bridge's missing-self error (-100) and yields R's default.
template <typename T, typename R, typename... A, typename F> std::function<R(T*, A...)> withSelf(F body)
{
    return [body](T* self, A... args) -> R {
        if (!self) {
            LuaWrapperBase::reportHostError(-100);
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R();
        }
        return body(*self, args...);
    };
}

// withSelf for a body with a value result: a call without an object yields nil rather than
// R's default (0, false or the empty text).
template <typename T, typename R, typename... A, typename F>
std::function<std::optional<R>(T*, A...)> withSelfOrNil(F body)
{
    return withSelf<T, std::optional<R>, A...>(
        [body](T& self, A... args) -> std::optional<R> { return body(self, args...); });
}

// A native operation scripts may override: bound under its name and, as the same function,
// under "cpp_" + name, so a Lua class replacing it can still reach the native behaviour.
template <typename F> LuaVar bindOverridable(LuaVar& cls, const char* name, F function)
{
    LuaVar bound = bindMethod(cls, name, function);
    cls[("cpp_" + utf8string(name)).c_str()] = bound;
    return bound;
}

} // namespace Ovra
