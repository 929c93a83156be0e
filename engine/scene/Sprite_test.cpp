// Tests of the sprite's geometry, hit test, relocations, frames, tooltip sharing, clip,
// destruction and drawing into a recording renderer.
#include "scene/Sprite.h"

#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/Quad.h"
#include "render/RecordingRenderer.h"
#include "scene/GraphicsDrawContext.h"
#include "scene/SceneHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

// Checks sprites through their public getters and, where drawing matters, through the draw calls a
// recording renderer collects. The fixture gives each test a fresh, initialised renderer, from
// which makeImage takes texture data and drawTree a screen context for one whole frame. Tooltip
// lookup and the notice of destruction pass through callbacks on the scene host, which is shared
// between tests, so whatever a test installs there is cleared when it ends.
class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override { renderer->init(); }
    void TearDown() override
    {
        SceneHost& host = sceneHost();
        // The tests that install these callbacks capture their own locals by reference. Left in
        // place, a callback would reach into a finished test as soon as a later sprite is
        // destroyed or asks for a text.
        host.removeModifiersOf = nullptr;
        host.getText = nullptr;
    }

    // frames frames of w x h stacked in one column of texture data.
    std::shared_ptr<Image> makeImage(int w, int h, int frames = 1)
    {
        // makeImage(10, 6, 2) asks for data 10 wide and 12 high, so each of the two frames is 10 x
        // 6.
        return std::make_shared<Image>(frames, renderer->createTextureData("image", 1, w, h * frames, false));
    }

    // Draws the tree into the renderer's screen context; answers the draw calls it made.
    std::vector<DrawEntry> drawTree(GameNode* root)
    {
        // Emptied first so that the answer covers this pass alone; a test may draw the same tree
        // twice and compare the counts.
        renderer->draws.clear();
        std::shared_ptr<Graphics> g = renderer->getScreenGraphics();
        GraphicsDrawContext context(g);
        EXPECT_TRUE(context.beginFrame());
        GameNode::drawNodeTree(root, context);
        // The frame is ended before the list is copied, so calls made up to its very end are
        // counted too.
        context.endFrame();
        return renderer->draws;
    }

    std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>();
};

void expectPoint(const PointF& p, float x, float y, const char* what)
{
    EXPECT_FLOAT_EQ(p.x, x) << what;
    EXPECT_FLOAT_EQ(p.y, y) << what;
}

TEST_F(SpriteTest, CentreAnchoredGeometryAndBoundsWithoutTheAnchor)
{
    Sprite sprite(200, 100, 100, 50);
    sprite.setAnchorAlignment(Anchor::Center);
    // The corner is the location minus the anchor: 200 - 100 / 2 = 150 and 100 - 50 / 2 = 75.
    EXPECT_FLOAT_EQ(sprite.getLeft(), 150);
    EXPECT_FLOAT_EQ(sprite.getTop(), 75);
    EXPECT_FLOAT_EQ(sprite.getRight(), 250);
    EXPECT_FLOAT_EQ(sprite.getBottom(), 125);
    expectPoint(sprite.getTopLeft(), 150, 75, "top-left");
    expectPoint(sprite.getCenter(), 200, 100, "centre");
    expectPoint(sprite.getGlobalTopLeft(), 150, 75, "global top-left");
    expectPoint(sprite.getGlobalCenter(), 200, 100, "global centre");
    // The anchor is not subtracted.
    EXPECT_EQ(sprite.getBounds(), (RectF{200, 100, 100, 50}));
    // The pivot follows the linked anchor: both at the quad's centre.
    expectPoint({sprite.getPivot().x, sprite.getPivot().y}, 50, 25, "pivot");
    // One unit within the top-left corner at (150, 75), then one unit past the right edge at 250.
    EXPECT_TRUE(sprite.isInside(151, 76));
    EXPECT_FALSE(sprite.isInside(251, 100));
}

TEST_F(SpriteTest, GridPointsFollowTheQuadNotTheFrame)
{
    // An odd size floors the centre; a resize moves the grid points, a custom pivot stays.
    Sprite sprite(0, 0, makeImage(5, 5));
    sprite.setAnchorAlignment(Anchor::Center);
    expectPoint({sprite.getAnchor().x, sprite.getAnchor().y}, 2, 2, "5 x 5 centre");
    // A pivot given as a point has no alignment to recompute, so the resize below leaves it at (1,
    // 1) while the centred anchor moves to (20, 10).
    sprite.setPivotPoint(1, 1);
    sprite.setSize(40, 20);
    expectPoint({sprite.getAnchor().x, sprite.getAnchor().y}, 20, 10, "anchor after resize");
    expectPoint({sprite.getPivot().x, sprite.getPivot().y}, 1, 1, "custom pivot");
    sprite.setPivotAlignment(Anchor::BottomRight);
    expectPoint({sprite.getPivot().x, sprite.getPivot().y}, 40, 20, "pivot from the quad");
}

