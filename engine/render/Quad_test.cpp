// Quads: the Lua form, transforms and containment, colour and texture mapping, and the
// clipping against rectangles and fans.
#include "render/Quad.h"

#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Ovra {
namespace {

using Testing::LuaFixture;

// Pins down how quads are built, moved and cut, with expected numbers small enough to work out by
// hand. expectCorners compares positions corner by corner, rotationAbout makes the turned quads,
// and fanArea judges cut results by their area, so the checks do not depend on how many fans come
// out. The clip cases first check the verdict of classifyClip, then what clipFans delivers for
// plain rectangles and for turned quads.
void expectCorners(const Quad& q, std::initializer_list<PointF> corners, const char* what)
{
    int i = 0;
    for (const PointF& p : corners) {
        EXPECT_FLOAT_EQ(q.corner(i).x, p.x) << what << " corner " << i;
        EXPECT_FLOAT_EQ(q.corner(i).y, p.y) << what << " corner " << i;
        ++i;
    }
}

Matrix3x3 rotationAbout(float radians, float cx, float cy)
{
    Matrix3x3 m;
    m.setTransform({cx, cy}, 0.0f, 0.0f, radians, 1.0f, 1.0f, 0.0f, 0.0f);
    return m;
}

// The area covered by a clipped result (fans are convex, listed in one winding).
float fanArea(const QuadFans& fans)
{
    float area = 0.0f;
    for (const OvVector<Vertex>& fan : fans.fans()) {
        // Shoelace formula: for (0, 0), (10, 0), (0, 10) twice is 100 and the area 50. The modulo
        // closes the outline, and fabs makes the winding irrelevant.
        float twice = 0.0f;
        for (int i = 0; i < fan.size(); ++i) {
            const Vertex& a = fan[i];
            const Vertex& b = fan[(i + 1) % fan.size()];
            twice += a.x * b.y - b.x * a.y;
        }
        area += std::fabs(twice) * 0.5f;
    }
    return area;
}

class QuadLua : public LuaFixture
{};

TEST_F(QuadLua, ReadsTheRectangleThenSingleCornerParts)
{
    Quad q = Quad::fromLua(eval("{x = 10, y = 20, w = 30, h = 40}"));
    expectCorners(q, {{10, 20}, {40, 20}, {40, 60}, {10, 60}}, "rectangle");
    EXPECT_EQ(q.corner(1).u, 1.0f);
    EXPECT_EQ(q.corner(2).v, 1.0f);
    EXPECT_EQ(q.getBoundingRect(), (RectF{10, 20, 30, 40}));

    // [2] is c1 and names u alone, so its v and position still come from the rectangle.
    Quad u = Quad::fromLua(eval("{x = 10, y = 20, w = 30, h = 40, [2] = {u = 0.5}}"));
    EXPECT_EQ(u.corner(1).u, 0.5f);
    EXPECT_EQ(u.corner(1).v, 0.0f);
    expectCorners(u, {{10, 20}, {40, 20}, {40, 60}, {10, 60}}, "with u");

    Quad moved =
        Quad::fromLua(eval("{x = 0, y = 0, w = 10, h = 10, [3] = {x = 20, y = 30, color = 0x80FF0000}}"));
    // The bounds are measured from the corners, not taken from w and h: moving c2 to (20, 30)
    // makes them 20 by 30.
    EXPECT_EQ(moved.getBoundingRect(), (RectF{0, 0, 20, 30}));
    EXPECT_EQ(moved.corner(2).color.packed, 0x80FF0000u);
    EXPECT_FALSE(moved.isAxisAligned());
}

TEST(Quad, NegativeSizesNormaliseTheCornersButNotTheBounds)
{
    Quad q(RectF{10, 10, -4, 5});
    expectCorners(q, {{6, 10}, {10, 10}, {10, 15}, {6, 15}}, "negative width");
    EXPECT_EQ(q.getBoundingRect(), (RectF{10, 10, -4, 5}));
    EXPECT_TRUE(q.isEmpty());
    // The identity moves no corner but marks the bounds dirty, so they are measured afresh and the
    // width turns from -4 to 4.
    q.transform(Matrix3x3::Identity);
    EXPECT_EQ(q.getBoundingRect(), (RectF{6, 10, 4, 5}));
    EXPECT_FALSE(q.isEmpty());
}

TEST(Quad, MirroringKeepsTheStandardWindingAndContainment)
{
    Quad q(RectF{0, 0, 10, 10});
    // Negates x. Without the swap in transform the corners would run (0, 0), (-10, 0), (-10, 10),
    // (0, 10), the wrong way round for contains.
    Matrix3x3 mirror(-1.0f, 1.0f, 1.0f);
    q.transform(mirror);
    EXPECT_TRUE(q.isConvex());
    // c1 and c3 traded places, so the corners run the standard way again.
    expectCorners(q, {{0, 0}, {0, 10}, {-10, 10}, {-10, 0}}, "mirrored");
    EXPECT_TRUE(q.contains(-5, 5));
    EXPECT_FALSE(q.contains(5, 5));
}

TEST(Quad, RotatedContainmentFollowsTheEdges)
{
    Quad q(RectF{0, 0, 10, 10});
    // An eighth of a turn, so the box around the square is as wide as its diagonal: 10 times the
    // square root of 2.
    q.transform(rotationAbout(0.785398163f, 5, 5));
    EXPECT_FALSE(q.isAxisAligned());
    const RectF& b = q.getBoundingRect();
    EXPECT_NEAR(b.width, 14.142f, 0.01f);
    // Inside the bounding box, outside the diamond.
    EXPECT_FALSE(q.contains(b.x + 0.5f, b.y + 0.5f));
    EXPECT_TRUE(q.contains(5, 5));

    Quad axis(RectF{0, 0, 10, 10});
    axis.transform(rotationAbout(1.5707964f, 5, 5));
    // A point on an edge counts as inside.
    const Vertex& a = axis.corner(0);
    const Vertex& c = axis.corner(1);
    EXPECT_TRUE(axis.contains((a.x + c.x) * 0.5f, (a.y + c.y) * 0.5f));
}

TEST(Quad, ColourModulationAndTextureRectangles)
{
    Quad q(RectF{0, 0, 10, 10});
    q.setColor(Color(1.0f, 0.5f, 0.25f, 1.0f));
    const uint32_t before = q.corner(0).color.packed;
    q.modulateColor(Color::White);
    EXPECT_EQ(q.corner(0).color.packed, before);
    q.modulateColor(Color(0.5f, 1.0f, 1.0f, 1.0f));
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q.corner(i).color.a, 0.5f);
        EXPECT_EQ(q.corner(i).color.packed >> 24, 128u);
    }

    Quad t(RectF{0, 0, 10, 10});
    // Flip first, then map: u at c0 goes from 0 to 1 and on to 0.5 + 0.5 * 1 = 1.0, at c1 from 1
    // to 0 and on to 0.5.
    t.setTextureRect(RectF{0.5f, 0.0f, 0.5f, 1.0f}, true, false);
    EXPECT_FLOAT_EQ(t.corner(0).u, 1.0f);
    EXPECT_FLOAT_EQ(t.corner(1).u, 0.5f);
    EXPECT_FLOAT_EQ(t.corner(0).v, 0.0f);
    EXPECT_FLOAT_EQ(t.corner(3).v, 1.0f);
}

