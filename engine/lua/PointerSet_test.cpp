// The live-object set: membership after any mix of insertions and removals, through growth
// and the reuse of erased slots.
#include "lua/PointerSet.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace Ovra {
namespace {

TEST(PointerSetTest, AgreesWithASetThroughAnyMixOfChanges)
{
    // Addresses as objects have them: aligned, close together, reused after removal.
    std::vector<char> arena(4096 * 16);
    auto address = [&](int n) { return static_cast<const void*>(arena.data() + 16 * n); };
    std::mt19937 random(7);
    PointerSet set;
    std::set<const void*> reference;
    for (int step = 0; step < 20000; ++step) {
        const void* pointer = address(static_cast<int>(random() % 3000));
        if (random() % 3 == 0) {
            set.erase(pointer);
            reference.erase(pointer);
        } else {
            set.insert(pointer);
            reference.insert(pointer);
        }
        ASSERT_EQ(set.size(), reference.size()) << step;
        const void* probe = address(static_cast<int>(random() % 3000));
        ASSERT_EQ(set.contains(probe), reference.count(probe) == 1) << step;
    }
    for (const void* pointer : reference)
        EXPECT_TRUE(set.contains(pointer));
    EXPECT_FALSE(set.contains(nullptr));
    set.insert(nullptr);
    EXPECT_FALSE(set.contains(nullptr));
}

} // namespace
} // namespace Ovra
