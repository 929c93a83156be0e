// Small numeric helpers: float comparison and division with a fallback, a modulo that wraps
// into the divisor's range, and the nearest point of a segment.
#pragma once

#include "core/Point.h"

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
float projectPointOnSegment(const PointF& start, const PointF& end, const PointF& point,
                            PointF* out = nullptr);

} // namespace Ovra
