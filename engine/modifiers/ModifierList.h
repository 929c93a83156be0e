// ModifierList: the entries of a modifier's list (its continuations, a group's members),
// owned through shared pointers. The frame update walks lists in place: a list changed while
// a walk reads it moves to storage of its own first, and what lists let go of meanwhile lives
// until the walk is over, so a steady frame copies nothing, counts no reference and allocates
// nothing.
#pragma once

#include "core/OvVector.h"

#include <memory>

namespace Ovra {

class Modifier;
using ModifierPtr = std::shared_ptr<Modifier>;

class ModifierList
{
public:
    ModifierList() = default;
    // A copy holds references of its own.
    ModifierList(const ModifierList& other) = default;
    ModifierList& operator=(const ModifierList&) = delete;
    ~ModifierList() { clear(); }

    int size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const ModifierPtr& operator[](int index) const { return m_entries[index]; }
    const ModifierPtr* begin() const { return m_entries.begin(); }
    const ModifierPtr* end() const { return m_entries.end(); }
    // The position of the modifier, -1 when it is not in the list.
    int indexOf(const Modifier* m) const;

    void pushBack(const ModifierPtr& m)
    {
        leaveWalkedStorage();
        m_entries.pushBack(m);
    }
    void insert(int at, const ModifierPtr& m)
    {
        leaveWalkedStorage();
        m_entries.insert(m_entries.begin() + at, m);
    }
    void insert(int at, const ModifierList& entries)
    {
        leaveWalkedStorage();
        m_entries.insert(m_entries.begin() + at, entries.begin(), entries.end());
    }
    // Dropping entries goes through releaseModifier.
    void eraseAt(int at);
    void clear();
    // Storage changes hands whole, so a walk over either goes on undisturbed.
    void swap(ModifierList& other) noexcept { m_entries.swap(other.m_entries); }

private:
    // Before a change: when a walk is reading the storage, the list continues on a copy and
    // the storage is kept, unchanged, until the walks are over.
    void leaveWalkedStorage();

    OvVector<ModifierPtr> m_entries;
};

// Lets go of a reference to a modifier: at once, or at the end of the walk under way.
void releaseModifier(ModifierPtr&& m);

// Brackets one walk over a list: the first one opened starts keeping what lists let go of,
// the last one closed lets go of it.
class ModifierWalkScope
{
public:
    ModifierWalkScope();
    ~ModifierWalkScope();
    ModifierWalkScope(const ModifierWalkScope&) = delete;
    ModifierWalkScope& operator=(const ModifierWalkScope&) = delete;
};

// A walk's view of a list as it was when the walk began, read in place: the steps of the walk
// may link and unlink freely (the list then leaves this storage to the walk). Views end in the
// reverse order of their making; while one exists nothing a list lets go of dies.
class ModifierListView
{
public:
    explicit ModifierListView(const ModifierList& list);
    ~ModifierListView();
    ModifierListView(const ModifierListView&) = delete;
    ModifierListView& operator=(const ModifierListView&) = delete;

    int size() const { return m_size; }
    Modifier* operator[](int index) const { return m_entries[index].get(); }

private:
    ModifierWalkScope m_walk;
    const ModifierPtr* m_entries;
    int m_size;
};

} // namespace Ovra
