// A 64-bit digest of bytes (FNV-1a), for telling whether a file still holds what was read from
// it or written to it, and for short stable tags made from names.
#pragma once

#include <cstdint>
#include <string_view>

namespace Ovra {

// Each step is a bijection of the state, so two texts of one length that differ in a single
// byte never share a digest; others do only by chance (one in 2^64). Nothing secret rests on
// it: whoever can craft a collision can write the file anyway.
inline std::uint64_t contentDigest(std::string_view bytes)
{
    std::uint64_t digest = 14695981039346656037ull;
    for (const char c : bytes) {
        digest ^= static_cast<unsigned char>(c);
        digest *= 1099511628211ull;
    }
    return digest;
}

} // namespace Ovra
