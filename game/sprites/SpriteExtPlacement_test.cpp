// Tests of ground placement and depth order: the world floor and its offsets, height z, the
// node position, the game layer's order as floors change (raised, lowered, equal, obsolete and
// plain siblings), what else moves the depth key, nested world coordinates, the floater
// position, placing by target and the text form.
#include "sprites/SpriteExt.h"

#include "render/Image.h"
#include "render/RecordingRenderer.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Names = std::vector<std::string>;
using Ovra::Anchor;
using Ovra::GameNode;
using Ovra::SmartPtr;

// Gives each test a fresh level whose game layer is the current one. That link matters: SpriteExt
// sorts siblings only when their parent is the current level's game layer, so without it each
// order check would see plain insertion order. The layer stands at 1000, 1000, which shows whether
// a coordinate includes it. Tests place sprites with standing(), change something that feeds the
// world floor, then read the sibling list back with order().
class SpriteExtPlacementTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        SpriteExt::registerLuaClass(m_state.get());
        renderer->init();
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        layer = SmartPtr<SpriteExt>(new SpriteExt(1000.0f, 1000.0f));
        level->setGameLayer(layer);
        // Must come before the first adoptChild, since both adoption and resorting compare the
        // parent with this level's game layer.
        currentLevel = level;
    }
    // Clears currentLevel first because it outlives the fixture. The layer and level are dropped
    // here, as the members would otherwise hold them until after the base TearDown.
    void TearDown() override
    {
        currentLevel = nullptr;
        layer = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    std::shared_ptr<Ovra::Image> makeImage(int w, int h)
    {
        return std::make_shared<Ovra::Image>(1, renderer->createTextureData("image", 1, w, h, false));
    }
    // A 20 x 40 sprite standing on its bottom edge at ground y, so its world floor is y.
    SpriteExt* standing(const char* name, float y, GameNode* parent = nullptr)
    {
        SmartPtr<SpriteExt> sprite(new SpriteExt(0.0f, y, makeImage(20, 40)));
        sprite->setName(name);
        // The anchor is part of the world floor, so it is set before adoption, where the key is
        // read: with y 300 it gives 300 - 40 + 40 = 300, against 340 for a top anchor.
        sprite->setAnchorAlignment(Anchor::Bottom);
        (parent ? parent : layer.get())->adoptChild(sprite.get());
        return sprite.get();
    }
    // Lists children from first to last, which in the game layer means rising world floor.
    // Obsolete children are listed too.
    Names order(GameNode* parent = nullptr) const
    {
        Names names;
        for (GameNode* child = (parent ? parent : layer.get())->getFirstChild(); child;
             child = child->getSibling())
            names.push_back(child->getName().bytes());
        return names;
    }

    std::shared_ptr<Ovra::RecordingRenderer> renderer = std::make_shared<Ovra::RecordingRenderer>();
    SmartPtr<Testing::TestLevel> level;
    SmartPtr<SpriteExt> layer;
};

TEST_F(SpriteExtPlacementTest, WorldFloorIsTheBottomEdgePlusTheFloorOffset)
{
    struct Case
    {
        int anchor;
        float floor;
        float worldFloor;
    };
    // The world floor is floor + y - anchor y + height. Center gives 0 + 300 - 20 + 40 = 320, and
    // TopLeft with -40 gives -40 + 300 - 0 + 40 = 300.
    const Case cases[] = {
        {Anchor::Bottom, 0.0f, 300.0f},       {Anchor::Bottom, -20.0f, 280.0f},
        {Anchor::BottomRight, 15.0f, 315.0f}, {Anchor::Center, 0.0f, 320.0f},
        {Anchor::TopLeft, -40.0f, 300.0f},
    };
    for (const Case& c : cases) {
        SmartPtr<SpriteExt> sprite(new SpriteExt(50.0f, 300.0f, makeImage(20, 40)));
        sprite->setAnchorAlignment(c.anchor);
        sprite->setFloor(c.floor);
        EXPECT_FLOAT_EQ(sprite->getWorldFloor(), c.worldFloor) << c.anchor << " " << c.floor;
        // The floor offset moves the depth key, not the picture.
        EXPECT_FLOAT_EQ(sprite->getY(), 300.0f);
        sprite->setWorldFloor(333.0f);
        EXPECT_FLOAT_EQ(sprite->getWorldFloor(), 333.0f);
        // setWorldFloor solves for the offset alone, so the offset moves by the same amount as the
        // key: for Center, 0 + 333 - 320 = 13.
        EXPECT_FLOAT_EQ(sprite->getFloor(), c.floor + 333.0f - c.worldFloor);
    }
}