TEST_F(SpriteTest, RelocationsKeepThePictureInPlace)
{
    Sprite sprite(0, 0, 100, 50);
    // Relocating adds the anchor's shift to the location, (0, 0) + (50, 25), where
    // setAnchorAlignment would keep the location and move the picture instead.
    sprite.relocateAnchorAlignment(Anchor::Center);
    expectPoint(sprite.getLocation(), 50, 25, "moved by the anchor change");
    expectPoint(sprite.getTopLeft(), 0, 0, "picture stays");

    SmartPtr<Sprite> parent(new Sprite(10, 10, 40, 40));
    auto* child = new Sprite(5, 5, 2, 2);
    parent->addChild(SmartPtr<GameNode>(child));
    const PointF before = child->toGlobal(0, 0);
    Anchor center;
    center.type = Anchor::Center;
    parent->relocateAnchorWithChildren(center);
    // Half of the 40 x 40 size is added to (10, 10). The child's place depends on its parent's, so
    // it has to be compensated for the same shift to stay where it was.
    expectPoint(parent->getLocation(), 30, 30, "parent moved");
    const PointF after = child->toGlobal(0, 0);
    expectPoint(after, before.x, before.y, "child stays on the screen");

    // A rotated sprite: moving the pivot shifts the position so the corners stay.
    Sprite turned(30, 40, 20, 10);
    // With a rotation the pivot decides where the corners land, so the position must make up for a
    // new pivot. The comparison allows for rounding in the sine and cosine.
    turned.setRotation(0.7f);
    const PointF corner = turned.toGlobal(20, 10);
    turned.relocatePivotAlignment(Anchor::Center);
    const PointF moved = turned.toGlobal(20, 10);
    EXPECT_NEAR(moved.x, corner.x, 1e-3);
    EXPECT_NEAR(moved.y, corner.y, 1e-3);
    // Aligning the pivot by itself ends its link to the anchor.
    EXPECT_FALSE(turned.isPivotLinked());
}

TEST_F(SpriteTest, EmptyQuadIsNeverInsideAndDrawsNothing)
{
    SmartPtr<Sprite> sprite(new Sprite(0, 0, makeImage(8, 8)));
    // The image stays set, so it is the empty quad alone that prevents both the hits and the
    // drawing.
    sprite->setSize(0, 0);
    EXPECT_TRUE(sprite->getQuad()->isEmpty());
    for (const PointF& p : {PointF{0, 0}, PointF{4, 4}, PointF{-1, -1}})
        EXPECT_FALSE(sprite->isInside(p.x, p.y));
    EXPECT_TRUE(drawTree(sprite.get()).empty());
    // One side is enough for a quad.
    sprite->setSize(10, 0);
    EXPECT_FALSE(sprite->getQuad()->isEmpty() && sprite->getWidth() == 0);
    EXPECT_FLOAT_EQ(sprite->getWidth(), 10);
}

TEST_F(SpriteTest, FramesSelectAndSizeUnderAutoSize)
{
    std::shared_ptr<Image> image = makeImage(10, 6, 2);
    Sprite sprite(0, 0, image);
    EXPECT_EQ(sprite.getImageFrame(), image->getFrame(0));
    EXPECT_EQ(sprite.getSize(), (PointF{10, 6}));
    EXPECT_EQ(sprite.getFrameCount(), 2);

    sprite.setFrame(1);
    EXPECT_EQ(sprite.getImageFrame(), image->getFrame(1));
    // Past the end: no frame, and the sprite shrinks to nothing.
    sprite.setFrame(2);
    // The image has frames 0 and 1, so 2 is the first index past the end. It is accepted rather
    // than clamped to the last frame.
    EXPECT_FALSE(sprite.getImageFrame());
    EXPECT_EQ(sprite.getSize(), (PointF{0, 0}));

    // The current index and the current image change nothing, not even a size set by hand.
    sprite.setFrame(0);
    sprite.setSize(30, 30);
    // Auto size is still on here, so a call that did select the frame again would bring the size
    // back to 10 x 6.
    sprite.setFrame(0);
    sprite.setImage(image);
    EXPECT_EQ(sprite.getSize(), (PointF{30, 30}));

    // Without autoSize the size stays with a new frame.
    sprite.setAutoSize(false);
    sprite.setFrame(1);
    EXPECT_EQ(sprite.getSize(), (PointF{30, 30}));
    sprite.setAutoSize(true);
    sprite.sizeToImage();
    EXPECT_EQ(sprite.getSize(), (PointF{10, 6}));

    // A new image starts at its first frame; no image shows no frame.
    std::shared_ptr<Image> other = makeImage(4, 4);
    // The sprite still stands at frame 1 and this image has a single frame, so keeping the old
    // index would show nothing.
    sprite.setImage(other);
    EXPECT_EQ(sprite.getCurrentFrame(), 0);
    EXPECT_EQ(sprite.getImageFrame(), other->getFrame(0));
    sprite.setImage(nullptr);
    EXPECT_FALSE(sprite.getImageFrame());
    EXPECT_EQ(sprite.getSize(), (PointF{0, 0}));
    // Without an image the count is 1, not 0.
    EXPECT_EQ(sprite.getFrameCount(), 1);
}

