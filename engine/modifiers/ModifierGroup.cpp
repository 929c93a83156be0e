// A group of modifiers running side by side, and its Lua class.
#include "modifiers/ModifierGroup.h"

#include "lua/LuaClass.h"

namespace Ovra {

// Runs a list of members side by side and hands the time they leave over to the group's
// continuations. Members are kept in m_contents, continuations in the inherited m_children, and
// updateChildren() passes the time from the first list to the second. Searching, removing and
// inserting try the members first and fall back to the Modifier version for the continuations.
ModifierGroup::ModifierGroup(const utf8string& name)
{
    m_name = name;
    setLuaClass("ModifierGroup");
}

ModifierGroup::~ModifierGroup() = default;

int ModifierGroup::updateChildren(int dt, int frameKey)
{
    // Stays at the full step for a done or empty group. A negative result from the members means
    // that some are still running, and it holds the continuations back.
    int left = dt;
    if (!m_done && !m_contents.empty())
        left = updateList(m_contents, dt, frameKey);
    if (left >= 0 && !m_children.empty())
        return updateList(m_children, left, frameKey);
    return left;
}

void ModifierGroup::onNodeRemoved(GameNode* node)
{
    Modifier::onNodeRemoved(node);
    tellNodeRemoved(m_contents, node);
}

SmartPtr<GameNode> ModifierGroup::findClient()
{
    if (SmartPtr<GameNode> client = getClient())
        return client;
    return Modifier::findClient();
}

ModifierPtr ModifierGroup::add(const ModifierPtr& member)
{
    return linkAsLast(m_contents, member);
}

ModifierPtr ModifierGroup::findChild(const utf8string& name)
{
    if (!m_done && m_name == name)
        return self();
    if (ModifierPtr found = findInList(m_contents, name))
        return found;
    return Modifier::findChild(name);
}

bool ModifierGroup::removeChild(Modifier* m)
{
    // The continuations are searched only when m was not found among the members.
    return spliceOut(m_contents, m) || Modifier::removeChild(m);
}

bool ModifierGroup::insertAfter(Modifier* existing, const ModifierPtr& m)
{
    return insertAfterIn(m_contents, existing, m) || Modifier::insertAfter(existing, m);
}

void ModifierGroup::removeContents()
{
    // Emptied first: a member dying here must find the group already without it.
    ModifierList members;
    members.swap(m_contents);
}

Modifier* ModifierGroup::getContent(int index) const
{
    if (index < 0 || index >= m_contents.size())
        return nullptr;
    return m_contents[index].get();
}

void ModifierGroup::registerLuaClass(LuaState* state)
{
    // Modifier has to be registered in this state before it can be named as the parent class.
    if (!hasLuaClass("Modifier", state))
        Modifier::registerLuaClass(state);
    LuaVar cls = createLuaClass("ModifierGroup", state, "Modifier");
    if (cls.isNil())
        return;
    bindMethod(cls, "removeContents", &ModifierGroup::removeContents);
    bindMethod(cls, "getContent", &ModifierGroup::getContent);
    cls["isGroup"] = true;
    bindToString(cls);
}

} // namespace Ovra
