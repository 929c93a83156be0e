// Colours, anchors, points, rectangles and vertices read from and written to Lua values.
#include "lua/LuaValueTypes.h"
#include "testing/LuaTesting.h"

#include <gtest/gtest.h>
#include <string>

using namespace Ovra;

namespace {

// Adds a way to compare whole tables, so a test notices fields that should not have been written
// as well as those that should.
class LuaValueTypesTest : public Testing::LuaFixture
{
protected:
    // A table's fields as sorted "key=value" pairs, or the value itself when it is no table.
    std::string dump(const LuaVar& value)
    {
        // pairs visits keys in no fixed order; sorting the finished pairs gives one text for one
        // content, for example "b=0,g=0" for red. A value that is no table shows its type, as in
        // "string:bottomRight".
        const LuaVar f =
            eval("function(t) if type(t) ~= 'table' then return type(t) .. ':' .. tostring(t) end "
                 "local k = {} for key, v in pairs(t) do k[#k + 1] = tostring(key) .. '=' .. "
                 "tostring(v) end table.sort(k) return table.concat(k, ',') end");
        return f.call(value).toString().c_str();
    }
};

} // namespace

// Each case starts from a known colour so that untouched channels can be told apart. Rejected
// values start from red, since a result of white could also come from a reset.
TEST_F(LuaValueTypesTest, ColourFormsChangeOnlyWhatTheyGive)
{
    struct Case
    {
        const char* value;
        Color start;
        Color expected;
    };
    // When both spellings are given the first in the reader's key wins: alpha = 0.3 beats a = 0.7.
    // Elements count from alpha, so in the mixed case 0.25 is alpha and 0.75 is red.
    const Case cases[] = {
        {"{r = 0.2}", Color::White, Color(1, 0.2f, 1, 1)},
        {"{0.5, 1, 0, 0}", Color::White, Color(0.5f, 1, 0, 0)},
        {"{alpha = 0.3, a = 0.7}", Color::White, Color(0.3f, 1, 1, 1)},
        {"{a = 0.7, green = 0.1, b = 0}", Color::White, Color(0.7f, 1, 0.1f, 0)},
        {"{r = '0.5', 0.25, 0.75}", Color::White, Color(0.25f, 0.75f, 1, 1)}, // a numeric text is no number
        {"{red = 2, green = -1}", Color::White, Color(1, 2, -1, 1)},          // no clamping of channels
        {"4278255360", Color::White, Color::Green},                           // bytes FF 00 FF 00
        {"'grey'", Color::White, Color::Gray},
        {"'gray'", Color::White, Color::Gray},
        {"'magenta'", Color::White, Color::Magenta},
        {"'Gray'", Color::Red, Color::Red},
        {"'purple'", Color::Red, Color::Red},
        {"nil", Color::Red, Color::Red},
        {"true", Color::Red, Color::Red},
        {"print", Color::Red, Color::Red},
        {"{}", Color::Red, Color::Red},
    };
    for (const auto& c : cases) {
        Color color = c.start;
        colorFromLua(eval(c.value), color);
        EXPECT_EQ(color, c.expected) << c.value;
    }
}

// The packed word and the float channels are checked together: 0x80FFFFFF gives alpha 128 / 255
// and red 1. Numbers that do not fit the 64-bit range give a packed word of 0 instead of keeping
// the old colour.
TEST_F(LuaValueTypesTest, ColourNumbersArePackedWords)
{
    Color c;
    colorFromLua(eval("0x80FFFFFF"), c);
    EXPECT_EQ(c.packed, 0x80FFFFFFu);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    EXPECT_EQ(c.r, 1.0f);
    colorFromLua(eval("4278190080.9"), c); // truncated
    EXPECT_EQ(c.packed, 0xFF000000u);
    colorFromLua(eval("0x1FF0000FF"), c); // the low 32 bits
    EXPECT_EQ(c.packed, 0xFF0000FFu);
    colorFromLua(eval("-1"), c);
    EXPECT_EQ(c.packed, 0xFFFFFFFFu);
    colorFromLua(eval("0/0"), c); // not a number, and out of range: no undefined conversion
    EXPECT_EQ(c.packed, 0u);
    colorFromLua(eval("1e300"), c);
    EXPECT_EQ(c.packed, 0u);

    // A table leaves packed as it was; the holder brings it in step.
    Color t = Color::White;
    // Only the red channel has changed at this point, so the word still reads as white;
    // updatePacked then clears the red byte and gives 0xFF00FFFF.
    colorFromLua(eval("{r = 0}"), t);
    EXPECT_EQ(t.packed, 0xFFFFFFFFu);
    t.updatePacked();
    EXPECT_EQ(t.packed, 0xFF00FFFFu);
}