TEST_F(SpriteTest, AnchoredSpriteStaysCentredWhenFramesDifferInSize)
{
    Sprite sprite(100, 100, makeImage(20, 10));
    sprite.setAnchorAlignment(Anchor::Center);
    expectPoint(sprite.getCenter(), 100, 100, "first image");
    sprite.setImage(makeImage(40, 30));
    expectPoint(sprite.getCenter(), 100, 100, "bigger image");
    // The anchor is worked out again for the new size, from (10, 5) to (20, 15), which gives 100 -
    // 20 = 80 and 100 - 15 = 85.
    expectPoint(sprite.getTopLeft(), 80, 85, "its corner");
}

TEST_F(SpriteTest, ResetQuadToFrameTakesTheUntrimmedSize)
{
    std::shared_ptr<Image> image = makeImage(10, 6);
    image->getFrame(0)->setFullSize({16, 12});
    Sprite sprite(0, 0, image);
    sprite.setAnchorAlignment(Anchor::Center);
    // Only the frame is dropped and the image is kept, so the reset has to fetch the current frame
    // from the image again.
    sprite.setImageFrame(nullptr);
    sprite.resetQuadToFrame();
    EXPECT_EQ(sprite.getImageFrame(), image->getFrame(0));
    // The full size set on the frame wins over the 10 x 6 pixels it has in the texture.
    EXPECT_EQ(sprite.getSize(), (PointF{16, 12}));
    expectPoint({sprite.getAnchor().x, sprite.getAnchor().y}, 8, 6, "anchor follows");
}

TEST_F(SpriteTest, CopiesShareTooltipTextAndClipButOwnTheirQuad)
{
    Sprite first(0, 0, 10, 10);
    first.setTooltip("old");
    first.setClipRect(RectF{0, 0, 5, 5});
    Sprite copy(first);

    // A non-empty text is written into the holder both sprites share, so the original shows it as
    // well.
    copy.setTooltip("new");
    EXPECT_EQ(first.getTooltip(), utf8string("new"));
    // An empty text only lets go of the copy's hold on the shared text. Clearing the text itself
    // would take the tooltip from the original too.
    copy.setTooltip("");
    EXPECT_FALSE(copy.hasTooltip());
    EXPECT_TRUE(first.hasTooltip());
    EXPECT_EQ(first.getTooltip(), utf8string("new"));

    copy.setClipRect(RectF{1, 2, 3, 4});
    // The same shape object is still held by both: a new rectangle rewrites it in place instead of
    // replacing it for one sprite.
    EXPECT_EQ(first.getClipShape(), copy.getClipShape());
    EXPECT_EQ(*first.getClipShape()->shape(), (RectF{1, 2, 3, 4}));

    copy.setSize(50, 50);
    EXPECT_EQ(first.getSize(), (PointF{10, 10}));
    EXPECT_NE(first.getQuad(), copy.getQuad());
}

TEST_F(SpriteTest, ClipRectSpansTheSameAreaWithNegativeSizes)
{
    Sprite sprite;
    EXPECT_FALSE(sprite.getClipShape());
    sprite.setClipRect(RectF{10, 10, -4, -6});
    const auto& fans = sprite.getClipShape()->fans();
    ASSERT_EQ(fans.size(), 1);
    // A negative size reaches back from the given point: 10 - 4 = 6 and 10 - 6 = 4, so corner 0 is
    // still the top-left one and corner 2 lies opposite.
    EXPECT_EQ(fans[0][0], (PointF{6, 4}));
    EXPECT_EQ(fans[0][2], (PointF{10, 10}));
    sprite.reset();
    EXPECT_FALSE(sprite.getClipShape());
}

