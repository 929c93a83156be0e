// Bound functions: native functions, methods, getters and setters as Lua closures. Each
// closure's one upvalue is a full userdata holding a wrapper that fetches the arguments
// (positional, or named from one table), converts them, calls the target and pushes the result.
//
// The one rule for Lua errors in engine/lua: native code never meets a Lua error outside a
// protected call. Lua 5.1 raises errors with longjmp, which would skip the destructors of the
// handles, strings and wrappers in the native frames it crosses (leaked registry slots at best).
// So every operation that can run script code or raise goes through a protected form: calls
// through LuaVar::call and protectedCall, table reads, writes, comparisons and walks through
// LuaIndexing (plain tables are read raw; anything that may run a metamethod runs under
// lua_pcall). A failure there is written out and reads as nil; while a bound function fetches
// and converts its arguments it is kept instead, and invokeClosure raises it as the error of
// that call from a frame that holds no native object. The one error outside the rule is running
// out of memory, which the engine's allocator does not produce short of the machine's.
//
// Objects coming from Lua are trusted only when the state knows them as live (see
// LuaState::isLiveObject); a value that carries a refused object (a destroyed object's table,
// a stale pointer, a foreign userdata) converts to null and the wrapper reports it.
#pragma once

#include "lua/LuaConvert.h"
#include "lua/LuaVar.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Ovra {

class LuaWrapperBase : public Interface
{
public:
    explicit LuaWrapperBase(LuaState* state) : m_state(state) {}
    ~LuaWrapperBase() override;

    // Fetch, convert, call, push; answers the number of values pushed (0 or 1).
    virtual int invoke(lua_State* L) = 0;
    // The same for a plain positional call whose count arguments lie at the given stack
    // indexes; answers NotDirect, having done nothing, for any other call.
    virtual int invokeAt(lua_State* L, const int* indexes, int count) = 0;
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
    // debug log; nothing else happens. Repeats of one kind are counted rather than written
    // (LuaState::reportRefusedCall).
    void reportError(int code, const utf8string& detail) const { reportError(m_state, code, detail); }
    // The same report for bound code that does not hold its wrapper.
    static void reportError(LuaState* state, int code, const utf8string& detail);
    // The same report through the running host's Lua state (luaHost()).
    static void reportHostError(int code, const utf8string& detail = utf8string());
    // A member bound directly reports a call without its object (-100) before it yields nil.
    void setReportsMissingSelf(bool report) { m_reportsMissingSelf = report; }
    bool reportsMissingSelf() const { return m_reportsMissingSelf; }
    // The setter of read-only properties: reports the write and changes nothing.
    static void rejectReadOnlyWrite(LuaState* state);

    // What a bound closure runs: each wrapper class's own entry, which does what this does
    // for any wrapper.
    static int invokeClosure(lua_State* L);
    // Runs the bound function at functionIndex (an absolute index) on the count values at the
    // stack indexes args as invokeClosure would, without a Lua call of its own: the class
    // library's property lookups call getters and setters this way, on the values where they
    // lie. Answers the number of results, which are on top with one more slot (the wrapper's
    // userdata) below them: a caller answers the results from there or resets the top. Answers
    // NotDirect, with the stack as it was, when the value is no bound function or the call is no
    // plain positional one; the caller then calls it as usual.
    static int callDirect(lua_State* L, int functionIndex, const int* args, int count);
    static constexpr int NotDirect = -2;
    // "__gc" of the wrapper's userdata: Lua owns the wrapper.
    static int collect(lua_State* L);
    // The wrapper behind the value at index when it is a bound function; null otherwise.
    static LuaWrapperBase* wrapperAt(lua_State* L, int index);

