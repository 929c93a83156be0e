// The native side of the class bridge.
#include "lua/LuaClass.h"

namespace Ovra {

// Connects native classes to the script-side class library, which is reached through global
// functions. A class is created by createCppClass and then linked by setupMetatable, whose result
// is the table that members are bound into; the other functions adjust setters or bound functions
// after that.
bool hasLuaClass(const utf8string& name, LuaState* state)
{
    return getLuaClass(name, state).toBool();
}

LuaVar createLuaClass(const utf8string& name, LuaState* state, const utf8string& parentName)
{
    if (!state || !state->interpreter())
        return LuaVar();
    LuaVar globals = state->getGlobals();
    LuaTableRef(globals, "createCppClass").toLuaVar().call(name);
    LuaVar setup = LuaTableRef(globals, "setupMetatable").toLuaVar();
    // Without a parent the argument is left out, so the script sees nil and not an empty text.
    return parentName.empty() ? setup.call(name) : setup.call(name, parentName);
}

void bindReadOnly(LuaVar& cls, const char* property)
{
    LuaState* state = cls.getState();
    if (!state || !state->interpreter())
        return;
    pushWrapper(state, std::function<void()>([state] { LuaWrapperBase::rejectReadOnlyWrite(state); }));
    cls.getSetters()[property] = LuaClassDetail::popBound(state);
}

void allowDirectWrites(LuaVar& cls, const char* property, const std::type_info& type)
{
    LuaState* state = cls.getState();
    if (!state || !cls.isTable())
        return;
    LuaVar setters = cls.getSetters();
    // Read raw, so a setter that is merely inherited is not changed through this class.
    const LuaVar setter = setters.isTable() ? setters.rawGet(property) : LuaVar(state);
    LuaWrapperBase* wrapper = setter.isCFunction() ? wrapperOf(setter) : nullptr;
    if (!wrapper)
        return;
    wrapper->allowNumberWrites(type);
    // Stored afresh through the class library, which looks it up again for every class below.
    setters.rawSet(property, LuaVar(state));
    // Lua consults __newindex only for an absent key, so the raw nil stored just before is what
    // lets this assignment reach the library.
    setters[property] = setter;
}

void requireSelf(const LuaVar& bound)
{
    if (!bound.isCFunction())
        return;
    if (LuaWrapperBase* wrapper = wrapperOf(bound))
        wrapper->setReportsMissingSelf(true);
}

namespace LuaClassDetail {

LuaVar popBound(LuaState* state)
{
    LuaVar bound(state);
    bound.popFromStack();
    return bound;
}

} // namespace LuaClassDetail

} // namespace Ovra
