// Anchor names and grid points.
#include "core/Anchor.h"

#include <cmath>
#include <cstring>

namespace Ovra {

// Maps grid types to names and back through one table indexed by type, and turns a grid type plus
// a size into a point; the entries must stay in enum order, and the trailing null ends the search
// in typeOf.
const char* const Anchor::names[] = {"topLeft",    "top",    "topRight",    "left",   "center",
                                     "right",      "bottomLeft", "bottom", "bottomRight", nullptr};

const char* Anchor::nameOf(int type)
{
    return type >= TopLeft && type <= BottomRight ? names[type] : nullptr;
}

int Anchor::typeOf(const char* name)
{
    if (!name)
        return -1;
    for (int i = 0; names[i]; ++i)
        if (std::strcmp(names[i], name) == 0)
            return i;
    return -1;
}

void Anchor::computeOffset(float width, float height)
{
    if (isGrid()) {
        // Types run row by row: type 5 gives column 2 and row 1, the middle of the right edge.
        const int column = type % 3;
        const int row = type / 3;
        x = column == 0 ? 0.0f : column == 1 ? width * 0.5f : width;
        y = row == 0 ? 0.0f : row == 1 ? height * 0.5f : height;
    }
    if (roundDown && type != Custom) {
        x = std::floor(x);
        y = std::floor(y);
    }
}

} // namespace Ovra
