// PointerSet: a set of addresses, for a membership question asked on every bound call (is this
// pointer a live object?); a PointerMap whose values go unused.
#pragma once

#include "lua/PointerMap.h"

namespace Ovra {

class PointerSet
{
public:
    void insert(const void* pointer) { m_map.insert(pointer, nullptr); }
    void erase(const void* pointer) { m_map.erase(pointer); }
    bool contains(const void* pointer) const { return m_map.contains(pointer); }
    std::size_t size() const { return m_map.size(); }

private:
    PointerMap m_map;
};

} // namespace Ovra
