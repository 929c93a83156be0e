// Graphics settings: the matrix pair, anchors and pivots, the colour setters and the
// description reader and writer.
#include "render/GraphicsSettings.h"

#include "lua/LuaTableRef.h"
#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using Testing::LuaFixture;

// Settings with a position and a frame size of their own.
class Placed : public GraphicsSettings
{
public:
    float getX() const override { return x; }
    float getY() const override { return y; }
    int getFrameWidth() const override { return width; }
    int getFrameHeight() const override { return height; }
    // Plain fields: writing them tells the settings nothing, so a test that moves a Placed after
    // its matrix was built has to call setMatrixDirty itself.
    float x = 0.0f;
    float y = 0.0f;
    // Read when an alignment is turned into a point, so the tests set the size before they call
    // setAnchorAlignment.
    int width = 0;
    int height = 0;
};

TEST(GraphicsSettings, DefaultsHaveNoTransform)
{
    Placed s;
    Matrix3x3 m(2.0f, 3.0f, 1.0f);
    const Matrix3x3 before = m;
    EXPECT_FALSE(s.applyLocalTransform(m));
    EXPECT_EQ(m, before);
    // AlphaChildren 0x400, TransformChildren 0x800 and UseAlpha 0x4000 together.
    EXPECT_EQ(s.getFlags(), 0x4C00u);
    EXPECT_TRUE(s.isPivotLinked());
    EXPECT_EQ(s.getColor().packed, 0xFFFFFFFFu);
}

