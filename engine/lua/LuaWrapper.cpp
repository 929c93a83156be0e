// The argument rules of bound functions and the closure that runs them.
#include "lua/LuaWrapper.h"

#include "core/DebugLog.h"
#include "lua/ClassAccess.h"
#include "lua/LuaHost.h"
#include "lua/LuaIndexing.h"

#include <cstdint>
#include <exception>
#include <string>

namespace Ovra {

namespace {

// Fetches the arguments of native functions called from Lua, runs the function and reports refused
// calls. Each closure has as its first upvalue a userdata block that holds a WrapperHeader and,
// behind it, the wrapper object. invokeClosure and callDirect find the header there and enter the
// wrapper under a RunningCall. Arguments are read by getArgs into handles or by placeArgs as stack
// indexes, and both must follow the same rules. newWrapperMemory comes first, then
// pushClosureOverWrapper makes the header live, and collect, the block's __gc, ends the wrapper.
const char* const WrapperMetatable = "Ovra.LuaWrapper";

using LuaWrapperDetail::destroyWrapper;
using LuaWrapperDetail::headerAt;
using LuaWrapperDetail::RunningCall;
using LuaWrapperDetail::WrapperHeader;
using LuaWrapperDetail::WrapperLiveTag;
using LuaWrapperDetail::withNativeExceptionsCaught;

bool isTableAt(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TTABLE;
}

// A handle on a stack value; nil for a missing argument.
LuaVar argument(LuaState* state, lua_State* L, int index)
{
    return LuaConvertDetail::handleAt(state, L, index);
}

} // namespace

// Takes the first free position from 0, so parameters are declared in the order of the calls.
// names may hold alternatives separated by bars, since lookupNamed passes it to getFirstOf.
void LuaWrapperBase::addParam(const utf8string& names, const LuaVar& defaultValue)
{
    int position = 0;
    while (m_params.count(position))
        ++position;
    m_params[position] = Param{names, defaultValue};
}

LuaVar LuaWrapperBase::getDefault(int position) const
{
    auto it = m_params.find(position);
    return it == m_params.end() ? LuaVar(m_state) : it->second.defaultValue;
}

// True means that the table supplied the value; a default is also put into out, but with false.
// Positions count from 0 here and from 1 in the table, so position 1 reads item 2.
bool LuaWrapperBase::lookupNamed(LuaVar& out, const LuaVar& table, int position, bool allowPositional) const
{
    auto it = m_params.find(position);
    if (it == m_params.end()) {
        // out stays untouched here, which is why getArgs sets its outputs to nil beforehand.
        if (!allowPositional)
            return false;
        out = table.getAt(position + 1);
        return !out.isNil();
    }
    out = table.getFirstOf(it->second.names.c_str());
    if (!out.isNil())
        return true;
    if (allowPositional) {
        out = table.getAt(position + 1);
        if (!out.isNil())
            return true;
    }
    out = it->second.defaultValue;
    return false;
}

// Gathers all arguments into one array and empties the stack, so (1, "a") becomes {1, "a"}. A lone
// table is taken as the result itself.
void LuaWrapperBase::argsAsTable(LuaVar& out)
{
    lua_State* L = callThread();
    const int n = lua_gettop(L);
    if (n == 1 && isTableAt(L, 1)) {
        out = argument(m_state, L, 1);
        return;
    }
    lua_createtable(L, n, 0);
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, i);
        lua_rawseti(L, -2, i);
    }
    out = LuaConvertDetail::popHandle(m_state, L);
    lua_settop(L, 0);
}

