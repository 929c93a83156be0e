// PointerMap: addresses mapped to addresses with open addressing, for questions asked on every
// bound call (is this pointer a live object? whose table is this?) and answered without a
// division or a node to chase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ovra {

class PointerMap
{
public:
    // Maps key (not null) to value, replacing what it mapped to.
    void insert(const void* key, void* value);
    void erase(const void* key);
    bool contains(const void* key) const { return indexOf(key) != Missing; }
    // What key maps to; null when it maps to nothing.
    void* find(const void* key) const
    {
        const std::size_t i = indexOf(key);
        return i == Missing ? nullptr : m_slots[i].value;
    }
    std::size_t size() const { return m_live; }

private:
    struct Slot
    {
        const void* key;
        void* value;
    };

    static constexpr std::size_t Missing = ~std::size_t(0);

    std::size_t indexOf(const void* key) const
    {
        if (m_live == 0 || !key)
            return Missing;
        for (std::size_t i = slotOf(key);; i = (i + 1) & m_mask) {
            if (m_slots[i].key == key)
                return i;
            if (!m_slots[i].key)
                return Missing;
        }
    }
    // Marks an erased slot; no object lives at address 1.
    static const void* tombstone() { return reinterpret_cast<const void*>(std::uintptr_t(1)); }
    std::size_t slotOf(const void* key) const
    {
        std::uint64_t bits = reinterpret_cast<std::uintptr_t>(key);
        bits ^= bits >> 29;
        bits *= 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(bits >> 32) & m_mask;
    }
    void rehash(std::size_t capacity);

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_live = 0;
    std::size_t m_used = 0; // live and erased slots
};

} // namespace Ovra