    // Direct number writes: a setter bound to a member taking one floating-point number can be
    // run by compiled script code without the Lua stack (ClassAccess), for objects whose exact
    // class is allowed here. Allowing a class says its override of the member runs no script,
    // raises no Lua error and reaches no interpreter: the call comes from inside compiled code.
    virtual bool writesNumbers() const { return false; }
    void allowNumberWrites(const std::type_info& type);
    bool allowsNumberWrites(const std::type_info& type) const { return numberWriteClass(type) != nullptr; }
    bool allowsSomeClass() const { return !m_numberWriteTypes.empty(); }
    // Writes value through the target when the object's class is allowed and it casts: answers
    // WriteDone, WriteRefused (nothing happened: the caller takes the usual path) or WriteFailed
    // (the target threw; its text is in error).
    enum WriteResult
    {
        WriteRefused = 0,
        WriteDone = 1,
        WriteFailed = 2
    };
    virtual int writeNumber(Interface* object, double value, std::string& error);
    // An allowed class, with where the target's object lies in its objects once known.
    struct NumberWriteClass
    {
        const std::type_info* type;
        std::ptrdiff_t offset;
        bool placed;
    };
    NumberWriteClass* numberWriteClass(const std::type_info& type) const
    {
        for (const NumberWriteClass& allowed : m_numberWriteTypes)
            if (allowed.type == &type)
                return const_cast<NumberWriteClass*>(&allowed);
        return nullptr;
    }
    // The number ClassAccess knows this setter by; 0 before it has one.
    int directWriteId() const { return m_directWriteId; }
    void setDirectWriteId(int id) { m_directWriteId = id; }

protected:
    // What invoke answers, with the error value pushed, for a call that ends in a Lua error.
    static constexpr int RaiseError = -1;

    // Where each parameter's value is on the stack after fetching: the plain positional
    // call needs no handles; everything else is fetched into handles and pushed on top.
    // Answers the number of slots pushed for the caller to drop.
    int placeArgs(lua_State* L, int count, int* indexes);
    // A pointer parameter that converted to null although its value carried an object
    // reference is reported (code -100 for a method's own object, else the parameter number:
    // the first parameter of a function that is no member is an adapter's object, which the
    // adapter reports itself); answers whether it was.
    bool reportRefusedObject(lua_State* L, int position, int index, bool self) const;

    // The thread whose stack the arguments are on (a coroutine's own while one calls).
    class CallThread
    {
    public:
        CallThread(LuaWrapperBase& wrapper, lua_State* L) : m_wrapper(wrapper), m_previous(wrapper.m_thread)
        {
            wrapper.m_thread = L;
        }
        ~CallThread() { m_wrapper.m_thread = m_previous; }
        CallThread(const CallThread&) = delete;
        CallThread& operator=(const CallThread&) = delete;

    private:
        LuaWrapperBase& m_wrapper;
        lua_State* m_previous;
    };

private:
    lua_State* callThread() const { return m_thread ? m_thread : m_state->interpreter(); }

    struct Param
    {
        utf8string names;
        LuaVar defaultValue;
    };

    LuaState* m_state;
    std::map<int, Param> m_params;
    bool m_reportsMissingSelf = false;
    lua_State* m_thread = nullptr;
    std::vector<NumberWriteClass> m_numberWriteTypes;
    int m_directWriteId = 0;
};