// The fetch rules, decided from the number of arguments n, the arity k and the types of at
// most two arguments. Arguments beyond the arity are ignored.
void LuaWrapperBase::getArgs(LuaVar* p, int k)
{
    lua_State* L = callThread();
    const int n = lua_gettop(L);
    for (int i = 0; i < k; ++i)
        p[i] = LuaVar(m_state);
    if (k == 0)
        return;

    if (n == 0) {
        // Defaults apply to an empty call only if at least k parameters are declared. With fewer,
        // all stay nil, including those that have a default.
        if (declaredParams() >= k)
            for (int i = 0; i < k; ++i)
                p[i] = getDefault(i);
        return;
    }

    if (k == 1) {
        if (n == 1 && isTableAt(L, 1)) {
            LuaVar t = argument(m_state, L, 1);
            // A lone table is either named arguments or the argument itself. Without the declared
            // name it is passed whole, replacing a default that lookupNamed has just stored.
            if (!lookupNamed(p[0], t, 0, false))
                p[0] = t;
        } else {
            p[0] = argument(m_state, L, 1);
        }
        return;
    }

    if (k == 2) {
        if (n == 1) {
            if (isTableAt(L, 1)) {
                LuaVar t = argument(m_state, L, 1);
                // Both lookups must run, so their results are kept in variables and not joined by
                // a short-circuiting operator. If neither finds anything, p[0] becomes the table
                // and p[1] keeps its default.
                const bool found1 = lookupNamed(p[1], t, 1, true);
                const bool found0 = lookupNamed(p[0], t, 0, true);
                if (!found0 && !found1)
                    p[0] = t;
            } else {
                p[0] = argument(m_state, L, 1);
            }
        } else if (n == 2) {
            if (isTableAt(L, 2)) {
                LuaVar t = argument(m_state, L, 2);
                // Items by position do not count here: a second table without the declared name is
                // the second argument itself.
                if (!lookupNamed(p[1], t, 1, false))
                    p[1] = t;
            } else {
                p[1] = argument(m_state, L, 2);
            }
            p[0] = argument(m_state, L, 1);
        } else if (isTableAt(L, 1)) {
            p[0] = argument(m_state, L, 1);
            // Removing the first table, already held by p[0], leaves argsAsTable only the rest:
            // (t, 1, 2) gives t and {1, 2}.
            lua_remove(L, 1);
            argsAsTable(p[1]);
        } else {
            p[1] = argument(m_state, L, 2);
            p[0] = argument(m_state, L, 1);
        }
        return;
    }

    // Three to five parameters.
    if (n >= k) {
        for (int i = 0; i < k; ++i)
            p[i] = argument(m_state, L, i + 1);
    } else if (n == 1 && isTableAt(L, 1)) {
        LuaVar t = argument(m_state, L, 1);
        bool any = false;
        for (int i = k - 1; i >= 0; --i)
            any = lookupNamed(p[i], t, i, true) || any;
        if (!any)
            p[0] = t;
    } else if (n == 2 && isTableAt(L, 2)) {
        // The table serves the parameters after the first but keeps their numbering, so p[1] comes
        // from its item 2. Other calls with fewer than k arguments leave all parameters nil.
        LuaVar t = argument(m_state, L, 2);
        for (int i = k - 1; i >= 1; --i)
            lookupNamed(p[i], t, i, true);
        p[0] = argument(m_state, L, 1);
    }
}

void LuaWrapperBase::getArgs1(LuaVar& p0)
{
    getArgs(&p0, 1);
}

void LuaWrapperBase::getArgs2(LuaVar& p0, LuaVar& p1)
{
    // getArgs needs its outputs side by side in memory, which separate references do not promise.
    LuaVar p[2];
    getArgs(p, 2);
    p0 = p[0];
    p1 = p[1];
}

void LuaWrapperBase::getArgs3(LuaVar& p0, LuaVar& p1, LuaVar& p2)
{
    LuaVar p[3];
    getArgs(p, 3);
    p0 = p[0];
    p1 = p[1];
    p2 = p[2];
}

void LuaWrapperBase::getArgs4(LuaVar& p0, LuaVar& p1, LuaVar& p2, LuaVar& p3)
{
    LuaVar p[4];
    getArgs(p, 4);
    p0 = p[0];
    p1 = p[1];
    p2 = p[2];
    p3 = p[3];
}

void LuaWrapperBase::getArgs5(LuaVar& p0, LuaVar& p1, LuaVar& p2, LuaVar& p3, LuaVar& p4)
{
    LuaVar p[5];
    getArgs(p, 5);
    p0 = p[0];
    p1 = p[1];
    p2 = p[2];
    p3 = p[3];
    p4 = p[4];
}