// What counts is being different from 1, so a channel above full is written as well: red 1.5 comes
// out as r=1.5, while alpha and blue at 1 are left out.
TEST_F(LuaValueTypesTest, ColourWritesOnlyChannelsBelowFull)
{
    struct Case
    {
        Color color;
        const char* written;
    };
    const Case cases[] = {{Color::White, ""},
                          {Color::Red, "b=0,g=0"},
                          {Color(0.25f, 1, 1, 1), "a=0.25"},
                          {Color(1, 1.5f, 0.5f, 1), "g=0.5,r=1.5"}};
    for (const auto& c : cases) {
        LuaVar target(m_state.get());
        colorToLua(c.color, target);
        EXPECT_EQ(dump(target), c.written);
        // Reading back starts from white because the absent channels stand for 1.
        Color back = Color::White;
        colorFromLua(target, back);
        EXPECT_EQ(back, c.color);
    }
    LuaVar number = eval("5");
    colorToLua(Color::Black, number);
    EXPECT_EQ(dump(number), "b=0,g=0,r=0") << "a value that is no table is replaced";
}

// Covers which form wins when a value mixes them. A text type beats a point, a type that is no
// text is ignored, and a point needs both coordinates.
TEST_F(LuaValueTypesTest, AnchorForms)
{
    struct Case
    {
        const char* value;
        int type;
        float x, y;
        bool roundDown;
    };
    // Names are case-sensitive, so 'Center' falls back to the default, which is top left and
    // rounds down. In {x = 3, 9, 4} the 9 at [1] is unused because x is named, and y comes from
    // [2].
    const Case cases[] = {
        {"'center'", Anchor::Center, 0, 0, true},
        {"'Center'", Anchor::TopLeft, 0, 0, true},
        {"{type = 'Center'}", Anchor::TopLeft, 0, 0, true},
        {"{type = 'center', x = 5, y = 5}", Anchor::Center, 0, 0, true},
        {"{type = 'bottom', roundDown = false}", Anchor::Bottom, 0, 0, false},
        {"{x = 3.7, y = 1.2}", Anchor::Custom, 3.7f, 1.2f, true},
        {"{3.7, 1.2}", Anchor::Custom, 3.7f, 1.2f, true},
        {"{x = 3, 9, 4}", Anchor::Custom, 3, 4, true},
        {"{x = 5}", Anchor::TopLeft, 0, 0, true},
        {"{y = 5}", Anchor::TopLeft, 0, 0, true},
        {"{type = 4, x = 1, y = 2}", Anchor::Custom, 1, 2, true},
        {"{roundDown = 0}", Anchor::TopLeft, 0, 0, true}, // only a boolean counts
        {"7", Anchor::TopLeft, 0, 0, true},
        {"nil", Anchor::TopLeft, 0, 0, true},
    };
    for (const auto& c : cases) {
        const Anchor a = anchorFromLua(eval(c.value));
        EXPECT_EQ(a.type, c.type) << c.value;
        EXPECT_EQ(a.x, c.x) << c.value;
        EXPECT_EQ(a.y, c.y) << c.value;
        EXPECT_EQ(a.roundDown, c.roundDown) << c.value;
    }
    Anchor custom = anchorFromLua(eval("{3.7, 1.2}"));
    // The coordinates stay 3.7 and 1.2 although roundDown is on.
    custom.computeOffset(100, 100);
    EXPECT_EQ(custom.x, 3.7f) << "a custom point is never rounded";
}

// The full form writes x and y even for a grid anchor, but reading stops at the type name, so only
// the type and the flag are compared after that round trip.
TEST_F(LuaValueTypesTest, AnchorWritesFullAndShortForms)
{
    struct Case
    {
        Anchor anchor;
        const char* full;
        const char* compact;
    };
    const Case cases[] = {
        {{Anchor::BottomRight, 10, 20, true},
         "roundDown=true,type=bottomRight,x=10,y=20",
         "string:bottomRight"},
        {{Anchor::BottomRight, 10, 20, false},
         "roundDown=false,type=bottomRight,x=10,y=20",
         "roundDown=false,type=bottomRight"},
        {{Anchor::Custom, 3.5f, 4, true}, "roundDown=true,x=3.5,y=4", "x=3.5,y=4"},
        {{Anchor::Custom, 3.5f, 4, false}, "roundDown=false,x=3.5,y=4", "roundDown=false,x=3.5,y=4"},
    };
    for (const auto& c : cases) {
        LuaVar full(m_state.get());
        anchorToLua(c.anchor, full);
        EXPECT_EQ(dump(full), c.full);
        const Anchor fullBack = anchorFromLua(full);
        EXPECT_EQ(fullBack.type, c.anchor.type);
        EXPECT_EQ(fullBack.roundDown, c.anchor.roundDown);

        // The target begins with fields of another form, so a leftover type or x would show up in
        // the dump.
        LuaVar compact = eval("{type = 'center', x = 1}"); // an earlier form never leaks through
        anchorToLuaCompact(c.anchor, compact);
        EXPECT_EQ(dump(compact), c.compact);
        Anchor back = anchorFromLua(compact);
        // A custom anchor survives the short form whole. A grid anchor loses its point there, 10
        // and 20 in these cases, so only type and flag can be compared.
        if (back.type == Anchor::Custom) {
            EXPECT_EQ(back, c.anchor);
        } else {
            EXPECT_EQ(back.type, c.anchor.type);
            EXPECT_EQ(back.roundDown, c.anchor.roundDown);
        }
    }
    LuaVar description = eval("{}");
    // The entry overload stores the result in the table that description refers to, which is why
    // the dump of the outer table shows it.
    anchorToLuaCompact(Anchor{Anchor::Center, 0, 0, true}, description["anchor"]);
    EXPECT_EQ(dump(description), "anchor=center");
}

