// Small numeric helpers: float comparison and division with a fallback, a modulo that wraps
// into the divisor's range, and the nearest point of a segment.
#pragma once

namespace Ovra {

// |a - b| <= 0.001 in single precision; false when either is NaN.
bool floatNearlyEqual(float a, float b);
// a / b, or fallback when b is exactly 0.
float safeDivide(float a, float b, float fallback);
// x wrapped into [0, d) for d > 0 and into (d, 0] for d < 0; x itself for d = 0.
float floatMod(float x, float d);

// The point of the segment start-end closest to point, written to out when given. Returns
// a negative number (the projection's dot product) when point lies before start, a positive
// one when it lies past end, and 0 beside the segment. A segment of zero length gives start.
// Point is any type with float members x and y.
template <class Point>
float projectPointOnSegment(const Point& start, const Point& end, const Point& point, Point* out = nullptr)
{
    const float t0 = (end.x - start.x) * (point.x - start.x) + (end.y - start.y) * (point.y - start.y);
    if (t0 < 0) {
        if (out)
            *out = start;
        return t0;
    }
    const float t1 = (start.x - end.x) * (point.x - end.x) + (start.y - end.y) * (point.y - end.y);
    if (t1 < 0) {
        if (out)
            *out = end;
        return -t1;
    }
    if (out) {
        *out = start;
        const float sum = t0 + t1;
        if (sum != 0) {
            out->x = start.x + (end.x - start.x) * t0 / sum;
            out->y = start.y + (end.y - start.y) * t0 / sum;
        }
    }
    return 0;
}

} // namespace Ovra
