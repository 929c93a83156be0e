// The root of a modifier subtree.
#include "modifiers/ModifierRoot.h"

#include "lua/LuaClass.h"

namespace Ovra {

ModifierRoot::ModifierRoot(const utf8string& name)
{
    m_name = name;
    // Finished from the start: the update loop never runs its own update and goes straight
    // to its continuations. So its Lua isDone reads true while the virtual isDone is false.
    m_status |= Finished;
}

void ModifierRoot::setDone(bool done)
{
    if (done == m_done)
        return;
    m_done = done;
    if (done)
        setDescendantsDone();
}

bool ModifierRoot::isDone() const
{
    return false;
}

ModifierPtr ModifierRoot::findChild(const utf8string& name)
{
    if (!m_done && m_name == name)
        return self();
    return Modifier::findChild(name);
}

void ModifierRoot::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("Modifier", state))
        Modifier::registerLuaClass(state);
    LuaVar cls = createLuaClass("ModifierRoot", state, "Modifier");
    if (!cls.isNil())
        bindToString(cls);
}

} // namespace Ovra