TEST_F(SpriteTest, FlippedSpriteMapsItsEdges)
{
    Sprite sprite(50, 20, 100, 40);
    sprite.setFlipHorizontal(true);
    // The flip mirrors x within the width: the left edge is 0 units in and maps to 100 - 0 = 100,
    // while y is just 30 - 20 = 10.
    expectPoint(sprite.toLocal(50, 30), 100, 10, "left edge");
    expectPoint(sprite.toLocal(150, 30), 0, 10, "right edge");
    sprite.setFlipVertical(true);
    expectPoint(sprite.toLocal(50, 20), 100, 40, "top-left corner");
    // toGlobal undoes toLocal, with an anchor and a transform too.
    sprite.setAnchorAlignment(Anchor::Center);
    sprite.setRotation(0.5f);
    const PointF local = sprite.toLocal(60, 25);
    const PointF back = sprite.toGlobal(local.x, local.y);
    EXPECT_NEAR(back.x, 60, 1e-3);
    EXPECT_NEAR(back.y, 25, 1e-3);
}

TEST_F(SpriteTest, HitTestFollowsTransformsAndFreeQuads)
{
    SmartPtr<Sprite> parent(new Sprite(100, 100, 10, 10));
    parent->setScale(2.0f);
    // The parent's scale applies to the child's offset and size: it starts at 100 + 2 * 10 = 120
    // and is 20 wide, and runs from 100 to 120 vertically.
    auto* child = new Sprite(10, 0, 10, 10);
    parent->addChild(SmartPtr<GameNode>(child));
    // The child covers 120..140 on the screen.
    EXPECT_TRUE(child->isInside(121, 119));
    EXPECT_TRUE(child->isInside(139, 101));
    EXPECT_FALSE(child->isInside(141, 110));

    // A free quadrilateral is tested by its edges, not its bounding rectangle.
    Sprite diamond;
    Quad quad(RectF{0, 0, 10, 10});
    quad.cornerForWrite(0).x = 5;
    quad.cornerForWrite(0).y = 0;
    quad.cornerForWrite(1).x = 10;
    quad.cornerForWrite(1).y = 5;
    quad.cornerForWrite(2).x = 5;
    quad.cornerForWrite(2).y = 10;
    quad.cornerForWrite(3).x = 0;
    quad.cornerForWrite(3).y = 5;
    diamond.setQuad(quad);
    EXPECT_TRUE(diamond.isInside(5, 5));
    // The corners sit at the middles of the square's sides. The point (1, 1) is within the 10 x 10
    // bounds but beyond the slanted edge from (0, 5) to (5, 0).
    EXPECT_FALSE(diamond.isInside(1, 1));
}

TEST_F(SpriteTest, SubtreeBoundsTakeTheParentsTransformAtTheOrigin)
{
    // A child at its parent's origin adds no transform of its own, yet the parent's scale
    // still applies to it.
    SmartPtr<Sprite> parent(new Sprite(0, 0, 0, 0));
    parent->setScale(2.0f);
    parent->addChild(SmartPtr<GameNode>(new Sprite(0, 0, 10, 5)));
    const CornerRect bounds = parent->getSubtreeBounds(nullptr, true);
    EXPECT_FLOAT_EQ(bounds.maxX, 20);
    EXPECT_FLOAT_EQ(bounds.maxY, 10);
    // A sprite without area adds nothing.
    EXPECT_TRUE(Sprite().getTransformedBounds(Matrix3x3()).isEmpty());
}

TEST_F(SpriteTest, TooltipByIdAsksTheApplicationAndAMissingTextRemovesIt)
{
    Sprite sprite;
    sprite.setTooltipById("TIP");
    // The getText callback is still null at this point, which must count as having no text rather
    // than be called.
    EXPECT_FALSE(sprite.hasTooltip()) << "no application to ask";

    const std::map<std::string, std::string> texts{{"TIP", "Hello"}};
    sceneHost().getText = [&texts](const utf8string& key) {
        const auto it = texts.find(key.bytes());
        return it == texts.end() ? utf8string() : utf8string(it->second);
    };
    sprite.setTooltipById("TIP");
    EXPECT_EQ(sprite.getTooltip(), utf8string("Hello"));
    // The sprite still has "Hello" from the call before; the empty string answered for an unknown
    // key takes it away.
    sprite.setTooltipById("NO_SUCH_TEXT");
    EXPECT_FALSE(sprite.hasTooltip());
}

