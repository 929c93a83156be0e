// Reading and writing colours, anchors, points, rectangles and vertices as Lua values.
#include "lua/LuaValueTypes.h"

#include "lua/LuaHost.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Ovra {

namespace {

// Exact, case-sensitive; "grey" is the gray constant too.
const Color* namedColor(const char* name)
{
    // The table holds addresses, so a constant's value is read when the caller copies it, and a
    // null result can stand for an unknown name.
    struct Named
    {
        const char* name;
        const Color* color;
    };
    static const Named table[] = {{"gray", &Color::Gray},       {"grey", &Color::Gray},
                                  {"black", &Color::Black},     {"white", &Color::White},
                                  {"red", &Color::Red},         {"green", &Color::Green},
                                  {"blue", &Color::Blue},       {"cyan", &Color::Cyan},
                                  {"magenta", &Color::Magenta}, {"yellow", &Color::Yellow}};
    for (const Named& n : table)
        if (std::strcmp(n.name, name) == 0)
            return n.color;
    return nullptr;
}

// The low 32 bits of the number truncated toward zero. A number outside the 64-bit range
// (or NaN) gives 0, as the processor's own conversion would, instead of undefined behaviour.
uint32_t packedFromNumber(double number)
{
    // The test is written as a negated less-than because every comparison with NaN is false: NaN
    // and both infinities end here along with numbers of magnitude 2^63 or more.
    if (!(std::fabs(number) < 9.2233720368547758e18))
        return 0;
    // The step through a signed type matters for negative numbers, whose direct conversion to an
    // unsigned type is undefined. -1 becomes 64 one bits and then 0xFFFFFFFF; 0x1FF0000FF loses
    // its top bit and gives 0xFF0000FF.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(number)));
}

// Picks the typed reader by the type of out, so one template serves int and float points. Both
// readers leave out alone when they fail.
template <typename T> bool readNumber(const LuaVar& value, const char* key, T& out)
{
    if constexpr (std::is_same_v<T, int>)
        return value.readInt(key, out);
    else
        return value.readFloat(key, out);
}

template <typename T> bool readNumberAt(const LuaVar& value, int index, T& out)
{
    if constexpr (std::is_same_v<T, int>)
        return value.readIntAt(index, out);
    else
        return value.readFloatAt(index, out);
}

// The named field, else the array element; numbers only.
template <typename T> bool readFieldOrElement(const LuaVar& value, const char* key, int index, T& out)
{
    // The element is tried when the field is absent and also when it is not a number: {r = '0.5',
    // 0.25, 0.75} takes red from [2], 0.75. Among alternatives such as "red|r" the first one that
    // is not nil decides, so a text under red sends the read to the element even if r holds a
    // number.
    return readNumber(value, key, out) || readNumberAt(value, index, out);
}

// The parts are read independently: {y = 8, 9} gives x = 9 from [1] and y = 8, and {x = 5} leaves
// y as the caller set it.
template <typename T> void readPoint(const LuaVar& value, Point_t<T>& point)
{
    if (!value.isTable())
        return;
    readFieldOrElement(value, "x", 1, point.x);
    readFieldOrElement(value, "y", 2, point.y);
}

template <typename T> void writePoint(const Point_t<T>& point, LuaVar& target)
{
    // A target that is already a table keeps its other fields. One with no Lua state cannot get a
    // table, and the two writes then have no effect.
    target.ensureTable();
    target["x"] = static_cast<double>(point.x);
    target["y"] = static_cast<double>(point.y);
}

} // namespace

void colorFromLua(const LuaVar& value, Color& color)
{
    if (value.isTable()) {
        // The array order is alpha first, so {0.5, 1, 0, 0} is half-transparent red.
        readFieldOrElement(value, "alpha|a", 1, color.a);
        readFieldOrElement(value, "red|r", 2, color.r);
        readFieldOrElement(value, "green|g", 3, color.g);
        readFieldOrElement(value, "blue|b", 4, color.b);
    } else if (value.isNumber()) {
        color.setPacked(packedFromNumber(value.toNumber()));
    } else if (value.isString()) {
        // Text is looked up as a name even when it looks like a number, and an unknown name leaves
        // the colour as it was.
        if (const Color* named = namedColor(value.toString().c_str()))
            color = *named;
    }
}

void colorToLua(const Color& color, LuaVar& target)
{
    target.ensureTable();
    const struct
    {
        const char* key;
        float channel;
    } fields[] = {{"a", color.a}, {"r", color.r}, {"g", color.g}, {"b", color.b}};
    // Leaving out channels at 1 means the reader must start from white: red is written as g = 0, b
    // = 0, and colorFromLua turns that back into red only over a colour whose other channels are
    // 1.
    for (const auto& f : fields)
        if (f.channel != 1.0f)
            target[f.key] = static_cast<double>(f.channel);
}