TEST_F(SpriteExtPlacementTest, FloorOffsetSendsASpriteBehindOneItStoodInFrontOf)
{
    standing("a", 290.0f);
    SpriteExt* b = standing("b", 300.0f);
    EXPECT_EQ(order(), (Names{"a", "b"}));
    m_state->getGlobal("b") = b->getLuaObject();
    run("b.floor = -20");
    EXPECT_FLOAT_EQ(b->getWorldFloor(), 280.0f);
    EXPECT_EQ(eval("b.worldFloor").toNumber(), 280.0);
    // The key fell, so the walk starts at the first child: a's 290 is not below 280, and b lands
    // just before it.
    EXPECT_EQ(order(), (Names{"b", "a"}));
    EXPECT_FLOAT_EQ(b->getY(), 300.0f) << "the picture stays";
}

TEST_F(SpriteExtPlacementTest, HeightLiftsThePictureAndKeepsTheDepthOrder)
{
    SpriteExt* a = standing("a", 300.0f);
    standing("b", 310.0f);
    // setZ does no resorting, because z takes no part in the world floor.
    a->setZ(50.0f);
    EXPECT_FLOAT_EQ(a->getY(), 250.0f);
    EXPECT_FLOAT_EQ(a->getGroundY(), 300.0f);
    EXPECT_FLOAT_EQ(a->getWorldFloor(), 300.0f);
    EXPECT_EQ(order(), (Names{"a", "b"}));

    // The picture's y puts the ground point z below it.
    a->setY(400.0f);
    EXPECT_FLOAT_EQ(a->getGroundY(), 450.0f);
    EXPECT_FLOAT_EQ(a->getY(), 400.0f);
    // The key is now 450. It rose, so the walk starts at the sibling after a, passes b's 310 and
    // runs off the end.
    EXPECT_EQ(order(), (Names{"b", "a"}));
    a->setX(7.0f);
    EXPECT_FLOAT_EQ(a->getGroundX(), 7.0f);
    EXPECT_FLOAT_EQ(a->getX(), 7.0f);

    // x, then y with the height held before, then the new height.
    a->setXYZ(1.0f, 100.0f, 10.0f);
    EXPECT_FLOAT_EQ(a->getGroundY(), 150.0f);
    EXPECT_FLOAT_EQ(a->getY(), 140.0f);
    EXPECT_FLOAT_EQ(a->getZ(), 10.0f);
    EXPECT_EQ(order(), (Names{"a", "b"}));

    // The matrix follows the node position.
    a->updateMatrix();
    EXPECT_FLOAT_EQ(a->getLocalToParent().m5, 140.0f);
}

