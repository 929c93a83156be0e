// CornerRect: bounds as minimum and maximum corners. The empty one has its minimum at the
// largest float and its maximum at its negative, so uniting with it yields the other side.
#pragma once

namespace Ovra {

struct CornerRect
{
    static constexpr float kLargest = 3.4028235e38f;

    float minX = kLargest;
    float minY = kLargest;
    float maxX = -kLargest;
    float maxY = -kLargest;

    static constexpr CornerRect empty() { return CornerRect(); }

    // Nothing inside: the maximum lies below the minimum on some axis.
    bool isEmpty() const { return maxX < minX || maxY < minY; }

    CornerRect& unite(const CornerRect& other)
    {
        minX = other.minX < minX ? other.minX : minX;
        minY = other.minY < minY ? other.minY : minY;
        maxX = other.maxX > maxX ? other.maxX : maxX;
        maxY = other.maxY > maxY ? other.maxY : maxY;
        return *this;
    }

    bool operator==(const CornerRect& o) const
    {
        return minX == o.minX && minY == o.minY && maxX == o.maxX && maxY == o.maxY;
    }
};

} // namespace Ovra
