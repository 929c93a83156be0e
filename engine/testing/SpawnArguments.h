// The argument and environment arrays posix_spawn takes, over strings the caller keeps alive.
#pragma once

#include <string>
#include <vector>

namespace Ovra::testing {

// Pointers into each string, ended by a null pointer; valid while the strings are unchanged.
inline std::vector<char*> spawnArray(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace Ovra::testing