TEST_F(SpriteExtPlacementTest, ChangedFloorsFindTheirPlaceAmongTheOthers)
{
    struct Case
    {
        const char* what;
        const char* moved;
        float y;
        Names expected;
    };
    // A raised sprite is compared only with later siblings, a lowered one from the first child on.
    // Both stop at the first floor not below the key, so an equal floor ends up after the moved
    // sprite. With a raised to 250, b's 200 is passed and c's 300 stops the walk.
    const Case cases[] = {
        {"raised between the others", "a", 250.0f, {"b", "a", "c"}},
        {"raised past all", "a", 350.0f, {"b", "c", "a"}},
        {"raised to an equal floor stays behind it", "a", 200.0f, {"a", "b", "c"}},
        {"lowered to the front", "c", 50.0f, {"c", "a", "b"}},
        {"lowered between", "c", 150.0f, {"a", "c", "b"}},
        {"lowered to an equal floor goes behind it", "c", 200.0f, {"a", "c", "b"}},
        {"unchanged", "b", 200.0f, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        // Rebuilds the siblings for each case, so that no case starts from the order the last one
        // left.
        GameNode::destroyChildren(layer.get());
        standing("a", 100.0f);
        standing("b", 200.0f);
        standing("c", 300.0f);
        ASSERT_EQ(order(), (Names{"a", "b", "c"}));
        // The cast is not checked, so the name in a case has to be one of the three created above.
        dynamic_cast<SpriteExt*>(layer->findChild(c.moved, false))->setY(c.y);
        EXPECT_EQ(order(), c.expected) << c.what;
    }
}

TEST_F(SpriteExtPlacementTest, NewChildrenOfTheGameLayerGoInFrontOfEqualFloors)
{
    standing("a", 100.0f);
    standing("b", 300.0f);
    standing("c", 100.0f);
    standing("d", 200.0f);
    standing("e", 400.0f);
    // Adoption stops only at a greater floor, unlike a later move: c at 100 passes a's equal 100
    // and stops at b's 300. For e the walk reaches e itself, already last, and leaves it there.
    EXPECT_EQ(order(), (Names{"a", "c", "d", "b", "e"}));

    // Any other parent keeps the order children come in.
    SpriteExt* box = standing("box", 500.0f);
    standing("y", 300.0f, box);
    standing("x", 100.0f, box);
    EXPECT_EQ(order(box), (Names{"y", "x"}));
    // The call reaches SpriteExt's setter, but resorting returns early since box is not the game
    // layer.
    box->findChild("y", false)->setY(0.0f);
    EXPECT_EQ(order(box), (Names{"y", "x"}));
}

TEST_F(SpriteExtPlacementTest, ObsoleteSiblingsAreSkippedAndNeverMoved)
{
    SpriteExt* a = standing("a", 100.0f);
    SpriteExt* gone = standing("gone", 200.0f);
    standing("c", 300.0f);
    gone->setObsolete(true);
    // Its key becomes 300 + 200 = 500, higher than c's 300, yet the walk is refused for an
    // obsolete node.
    gone->setFloor(300.0f);
    EXPECT_EQ(order(), (Names{"a", "gone", "c"})) << "an obsolete sprite is not moved";
    a->setY(400.0f);
    EXPECT_EQ(order(), (Names{"gone", "c", "a"})) << "the obsolete 500 did not stop the walk";
    gone->setY(0.0f);
    EXPECT_EQ(order(), (Names{"gone", "c", "a"}));
    EXPECT_TRUE(gone->isObsolete());

    // Other nodes stand at floor 0.
    SmartPtr<GameNode> plain(new GameNode("plain"));
    GameNode::insertAsFirstChild(plain.get(), layer.get());
    a->setY(-10.0f);
    EXPECT_EQ(order(), (Names{"a", "plain", "gone", "c"}));
    a->setY(10.0f);
    // The walk passes plain's 0, skips gone although its floor is 300, and stops at c's 300.
    EXPECT_EQ(order(), (Names{"plain", "gone", "a", "c"}));
}

TEST_F(SpriteExtPlacementTest, NewPictureSizeAndAnchorMoveTheDepthKey)
{
    SpriteExt* a = standing("a", 100.0f);
    SpriteExt* b = standing("b", 110.0f);
    // Anchored at the top, a taller picture reaches further down.
    a->setAnchorAlignment(Anchor::TopLeft);
    EXPECT_FLOAT_EQ(a->getWorldFloor(), 140.0f);
    EXPECT_EQ(order(), (Names{"b", "a"}));
    b->setAnchorPoint(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(b->getWorldFloor(), 150.0f);
    EXPECT_EQ(order(), (Names{"a", "b"}));
    // The new picture has another full size, so setImage compares the key before and after: 100 +
    // 80 = 180 now exceeds b's 150.
    a->setImage(makeImage(20, 80));
    EXPECT_FLOAT_EQ(a->getWorldFloor(), 180.0f);
    EXPECT_EQ(order(), (Names{"b", "a"}));
    b->setAnchor(Anchor{Anchor::Bottom});
    // b's key drops to 110, but b is already the first child, so the walk ends before it compares
    // anything.
    EXPECT_EQ(order(), (Names{"b", "a"}));
    a->setImage(nullptr);
    // With no picture the height no longer adds to the key, which leaves the ground y of 100,
    // below b's 110.
    EXPECT_FLOAT_EQ(a->getWorldFloor(), 100.0f);
    EXPECT_EQ(order(), (Names{"a", "b"}));
}

TEST_F(SpriteExtPlacementTest, WorldCoordinatesAddTheEnclosingSpritesBelowTheGameLayer)
{
    SmartPtr<SpriteExt> outer(new SpriteExt(100.0f, 50.0f));
    SmartPtr<SpriteExt> inner(new SpriteExt(10.0f, 5.0f));
    outer->setZ(3.0f);
    inner->setZ(1.0f);
    outer->adoptChild(inner.get());
    layer->adoptChild(outer.get());
    m_state->getGlobal("inner") = inner->getLuaObject();
    // The sums stop below the game layer, so its 1000 is absent: 10 + 100, 5 + 50 and 1 + 3.
    EXPECT_TRUE(eval("inner.worldX == 110 and inner.worldY == 55 and inner.worldZ == 4").toBool());
    // Outside a level the chain goes on up.
    currentLevel = nullptr;
    // With no current level the layer counts as an ordinary enclosing sprite: 10 + 100 + 1000.
    EXPECT_FLOAT_EQ(inner->getWorldX(), 1110.0f);
    EXPECT_FLOAT_EQ(outer->getWorldX(), 1100.0f);
}

TEST_F(SpriteExtPlacementTest, FloaterPositionIsTheScreenLocationPlusItsOffset)
{
    SpriteExt* a = standing("a", 100.0f);
    a->setX(30.0f);
    m_state->getGlobal("a") = a->getLuaObject();
    run("a.floaterPosition = { 4, -60 }");
    // The screen location includes the layer: 1000 + 30 + 4 and 1000 + 100 - 60.
    EXPECT_TRUE(eval("a.floaterPosition.x == 1034 and a.floaterPosition.y == 1040").toBool());
    // A table that names only y leaves the x offset of 4 as it was.
    run("a.floaterPositionY = 5 a.floaterPosition = { y = 7 }");
    EXPECT_FLOAT_EQ(a->getFloaterX(), 4.0f);
    EXPECT_FLOAT_EQ(a->getFloaterY(), 7.0f);
    // Corners and centres of the picture, and the centre on the screen.
    EXPECT_TRUE(eval("a.topLeft.x == 20 and a.topLeft.y == 60 and a.center.x == 30 and a.center.y == 80 "
                     "and a.screenTopLeft.y == 60 and a.screenCenter.x == 1030 and a.screenCenter.y == 1080")
                    .toBool());
}

TEST_F(SpriteExtPlacementTest, LocationByTargetTakesPointsSpritesAndNames)
{
    SpriteExt* a = standing("a", 100.0f);
    SpriteExt* mark = standing("mark", 250.0f);
    mark->setX(40.0f);
    m_state->getGlobal("a") = a->getLuaObject();
    m_state->getGlobal("mark") = mark->getLuaObject();
    struct Case
    {
        const char* script;
        float x;
        float y;
    };
    // Here a missing coordinate becomes 0, whereas a partial floaterPosition keeps the old value.
    const Case cases[] = {
        {"a.locationByTarget = { 12, 34 }", 12.0f, 34.0f},
        {"a.locationByTarget = { y = 3 }", 0.0f, 3.0f},
        {"a.locationByTarget = mark", 40.0f, 250.0f},
        {"a.locationByTarget = 'mark'", 40.0f, 250.0f},
        // What names nothing is the origin.
        {"a.locationByTarget = 'nobody'", 0.0f, 0.0f},
        {"a.locationByTarget = 5", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Starts from a place no case expects, so an assignment that did nothing would fail.
        a->setLocation(-1.0f, -1.0f);
        run(c.script);
        EXPECT_FLOAT_EQ(a->getX(), c.x) << c.script;
        EXPECT_FLOAT_EQ(a->getY(), c.y) << c.script;
    }
    EXPECT_EQ(order(), (Names{"a", "mark"})) << "placed on the ground, and sorted";
}

TEST_F(SpriteExtPlacementTest, TextEndsWithTheWorldFloor)
{
    SmartPtr<SpriteExt> sprite(new SpriteExt(0.0f, 12.34f));
    const std::string text = sprite->toString().bytes();
    // Stops the test on a short text, where size() - 5 would wrap round and substr would throw.
    ASSERT_GE(text.size(), 5u);
    EXPECT_EQ(text.substr(text.size() - 5), "12.3 ");
}

} // namespace
} // namespace Cuv
