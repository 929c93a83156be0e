// Rectangle_t: a rectangle {x, y, width, height} (left, top, size), used over float (RectF).
// Width and height may be negative; each operation says how it treats them.
#pragma once

#include "core/Point.h"

#include <algorithm>

namespace Ovra {

template <typename T>
struct Rectangle_t
{
    T x = 0;
    T y = 0;
    T width = 0;
    T height = 0;

    // Edges with negative sizes taken into account.
    T minX() const { return std::min<T>(x, x + width); }
    T maxX() const { return std::max<T>(x, x + width); }
    T minY() const { return std::min<T>(y, y + height); }
    T maxY() const { return std::max<T>(y, y + height); }

    // Half-open: the left and top edges are inside, the right and bottom ones are not.
    // A rectangle with a negative size contains nothing.
    bool contains(T px, T py) const
    {
        const T dx = px - x;
        const T dy = py - y;
        return dx >= 0 && dy >= 0 && dx < width && dy < height;
    }
    bool contains(const Point_t<T>& p) const { return contains(p.x, p.y); }

    // Closed containment: a rectangle contains itself.
    bool containsRect(T rx, T ry, T rw, T rh) const
    {
        if (width <= 0 || height <= 0 || rw < 0 || rh < 0)
            return false;
        const T dx = rx - x;
        const T dy = ry - y;
        return dx >= 0 && dy >= 0 && width >= rw + dx && height >= rh + dy;
    }
    bool containsRect(const Rectangle_t& r) const { return containsRect(r.x, r.y, r.width, r.height); }

    // Open overlap: rectangles that only share an edge do not intersect.
    bool intersects(T rx, T ry, T rw, T rh) const
    {
        if (width <= 0 || height <= 0 || rw < 0 || rh < 0)
            return false;
        const T dx = rx - x;
        const T dy = ry - y;
        return rw + dx > 0 && rh + dy > 0 && dx < width && dy < height;
    }
    bool intersects(const Rectangle_t& r) const { return intersects(r.x, r.y, r.width, r.height); }

    // The common part of two rectangles; a negative size when they do not overlap.
    static Rectangle_t intersection(const Rectangle_t& a, const Rectangle_t& b)
    {
        const T left = std::max<T>(a.minX(), b.minX());
        const T top = std::max<T>(a.minY(), b.minY());
        const T right = std::min<T>(a.maxX(), b.maxX());
        const T bottom = std::min<T>(a.maxY(), b.maxY());
        return {left, top, T(right - left), T(bottom - top)};
    }

    // Grows by dx on the left and on the right and by dy on the top and on the bottom, each
    // in the rectangle's own direction when its size is negative.
    Rectangle_t& inflate(T dx, T dy)
    {
        if (width < 0)
            dx = -dx;
        if (height < 0)
            dy = -dy;
        x -= dx;
        width += 2 * dx;
        y -= dy;
        height += 2 * dy;
        return *this;
    }

    // Scales position and size in place, with no other adjustment.
    Rectangle_t& scale(T sx, T sy)
    {
        x = T(x * sx);
        width = T(width * sx);
        y = T(y * sy);
        height = T(height * sy);
        return *this;
    }

    // Widens a bounding box given by its edges so that it covers this rectangle. Start with
    // min = the largest value and max = its negative.
    void addToBounds(T& boundMinX, T& boundMinY, T& boundMaxX, T& boundMaxY) const
    {
        boundMinX = std::min<T>(boundMinX, minX());
        boundMinY = std::min<T>(boundMinY, minY());
        boundMaxX = std::max<T>(boundMaxX, maxX());
        boundMaxY = std::max<T>(boundMaxY, maxY());
    }

    bool operator==(const Rectangle_t& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const Rectangle_t& o) const { return !(*this == o); }
};

using RectF = Rectangle_t<float>;

} // namespace Ovra