TEST(GraphicsSettings, FullTurnIsNoRotationAndAQuarterTurnsAboutThePivot)
{
    Placed s;
    s.setRotation(6.2831855f);
    EXPECT_FALSE(s.hasTransform());

    s.setRotation(1.5707964f);
    s.setPivotPoint(5, 5);
    // This call also brings the matrix up to date, which the next read relies on: getLocalToParent
    // returns the cached one as it stands.
    ASSERT_TRUE(s.hasTransform());
    const PointF p = s.getLocalToParent().transformPoint({0, 0});
    // Seen from the pivot (5, 5) the origin lies at (-5, -5); a clockwise quarter turn on the
    // y-down screen takes that to (5, -5), which is (10, 0) once the pivot is added back.
    EXPECT_NEAR(p.x, 10.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    const PointF back = s.getParentToLocal().transformPoint(p);
    EXPECT_NEAR(back.x, 0.0f, 1e-4f);
    EXPECT_NEAR(back.y, 0.0f, 1e-4f);
}

TEST(GraphicsSettings, PositionAndAnchorPlaceTheRectangle)
{
    Placed s;
    s.width = s.height = 10;
    s.x = 100;
    s.y = 50;
    s.setMatrixDirty();
    s.setAnchorAlignment(Anchor::Center);
    Matrix3x3 m;
    // The anchor of a 10 by 10 frame is (5, 5), so the point (5, 5) is first moved to (0, 0) by
    // the anchor and then to (100, 50) by the position.
    EXPECT_TRUE(s.applyLocalTransform(m));
    // The centre of the rectangle lands on the position.
    const PointF c = m.transformPoint({5, 5});
    EXPECT_FLOAT_EQ(c.x, 100.0f);
    EXPECT_FLOAT_EQ(c.y, 50.0f);
}

TEST(GraphicsSettings, LinkedPivotFollowsTheAnchorUntilUnlinked)
{
    Placed s;
    s.width = s.height = 5;
    s.setAnchorAlignment(Anchor::Center);
    // Half of 5 is 2.5, which the anchor rounds down to 2; the linked pivot takes the rounded
    // point.
    EXPECT_EQ(s.getAnchor().x, 2.0f);
    EXPECT_EQ(s.getPivot().x, 2.0f);
    EXPECT_EQ(s.getPivot().y, 2.0f);

    s.setPivotPoint(1, 1);
    EXPECT_FALSE(s.isPivotLinked());
    s.setAnchorAlignment(Anchor::BottomRight);
    // The bottom right point lies at the full size, 5, and not at the last pixel, 4. The pivot
    // keeps its 1 because setPivotPoint unlinked it.
    EXPECT_EQ(s.getAnchor().x, 5.0f);
    EXPECT_EQ(s.getPivot().x, 1.0f);
    s.setLinkPivot(true);
    EXPECT_EQ(s.getPivot().x, 1.0f); // linking copies nothing by itself
    // With the link back, the next anchor change is what carries the pivot along, its type as well
    // as its point.
    s.setAnchorAlignment(Anchor::TopLeft);
    EXPECT_EQ(s.getPivot().type, Anchor::TopLeft);
    EXPECT_EQ(s.getPivot().x, 0.0f);
}

TEST(GraphicsSettings, AMoveRebuildsOnlyTheTranslationYetMatchesAFreshBuild)
{
    struct Shape
    {
        const char* name;
        float rotation, scaleX, scaleY, skewX, pivotX, anchorX;
    };
    const Shape shapes[] = {
        {"plain", 0, 1, 1, 0, 0, 0},
        {"scaled", 0, 2.5f, 0.5f, 0, 3, 0},
        {"turned", 0.7f, 1, 1, 0, 12, 0},
        {"skewed", 0, 1, 1, 0.3f, 5, 2},
        {"everything", -1.1f, 1.5f, 3, 0.2f, 7, 4},
    };
    // From a position, to one off the origin, to the origin itself and back out.
    const PointF moves[] = {{10.25f, -3.5f}, {0.0f, 0.0f}, {-700.125f, 33.0f}};
    for (const Shape& shape : shapes) {
        auto place = [&shape](Placed& p) {
            p.setRotation(shape.rotation);
            p.setScaleX(shape.scaleX);
            p.setScaleY(shape.scaleY);
            p.setSkewX(shape.skewX);
            // Setting the pivot unlinks it, so the anchor set on the next line does not overwrite
            // it.
            p.setPivotPoint(shape.pivotX, 6);
            p.setAnchorPoint(shape.anchorX, 1);
        };
        Placed moving;
        place(moving);
        moving.x = 1;
        moving.y = 2;
        // Builds the shape once at (1, 2). From here on only setMatrixDirty is called, so each
        // later build may reuse the shape and replace just the translation, while fresh has to
        // build everything.
        moving.updateMatrix();
        for (const PointF& to : moves) {
            moving.x = to.x;
            moving.y = to.y;
            moving.setMatrixDirty();
            Placed fresh;
            place(fresh);
            fresh.x = to.x;
            fresh.y = to.y;
            // Asked first because it updates both cached matrices that the next line compares.
            EXPECT_EQ(moving.hasTransform(), fresh.hasTransform()) << shape.name << " " << to.x;
            EXPECT_EQ(moving.getLocalToParent(), fresh.getLocalToParent()) << shape.name << " " << to.x;
            EXPECT_EQ(moving.getParentToLocal(), fresh.getParentToLocal()) << shape.name << " " << to.x;
        }
    }
}

// The move a context draws a sprite by is kept from the matrix build: after each change it
// must still be the matrix and anchor applied to the origin.
TEST(GraphicsSettings, TheKeptMoveFollowsEveryChangeOfMatrixAndAnchor)
{
    using Change = void (*)(Placed&);
    // The changes run in this order on one object and add up, so each starts from the state the
    // earlier ones left. After "moved" to (40.5, -3), "anchored" at (6, 2) gives a move of (34.5,
    // -5).
    const std::pair<const char*, Change> changes[] = {
        {"moved",
         [](Placed& p) {
             p.x = 40.5f;
             p.y = -3.0f;
             p.setMatrixDirty();
         }},
        {"anchored", [](Placed& p) { p.setAnchorPoint(6, 2); }},
        {"anchor alignment", [](Placed& p) { p.setAnchorAlignment(Anchor::Center); }},
        {"anchor back at the origin", [](Placed& p) { p.setAnchorPoint(0, 0); }},
        {"anchored below only", [](Placed& p) { p.setAnchorPoint(0, 3); }},
        {"copied from an anchored one",
         [](Placed& p) {
             // Only the settings are copied, not x and y, so p stays at (40.5, -3) and the anchor
             // (5, 7) makes the move (35.5, -10).
             Placed other;
             other.setAnchorPoint(5, 7);
             p.copyFrom(other);
         }},
        {"anchor of a sub-pixel", [](Placed& p) { p.setAnchorPoint(0.0005f, 0.0f); }},
        {"turned", [](Placed& p) { p.setRotation(0.5f); }},
        {"turned back", [](Placed& p) { p.setRotation(0.0f); }},
        {"scaled", [](Placed& p) { p.setScale(2.0f); }},
        {"reset", [](Placed& p) { p.reset(); }},
        {"to the origin",
         [](Placed& p) {
             p.x = 0.0f;
             p.y = 0.0f;
             p.setMatrixDirty();
         }},
    };
    Placed p;
    p.width = 20;
    p.height = 10;
    p.x = 3;
    p.y = 4;
    for (const auto& [name, change] : changes) {
        change(p);
        float dx = 0.0f;
        float dy = 0.0f;
        // Called before applyLocalTransform so that localTranslation itself meets the dirty matrix
        // and has to rebuild it; the other order would hide a change that failed to mark it.
        const bool moveOnly = p.localTranslation(dx, dy);
        Matrix3x3 m;
        p.applyLocalTransform(m);
        // The diagonal is one and the other two shape entries are zero, which leaves only the
        // translation in m2 and m5.
        const bool translation = m.m0 == 1.0f && m.m4 == 1.0f && m.m1 == 0.0f && m.m3 == 0.0f;
        EXPECT_EQ(moveOnly, translation) << name;
        if (moveOnly && translation) {
            EXPECT_EQ(dx, m.m2) << name;
            EXPECT_EQ(dy, m.m5) << name;
        }
    }
}

TEST(GraphicsSettings, TheUnitTileIsKnownThroughSetCopyAndReset)
{
    Placed p;
    EXPECT_TRUE(p.hasUnitTile());
    p.setTileRect(RectF{0.0f, 0.0f, 2.0f, 1.0f});
    EXPECT_FALSE(p.hasUnitTile());
    Placed copy;
    copy.copyFrom(p);
    EXPECT_FALSE(copy.hasUnitTile());
    // The answer must follow the rectangle's values in both directions, so setting the unit square
    // again turns it back on without a reset.
    p.setTileRect(RectF{0.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_TRUE(p.hasUnitTile());
    copy.reset();
    EXPECT_TRUE(copy.hasUnitTile());
}

TEST(GraphicsSettings, TheInverseFollowsChangesMadeAfterItWasLastRead)
{
    Placed s;
    s.x = 5;
    s.setRotation(0.5f);
    // A copy, not a reference: getParentToLocal hands out the cached member, which the later read
    // rebuilds in place.
    const Matrix3x3 first = s.getParentToLocal();
    s.setRotation(0.0f);
    s.x = 8;
    s.setMatrixDirty();
    Matrix3x3 expected;
    // With the rotation gone the matrix is a plain move by (8, 0), whose inverse moves by -8.
    // Nothing reads the forward matrix in between, so reading the inverse must update both.
    expected.m2 = -8.0f;
    EXPECT_NE(s.getParentToLocal(), first);
    EXPECT_EQ(s.getParentToLocal(), expected);
}

TEST(GraphicsSettings, ColourSettersKeepOrReplaceAlpha)
{
    Placed s;
    s.setAlpha(0.5f);
    // Color takes alpha first. The 1.0 alpha given here is dropped and the earlier 0.5 stays,
    // packed as 0x80 (127.5 rounded up).
    s.setColor(Color(1.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(s.getColor().packed, 0x80FF0000u);
    s.setColor32(Color(0.25f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(s.getColor().packed, 0x4000FF00u);
    s.setColorPacked(0xFF0000FFu);
    EXPECT_FLOAT_EQ(s.getColor().a, 1.0f);
    EXPECT_FLOAT_EQ(s.getColor().b, 1.0f);
}

TEST(GraphicsSettings, CopyAndResetTheDrawingState)
{
    Placed a;
    a.setScale(2.0f);
    a.setFlipVertical(true);
    a.setBlendMode(3);
    a.setFlag(GraphicsSettings::RoundPos, true);
    // Built by hand because setAnchorAlignment takes only a type and could not turn roundDown off.
    // The flag travels through setAnchor and copyFrom, so b holds false before its reset.
    Anchor noRound;
    noRound.type = Anchor::Center;
    noRound.roundDown = false;
    a.setAnchor(noRound);
    Placed b;
    b.copyFrom(a);
    EXPECT_EQ(b.getScaleX(), 2.0f);
    EXPECT_TRUE(b.isFlippedVertical());
    EXPECT_EQ(b.getBlendMode(), 3);
    EXPECT_TRUE(b.hasFlag(GraphicsSettings::RoundPos));

    b.reset();
    EXPECT_EQ(b.getScaleX(), 1.0f);
    EXPECT_FALSE(b.isFlippedVertical());
    EXPECT_EQ(b.getFlags(), 0x4C00u);
    EXPECT_FALSE(b.getAnchor().roundDown); // kept through a reset
}

// Adds to the Lua fixture a way to see what writeSetup produces, as a table in the fixture's own
// state.
class GraphicsSettingsLua : public LuaFixture
{
protected:
    LuaVar describe(const GraphicsSettings& s)
    {
        LuaVar desc = LuaVar::newTable(m_state.get());
        s.writeSetup(desc);
        return desc;
    }
};

TEST_F(GraphicsSettingsLua, ColourKeysSetAlphaOnlyWhereTheyShould)
{
    struct Case
    {
        const char* desc;
        uint32_t packed;
    };
    // The alpha inside a color table is ignored, so the third case keeps 0.5 from the alpha key.
    // In the fourth, color32 sets alpha to 0.5 and red to 0, then color replaces all of red, green
    // and blue: the channels it leaves out read as full, so red returns to FF and only green is 0.
    // A value that is no colour, such as true, ends as white.
    const Case cases[] = {
        {"{color32 = 0x80FF0000}", 0x80FF0000u},
        {"{color = 'red', alpha = 0.5}", 0x80FF0000u},
        {"{alpha = 0.5, color = {a = 0.25}}", 0x80FFFFFFu},
        {"{color32 = {a = 0.5, r = 0}, color = {g = 0}}", 0x80FF00FFu},
        {"{color = true}", 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        // New settings for each case, so no colour carries over from the one before.
        Placed s;
        s.readSetup(eval(c.desc));
        EXPECT_EQ(s.getColor().packed, c.packed) << c.desc;
    }
}

TEST_F(GraphicsSettingsLua, ReadsTransformNamesAndFlags)
{
    Placed s;
    s.readSetup(eval("{anchor = 'center', pivot = {x = 3, y = 4}, rotation = 90, scale = {x = 2},"
                     " tileRect = {0, 0, 2, 2}, blendMode = 'additive', draw = 'lines',"
                     " roundPos = true, alphaChildren = false, useAlpha = 1}"));
    EXPECT_EQ(s.getAnchor().type, Anchor::Center);
    EXPECT_EQ(s.getPivot().type, Anchor::Custom);
    EXPECT_EQ(s.getPivot().x, 3.0f);
    EXPECT_FALSE(s.isPivotLinked());
    // Descriptions give degrees, while the settings hold radians.
    EXPECT_NEAR(s.getRotation(), 1.5707964f, 1e-6f);
    EXPECT_EQ(s.getScaleX(), 2.0f);
    EXPECT_EQ(s.getScaleY(), 0.0f); // a point without y reads 0
    EXPECT_EQ(s.getTileRect(), (RectF{0, 0, 2, 2}));
    EXPECT_EQ(s.getBlendMode(), 1);
    EXPECT_EQ(s.getDrawStyle(), GraphicsSettings::DrawLines);
    // The defaults 0x4C00 lose AlphaChildren (0x400) and gain RoundPos (0x8000); the number 1 for
    // useAlpha counts as on.
    EXPECT_EQ(s.getFlags(), 0x4000u | 0x800u | 0x8000u);

    struct FlipCase
    {
        const char* desc;
        uint32_t bits;
    };
    const FlipCase flips[] = {{"{flip = 'both'}", 3},
                              {"{flip = 'none'}", 0},
                              {"{flip = 'sideways'}", 0},
                              {"{flip = 'horizontal'}", 1}};
    // One object reads all the descriptions, starting from the vertical bit, so each name has to
    // replace the earlier bits and not add to them: 2 becomes 3, 0, 0 and then 1.
    Placed f;
    f.setFlipVertical(true);
    for (const FlipCase& c : flips) {
        f.readSetup(eval(c.desc));
        EXPECT_EQ(f.getFlipBits(), c.bits) << c.desc;
    }
}

TEST_F(GraphicsSettingsLua, WritesOnlyWhatDiffersFromTheDefaults)
{
    Placed s;
    LuaVar desc = describe(s);
    // linkPivot is the one key written even when it holds its default.
    EXPECT_EQ(desc.countEntries(), 1);
    EXPECT_TRUE(desc["linkPivot"].toBool());

    s.setRotation(1.5707964f);
    s.setScaleX(2.0f);
    s.setAlpha(0.5f);
    s.setFlipHorizontal(true);
    s.setFlipVertical(true);
    s.setFlag(GraphicsSettings::UseAlpha, false);
    s.setAnchorAlignment(Anchor::Center);
    desc = describe(s);
    EXPECT_NEAR(desc["rotation"].toNumber(), 90.0f, 1e-4f);
    EXPECT_EQ(desc["scaleX"].toNumber(), 2.0f);
    EXPECT_TRUE(desc["scaleY"].isNil());
    // Alpha has a key of its own, so a changed alpha over white red, green and blue writes no
    // color.
    EXPECT_EQ(desc["alpha"].toNumber(), 0.5f);
    EXPECT_TRUE(desc["color"].isNil());
    EXPECT_TRUE(desc["flip"] == "both");
    // UseAlpha is on by default, so switching it off is the difference that must be written, as an
    // explicit false.
    EXPECT_TRUE(desc["useAlpha"] == false);
    // An aligned anchor is written by name and not as a point, so the reader can work the point
    // out from its own size.
    EXPECT_TRUE(desc["anchor"] == "center");

    // What was written reads back to the same state.
    Placed copy;
    copy.readSetup(desc);
    EXPECT_EQ(copy.getFlags(), s.getFlags());
    EXPECT_EQ(copy.getColor().packed, s.getColor().packed);
    // Compared with a tolerance because the angle went from radians to degrees and back.
    EXPECT_NEAR(copy.getRotation(), s.getRotation(), 1e-6f);
    EXPECT_EQ(copy.getFlipBits(), 3u);
}

} // namespace
} // namespace Ovra
