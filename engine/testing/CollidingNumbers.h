// Number keys chosen to share one chain of the interpreter's table hash, and random ones to
// judge their cost against: what a hostile saved file would hold.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace Ovra::testing {

// Distinct finite doubles, none a whole number below 2^31, whose hash in the
// interpreter's tables (its mix of the double's two 32-bit halves, the upper one shifted left by
// one) agrees in its low `bits` bits: a table keyed by them keeps them all in one chain.
inline std::vector<double> numbersCollidingInTheTablesHash(std::size_t count, int bits = 22)
{
    const auto rol = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
    const auto hashOf = [&](uint32_t lo, uint32_t hi) {
        lo ^= hi;
        hi = rol(hi, 14);
        lo -= hi;
        hi = rol(hi, 5);
        hi ^= lo;
        hi -= rol(lo, 13);
        return hi;
    };
    const uint32_t mask = (1u << bits) - 1;
    // The bits of the mixed upper half that the low bits of the hash do not depend on.
    std::vector<int> freeBits;
    for (int b = 0; b < 32; ++b)
        if ((b + 32 - 13) % 32 >= bits)
            freeBits.push_back(b);
    std::mt19937 random(1);
    std::vector<double> out;
    std::unordered_set<uint64_t> seen;
    while (out.size() < count) {
        const uint32_t a0 = static_cast<uint32_t>(random());
        const uint32_t wanted = (rol(a0, 13) ^ a0) & mask;
        uint32_t base = 0;
        for (int j = 0; j < bits; ++j)
            if ((wanted >> j) & 1)
                base |= 1u << ((j + 13) % 32);
        if (base & 1)
            continue;
        for (uint32_t f = 0; f < (1u << freeBits.size()) && out.size() < count; ++f) {
            uint32_t h = base;
            for (std::size_t i = 0; i < freeBits.size(); ++i)
                if ((f >> i) & 1)
                    h |= 1u << freeBits[i];
            if (h & 1)
                continue;
            const uint32_t lo = (a0 + rol(h, 14)) ^ h;
            if ((hashOf(lo, h) & mask) != 0)
                continue;
            for (const uint32_t sign : {0u, 1u}) {
                const uint32_t hi = (h >> 1) | (sign << 31);
                const uint32_t exponent = (hi >> 20) & 0x7FF;
                if (exponent == 0 || exponent == 0x7FF)
                    continue;
                const uint64_t bitsOf = (static_cast<uint64_t>(hi) << 32) | lo;
                double d;
                std::memcpy(&d, &bitsOf, sizeof d);
                if ((d == std::floor(d) && std::fabs(d) < 2147483648.0) || !seen.insert(bitsOf).second)
                    continue;
                out.push_back(d);
                if (out.size() == count)
                    break;
            }
        }
    }
    return out;
}

// The keys as a table constructor's fields, each holding 1: "[k1]=1,[k2]=1,...".
inline std::string numberKeyedFields(const std::vector<double>& keys)
{
    std::string fields;
    char key[40];
    for (const double k : keys) {
        std::snprintf(key, sizeof key, "%.17g", k);
        fields += std::string("[") + key + "]=1,";
    }
    return fields;
}

// As many random doubles spread over the range, about the same size of text: what the
// colliding ones cost is judged against them.
inline std::vector<double> randomNumbers(std::size_t count)
{
    std::mt19937_64 random(2);
    std::uniform_real_distribution<double> spread(-1e300, 1e300);
    std::vector<double> out(count);
    for (double& d : out)
        d = spread(random) + 0.5;
    return out;
}

} // namespace Ovra::testing
