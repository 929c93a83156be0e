// Bound functions: native functions, methods, getters and setters as Lua closures. Each
// closure's one upvalue is a full userdata holding a wrapper that fetches the arguments
// (positional, or named from one table), converts them, calls the target and pushes the result.
#pragma once

#include "lua/LuaConvert.h"
#include "lua/LuaVar.h"

#include <functional>
#include <map>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Ovra {

class LuaWrapperBase : public Interface
{
public:
    explicit LuaWrapperBase(LuaState* state) : m_state(state) {}
    ~LuaWrapperBase() override = default;

    // Fetch, convert, call, push; answers the number of values pushed (0 or 1).
    virtual int invoke(lua_State* L) = 0;
    // Whether there is a target to call.
    virtual bool isBound() const = 0;

    LuaState* getState() const { return m_state; }

    // Declares the next parameter (position 0 is the object of a method): one name or
    // several alternatives separated by '|', and the value used when it is missing.
    void addParam(const utf8string& names, const LuaVar& defaultValue);
    void addParam(const utf8string& names) { addParam(names, LuaVar(m_state)); }
    bool hasParam(int position) const { return m_params.count(position) != 0; }
    int declaredParams() const { return static_cast<int>(m_params.size()); }
    LuaVar getDefault(int position) const;

    // Looks parameter position up in a table of named arguments; see the .cpp.
    bool lookupNamed(LuaVar& out, const LuaVar& table, int position, bool allowPositional) const;
    // All arguments on the stack as one table (the one table argument itself).
    void argsAsTable(LuaVar& out);

    // Fill p0 ... p(k-1) from the call's arguments by the engine's fetch rules; taken
    // arguments are removed from the stack.
    void getArgs1(LuaVar& p0);
    void getArgs2(LuaVar& p0, LuaVar& p1);
    void getArgs3(LuaVar& p0, LuaVar& p1, LuaVar& p2);
    void getArgs4(LuaVar& p0, LuaVar& p1, LuaVar& p2, LuaVar& p3);
    void getArgs5(LuaVar& p0, LuaVar& p1, LuaVar& p2, LuaVar& p3, LuaVar& p4);
    void getArgs(LuaVar* params, int count);

    // Adapters report a missing object (-100), a wrong parameter n (> 0) or wrong
    // parameters (anything else): the Lua traceback goes to standard output, the text to the
    // debug log; nothing else happens.
    void reportError(int code, const utf8string& detail) const { reportError(m_state, code, detail); }
    // The same report for bound code that does not hold its wrapper.
    static void reportError(LuaState* state, int code, const utf8string& detail);
    // A member bound directly reports a call without its object (-100) before it yields nil.
    void setReportsMissingSelf(bool report) { m_reportsMissingSelf = report; }
    bool reportsMissingSelf() const { return m_reportsMissingSelf; }
    // The setter of read-only properties: reports the write and changes nothing.
    static void rejectReadOnlyWrite(LuaState* state);

    // The entry of every bound closure.
    static int invokeClosure(lua_State* L);
    // "__gc" of the wrapper's userdata: Lua owns the wrapper.
    static int collect(lua_State* L);

protected:
    // Where each parameter's value is on the stack after fetching: the plain positional
    // call needs no handles; everything else is fetched into handles and pushed on top.
    // Answers the number of slots pushed for the caller to drop.
    int placeArgs(lua_State* L, int count, int* indexes);

private:
    struct Param
    {
        utf8string names;
        LuaVar defaultValue;
    };

    LuaState* m_state;
    std::map<int, Param> m_params;
    bool m_reportsMissingSelf = false;
};

// One wrapper class for every signature: R is void for functions without a result.
template <typename R, typename... A> class LuaWrapperT final : public LuaWrapperBase
{
    static_assert(sizeof...(A) <= 5, "bound functions take at most five parameters");

public:
    using Function = std::function<R(A...)>;

    // memberCall: the first parameter is the object of a method bound directly to a member
    // function; without an object nothing runs and the call yields nil.
    LuaWrapperT(LuaState* state, Function function, bool memberCall = false)
        : LuaWrapperBase(state), m_function(std::move(function)), m_memberCall(memberCall)
    {}

    bool isBound() const override { return static_cast<bool>(m_function); }

    int invoke(lua_State* L) override
    {
        constexpr int count = static_cast<int>(sizeof...(A));
        int indexes[count > 0 ? count : 1];
        const int pushed = placeArgs(L, count, indexes);
        const int top = lua_gettop(L);
        return callWith(L, indexes, pushed, top, std::index_sequence_for<A...>());
    }

private:
    template <std::size_t... I>
    int callWith(lua_State* L, const int* indexes, int pushed, int top, std::index_sequence<I...>)
    {
        LuaState* state = getState();
        std::tuple<typename LuaConvert<std::decay_t<A>>::Value...> args(
            LuaConvert<std::decay_t<A>>::fromStack(state, L, indexes[I])...);
        lua_settop(L, top - pushed);
        if constexpr (firstIsPointer()) {
            if (m_memberCall && !std::get<0>(args)) {
                if (reportsMissingSelf())
                    reportError(-100, utf8string());
                if constexpr (std::is_void_v<R>)
                    return 0;
                lua_pushnil(L);
                return 1;
            }
        }
        if constexpr (std::is_void_v<R>) {
            m_function(LuaConvert<std::decay_t<A>>::pass(std::get<I>(args))...);
            return 0;
        } else {
            R result = m_function(LuaConvert<std::decay_t<A>>::pass(std::get<I>(args))...);
            LuaPush<std::remove_cvref_t<R>>::push(state, L, result);
            return 1;
        }
    }

    static constexpr bool firstIsPointer()
    {
        if constexpr (sizeof...(A) == 0)
            return false;
        else
            return std::is_pointer_v<std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>>;
    }

    Function m_function;
    bool m_memberCall;
};

