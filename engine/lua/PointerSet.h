// PointerSet: a set of addresses with open addressing, for a membership question asked on
// every bound call (is this pointer a live object?) and answered without a division or a
// node to chase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ovra {

class PointerSet
{
public:
    void insert(const void* pointer);
    void erase(const void* pointer);
    bool contains(const void* pointer) const
    {
        if (m_live == 0 || !pointer)
            return false;
        for (std::size_t i = slotOf(pointer);; i = (i + 1) & m_mask) {
            const void* slot = m_slots[i];
            if (slot == pointer)
                return true;
            if (!slot)
                return false;
        }
    }
    std::size_t size() const { return m_live; }

private:
    // Marks an erased slot; no object lives at address 1.
    static const void* tombstone() { return reinterpret_cast<const void*>(std::uintptr_t(1)); }
    std::size_t slotOf(const void* pointer) const
    {
        std::uint64_t bits = reinterpret_cast<std::uintptr_t>(pointer);
        bits ^= bits >> 29;
        bits *= 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(bits >> 32) & m_mask;
    }
    void rehash(std::size_t capacity);

    std::vector<const void*> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_live = 0;
    std::size_t m_used = 0; // live and erased slots
};

} // namespace Ovra