// The plain positional call (and the calls whose rules fetch nothing) read their values where
// they are; any other call goes through the handles of getArgs. Each parameter gets a stack
// index; missing ones point at one pushed nil.
int LuaWrapperBase::placeArgs(lua_State* L, int k, int* indexes)
{
    // The result is the number of slots pushed: 0 here, 1 for the shared nil, or k for values
    // taken from handles.
    if (k == 0)
        return 0;
    const int n = lua_gettop(L);
    enum class Plan
    {
        Positional,
        Nothing,
        Handles
    } plan = Plan::Handles;
    if (n == 0) {
        plan = declaredParams() >= k ? Plan::Handles : Plan::Nothing;
    } else if (k == 1) {
        // A lone table with no declared name is taken as the argument itself (a getter's self).
        if (n >= 2 || !isTableAt(L, 1) || !hasParam(0))
            plan = Plan::Positional;
    } else if (k == 2) {
        // These are the shapes in which getArgs would hand over the values unchanged. A second
        // table without a declared name is passed whole anyway, while a leading table with three
        // or more arguments makes getArgs gather the rest.
        if ((n == 1 && !isTableAt(L, 1)) || (n == 2 && (!isTableAt(L, 2) || !hasParam(1))) ||
            (n >= 3 && !isTableAt(L, 1)))
            plan = Plan::Positional;
    } else {
        if (n >= k)
            plan = Plan::Positional;
        else if ((n == 1 && !isTableAt(L, 1)) || (n == 2 && !isTableAt(L, 2)) || n >= 3)
            plan = Plan::Nothing;
    }

    if (plan == Plan::Handles) {
        // There is room for five, so k must not be larger.
        LuaVar p[5];
        getArgs(p, k);
        // Going back to height n gives the pushed values known places from n + 1 on. Slots emptied
        // meanwhile return as nil, but the handles hold the values by now.
        lua_settop(L, n); // argsAsTable may have consumed the arguments
        lua_checkstack(L, k);
        for (int i = 0; i < k; ++i) {
            p[i].pushOnto(L);
            indexes[i] = n + 1 + i;
        }
        return k;
    }

    // Native functions always have room for a few slots.
    lua_pushnil(L);
    const int nilSlot = lua_gettop(L);
    // With one plain argument and k = 2, the indexes are 1 and 2, the second being the nil just
    // pushed.
    for (int i = 0; i < k; ++i)
        indexes[i] = (plan == Plan::Positional && i < n) ? i + 1 : nilSlot;
    return 1;
}

void LuaWrapperBase::reportHostError(int code, const utf8string& detail)
{
    reportError(luaHost().luaState, code, detail);
}

// A code of -100 stands for a missing self, a positive one for the parameter counted from 1, and
// others for no particular parameter.
void LuaWrapperBase::reportError(LuaState* state, int code, const utf8string& detail)
{
    utf8string text;
    if (code == -100)
        text = "'self' was not provided. Did you call remember to use ':' (Lua) or call 'Invoke' (C++)? "
               "Wrong parameter(s). ";
    else if (code > 0)
        text = "Parameter " + utf8string(std::to_string(code)) + " is wrong. ";
    else
        text = "Wrong parameter(s). ";
    text += detail;
    text += "\n";
    if (state)
        state->reportRefusedCall(text);
    else
        debugLog(utf8string(), text);
}

void LuaWrapperBase::rejectReadOnlyWrite(LuaState* state)
{
    const utf8string text("Invalid call. You shouldn't be calling this function.");
    if (state)
        state->reportRefusedCall(text);
    else
        debugLog(utf8string(), text);
}

bool LuaWrapperBase::reportRefusedObject(lua_State* L, int position, int index, bool self) const
{
    const char* reason = LuaIndexing::refusedObject(m_state, L, index);
    if (reason)
        reportError(self ? -100 : position + 1, utf8string("The value is ") + reason + ".");
    return reason != nullptr;
}

int LuaWrapperBase::invokeClosure(lua_State* L)
{
    WrapperHeader* header = headerAt(L, lua_upvalueindex(1));
    if (!header || !header->bound)
        return 0;
    int results = 0;
    {
        // Covers the whole call, so that collect, should it run meanwhile, puts off destroying the
        // wrapper.
        RunningCall call(header);
        LuaWrapperBase* wrapper = header->wrapper;
        results = withNativeExceptionsCaught(L, RaiseError, [&] { return wrapper->invoke(L); });
    }
    // Nothing with a destructor lives in this frame any more: the error unwinds cleanly from
    // here under either interpreter.
    if (results == RaiseError)
        return lua_error(L);
    return results;
}

// Runs a bound function without a Lua call, its arguments named by stack index. NotDirect leaves
// nothing extra on the stack, so the caller can still call the function the ordinary way.
int LuaWrapperBase::callDirect(lua_State* L, int functionIndex, const int* args, int count)
{
    const lua_CFunction function = lua_tocfunction(L, functionIndex);
    if (!function || !lua_getupvalue(L, functionIndex, 1))
        return NotDirect;
    WrapperHeader* header = headerAt(L, -1);
    // Another native function could hold the same userdata as its upvalue; comparing entry makes
    // sure that this closure is the one made for the wrapper.
    if (!header || header->entry != function || !header->bound) {
        lua_pop(L, 1);
        return NotDirect;
    }
    // The wrapper's userdata stays on the stack under the results: with the closure at
    // functionIndex it keeps the wrapper alive, and it costs no pop.
    int results = 0;
    {
        RunningCall call(header);
        LuaWrapperBase* wrapper = header->wrapper;
        results = withNativeExceptionsCaught(L, RaiseError, [&] { return wrapper->invokeAt(L, args, count); });
    }
    if (results == RaiseError)
        return lua_error(L);
    if (results == NotDirect)
        lua_pop(L, 1);
    return results;
}

