// Anchor: an alignment on a 3x3 grid of a width and height (types 0-8), or an explicit point
// (type 9). Node settings use it for the anchor point and the pivot, scenes for their alignment.
#pragma once

namespace Ovra {

struct Anchor
{
    enum Type
    {
        TopLeft = 0,
        Top,
        TopRight,
        Left,
        Center,
        Right,
        BottomLeft,
        Bottom,
        BottomRight,
        Custom // a point given explicitly; has no name
    };

    int type = TopLeft;
    // Local pixels from the top-left corner of the owner's rectangle, y downwards.
    float x = 0.0f;
    float y = 0.0f;
    // Grid points are rounded down to whole pixels; a custom point never is.
    bool roundDown = true;

    // The names of types 0-8, null-terminated, for exact case-sensitive enumeration lookup.
    static const char* const names[];

    // The name of a grid type, null for a custom point or an unknown type.
    static const char* nameOf(int type);
    // The grid type of a name, -1 when it is not one of the nine.
    static int typeOf(const char* name);

    bool isGrid() const { return type >= TopLeft && type <= BottomRight; }

    // Sets the point of a grid anchor from a rectangle's size; a custom point is kept.
    void computeOffset(float width, float height);

    bool operator==(const Anchor& o) const
    {
        return type == o.type && x == o.x && y == o.y && roundDown == o.roundDown;
    }
    bool operator!=(const Anchor& o) const { return !(*this == o); }
};

} // namespace Ovra
