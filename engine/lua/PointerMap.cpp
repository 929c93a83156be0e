// PointerMap: insertion, removal and growth.
#include "lua/PointerMap.h"

namespace Ovra {

// Stores address pairs in a linearly probed array: insert replaces a known key's value or claims a
// free slot, erase leaves a tombstone, and rehash reinserts the live entries.
void PointerMap::insert(const void* key, void* value)
{
    if (!key || key == tombstone())
        return;
    if (const std::size_t present = indexOf(key); present != Missing) {
        m_slots[present].value = value;
        return;
    }
    // At most three quarters full, erased slots counted: every probe ends at an empty slot.
    if ((m_used + 1) * 4 > m_slots.size() * 3)
        rehash(m_live * 2 + 2 > m_slots.size() / 2 ? m_slots.size() * 2 : m_slots.size());
    std::size_t i = slotOf(key);
    while (m_slots[i].key && m_slots[i].key != tombstone())
        i = (i + 1) & m_mask;
    if (!m_slots[i].key)
        ++m_used;
    m_slots[i] = Slot{key, value};
    ++m_live;
}

void PointerMap::erase(const void* key)
{
    if (const std::size_t i = indexOf(key); i != Missing) {
        // An empty slot here would end indexOf early and hide keys stored further along.
        m_slots[i] = Slot{tombstone(), nullptr};
        --m_live;
    }
}

// Sheds tombstones, growing only when needed: with 16 slots and 12 used, 12 live entries give 26 >
// 8 and 32 slots, while 3 give 8 > 8, false, and 16 again.
void PointerMap::rehash(std::size_t capacity)
{
    if (capacity < 16)
        capacity = 16;
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(capacity, Slot{nullptr, nullptr});
    m_mask = capacity - 1;
    m_live = 0;
    m_used = 0;
    for (const Slot& slot : old)
        if (slot.key && slot.key != tombstone())
            insert(slot.key, slot.value);
}

} // namespace Ovra