TEST_F(LuaValueTypesTest, PointsReadNumbersAndWriteTables)
{
    struct Case
    {
        const char* value;
        PointF expected;
    };
    const Case cases[] = {
        {"{x = 1, y = 2}", {1, 2}}, {"{3, 4}", {3, 4}},  {"{x = 5}", {5, -1}}, {"{x = 'a', 6, 7}", {6, 7}},
        {"{y = 8, 9}", {9, 8}},     {"'1,2'", {-1, -1}}, {"nil", {-1, -1}}};
    for (const auto& c : cases) {
        // Starting at -1, -1 makes a part that was not read visible: {x = 5} gives 5, -1, and a
        // text or nil leaves both at -1.
        PointF p{-1, -1};
        pointFromLua(eval(c.value), p);
        EXPECT_EQ(p, c.expected) << c.value;
    }
    PointI i{0, 0};
    // Truncation goes toward zero on both sides, so -2.9 becomes -2 and not -3.
    pointFromLua(eval("{2.9, -2.9}"), i);
    EXPECT_EQ(i, (PointI{2, -2}));

    LuaVar target(m_state.get());
    pointToLua(PointF{1.5f, -2}, target);
    EXPECT_EQ(dump(target), "x=1.5,y=-2");
    LuaVar unset;
    pointToLua(PointF{1, 2}, unset); // no state: nothing to write into, and no fault
    EXPECT_TRUE(unset.isNil());
}

// An edge key moves the rectangle and keeps its size. With h = 4, minY = 3 sets y to 3, then maxY
// = 10 sets it to 10 - 4 = 6.
TEST_F(LuaValueTypesTest, RectanglesFollowTheEdgeKeys)
{
    struct Case
    {
        const char* value;
        RectF expected;
    };
    // With a negative width the origin is the right edge: maxX = 5 sets x straight to 5 and the
    // area runs from -5 to 5. The pair width = 3, w = 9 shows that the first spelling wins.
    const Case cases[] = {
        {"{1, 2, 3, 4}", {1, 2, 3, 4}},
        {"{x = 1, y = 2, width = 3, h = 4}", {1, 2, 3, 4}},
        {"{width = 3, w = 9}", {0, 0, 3, 0}},
        {"{x = 1, w = 10, maxX = 20}", {10, 0, 10, 0}},
        {"{w = -10, minX = 0}", {10, 0, -10, 0}},
        {"{w = -10, maxX = 5}", {5, 0, -10, 0}},
        {"{h = 4, minY = 3, maxY = 10}", {0, 6, 0, 4}}, // maxY wins, the height stays
        {"{h = -4, minY = 3}", {0, 7, 0, -4}},
        {"{x = '5', y = 6}", {0, 6, 0, 0}},
        {"{}", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        RectF r{};
        rectFromLua(eval(c.value), r);
        EXPECT_EQ(r, c.expected) << c.value;
    }
    // Unlike the cases above, this starts from a filled rectangle and shows that absent fields are
    // not reset to zero.
    RectF kept{1, 2, 3, 4};
    rectFromLua(eval("{y = 20}"), kept);
    EXPECT_EQ(kept, (RectF{1, 20, 3, 4}));
}

// One vertex is read into four times on purpose: each step sees what the steps before it left
// behind.
TEST_F(LuaValueTypesTest, VerticesKeepWhatIsNotGiven)
{
    Vertex v;
    v.u = 0.5f;
    vertexFromLua(eval("{x = 1, y = 2, v = 0.25}"), v);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.u, 0.5f);
    EXPECT_EQ(v.v, 0.25f);
    EXPECT_EQ(v.color, Color::White);

    // Element 5 holds a table with red alone; the other channels stay at the white the vertex
    // already had.
    vertexFromLua(eval("{10, 20, 0.1, 0.2, {r = 0}}"), v);
    EXPECT_EQ(v.x, 10.0f);
    EXPECT_EQ(v.u, 0.1f);
    EXPECT_EQ(v.color, Color(1, 0, 1, 1));
    EXPECT_EQ(v.color.packed, 0xFF00FFFFu) << "packed in step after a table colour";

    vertexFromLua(eval("{color = 0xFFFF0000}"), v);
    EXPECT_EQ(v.color, Color::Red);
    // The name does not block the fallback, so the packed green at [5] is used.
    vertexFromLua(eval("{color = 'blue', [5] = 0xFF00FF00}"), v);
    EXPECT_EQ(v.color, Color::Green) << "a name under 'color' is neither number nor table";
}
