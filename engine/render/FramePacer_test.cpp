// The bound on frames in flight, over fences the test passes by hand.
#include "render/FramePacer.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace Ovra {
namespace {

// A device that finishes a frame only when the test says so, or when it is waited for.
class FakeFences : public iFrameFences
{
public:
    uint64_t insertFence() override
    {
        live.insert(++last);
        return last;
    }
    bool hasPassed(uint64_t fence) override { return fence <= finished; }
    void waitFor(uint64_t fence) override
    {
        waits.push_back(fence);
        if (fence > finished)
            finished = fence;
    }
    void deleteFence(uint64_t fence) override { live.erase(fence); }

    uint64_t last = 0;
    uint64_t finished = 0;
    std::set<uint64_t> live;
    std::vector<uint64_t> waits;
};

TEST(FramePacer, AStalledDeviceNeverHasMoreThanTwoFramesInFlight)
{
    FakeFences fences;
    FramePacer pacer(fences);
    for (int frame = 1; frame <= 100; ++frame) {
        pacer.framePresented();
        EXPECT_LE(pacer.getFramesInFlight(), 2) << frame;
        EXPECT_EQ(fences.live.size(), static_cast<size_t>(pacer.getFramesInFlight())) << frame;
    }
    // From the third frame on, each present waited for the frame two before it.
    ASSERT_EQ(fences.waits.size(), 98u);
    for (size_t i = 0; i < fences.waits.size(); ++i)
        EXPECT_EQ(fences.waits[i], i + 1);
}

TEST(FramePacer, FramesTheDeviceFinishedAreRetiredWithoutWaiting)
{
    FakeFences fences;
    FramePacer pacer(fences);
    for (int frame = 1; frame <= 10; ++frame) {
        pacer.framePresented();
        fences.finished = fences.last; // a device that keeps up
    }
    EXPECT_TRUE(fences.waits.empty());
    EXPECT_LE(pacer.getFramesInFlight(), 1);
    pacer.clear();
    EXPECT_TRUE(fences.live.empty());
}

TEST(FramePacer, ABoundOfOneWaitsForEachFrameBeforeTheNext)
{
    FakeFences fences;
    FramePacer pacer(fences, 1);
    for (int frame = 1; frame <= 5; ++frame)
        pacer.framePresented();
    EXPECT_EQ(pacer.getFramesInFlight(), 1);
    EXPECT_EQ(fences.waits, (std::vector<uint64_t>{1, 2, 3, 4}));
}

} // namespace
} // namespace Ovra
