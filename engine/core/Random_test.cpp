// Tests of the seeded generator: its state, its sequence and the ranges of its draws.
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace Ovra;

// Checks the generator against seed states worked out by hand, the C library's jrand48 and
// recorded draws, then the ranges of its draws and the shared instance. Most tests seed a
// generator of their own; the last one changes the shared one and clears it again.
TEST(Random, SeedSetsTheStateFromBothHalves)
{
    EXPECT_EQ(Rand(0, 0).state(), 0x5DEECE66Du);
    EXPECT_EQ(Rand(1, 0).state(), 0x5DEECE66Cu);
    // The high half starts at bit 32, which is set in the multiplier, so the XOR clears it and the
    // leading 5 becomes 4.
    EXPECT_EQ(Rand(0, 1).state(), 0x4DEECE66Du);
    EXPECT_EQ(Rand(0, 0x100).state(), 0x105DEECE66Du);
    // Negative halves count as their unsigned bit patterns.
    EXPECT_EQ(Rand(-1, -1).state(), 0xFFFFFFFFFFFFull ^ 0x5DEECE66Du);
}

// The C library's jrand48 steps the same 48-bit sequence and answers the same 32 bits.
TEST(Random, StepsTheDrand48Sequence)
{
    Rand rand(123456789, 4321);
    unsigned short xsubi[3];
    const uint64_t state = rand.state();
    // jrand48 takes the state as three 16-bit words, lowest first. Copying the seeded state makes
    // both start from the same point.
    for (int i = 0; i < 3; ++i)
        xsubi[i] = static_cast<unsigned short>(state >> (16 * i));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(static_cast<int32_t>(static_cast<uint32_t>(rand.step() >> 16)), jrand48(xsubi)) << i;
}

TEST(Random, FixedSeedGivesAFixedSequence)
{
    Random random(42, 0);
    std::vector<int> ints;
    for (int i = 0; i < 10; ++i)
        ints.push_back(random.getInt(0, 100));
    EXPECT_EQ(ints, (std::vector<int>{65, 27, 1, 68, 40, 55, 11, 41, 42, 86}));

    Random floats(42, 0);
    // The same seed and first step as the 65 above, read as a float from the top 24 bits.
    EXPECT_FLOAT_EQ(floats.getFloat(0, 1), 0.7275636792182922f);
    EXPECT_FLOAT_EQ(floats.getFloat(10, 20), 10.54665207862854f);
    // With high below low the draw runs downwards from 0.
    EXPECT_FLOAT_EQ(floats.getFloat(0, -2), -1.3664468526840210f);
}

TEST(Random, GeneratorsSeededAlikeAgree)
{
    Random a(-7, 99);
    Random b(-7, 99);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(a.getInt(-50, 50), b.getInt(-50, 50));
        ASSERT_EQ(a.getFloat(0, 1), b.getFloat(0, 1));
    }
}

TEST(Random, GetIntStaysInItsHalfOpenRange)
{
    Random random(2024, 3);
    bool sawLow = false;
    bool sawTop = false;
    for (int i = 0; i < 20000; ++i) {
        const int n = random.getInt(0, 20000);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 20000);
        const int small = random.getInt(3, 6);
        ASSERT_GE(small, 3);
        ASSERT_LT(small, 6);
        sawLow |= small == 3;
        sawTop |= small == 5;
        // Swapped bounds give (high, low]: 1 to 10, never 0.
        const int swapped = random.getInt(10, 0);
        ASSERT_GT(swapped, 0);
        ASSERT_LE(swapped, 10);
        const float f = random.getFloat(-1, 1);
        ASSERT_GE(f, -1.0f);
        ASSERT_LT(f, 1.0f);
    }
    EXPECT_TRUE(sawLow && sawTop);
    EXPECT_EQ(random.getInt(0, 1), 0);
    // The lowest int is written as a difference because 2147483648 does not fit an int. The span
    // of 4294967295 does not fit one either.
    const int wide = random.getInt(-2147483647 - 1, 2147483647);
    EXPECT_LT(wide, 2147483647);
}

TEST(Random, EqualBoundsDoNotStep)
{
    Random random(5, 0);
    const uint64_t before = random.state();
    EXPECT_EQ(random.getInt(5, 5), 5);
    EXPECT_EQ(random.state(), before);
    // getInt(0) is getInt(0, 0), so its bounds are equal as well.
    EXPECT_EQ(random.getInt(0), 0);
    EXPECT_EQ(random.state(), before);
    Random same(5, 0);
    // Holds only if random still stands at its seed, so it also shows that the calls above took no
    // step.
    EXPECT_EQ(random.getInt(7), same.getInt(0, 7));
}

TEST(Random, FillBufferWritesSixtyFourStepsLowByteFirst)
{
    Rand filler(99, 1);
    Rand reference(99, 1);
    uint8_t buffer[256];
    filler.fillBuffer(buffer);
    for (int i = 0; i < 64; ++i) {
        const uint32_t bits = static_cast<uint32_t>(reference.step() >> 16);
        // Bytes are promoted to int before the shift; the top byte is cast first, as 128 or more
        // shifted by 24 would not fit an int.
        const uint32_t written = buffer[4 * i] | buffer[4 * i + 1] << 8 | buffer[4 * i + 2] << 16 |
                                 static_cast<uint32_t>(buffer[4 * i + 3]) << 24;
        ASSERT_EQ(written, bits) << i;
    }
    // Equal states show that filling took exactly 64 steps.
    EXPECT_EQ(filler.state(), reference.state());
}

TEST(Random, GlobalGeneratorCanBeReplacedAndReleased)
{
    auto seeded = std::make_shared<Random>(42, 0);
    setGlobalRandom(seeded);
    EXPECT_EQ(getGlobalRandom(), seeded);
    EXPECT_EQ(getGlobalRandom()->getInt(0, 100), 65);
    setGlobalRandom(nullptr);
    // The test's own pointer is the only one left, so the shared slot has let go of the generator.
    EXPECT_EQ(seeded.use_count(), 1);
    // Draws still work without a configured generator.
    ASSERT_NE(getGlobalRandom(), nullptr);
    // The state for seeds 0, 0: a new generator was made.
    EXPECT_EQ(getGlobalRandom()->state(), 0x5DEECE66Du);
    setGlobalRandom(nullptr);
}
