// Point_t: a 2-D point {x, y}, used over float (PointF) and over int.
#pragma once

namespace Ovra {

// Does component-wise arithmetic and exact comparison on a coordinate pair. Results are cast back
// to T because narrow integer types promote to int, which brace initialisation would refuse to
// narrow. The scale factor is also a T, so an integer point scales by whole numbers.
template <typename T>
struct Point_t
{
    T x = 0;
    T y = 0;

    Point_t operator+(const Point_t& o) const { return {T(x + o.x), T(y + o.y)}; }
    Point_t operator-(const Point_t& o) const { return {T(x - o.x), T(y - o.y)}; }
    Point_t operator*(T f) const { return {T(x * f), T(y * f)}; }
    Point_t& operator+=(const Point_t& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    Point_t& operator-=(const Point_t& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    bool operator==(const Point_t& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point_t& o) const { return !(*this == o); }
};

using PointF = Point_t<float>;
using PointI = Point_t<int>;

} // namespace Ovra
