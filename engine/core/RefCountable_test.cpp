// The liveness blocks' slabs: under AddressSanitizer a released block is poisoned, so a weak
// reference that outlives its block's last holder is caught when it reads it.
#include "core/RefCountable.h"

#include <gtest/gtest.h>

#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

using namespace Ovra;

namespace {

struct SlabNode : iRefCountImpl
{};

// Blocks made and dropped in between, as play does while a stale reference waits.
void churnBlocks(int count)
{
    std::vector<SlabNode*> nodes;
    for (int i = 0; i < count; ++i) {
        nodes.push_back(new SlabNode);
        nodes.back()->retain();
        nodes.back()->getWeakCount();
    }
    for (SlabNode* node : nodes)
        node->release();
}

} // namespace

// Holders share one block while it lives; it is freed with the last of them, whichever that is.
TEST(LivenessSlab, BlockLivesUntilItsLastHolder)
{
    auto* node = new SlabNode;
    node->retain();
    LivenessBlock* block = node->getWeakCount();
    ++block->count; // a weak holder
    EXPECT_TRUE(block->held);
    node->release();
    EXPECT_TRUE(block->dead);
    EXPECT_FALSE(block->held);
    EXPECT_EQ(block->count, 1);
    churnBlocks(600); // more than a slab: the held block is never handed out again meanwhile
    EXPECT_TRUE(block->dead);
    EXPECT_EQ(block->count, 1);
    releaseLivenessBlock(block);
}

#if defined(__SANITIZE_ADDRESS__)

namespace {

// A block of its own, released when the node goes unless a holder is added.
LivenessBlock* blockOfANodeThatDies()
{
    auto* node = new SlabNode;
    node->retain();
    LivenessBlock* block = node->getWeakCount();
    node->release();
    return block;
}

} // namespace

TEST(LivenessSlab, HeldBlocksAreUsableAndReleasedOnesPoisoned)
{
    std::vector<SlabNode*> nodes;
    std::vector<LivenessBlock*> blocks;
    for (int i = 0; i < 1100; ++i) { // across slabs
        nodes.push_back(new SlabNode);
        nodes.back()->retain();
        blocks.push_back(nodes.back()->getWeakCount());
        ASSERT_EQ(__asan_region_is_poisoned(blocks.back(), sizeof(LivenessBlock)), nullptr) << i;
    }
    for (std::size_t i = 0; i < nodes.size(); i += 2)
        nodes[i]->release();
    for (std::size_t i = 0; i < blocks.size(); ++i)
        ASSERT_EQ(__asan_address_is_poisoned(blocks[i]) != 0, i % 2 == 0) << i;
    for (std::size_t i = 1; i < nodes.size(); i += 2)
        nodes[i]->release();
}

using LivenessSlabDeathTest = ::testing::Test;

// The way a stale weak reference meets its block: a read of its count or flags, or a write of
// its count, soon after the release or after many other blocks came and went.
TEST(LivenessSlabDeathTest, UseOfAReleasedBlockIsCaught)
{
    struct Case
    {
        const char* name;
        int blocksMadeSince;
        void (*use)(LivenessBlock*);
    };
    const Case cases[] = {
        {"read at once", 0, [](LivenessBlock* b) { EXPECT_FALSE(*static_cast<volatile bool*>(&b->held)); }},
        {"read later", 250, [](LivenessBlock* b) { EXPECT_FALSE(*static_cast<volatile bool*>(&b->dead)); }},
        {"count dropped", 0, [](LivenessBlock* b) { releaseLivenessBlock(b); }},
        {"count raised later", 250,
         [](LivenessBlock* b) {
             volatile int* count = &b->count;
             *count = *count + 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                LivenessBlock* block = blockOfANodeThatDies();
                churnBlocks(c.blocksMadeSince);
                c.use(block);
            },
            "use-after-poison");
    }
}

#endif
