// The Lua forms of the engine's value types: colours, anchors, points, rectangles and
// vertices read from script values and written back to them.
#pragma once

#include "core/Anchor.h"
#include "core/Color.h"
#include "core/Point.h"
#include "core/Rectangle.h"
#include "core/Vertex.h"
#include "lua/LuaVar.h"

namespace Ovra {

// A table ({alpha|a, red|r, green|g, blue|b} or [1..4]), a packed 0xAARRGGBB number or a
// colour name. Channels the value does not give keep their values; a table leaves packed
// as it was, so the caller runs updatePacked before using it.
void colorFromLua(const LuaVar& value, Color& color);
// Writes a, r, g, b into a table (a new one when the value is none), each only when it is
// not exactly 1: opaque white writes an empty table.
void colorToLua(const Color& color, LuaVar& target);

// A grid name, or a table with 'type' (a name), 'roundDown', or a point 'x'/'y' ([1]/[2]);
// anything else gives the default anchor.
Anchor anchorFromLua(const LuaVar& value);
// Full form: roundDown, the type's name for grid anchors, and always the point.
void anchorToLua(const Anchor& anchor, LuaVar& target);
// Short form for descriptions: the bare name for a grid anchor that rounds down; otherwise
// a new table with roundDown = false only when it is off, and the name or the point.
void anchorToLuaCompact(const Anchor& anchor, LuaVar& target);
void anchorToLuaCompact(const Anchor& anchor, LuaTableRef target);

// x from 'x' else [1], y from 'y' else [2], numbers only (truncated for int points); a part
// not given keeps its value.
void pointFromLua(const LuaVar& value, PointF& point);
void pointFromLua(const LuaVar& value, PointI& point);
// Writes 'x' and 'y' into a table, a new one when the value is none.
void pointToLua(const PointF& point, LuaVar& target);
void pointToLua(const PointI& point, LuaVar& target);
// A new table of the point in the host's Lua state, as bound members hand points to scripts.
LuaVar pointToLuaTable(const PointF& point);

// x ('x' or [1]), y ('y' or [2]), width ("width|w" or [3]), height ("height|h" or [4]), then
// 'minX', 'minY', 'maxX', 'maxY' move the named edge there, size kept. Numbers only; fields
// not given stay as they were.
void rectFromLua(const LuaVar& value, RectF& rect);

// Position as a point, u ('u' or [3]), v ('v' or [4]), colour ('color' or [5], a number or a
// table); what is not given keeps its value. The colour's packed value is brought in step.
void vertexFromLua(const LuaVar& value, Vertex& vertex);

} // namespace Ovra
