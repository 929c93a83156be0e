// The soak's clock: game time moved by the frame limiter's sleeps, and nothing kept per frame.
#include "soak/SoakClock.h"
#include "soak/SoakRecord.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

TEST(SoakClock, EachSleepMovesGameTimeSpeedTimesAsFar)
{
    for (const int speed : {1, 4, 6}) {
        SoakClock clock(speed, 1000);
        clock.sleep(16);
        clock.sleep(0);
        clock.sleep(-5);
        clock.sleep(17);
        EXPECT_EQ(clock.now(), 1000u + 33u * static_cast<uint64_t>(speed)) << speed;
    }
}

// A default run plays some 125,000 frames and a two-hour one 450,000: the clock holds no more
// after a million sleeps than before them.
TEST(SoakClock, HoldsNothingMoreForTheFramesPlayed)
{
    SoakClock clock(1);
    const long before = heapInUseKilobytes();
    for (int frame = 0; frame < 1000000; ++frame)
        clock.sleep(16);
    EXPECT_LT(heapInUseKilobytes() - before, 64);
    EXPECT_EQ(clock.now(), 1000u + 16000000u);
}

} // namespace
} // namespace Cuv
