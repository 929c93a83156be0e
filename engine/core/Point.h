// Point_t: a 2-D point or vector.
#pragma once

namespace Ovra {

template <typename T> struct Point_t
{
    T x = 0;
    T y = 0;
};

using PointF = Point_t<float>;

} // namespace Ovra