TEST(Quad, OutlineInsetCoversTheOutermostPixels)
{
    Quad q(RectF{0, 0, 10, 10});
    // c1 moves one to the left, c3 one up and c2 both, so the far sides lie on 9, the last of ten
    // pixels counted from 0.
    q.insetForLines();
    expectCorners(q, {{0, 0}, {9, 0}, {9, 9}, {0, 9}}, "inset");
}

TEST(QuadClip, ClassifiesAgainstRectanglesAndFans)
{
    ClipShape rect;
    rect.setRect(RectF{0, 0, 100, 100});
    Quad rotated(RectF{40, 40, 10, 10});
    // Turned by 0.3 about its centre, the square reaches about 6.25 to each side, from 38.75 to
    // 51.25, and stays inside the clip.
    rotated.transform(rotationAbout(0.3f, 45, 45));
    Quad large(RectF{-50, -50, 300, 300});
    large.transform(rotationAbout(0.3f, 100, 100));
    // dropShape takes away the rectangle and leaves the fans. Containment is then not checked, so
    // even a quad well inside is expected to be ClipPartial.
    ClipShape fansOnly = rect;
    fansOnly.dropShape();
    ClipShape nothing;

    struct Case
    {
        const char* what;
        Quad quad;
        const ClipShape* clip;
        int expected;
    };
    // A quad equal to the clip rectangle counts as contained, while one that only shares the edge
    // at x 100 does not count as intersecting.
    const Case cases[] = {
        {"inside", Quad(RectF{10, 10, 20, 20}), &rect, ClipNone},
        {"the whole rectangle", Quad(RectF{0, 0, 100, 100}), &rect, ClipNone},
        {"plain and outside", Quad(RectF{200, 10, 20, 20}), &rect, ClipHidden},
        {"plain and only touching", Quad(RectF{100, 10, 20, 20}), &rect, ClipHidden},
        {"plain and across", Quad(RectF{90, 10, 20, 20}), &rect, ClipPartial},
        {"zero size", Quad(RectF{200, 10, 0, 20}), &rect, ClipHidden},
        {"rotated inside", rotated, &rect, ClipNone},
        {"rotated across", large, &rect, ClipPartial},
        {"fans only", Quad(RectF{10, 10, 20, 20}), &fansOnly, ClipPartial},
        {"no shape at all", Quad(RectF{10, 10, 20, 20}), &nothing, ClipHidden},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyClip(c.quad, *c.clip), c.expected) << c.what;
}