namespace LuaWrapperDetail {
// The front of every wrapper's userdata. Native code can put any value where the closure's
// upvalue is and call "__gc" on a wrapper's by hand (scripts can reach the shared "__gc"
// through the registry); the tag, which only the engine writes, tells a wrapper from anything
// else, and a wrapper collected while it runs is destroyed when its call ends. entry is the
// closure's own C function, which the wrapper's class alone has.
struct WrapperHeader
{
    std::uint32_t tag;
    std::uint32_t running;
    LuaWrapperBase* wrapper;
    lua_CFunction entry;
    bool collected;
    bool bound; // the wrapper's target, which never changes, is there to call
};

constexpr std::uint32_t WrapperLiveTag = 0x4C577261; // "aWrL"

inline WrapperHeader* headerAt(lua_State* L, int index)
{
    // A light userdata has a pointer too but a length of 0; asking for the pointer first keeps
    // lua_objlen away from a number, which it would turn into a string.
    void* block = lua_touserdata(L, index);
    if (!block || lua_objlen(L, index) < sizeof(WrapperHeader))
        return nullptr;
    auto* header = static_cast<WrapperHeader*>(block);
    return header->tag == WrapperLiveTag ? header : nullptr;
}

void destroyWrapper(WrapperHeader* header);

// One call of a wrapper: while it runs, a collection of the wrapper only marks it, and the
// call's end destroys it then. The end comes also when a Lua error unwinds the call (LuaJIT
// unwinds native frames, destructors included).
class RunningCall
{
public:
    explicit RunningCall(WrapperHeader* header) : m_header(header) { ++m_header->running; }
    ~RunningCall()
    {
        // The closure is on the call stack, so its userdata (and the header) is still there.
        if (--m_header->running == 0 && m_header->collected)
            destroyWrapper(m_header);
    }
    RunningCall(const RunningCall&) = delete;
    RunningCall& operator=(const RunningCall&) = delete;

private:
    WrapperHeader* m_header;
};

// No native exception may unwind through Lua's C frames: it becomes a Lua error, its text
// pushed for the caller to raise. A Lua error is no native exception: LuaJIT raises it by
// unwinding (a foreign exception, which catch (...) sees but which has no exception_ptr) and it
// goes on to its protected call untouched.
template <typename Call> int withNativeExceptionsCaught(lua_State* L, int raiseError, Call call)
{
    try {
        return call();
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    } catch (...) {
        if (!std::current_exception())
            throw;
        lua_pushstring(L, "unknown native exception");
    }
    return raiseError;
}

// Whether a target is there to call: an empty std::function or a null pointer is not.
template <typename Target> bool isSet(const Target& target)
{
    if constexpr (std::is_constructible_v<bool, const Target&>)
        return static_cast<bool>(target);
    else
        return true;
}

// A member function called on the object that is the first argument.
template <typename M> struct MethodTarget
{
    M method;
    template <typename T, typename... Args> decltype(auto) operator()(T* self, Args&&... args) const
    {
        return (self->*method)(std::forward<Args>(args)...);
    }
    explicit operator bool() const { return method != nullptr; }
};
} // namespace LuaWrapperDetail

