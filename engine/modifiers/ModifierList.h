// ModifierList: the entries of a modifier's list (its continuations, a group's members),
// owned through shared pointers. While the frame update walks lists, an entry a list lets go
// of is kept alive until the walk is over: the walk then runs over plain pointers without
// touching a reference count, and a steady frame costs no atomic operation and no allocation.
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

    void pushBack(const ModifierPtr& m) { m_entries.pushBack(m); }
    void insert(int at, const ModifierPtr& m) { m_entries.insert(m_entries.begin() + at, m); }
    void insert(int at, const ModifierList& entries)
    {
        m_entries.insert(m_entries.begin() + at, entries.begin(), entries.end());
    }
    // Dropping entries goes through releaseModifier.
    void eraseAt(int at);
    void clear();
    void swap(ModifierList& other) noexcept { m_entries.swap(other.m_entries); }

private:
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

// A walk's own copy of a list, as plain pointers, so the steps of the walk may link and
// unlink freely. Copies stack their slices on one reused buffer, which grows to the deepest
// walk once, and end in the reverse order; while one exists nothing a list lets go of dies.
class ModifierListCopy
{
public:
    explicit ModifierListCopy(const ModifierList& list);
    ~ModifierListCopy();
    ModifierListCopy(const ModifierListCopy&) = delete;
    ModifierListCopy& operator=(const ModifierListCopy&) = delete;

    int size() const { return m_last - m_first; }
    // Read from the buffer at each use: a nested copy may move the buffer, not the modifiers.
    Modifier* operator[](int index) const { return m_buffer[m_first + index]; }

private:
    ModifierWalkScope m_walk;
    OvVector<Modifier*>& m_buffer;
    int m_first;
    int m_last;
};

} // namespace Ovra