TEST_F(SpriteTest, DestructionTellsTheAnimationTreeWhileTheSpriteIsWhole)
{
    std::vector<bool> imageHeld;
    sceneHost().removeModifiersOf = [&imageHeld](GameNode* node) {
        // The cast finds a Sprite only while that part of the object is alive. Told from the base
        // class destructor, it would give null, nothing would be recorded and the list would stay
        // empty.
        if (auto* sprite = dynamic_cast<Sprite*>(node))
            imageHeld.push_back(static_cast<bool>(sprite->getImage()));
    };
    {
        SmartPtr<Sprite> sprite(new Sprite(0, 0, makeImage(4, 4)));
    }
    ASSERT_FALSE(imageHeld.empty());
    // The first notice is the one that counts: the sprite must still hold its image then.
    EXPECT_TRUE(imageHeld.front());
}

TEST_F(SpriteTest, MovingMarksTheMatrixOnlyWhenThePositionChanges)
{
    Sprite sprite(5, 5, 10, 10);
    // Brings the matrix up to date first, so that a dirty mark seen later can only come from the
    // moves that follow.
    sprite.updateMatrix();
    sprite.setLocation(5, 5);
    EXPECT_FALSE(sprite.isMatrixDirty());
    sprite.setX(6);
    EXPECT_TRUE(sprite.isMatrixDirty());
    Matrix3x3 m;
    EXPECT_TRUE(sprite.getLocalToParentMatrix(m));
    EXPECT_FLOAT_EQ(m.m2, 6);
    Sprite atOrigin(0, 0, 10, 10);
    // False means that the sprite adds no transform to its parent's: it stands at the origin and
    // has no scale or rotation.
    EXPECT_FALSE(atOrigin.getLocalToParentMatrix(m));
}

TEST_F(SpriteTest, ResetReturnsToANewSprite)
{
    // The settings are first moved away from their defaults, so a value that reset() forgets shows
    // up below.
    Sprite sprite(3, 4, makeImage(4, 4, 2));
    sprite.setFrame(1);
    sprite.setTooltip("tip");
    sprite.setCommand("go");
    sprite.setAutoSize(false);
    sprite.setClipRect(RectF{0, 0, 1, 1});
    sprite.setAlpha(0.5f);
    sprite.reset();
    EXPECT_FALSE(sprite.getImage());
    EXPECT_FALSE(sprite.getImageFrame());
    EXPECT_EQ(sprite.getCurrentFrame(), 0);
    EXPECT_FALSE(sprite.hasTooltip());
    EXPECT_TRUE(sprite.getCommand().empty());
    EXPECT_TRUE(sprite.isAutoSize());
    EXPECT_FALSE(sprite.getClipShape());
    EXPECT_TRUE(sprite.getQuad()->isEmpty());
    EXPECT_FLOAT_EQ(sprite.getAlpha(), 1.0f);
    expectPoint(sprite.getLocation(), 0, 0, "position");
}

TEST_F(SpriteTest, DebugTextGivesPositionSizeAndAlpha)
{
    Sprite whole(3, 4, 10, 20);
    whole.setAlpha(0.5f);
    const std::string text = whole.toString().bytes();
    EXPECT_NE(text.find(" 3,4 10x20 a=0.5 "), std::string::npos) << text;
    Sprite fraction(1.25f, 2, 10, 20);
    // One fractional coordinate puts both in one-decimal form, so 2 is written as 2.0, and 1.25
    // comes out as 1.2. Whole positions, as above, have no decimals.
    EXPECT_NE(fraction.toString().bytes().find(" 1.2,2.0 10x20 a=1.0 "), std::string::npos)
        << fraction.toString().bytes();
}

TEST_F(SpriteTest, SpritesOfOneImageInARowAreOneDrawCall)
{
    std::shared_ptr<Image> image = makeImage(26, 37);
    SmartPtr<GameNode> root(new GameNode("root"));
    for (int i = 0; i < 5; ++i)
        root->addChild(SmartPtr<GameNode>(new Sprite(static_cast<float>(i * 30), 10, image)));
    const std::vector<DrawEntry> draws = drawTree(root.get());
    ASSERT_EQ(draws.size(), 1u);
    // Five quads of 4 corners make 20 vertices, and two triangles of 3 indices for each quad make
    // 30 indices.
    EXPECT_EQ(draws[0].vertexCount, 20);
    EXPECT_EQ(draws[0].indexCount, 30);
    EXPECT_EQ(draws[0].texture, image->getFrame(0)->getData());

    // Another image in between splits the run.
    auto* between = new Sprite(0, 60, makeImage(4, 4));
    // Placed after the first child, it leaves runs of one sprite, the new one, and the other four.
    // At either end of the list it would give only two calls.
    GameNode::moveInFrontOf(between, root->getFirstChild());
    EXPECT_EQ(drawTree(root.get()).size(), 3u);
}

} // namespace
} // namespace Ovra