// The family under its usual names.
using LuaWrapper = LuaWrapperT<void>;
template <typename A> using LuaWrapper1 = LuaWrapperT<void, A>;
template <typename A, typename B> using LuaWrapper2 = LuaWrapperT<void, A, B>;
template <typename A, typename B, typename C> using LuaWrapper3 = LuaWrapperT<void, A, B, C>;
template <typename R> using LuaWrapperRet = LuaWrapperT<R>;
template <typename R, typename A> using LuaWrapperRet1 = LuaWrapperT<R, A>;
template <typename R, typename A, typename B> using LuaWrapperRet2 = LuaWrapperT<R, A, B>;
template <typename R, typename A, typename B, typename C> using LuaWrapperRet3 = LuaWrapperT<R, A, B, C>;
template <typename R, typename A, typename B, typename C, typename D>
using LuaWrapperRet4 = LuaWrapperT<R, A, B, C, D>;
template <typename R, typename A, typename B, typename C, typename D, typename E>
using LuaWrapperRet5 = LuaWrapperT<R, A, B, C, D, E>;

namespace LuaWrapperDetail {
// Makes the userdata that holds a wrapper in place, gives it the shared metatable whose
// "__gc" destroys it, and pushes the closure over it.
void* newWrapperMemory(lua_State* L, std::size_t size);
void pushClosureOverWrapper(lua_State* L);
} // namespace LuaWrapperDetail

// Pushes a bound function for a function object; an empty function object pushes nil.
// Answers the wrapper (owned by Lua), null when nil was pushed.
template <typename R, typename... A>
LuaWrapperT<R, A...>* pushWrapper(LuaState* state, std::function<R(A...)> function, bool memberCall = false)
{
    lua_State* L = state ? state->interpreter() : nullptr;
    if (!L)
        return nullptr;
    if (!function) {
        lua_pushnil(L);
        return nullptr;
    }
    using Wrapper = LuaWrapperT<R, A...>;
    void* memory = LuaWrapperDetail::newWrapperMemory(L, sizeof(Wrapper));
    auto* wrapper = new (memory) Wrapper(state, std::move(function), memberCall);
    LuaWrapperDetail::pushClosureOverWrapper(L);
    return wrapper;
}

template <typename R, typename... A> LuaWrapperT<R, A...>* pushFunction(LuaState* state, R (*function)(A...))
{
    return pushWrapper(state, std::function<R(A...)>(function));
}

template <typename R, typename... A>
LuaWrapperT<R, A...>* pushFunction(LuaState* state, std::function<R(A...)> function)
{
    return pushWrapper(state, std::move(function));
}

// A method bound to a member function: the object is parameter 0.
template <typename T, typename R, typename... A>
LuaWrapperT<R, T*, A...>* pushMethod(LuaState* state, R (T::*method)(A...))
{
    return pushWrapper(state, std::function<R(T*, A...)>([method](T* self, A... args) -> R {
                           return (self->*method)(std::forward<A>(args)...);
                       }),
                       true);
}

template <typename T, typename R, typename... A>
LuaWrapperT<R, T*, A...>* pushMethod(LuaState* state, R (T::*method)(A...) const)
{
    return pushWrapper(state, std::function<R(T*, A...)>([method](T* self, A... args) -> R {
                           return (self->*method)(std::forward<A>(args)...);
                       }),
                       true);
}

// The wrapper behind a bound function value, for declaring its parameters.
inline LuaWrapperBase* wrapperOf(const LuaVar& function)
{
    return static_cast<LuaWrapperBase*>(static_cast<Interface*>(function.getCFunctionData()));
}

} // namespace Ovra
