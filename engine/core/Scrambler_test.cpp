// Tests of the content scrambler.
#include "core/Scrambler.h"

#include <gtest/gtest.h>

#include <string>

namespace Ovra {
namespace {

// Checks the round trip at lengths around the 256-byte block, then that the key alters the stream.
// The key is process-wide, so the second test expects the default on entry.
TEST(Scrambler, IsItsOwnInverseAndKeepsTheLength)
{
    for (std::size_t length : {0u, 1u, 255u, 256u, 257u, 1000u}) {
        std::string plain;
        for (std::size_t i = 0; i < length; ++i)
            plain.push_back(static_cast<char>(i % 7 == 0 ? 0 : 'a' + i % 26));
        std::string bytes = plain;
        descrambleBuffer(bytes.data(), bytes.size());
        ASSERT_EQ(bytes.size(), length);
        // Short inputs are exempt: zero bytes cannot change, and a single byte stays the same when
        // its stream byte is 0.
        if (length >= 16) {
            EXPECT_NE(bytes, plain) << length;
        }
        descrambleBuffer(bytes.data(), bytes.size());
        EXPECT_EQ(bytes, plain) << length;
    }
}

TEST(Scrambler, TheKeyIsASettingThatChangesTheStream)
{
    ASSERT_EQ(getScrambleKey(), kDefaultScrambleKey);
    std::string a(300, 'x'), b(300, 'x');
    descrambleBuffer(a.data(), a.size());
    descrambleBuffer(b.data(), b.size(), 12345);
    EXPECT_NE(a, b);
    // Blocks of 256 bytes do not repeat the same stream.
    EXPECT_NE(a.substr(0, 44), a.substr(256, 44));

    setScrambleKey(12345);
    std::string c(300, 'x');
    descrambleBuffer(c.data(), c.size());
    EXPECT_EQ(c, b);
    // Puts the default back, since the setting outlives this test and a repeated run asserts it
    // first.
    setScrambleKey(kDefaultScrambleKey);
}

} // namespace
} // namespace Ovra