TEST(QuadClip, PlainRectanglesAreCutWithTheirAttributes)
{
    Quad q(RectF{0, 0, 100, 100});
    q.cornerForWrite(1).color = Color(1.0f, 0.0f, 0.0f, 0.0f);
    ClipShape clip;
    clip.setRect(RectF{50, 0, 100, 100});
    // Differing colours make it no plain rectangle: it goes through the fans.
    QuadFans out;
    clipFans(q, clip, out, Vertex::MaskColor | Vertex::MaskTexture);
    EXPECT_FALSE(out.hasShape());
    EXPECT_NEAR(fanArea(out), 5000.0f, 0.5f);

    Quad plain(RectF{0, 0, 100, 100});
    // out still holds the fans of the first cut; clipFans empties it, so only the rectangle may
    // remain.
    clipFans(plain, clip, out, Vertex::MaskColor | Vertex::MaskTexture);
    ASSERT_TRUE(out.hasShape());
    EXPECT_FALSE(out.hasFans());
    const Quad& cut = *out.shape();
    expectCorners(cut, {{50, 0}, {100, 0}, {100, 100}, {50, 100}}, "cut");
    EXPECT_FLOAT_EQ(cut.corner(0).u, 0.5f);
    EXPECT_FLOAT_EQ(cut.corner(1).u, 1.0f);
    EXPECT_FLOAT_EQ(cut.corner(2).v, 1.0f);

    ClipShape far;
    far.setRect(RectF{500, 500, 10, 10});
    clipFans(plain, far, out, Vertex::MaskColor);
    EXPECT_TRUE(out.isEmpty());
}

TEST(QuadClip, RotatedQuadsAreCutIntoFansCoveringTheVisiblePart)
{
    Quad diamond(RectF{0, 0, 10, 10});
    diamond.transform(rotationAbout(0.785398163f, 5, 5));
    ClipShape rightHalf;
    // The clip starts at the diamond's centre line and reaches past it on the other sides, so half
    // of its area of 100 remains.
    rightHalf.setRect(RectF{5, -10, 100, 100});
    ASSERT_EQ(classifyClip(diamond, rightHalf), ClipPartial);
    QuadFans out;
    clipFans(diamond, rightHalf, out, Vertex::MaskColor | Vertex::MaskTexture);
    EXPECT_FALSE(out.hasShape());
    ASSERT_TRUE(out.hasFans());
    EXPECT_NEAR(fanArea(out), 50.0f, 0.05f);
    for (const OvVector<Vertex>& fan : out.fans()) {
        // Fewer than three vertices would cover no area, so a fan left empty must have been
        // dropped.
        EXPECT_GE(fan.size(), 3);
        for (const Vertex& v : fan) {
            EXPECT_GE(v.x, 5.0f - 1e-4f);
            EXPECT_GE(v.u, -1e-4f);
            EXPECT_LE(v.u, 1.0f + 1e-4f);
        }
    }
}

} // namespace
} // namespace Ovra
