// PointerSet: insertion, removal and growth.
#include "lua/PointerSet.h"

namespace Ovra {

// Keeps addresses in one flat array where null means empty and the tombstone erased; insert skips
// duplicates, and erase follows the same probe path until it meets the pointer or an empty slot.
void PointerSet::insert(const void* pointer)
{
    if (!pointer || pointer == tombstone() || contains(pointer))
        return;
    // At most three quarters full, erased slots counted: every probe ends at an empty slot.
    if ((m_used + 1) * 4 > m_slots.size() * 3)
        rehash(m_live * 2 + 2 > m_slots.size() / 2 ? m_slots.size() * 2 : m_slots.size());
    std::size_t i = slotOf(pointer);
    while (m_slots[i] && m_slots[i] != tombstone())
        i = (i + 1) & m_mask;
    // A reused tombstone is already counted in m_used.
    if (!m_slots[i])
        ++m_used;
    m_slots[i] = pointer;
    ++m_live;
}

void PointerSet::erase(const void* pointer)
{
    if (m_live == 0 || !pointer)
        return;
    for (std::size_t i = slotOf(pointer);; i = (i + 1) & m_mask) {
        if (m_slots[i] == pointer) {
            m_slots[i] = tombstone();
            --m_live;
            return;
        }
        if (!m_slots[i])
            return;
    }
}

void PointerSet::rehash(std::size_t capacity)
{
    // The first insert asks for 0 and gets 16; doubling from there keeps a power of two, which the
    // mask needs.
    if (capacity < 16)
        capacity = 16;
    std::vector<const void*> old;
    old.swap(m_slots);
    m_slots.assign(capacity, nullptr);
    m_mask = capacity - 1;
    // Zeroed first, since insert counts each survivor again.
    m_live = 0;
    m_used = 0;
    for (const void* pointer : old)
        if (pointer && pointer != tombstone())
            insert(pointer);
}

} // namespace Ovra
