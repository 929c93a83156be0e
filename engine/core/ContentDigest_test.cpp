// Tests of the content digest: its algorithm, which digests recorded by one build must keep
// meaning the same bytes in the next.
#include "core/ContentDigest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace Ovra {
namespace {

// 64-bit FNV-1a's published answers: a change of basis, prime or step order changes them all.
TEST(ContentDigestTest, IsSixtyFourBitFnv1a)
{
    struct Case
    {
        std::string bytes;
        std::uint64_t digest;
    };
    const Case cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
        {std::string("\0", 1), 0xaf63bd4c8601b7dfull},
        {"\xff", 0xaf64724c8602eb6eull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contentDigest(c.bytes), c.digest) << c.bytes;
}

} // namespace
} // namespace Ovra