// One wrapper class for every signature: R is void for functions without a result. The
// target is called as it is (a function pointer, a member function, a function object),
// never through a std::function unless the caller hands one.
template <typename Target, typename R, typename... A> class LuaBound final : public LuaWrapperBase
{
    static_assert(sizeof...(A) <= 5, "bound functions take at most five parameters");

public:
    // memberCall: the first parameter is the object of a method bound directly to a member
    // function; without an object nothing runs and the call yields nil.
    LuaBound(LuaState* state, Target target, bool memberCall = false)
        : LuaWrapperBase(state), m_target(std::move(target)), m_memberCall(memberCall)
    {}

    bool isBound() const override { return LuaWrapperDetail::isSet(m_target); }

    int invoke(lua_State* L) override { return run(L); }

    bool writesNumbers() const override { return NumberWrite; }

    int writeNumber(Interface* object, double value, std::string& error) override
    {
        if constexpr (NumberWrite) {
            using Self = std::remove_pointer_t<std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>>;
            using Number = std::decay_t<std::tuple_element_t<1, std::tuple<A...>>>;
            NumberWriteClass* allowed = object ? numberWriteClass(typeid(*object)) : nullptr;
            if (!allowed || !isBound())
                return WriteRefused;
            // The class is known exactly, so the cast is an offset, found once.
            char* whole = static_cast<char*>(dynamic_cast<void*>(object));
            if (!allowed->placed) {
                Self* cast = dynamic_cast<Self*>(object);
                if (!cast)
                    return WriteRefused;
                allowed->offset = reinterpret_cast<char*>(cast) - whole;
                allowed->placed = true;
            }
            Self* self = reinterpret_cast<Self*>(whole + allowed->offset);
            try {
                // As the usual path converts a number argument.
                m_target(self, static_cast<Number>(value));
                return WriteDone;
            } catch (const std::exception& e) {
                error = e.what();
            } catch (...) {
                error = "unknown native exception";
            }
            return WriteFailed;
        } else {
            (void)object;
            (void)value;
            (void)error;
            return WriteRefused;
        }
    }

    // The C function of the closures over wrappers of this class: invokeClosure without the
    // hop through the wrapper's table of virtual functions.
    static int entry(lua_State* L)
    {
        using namespace LuaWrapperDetail;
        WrapperHeader* header = headerAt(L, lua_upvalueindex(1));
        if (!header || header->entry != &entry)
            return invokeClosure(L); // native code put another value there
        if (!header->bound)
            return 0;
        int results = 0;
        {
            RunningCall call(header);
            auto* wrapper = static_cast<LuaBound*>(header->wrapper);
            results = withNativeExceptionsCaught(L, RaiseError, [&] { return wrapper->run(L); });
        }
        // Nothing with a destructor lives in this frame any more: the error unwinds cleanly
        // from here under either interpreter.
        if (results == RaiseError)
            return lua_error(L);
        return results;
    }

    int invokeAt(lua_State* L, const int* indexes, int count) override
    {
        if (count != static_cast<int>(sizeof...(A)) || declaredParams() != 0)
            return NotDirect;
        if constexpr (QuickCall) {
            const int results = callQuick(L, indexes, std::index_sequence_for<A...>());
            if (results != NotDirect)
                return results;
        }
        LuaState::ErrorCapture capture(getState());
        CallThread thread(*this, L);
        return callWith(L, capture, indexes, 0, lua_gettop(L), std::index_sequence_for<A...>());
    }

private:
    [[gnu::always_inline]] int run(lua_State* L)
    {
        constexpr int count = static_cast<int>(sizeof...(A));
        // Stack positions 1 .. count: where a plain positional call's arguments lie.
        static constexpr auto positions = firstPositions();
        if constexpr (QuickCall) {
            // One argument per parameter is the plain positional call; with three or more
            // parameters even declared names do not change that (see placeArgs).
            if (lua_gettop(L) == count && (count >= 3 || declaredParams() == 0)) {
                const int results = callQuick(L, positions.data(), std::index_sequence_for<A...>());
                if (results != NotDirect)
                    return results;
            }
        }
        return fetchAndCall(L);
    }

    // Every call but the quick one: the arguments fetched by the general rules. Apart, so
    // the quick call's frame stays small.
    [[gnu::noinline]] int fetchAndCall(lua_State* L)
    {
        constexpr int count = static_cast<int>(sizeof...(A));
        static constexpr auto positions = firstPositions();
        LuaState::ErrorCapture capture(getState());
        CallThread thread(*this, L);
        int placed[count > 0 ? count : 1];
        const int* indexes = positions.data();
        int pushed = 0;
        int top = lua_gettop(L);
        // The usual call, one argument per parameter and no names declared, reads the
        // arguments where they are.
        if (top != count || declaredParams() != 0) {
            pushed = placeArgs(L, count, placed);
            indexes = placed;
            top = lua_gettop(L);
        }
        if (capture.failed()) {
            lua_settop(L, top - pushed);
            capture.pushError(L);
            return RaiseError;
        }
        return callWith(L, capture, indexes, pushed, top, std::index_sequence_for<A...>());
    }

    // Numbers, truth values and objects known by their own tables convert without running
    // script code or meeting an error; a call taking only these skips the fetching machinery.
    template <typename T>
    static constexpr bool quickParam = std::is_arithmetic_v<T> || std::is_enum_v<T> ||
                                       (std::is_pointer_v<T> && std::is_class_v<std::remove_pointer_t<T>>);
    static constexpr bool QuickCall = (quickParam<std::decay_t<A>> && ...);

    // A member taking one floating-point number, nothing answered: what a direct write runs.
    static constexpr bool numberWriteSignature()
    {
        if constexpr (sizeof...(A) == 2 && std::is_void_v<R>) {
            using First = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
            using Second = std::decay_t<std::tuple_element_t<1, std::tuple<A...>>>;
            return std::is_pointer_v<First> && std::is_polymorphic_v<std::remove_pointer_t<First>> &&
                   std::is_floating_point_v<Second>;
        } else {
            return false;
        }
    }
    static constexpr bool NumberWrite = numberWriteSignature();

    static constexpr std::array<int, sizeof...(A) + 1> firstPositions()
    {
        std::array<int, sizeof...(A) + 1> positions{};
        for (std::size_t i = 0; i < positions.size(); ++i)
            positions[i] = static_cast<int>(i) + 1;
        return positions;
    }

    // The value at index as a T, when it converts without the general rules: false for an
    // object parameter whose value is not a live object's own table of the right class (nil,
    // a stale table, a "__cpp" carrier), which the general path converts and reports.
    template <typename T> static bool quickArg(LuaState* state, lua_State* L, int index, T& value)
    {
        if constexpr (std::is_pointer_v<T>) {
            value = LuaConvertDetail::castObject<std::remove_pointer_t<T>>(
                LuaConvertDetail::objectOfOwnTable(state, L, index));
            return value != nullptr;
        } else {
            value = LuaConvert<T>::fromStack(state, L, index);
            return true;
        }
    }

    // The plain positional call when every argument converts quickly; NotDirect, having
    // changed nothing, when one does not.
    template <std::size_t... I>
    [[gnu::always_inline]] int callQuick(lua_State* L, const int* indexes, std::index_sequence<I...>)
    {
        LuaState* state = getState();
        Args args;
        if (!(quickArg(state, L, indexes[I], std::get<I>(args)) && ...))
            return NotDirect;
        // The target runs as after the general path's fetching: its reads' errors are written
        // out, not kept for a caller that is itself fetching arguments.
        LuaState::CaptureSuspension noCapture(state);
        return callTarget(state, L, args, std::index_sequence_for<A...>());
    }

    // The converted arguments, as both paths hold them.
    using Args = std::tuple<typename LuaConvert<std::decay_t<A>>::Value...>;

    // Calls the target on the converted arguments and pushes its result onto L; answers the
    // number of values pushed.
    template <std::size_t... I>
    [[gnu::always_inline]] int callTarget(LuaState* state, lua_State* L, Args& args,
                                          std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<R>) {
            m_target(LuaConvert<std::decay_t<A>>::pass(std::get<I>(args))...);
            return 0;
        } else {
            R result = m_target(LuaConvert<std::decay_t<A>>::pass(std::get<I>(args))...);
            LuaPush<std::remove_cvref_t<R>>::push(state, L, result);
            return 1;
        }
    }

    template <std::size_t... I>
    int callWith(lua_State* L, LuaState::ErrorCapture& capture, const int* indexes, int pushed, int top,
                 std::index_sequence<I...>)
    {
        LuaState* state = getState();
        // Braces: the conversions (which may run metamethods) go left to right.
        Args args{LuaConvert<std::decay_t<A>>::fromStack(state, L, indexes[I])...};
        if (capture.failed()) {
            lua_settop(L, top - pushed);
            capture.pushError(L);
            return RaiseError;
        }
        [[maybe_unused]] bool selfReported = false;
        (checkObject<std::decay_t<A>>(L, static_cast<int>(I), indexes[I], std::get<I>(args), selfReported),
         ...);
        if (pushed)
            lua_settop(L, top - pushed);
        // The target's own reads are its business: their errors are written out as usual.
        capture.stop();
        if constexpr (firstIsPointer()) {
            if (m_memberCall && !std::get<0>(args)) {
                if (reportsMissingSelf() && !selfReported)
                    reportError(-100, utf8string());
                if constexpr (std::is_void_v<R>)
                    return 0;
                lua_pushnil(L);
                return 1;
            }
        }
        return callTarget(state, L, args, std::index_sequence<I...>());
    }

    template <typename T>
    void checkObject(lua_State* L, int position, int index, const T& value, bool& selfReported) const
    {
        // The object of an adapter (a function taking it first) is the adapter's to report.
        if constexpr (std::is_pointer_v<T>) {
            const bool self = position == 0 && m_memberCall;
            if (!value && (self || position > 0) && reportRefusedObject(L, position, index, self) && self)
                selfReported = true;
        }
    }

    static constexpr bool firstIsPointer()
    {
        if constexpr (sizeof...(A) == 0)
            return false;
        else
            return std::is_pointer_v<std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>>;
    }

    Target m_target;
    bool m_memberCall;
};

