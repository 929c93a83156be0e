// Lists of modifiers and the references kept while the frame update walks them.
#include "modifiers/ModifierList.h"

#include "modifiers/Modifier.h"

namespace Ovra {

namespace {

// Modifiers live on the main thread: one walk at a time, nested.
int g_walkDepth = 0;

OvVector<ModifierPtr>& keptDuringWalk()
{
    static OvVector<ModifierPtr> kept;
    return kept;
}

OvVector<Modifier*>& copyBuffer()
{
    static OvVector<Modifier*> buffer;
    return buffer;
}

} // namespace

int ModifierList::indexOf(const Modifier* m) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].get() == m)
            return i;
    }
    return -1;
}

void ModifierList::eraseAt(int at)
{
    ModifierPtr dropped = std::move(m_entries[at]);
    m_entries.eraseAt(at);
    releaseModifier(std::move(dropped));
}

void ModifierList::clear()
{
    // Emptied first: a modifier dying here finds the list already without it.
    OvVector<ModifierPtr> dropped;
    dropped.swap(m_entries);
    for (ModifierPtr& m : dropped)
        releaseModifier(std::move(m));
}

void releaseModifier(ModifierPtr&& m)
{
    if (g_walkDepth > 0 && m)
        keptDuringWalk().pushBack(std::move(m));
    else
        m.reset();
}

ModifierWalkScope::ModifierWalkScope()
{
    ++g_walkDepth;
}

ModifierWalkScope::~ModifierWalkScope()
{
    if (--g_walkDepth > 0)
        return;
    // One at a time from the top, so a dying modifier finds the storage consistent.
    OvVector<ModifierPtr>& kept = keptDuringWalk();
    while (!kept.empty()) {
        ModifierPtr last = std::move(kept.back());
        kept.popBack();
    }
}

ModifierListCopy::ModifierListCopy(const ModifierList& list)
    : m_buffer(copyBuffer()), m_first(m_buffer.size())
{
    for (const ModifierPtr& entry : list)
        m_buffer.pushBack(entry.get());
    m_last = m_buffer.size();
}

ModifierListCopy::~ModifierListCopy()
{
    m_buffer.resize(m_first);
}

} // namespace Ovra
