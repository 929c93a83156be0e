// Small numeric helpers.
#include "core/MathUtil.h"

#include <cmath>

namespace Ovra {

bool floatNearlyEqual(float a, float b)
{
    return std::fabs(a - b) <= 0.001f;
}

float safeDivide(float a, float b, float fallback)
{
    return b == 0.0f ? fallback : a / b;
}

// Rounding can leave x - d * floor(x / d) a hair outside the range; the corrections bring it back.
float floatMod(float x, float d)
{
    if (d == 0.0f)
        return x;
    float r = x - d * std::floor(x / d);
    if (d > 0) {
        if (r >= d)
            r -= d;
        if (r < 0)
            r += d;
        if (r >= d)
            r = 0;
    } else {
        if (r <= d)
            r -= d;
        if (r > 0)
            r += d;
        if (r <= d)
            r = 0;
    }
    return r;
}

} // namespace Ovra
