// Lists of modifiers, the walks over them and what is kept while they run.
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

// The storage each view under way reads, innermost last; empty lists are not recorded.
OvVector<const ModifierPtr*>& walkedStorage()
{
    static OvVector<const ModifierPtr*> walked;
    return walked;
}

// Storage lists left while it was walked, freed (with the references it holds) when the
// walks are over.
OvVector<OvVector<ModifierPtr>>& retiredStorage()
{
    static OvVector<OvVector<ModifierPtr>> retired;
    return retired;
}

bool isWalked(const ModifierPtr* storage)
{
    if (!storage)
        return false;
    for (const ModifierPtr* walked : walkedStorage()) {
        if (walked == storage)
            return true;
    }
    return false;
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
    leaveWalkedStorage();
    ModifierPtr dropped = std::move(m_entries[at]);
    m_entries.eraseAt(at);
    releaseModifier(std::move(dropped));
}

void ModifierList::clear()
{
    // Emptied first: a modifier dying here finds the list already without it.
    OvVector<ModifierPtr> dropped;
    dropped.swap(m_entries);
    if (isWalked(dropped.data())) {
        retiredStorage().pushBack(std::move(dropped));
        return;
    }
    for (ModifierPtr& m : dropped)
        releaseModifier(std::move(m));
}

void ModifierList::leaveWalkedStorage()
{
    if (g_walkDepth == 0 || !isWalked(m_entries.data()))
        return;
    OvVector<ModifierPtr> copy(m_entries);
    copy.swap(m_entries);
    retiredStorage().pushBack(std::move(copy));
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
    OvVector<OvVector<ModifierPtr>>& retired = retiredStorage();
    while (!retired.empty()) {
        OvVector<ModifierPtr> last = std::move(retired.back());
        retired.popBack();
    }
}

ModifierListView::ModifierListView(const ModifierList& list) : m_entries(list.begin()), m_size(list.size())
{
    if (m_size > 0)
        walkedStorage().pushBack(m_entries);
}

ModifierListView::~ModifierListView()
{
    if (m_size > 0)
        walkedStorage().popBack();
}

} // namespace Ovra
