// The address map: what each key maps to after any mix of insertions, replacements and
// removals, through growth and the reuse of erased slots.
#include "lua/PointerMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace Ovra {
namespace {

TEST(PointerMapTest, AgreesWithAMapThroughAnyMixOfChanges)
{
    std::vector<char> arena(4096 * 16);
    auto address = [&](int n) { return static_cast<void*>(arena.data() + 16 * n); };
    std::mt19937 random(11);
    PointerMap map;
    std::map<const void*, void*> reference;
    for (int step = 0; step < 20000; ++step) {
        const void* key = address(static_cast<int>(random() % 3000));
        if (random() % 3 == 0) {
            map.erase(key);
            reference.erase(key);
        } else {
            void* value = address(static_cast<int>(random() % 3000));
            map.insert(key, value);
            reference[key] = value;
        }
        ASSERT_EQ(map.size(), reference.size()) << step;
        const void* probe = address(static_cast<int>(random() % 3000));
        const auto found = reference.find(probe);
        ASSERT_EQ(map.contains(probe), found != reference.end()) << step;
        ASSERT_EQ(map.find(probe), found == reference.end() ? nullptr : found->second) << step;
    }
    for (const auto& [key, value] : reference)
        EXPECT_EQ(map.find(key), value);
    map.insert(nullptr, address(1));
    EXPECT_FALSE(map.contains(nullptr));
}

} // namespace
} // namespace Ovra