LuaWrapperBase::~LuaWrapperBase()
{
    if (m_directWriteId && m_state)
        if (ClassAccess::DirectWrites* writes = m_state->directWrites())
            writes->forget(m_directWriteId);
}

LuaWrapperBase* LuaWrapperBase::wrapperAt(lua_State* L, int index)
{
    const lua_CFunction entry = lua_tocfunction(L, index);
    if (!entry || !lua_getupvalue(L, index, 1))
        return nullptr;
    WrapperHeader* header = headerAt(L, -1);
    // The header outlives the pop because the closure at index still holds the userdata.
    lua_pop(L, 1);
    return header && header->entry == entry ? header->wrapper : nullptr;
}

void LuaWrapperBase::allowNumberWrites(const std::type_info& type)
{
    if (!allowsNumberWrites(type))
        m_numberWriteTypes.push_back(NumberWriteClass{&type, 0, false});
    if (ClassAccess::DirectWrites* writes = m_state ? m_state->directWrites() : nullptr)
        writes->allowClass(type);
}

int LuaWrapperBase::writeNumber(Interface*, double, std::string&)
{
    return WriteRefused;
}

int LuaWrapperBase::collect(lua_State* L)
{
    WrapperHeader* header = headerAt(L, 1);
    if (!header)
        return 0;
    // From here no call enters it; one that runs now finishes first.
    header->tag = 0;
    // While a call is inside the wrapper only the flag is set, since destroying the object now
    // would take it away from under that call.
    if (header->running > 0)
        header->collected = true;
    else
        destroyWrapper(header);
    return 0;
}

namespace LuaWrapperDetail {

void* newWrapperMemory(lua_State* L, std::size_t size)
{
    // One block holds the header and the wrapper. Lua frees it, which is why destroyWrapper runs
    // only the destructor.
    void* memory = lua_newuserdata(L, sizeof(WrapperHeader) + size);
    auto* header = static_cast<WrapperHeader*>(memory);
    *header = WrapperHeader{0, 0, nullptr, nullptr, false, false};
    // The metatable is kept in the registry by name; should anything else stand there, the
    // wrapper gets a fresh one rather than a value no metatable can be.
    if (luaL_newmetatable(L, WrapperMetatable) || !lua_istable(L, -1)) {
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
        }
        // Without __gc Lua would free the block and the wrapper's destructor would not run.
        lua_pushcfunction(L, &LuaWrapperBase::collect);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    return header + 1;
}

void pushClosureOverWrapper(lua_State* L, LuaWrapperBase* wrapper, lua_CFunction entry)
{
    // Expects the block from newWrapperMemory on top of the stack; lua_pushcclosure then pops it
    // into the closure.
    auto* header = static_cast<WrapperHeader*>(lua_touserdata(L, -1));
    header->wrapper = wrapper;
    header->entry = entry;
    header->bound = wrapper->isBound();
    // Set after the other fields, so the header counts as live only once they are valid.
    header->tag = WrapperLiveTag;
    lua_pushcclosure(L, entry, 1);
}

void destroyWrapper(WrapperHeader* header)
{
    LuaWrapperBase* wrapper = header->wrapper;
    // Cleared before the destructor runs, so the header no longer points to an object that is
    // being taken apart.
    header->wrapper = nullptr;
    wrapper->~LuaWrapperBase();
}

LuaWrapperBase* wrapperOf(const LuaVar& function)
{
    lua_State* L = function.luaStateOf();
    if (!L || function.isNil())
        return nullptr;
    // Puts the stack back on each return below, so the function and its upvalue need no pops. The
    // pointer returned is good only while something keeps the function alive.
    LuaStackGuard guard(L);
    function.push();
    const lua_CFunction entry = lua_tocfunction(L, -1);
    if (!entry || !lua_getupvalue(L, -1, 1))
        return nullptr;
    WrapperHeader* header = headerAt(L, -1);
    return header && header->entry == entry ? header->wrapper : nullptr;
}

} // namespace LuaWrapperDetail

} // namespace Ovra
