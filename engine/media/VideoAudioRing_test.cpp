// VideoAudioRing: when a hand-over is due, what it hands over, the clock that follows what the
// kit has played (paused, resumed, after the sound), and a producer, the stream thread and the
// clock's reader running at once. This file
// needs nothing but the ring (and a header-only clock), so it is also built alone with ThreadSanitizer (make
// test-tsan).
#include "media/VideoAudioRing.h"

#include "testing/FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace Ovra {
namespace {

using SharedClock = Testing::SharedFakeClock;

// Block sizes in frames: one buffer is 8192 samples.
constexpr int kRate = 8192;

using Block = std::vector<int16_t>;

Block fillBlock(VideoAudioRing& ring)
{
    Block block(VideoAudioRing::kBufferSamples, int16_t(7));
    ring.fill(block.data(), VideoAudioRing::kBufferBytes);
    return block;
}

bool silent(const Block& block)
{
    for (int16_t sample : block)
        if (sample != 0)
            return false;
    return true;
}

// Writes frames of one constant value on every channel until the ring takes no more.
int writeConstant(VideoAudioRing& ring, float value, int frames)
{
    std::vector<float> plane(std::size_t(frames), value);
    const float* planes[2] = {plane.data(), plane.data()};
    int taken = 0;
    while (taken < frames) {
        const int got = ring.write(planes, frames - taken);
        if (got == 0)
            break;
        taken += got;
        planes[0] += got;
        planes[1] += got;
    }
    return taken;
}

TEST(VideoAudioRingTest, HandsOverOnlyWhenDue)
{
    SharedClock clock;
    VideoAudioRing ring(clock);
    ring.enableSound(1, kRate);
    EXPECT_EQ(writeConstant(ring, 0.5f, 3 * kRate), 2 * kRate);
    EXPECT_EQ(ring.getFullBuffers(), 2);

    // Not started, gate closed, paused: silence, and the buffers stay.
    EXPECT_TRUE(silent(fillBlock(ring)));
    ring.startClock();
    EXPECT_TRUE(silent(fillBlock(ring)));
    ring.openGate();
    ring.setPaused(true);
    EXPECT_TRUE(silent(fillBlock(ring)));
    EXPECT_EQ(ring.getFullBuffers(), 2);
    ring.setPaused(false);

    // Due: whole buffers in order, then silence while decoding lags behind.
    EXPECT_EQ(fillBlock(ring), Block(VideoAudioRing::kBufferSamples, int16_t(16383)));
    EXPECT_EQ(ring.getFullBuffers(), 1);
    EXPECT_FALSE(silent(fillBlock(ring)));
    EXPECT_TRUE(silent(fillBlock(ring)));
}

// One block of 8192 frames is one second here.
TEST(VideoAudioRingTest, TheClockFollowsTheSoundTheKitHasPlayed)
{
    SharedClock clock;
    VideoAudioRing ring(clock);
    ring.enableSound(1, kRate);
    ring.startClock();
    writeConstant(ring, 0.5f, 2 * kRate);
    // Before the first picture the timer runs; blocks taken then carry no time.
    clock.advance(250);
    EXPECT_DOUBLE_EQ(ring.getTime(), 0.25);
    fillBlock(ring);
    ring.openGate();
    clock.advance(5000);
    EXPECT_DOUBLE_EQ(ring.getTime(), 0.25);

    // Stream frames 8192 on carry the sound: two blocks, a block of silence (decoding lags),
    // then sound again.
    fillBlock(ring);
    fillBlock(ring);
    fillBlock(ring);
    writeConstant(ring, 0.5f, kRate);
    fillBlock(ring);
    struct Case
    {
        int64_t heard;
        double time;
    };
    const Case cases[] = {
        {4096, 0.25},            // still the silence before the gate
        {8192 + 2048, 0.5},      // a quarter into the sound
        {2 * 8192 + 4096, 1.75}, // the second block
        {3 * 8192 + 100, 2.25},  // the lag's silence holds the clock
        {4 * 8192 + 4096, 2.75}, // sound again
        {3 * 8192, 2.75},        // a position reported late does not move it back
        {9 * 8192, 3.25},        // past all that was handed
    };
    for (const Case& c : cases) {
        ring.hear(c.heard);
        EXPECT_DOUBLE_EQ(ring.getTime(), c.time) << c.heard;
    }
}

TEST(VideoAudioRingTest, WritesInterleaveClampAndThePartialBufferIsPaddedAtTheEnd)
{
    SharedClock clock;
    VideoAudioRing ring(clock);
    ring.enableSound(2, kRate);
    ring.startClock();
    ring.openGate();
    const float left[] = {0.5f, 2.0f, -3.0f, NAN};
    const float right[] = {-0.5f, 1.0f, -1.0f, 0.0f};
    const float* planes[] = {left, right};
    EXPECT_EQ(ring.write(planes, 4), 4);
    EXPECT_EQ(ring.getFullBuffers(), 0);
    EXPECT_TRUE(ring.flushPartial());
    EXPECT_FALSE(ring.flushPartial());
    EXPECT_EQ(ring.getFullBuffers(), 1);

    const Block block = fillBlock(ring);
    const Block head(block.begin(), block.begin() + 8);
    EXPECT_EQ(head, (Block{16383, -16383, 32767, 32767, -32767, -32767, -32767, 0}));
    EXPECT_TRUE(silent(Block(block.begin() + 8, block.end())));

    // After the sound has ended, hand-overs are silent and keep the clock going: 4096 frames
    // of stereo per block.
    ring.setSoundEnded(true);
    EXPECT_TRUE(silent(fillBlock(ring)));
    ring.hear(4096 + 2048);
    EXPECT_DOUBLE_EQ(ring.getTime(), 0.75);
}

TEST(VideoAudioRingTest, APauseFreezesTheClockAndResumingGoesOnFromThere)
{
    for (int channels : {0, 1}) {
        SharedClock clock;
        VideoAudioRing ring(clock);
        ring.enableSound(channels, kRate);
        ring.startClock();
        clock.advance(100);
        ring.openGate();
        writeConstant(ring, 0.25f, kRate);
        fillBlock(ring);
        clock.advance(400);
        ring.hear(4096);
        const double atPause = ring.getTime();
        EXPECT_DOUBLE_EQ(atPause, channels > 0 ? 0.6 : 0.5);

        ring.setPaused(true);
        clock.advance(5000);
        EXPECT_DOUBLE_EQ(ring.getTime(), atPause) << channels;
        ring.setPaused(false);
        EXPECT_DOUBLE_EQ(ring.getTime(), atPause) << channels;
        // Without sound the timer goes on; with sound, the kit's position.
        clock.advance(40);
        ring.hear(4096 + 8192 / 25);
        EXPECT_NEAR(ring.getTime(), atPause + 0.04, 0.001) << channels;
    }
}

// The main thread decodes a ramp into the ring, pausing now and then, while the stream thread
// takes blocks as fast as it can: every sample arrives once, in order.
TEST(VideoAudioRingTest, TheStreamThreadReceivesEverySampleInOrder)
{
    SharedClock clock;
    VideoAudioRing ring(clock);
    ring.enableSound(2, kRate);
    ring.startClock();
    ring.openGate();
    constexpr int kFrames = 20 * VideoAudioRing::kBufferSamples / 2;
    const auto valueOf = [](int frame) { return static_cast<float>(frame % 30000 + 1) / 32768.0f; };

    std::atomic<bool> producing{true};
    std::vector<int16_t> received;
    std::thread stream([&] {
        Block block(VideoAudioRing::kBufferSamples);
        for (;;) {
            const bool last = !producing.load();
            ring.fill(block.data(), VideoAudioRing::kBufferBytes);
            // Data never holds 0, so a silent block is one that was not due.
            if (!silent(block))
                received.insert(received.end(), block.begin(), block.end());
            if (last && ring.getFullBuffers() == 0)
                break;
        }
    });

    std::vector<float> left(256);
    std::vector<float> right(256);
    int next = 0;
    while (next < kFrames) {
        const int count = std::min(256, kFrames - next);
        for (int i = 0; i < count; ++i) {
            left[std::size_t(i)] = valueOf(next + i);
            right[std::size_t(i)] = -valueOf(next + i);
        }
        const float* planes[] = {left.data(), right.data()};
        next += ring.write(planes, count);
        clock.advance(1);
        ring.hear(next);
        ring.getTime();
        if (next % 7 == 0) {
            ring.setPaused(true);
            ring.setPaused(false);
        }
    }
    producing = false;
    stream.join();

    ASSERT_EQ(received.size(), std::size_t(kFrames) * 2);
    for (int frame = 0; frame < kFrames; ++frame) {
        const auto expected = static_cast<int16_t>(valueOf(frame) * 32767.0f);
        ASSERT_EQ(received[std::size_t(frame) * 2], expected) << frame;
        ASSERT_EQ(received[std::size_t(frame) * 2 + 1], -expected) << frame;
    }
}

} // namespace
} // namespace Ovra
