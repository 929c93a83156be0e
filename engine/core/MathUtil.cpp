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

float projectPointOnSegment(const PointF& start, const PointF& end, const PointF& point, PointF* out)
{
    const PointF along = end - start;
    const float t0 = along.x * (point.x - start.x) + along.y * (point.y - start.y);
    if (t0 < 0) {
        if (out)
            *out = start;
        return t0;
    }
    const float t1 = -along.x * (point.x - end.x) - along.y * (point.y - end.y);
    if (t1 < 0) {
        if (out)
            *out = end;
        return -t1;
    }
    if (out) {
        const float sum = t0 + t1;
        *out = sum != 0 ? PointF{start.x + along.x * t0 / sum, start.y + along.y * t0 / sum} : start;
    }
    return 0;
}

} // namespace Ovra