// The wrapper of a std::function target.
template <typename R, typename... A> using LuaWrapperT = LuaBound<std::function<R(A...)>, R, A...>;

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
// Makes the userdata that holds a wrapper in place (after a header only the engine writes, so
// no other userdata passes for a wrapper) and gives it the shared metatable whose "__gc"
// destroys it; answers where the wrapper goes.
void* newWrapperMemory(lua_State* L, std::size_t size);
// Marks the wrapper built in the userdata on top as live and replaces the userdata by the
// closure of entry over it.
void pushClosureOverWrapper(lua_State* L, LuaWrapperBase* wrapper, lua_CFunction entry);
// The wrapper behind a bound function value; null for any other value.
LuaWrapperBase* wrapperOf(const LuaVar& function);

// Builds the wrapper of a target in a new userdata and pushes the closure over it; a target
// that is not there (an empty function object, a null pointer) pushes nil. Answers the wrapper
// (owned by Lua), null when nil or nothing was pushed.
template <typename Target, typename R, typename... A>
LuaBound<Target, R, A...>* pushBound(LuaState* state, Target target, bool memberCall)
{
    lua_State* L = state ? state->interpreter() : nullptr;
    if (!L)
        return nullptr;
    if (!isSet(target)) {
        lua_pushnil(L);
        return nullptr;
    }
    using Wrapper = LuaBound<Target, R, A...>;
    static_assert(alignof(Wrapper) <= alignof(void*), "a Lua userdata is aligned for pointers only");
    void* memory = newWrapperMemory(L, sizeof(Wrapper));
    auto* wrapper = new (memory) Wrapper(state, std::move(target), memberCall);
    pushClosureOverWrapper(L, wrapper, &Wrapper::entry);
    return wrapper;
}