Anchor anchorFromLua(const LuaVar& value)
{
    Anchor anchor;
    if (value.isTable()) {
        // Read before the type is looked at, because the named form returns early and must carry
        // the flag too.
        value.readBool("roundDown", anchor.roundDown);
        // A text under type settles the form, even if the name is unknown: {type = 'Center', x =
        // 1, y = 2} gives the default grid anchor, not the point. A type that is not text, such as
        // 4, is passed over and the point is read.
        if (value.getFirstOf("type").isString()) {
            const int type = value.readEnumIndex("type", Anchor::names);
            if (type >= 0)
                anchor.type = type;
            return anchor;
        }
        float x = 0.0f;
        float y = 0.0f;
        // Both coordinates are needed. They go into locals first, so half a point such as {x = 5}
        // leaves the default anchor untouched.
        if (readFieldOrElement(value, "x", 1, x) && readFieldOrElement(value, "y", 2, y)) {
            anchor.type = Anchor::Custom;
            anchor.x = x;
            anchor.y = y;
        }
    } else if (value.isString()) {
        const int type = value.toEnumIndex(Anchor::names);
        if (type >= 0)
            anchor.type = type;
    }
    return anchor;
}

void anchorToLua(const Anchor& anchor, LuaVar& target)
{
    target.ensureTable();
    target["roundDown"] = anchor.roundDown;
    if (const char* name = Anchor::nameOf(anchor.type))
        target["type"] = name;
    else
        target["type"].setNil(); // a stale name would turn the point back into a grid anchor
    target["x"] = static_cast<double>(anchor.x);
    target["y"] = static_cast<double>(anchor.y);
}

void anchorToLuaCompact(const Anchor& anchor, LuaVar& target)
{
    // The short form may replace the target's value outright, and a new string or table needs a
    // state to live in.
    LuaState* state = target.getState();
    if (!state)
        return;
    const char* name = Anchor::nameOf(anchor.type);
    if (name && anchor.roundDown) {
        target = LuaVar(name, state);
        return;
    }
    // Always a fresh table: fields of an earlier form must not survive into this one.
    target.setNewTable();
    if (!anchor.roundDown)
        target["roundDown"] = false;
    if (name) {
        target["type"] = name;
    } else {
        target["x"] = static_cast<double>(anchor.x);
        target["y"] = static_cast<double>(anchor.y);
    }
}

// The entry is passed by value but still names the same table and key, so the final assignment
// stores the finished form in the caller's table. Building it in a local handle first means the
// entry is written once.
void anchorToLuaCompact(const Anchor& anchor, LuaTableRef target)
{
    LuaVar value(target.getState());
    anchorToLuaCompact(anchor, value);
    target = value;
}

void pointFromLua(const LuaVar& value, PointF& point)
{
    readPoint(value, point);
}

void pointFromLua(const LuaVar& value, PointI& point)
{
    readPoint(value, point);
}

void pointToLua(const PointF& point, LuaVar& target)
{
    writePoint(point, target);
}

void pointToLua(const PointI& point, LuaVar& target)
{
    writePoint(point, target);
}

LuaVar pointToLuaTable(const PointF& point)
{
    // The handle starts as nil, so the write below creates the table.
    LuaVar table(luaHost().luaState);
    pointToLua(point, table);
    return table;
}

void rectFromLua(const LuaVar& value, RectF& rect)
{
    if (!value.isTable())
        return;
    // The size is read before the edge keys, since they compute the origin from it. A negative
    // size means the origin is the right or bottom edge.
    readFieldOrElement(value, "x", 1, rect.x);
    readFieldOrElement(value, "y", 2, rect.y);
    readFieldOrElement(value, "width|w", 3, rect.width);
    readFieldOrElement(value, "height|h", 4, rect.height);
    // The edge keys name the left, top, right and bottom edges whatever the sign of the size.
    float edge = 0.0f;
    // For width -10 and minX 0 the origin becomes 0 - (-10) = 10, so the rectangle spans 0 to 10.
    // With width 10 and maxX 20 the origin becomes 10. The maximum is applied after the minimum
    // and wins when both are given.
    if (value.readFloat("minX", edge))
        rect.x = rect.width >= 0 ? edge : edge - rect.width;
    if (value.readFloat("minY", edge))
        rect.y = rect.height >= 0 ? edge : edge - rect.height;
    if (value.readFloat("maxX", edge))
        rect.x = rect.width >= 0 ? edge - rect.width : edge;
    if (value.readFloat("maxY", edge))
        rect.y = rect.height >= 0 ? edge - rect.height : edge;
}

void vertexFromLua(const LuaVar& value, Vertex& vertex)
{
    if (!value.isTable())
        return;
    readFieldOrElement(value, "x", 1, vertex.x);
    readFieldOrElement(value, "y", 2, vertex.y);
    readFieldOrElement(value, "u", 3, vertex.u);
    readFieldOrElement(value, "v", 4, vertex.v);
    LuaVar color = value.getFirstOf("color");
    // A colour name is not accepted here: a text under color falls through to element 5, just as
    // an absent field does.
    if (!color.isNumber() && !color.isTable())
        color = value.getAt(5);
    if (color.isNumber() || color.isTable()) {
        colorFromLua(color, vertex.color);
        // A table colour changes the channels without the packed word, so the word is recomputed
        // here before the vertex is used.
        vertex.color.updatePacked();
    }
}

} // namespace Ovra
