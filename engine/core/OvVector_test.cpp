// The engine's growable array.
#include "core/OvVector.h"
#include "core/SmartPtr.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace Ovra;

// Checks the array's growth, ordering, search, element lifetimes and capacity arithmetic. Expected
// contents are mostly built as a second vector and compared through operator==, which looks at
// size and elements but not at capacity, so capacity is asserted separately. Counted pointers make
// copies and destructions visible as a reference count. The growth limits are tested on
// grownVectorCapacity alone, which needs no memory for huge arrays.
TEST(OvVector, CapacityGrowsToSixteenThenDoubles)
{
    OvVector<int> v;
    struct Step { int pushes; int capacity; };
    // The pushes are running totals, not increments: the 17th push finds 16 of 16 slots used and
    // doubles to 32.
    const Step steps[] = {{1, 16}, {16, 16}, {17, 32}, {33, 64}, {65, 128}};
    int pushed = 0;
    for (const auto& step : steps) {
        while (pushed < step.pushes)
            v.pushBack(pushed++);
        EXPECT_EQ(v.capacity(), step.capacity) << step.pushes;
    }
    for (int i = 0; i < v.size(); ++i)
        ASSERT_EQ(v[i], i);
}

TEST(OvVector, ReserveIsExactAndKeepsElements)
{
    // The initializer list reserves exactly 2, so reserve(5) has to reallocate and move both
    // strings.
    OvVector<std::string> v{"a", "b"};
    v.reserve(5);
    EXPECT_EQ(v.capacity(), 5);
    v.reserve(3); // never shrinks
    EXPECT_EQ(v.capacity(), 5);
    EXPECT_EQ(v, (OvVector<std::string>{"a", "b"}));
}

TEST(OvVector, EraseKeepsOrderAndAnswersTheNextPosition)
{
    OvVector<std::string> v{"a", "b", "c", "d", "e"};
    auto* next = v.erase(v.begin() + 1, v.begin() + 3);
    EXPECT_EQ(*next, "d");
    EXPECT_EQ(v, (OvVector<std::string>{"a", "d", "e"}));
    EXPECT_EQ(v.erase(v.begin(), v.begin()), v.begin()); // empty range
    EXPECT_EQ(v.size(), 3);
}

TEST(OvVector, InsertAnswersThePositionAfterTheInsertedRange)
{
    OvVector<int> v{1, 5};
    const int more[] = {2, 3, 4};
    // The insert appends to get 1, 5, 2, 3, 4 and then rotates the last three into index 1.
    // Growing from capacity 2 to 16 moves the storage, so only the returned pointer is valid
    // afterwards.
    auto* after = v.insert(v.begin() + 1, more, more + 3);
    EXPECT_EQ(*after, 5);
    EXPECT_EQ(v, (OvVector<int>{1, 2, 3, 4, 5}));
}

TEST(OvVector, RemoveValueDropsOnlyTheFirstEqualElement)
{
    OvVector<int> v{3, 1, 3, 2};
    EXPECT_TRUE(v.removeValue(3));
    EXPECT_EQ(v, (OvVector<int>{1, 3, 2}));
    EXPECT_FALSE(v.removeValue(7));
    EXPECT_EQ(v.removeAllValues(3), 1);
    EXPECT_EQ(v, (OvVector<int>{1, 2}));
    EXPECT_EQ(v.indexOf(2), 1);
    EXPECT_EQ(v.find(9), v.end());
}

TEST(OvVector, ResizeFillsWithNullAndSortIsStable)
{
    OvVector<int*> pointers;
    pointers.resize(3);
    for (int* p : pointers)
        EXPECT_EQ(p, nullptr);

    OvVector<std::pair<int, char>> v{{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}};
    // Only the numbers are compared, so the letters reveal whether equal keys kept their order.
    v.sort([](const auto& l, const auto& r) { return l.first < r.first; });
    EXPECT_EQ(v, (OvVector<std::pair<int, char>>{{1, 'b'}, {1, 'd'}, {2, 'a'}, {2, 'c'}}));
}

namespace {
struct Node : iRefCountImpl
{
};
} // namespace

TEST(OvVector, CountedElementsAreRetainedAndReleased)
{
    SmartPtr<Node> node(new Node);
    {
        OvVector<SmartPtr<Node>> v;
        for (int i = 0; i < 20; ++i) // crosses a reallocation
            v.pushBack(node);
        // 20 elements plus node itself; the copy adds 20 more, and erasing 10 from v gives those
        // back.
        EXPECT_EQ(node->getRefCount(), 21);
        OvVector<SmartPtr<Node>> copy(v);
        EXPECT_EQ(copy.capacity(), 20); // exactly the source's size
        EXPECT_EQ(node->getRefCount(), 41);
        v.erase(v.begin(), v.begin() + 10);
        EXPECT_EQ(node->getRefCount(), 31);
    }
    EXPECT_EQ(node->getRefCount(), 1);
    {
        OvVector<SmartPtr<Node>> full;
        for (int i = 0; i < 16; ++i)
            full.pushBack(node);
        full.pushBack(full[0]); // an element of the array itself, as the array reallocates
        EXPECT_EQ(full.size(), 17);
        EXPECT_EQ(full[16], node);
    }
    EXPECT_EQ(node->getRefCount(), 1);
}

// Doubling from 2^30 overflowed an int and then doubled 0 for ever; near the limit the
// capacity now stops at the largest int, and a growth past it is refused.
TEST(OvVector, GrowthNearTheLimitNeverOverflows)
{
    constexpr int largest = std::numeric_limits<int>::max();
    struct Case
    {
        int current;
        long long needed;
        int capacity;
    };
    // From 32, a need of 1000 doubles through 64, 128, 256 and 512 to 1024.
    const Case cases[] = {
        {0, 1, 16},
        {16, 17, 32},
        {32, 1000, 1024},
        {1 << 30, (1LL << 30) + 1, largest},
        {largest - 1, largest, largest},
        {0, largest, largest},
        {largest, static_cast<long long>(largest) + 1, -1},
        {1 << 30, 1LL << 40, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grownVectorCapacity(c.current, c.needed), c.capacity) << c.current << " " << c.needed;
    // Evaluated by the compiler, where a signed overflow would be an error instead of a wrong
    // value.
    static_assert(grownVectorCapacity(1 << 30, (1LL << 30) + 1) == largest);
}