// The signature of a function object with one call operator, as R(A...).
template <typename F> struct CallSignature : CallSignature<decltype(&F::operator())>
{};
template <typename C, typename R, typename... A> struct CallSignature<R (C::*)(A...) const>
{
    template <typename Target> static LuaBound<Target, R, A...>* push(LuaState* state, Target target)
    {
        return pushBound<Target, R, A...>(state, std::move(target), false);
    }
};
template <typename C, typename R, typename... A>
struct CallSignature<R (C::*)(A...)> : CallSignature<R (C::*)(A...) const>
{};
} // namespace LuaWrapperDetail

// The ways to push a bound function; each answers the wrapper (owned by Lua), null when nil
// was pushed for an empty target.

// A std::function, when that is what the caller holds.
template <typename R, typename... A>
LuaWrapperT<R, A...>* pushWrapper(LuaState* state, std::function<R(A...)> function, bool memberCall = false)
{
    return LuaWrapperDetail::pushBound<std::function<R(A...)>, R, A...>(state, std::move(function),
                                                                        memberCall);
}

template <typename R, typename... A>
LuaWrapperT<R, A...>* pushFunction(LuaState* state, std::function<R(A...)> function)
{
    return pushWrapper(state, std::move(function));
}

// A plain function.
template <typename R, typename... A>
LuaBound<R (*)(A...), R, A...>* pushFunction(LuaState* state, R (*function)(A...))
{
    return LuaWrapperDetail::pushBound<R (*)(A...), R, A...>(state, function, false);
}

// A function object (a lambda) with one call operator.
template <typename F> auto* pushCallable(LuaState* state, F function)
{
    return LuaWrapperDetail::CallSignature<F>::push(state, std::move(function));
}

// A method bound to a member function: the object is parameter 0.
template <typename T, typename R, typename... A>
LuaBound<LuaWrapperDetail::MethodTarget<R (T::*)(A...)>, R, T*, A...>* pushMethod(LuaState* state,
                                                                                  R (T::*method)(A...))
{
    using Target = LuaWrapperDetail::MethodTarget<R (T::*)(A...)>;
    return LuaWrapperDetail::pushBound<Target, R, T*, A...>(state, Target{method}, true);
}

template <typename T, typename R, typename... A>
LuaBound<LuaWrapperDetail::MethodTarget<R (T::*)(A...) const>, R, T*, A...>*
pushMethod(LuaState* state, R (T::*method)(A...) const)
{
    using Target = LuaWrapperDetail::MethodTarget<R (T::*)(A...) const>;
    return LuaWrapperDetail::pushBound<Target, R, T*, A...>(state, Target{method}, true);
}

// The wrapper behind a bound function value, for declaring its parameters.
inline LuaWrapperBase* wrapperOf(const LuaVar& function)
{
    return LuaWrapperDetail::wrapperOf(function);
}

} // namespace Ovra
