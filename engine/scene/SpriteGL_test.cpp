// Sprites drawn by the render task through the OpenGL renderer under the offscreen driver:
// a frame of a two-frame image anchored at its centre, flipped, at half alpha, and a clip
// rectangle that cuts a sprite's child, checked on pixels read back before the present.
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "scene/Sprite.h"
#include "testing/OffscreenRenderFixture.h"
#include "testing/PixelTesting.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

namespace Ovra {
namespace {

using Testing::ClearingBackdrop;
using Testing::nearRGB;

constexpr int kSize = 64;

class SpriteGL : public Testing::OffscreenRenderFixture
{
protected:
    SpriteGL() : OffscreenRenderFixture(kSize, kSize) {}
    void SetUp() override
    {
        OffscreenRenderFixture::SetUp();
        GameNode::linkAsLastChild(new ClearingBackdrop, root.get());
    }

    // Two 16 x 16 frames stacked in one texture: the first all red, the second green on its
    // left half and blue on its right half.
    std::shared_ptr<Image> twoFrameImage()
    {
        auto data = renderer->createTextureData("frames", 1, 16, 32, false);
        EXPECT_TRUE(data->lock(Lockable::LockWrite));
        const int pitch = data->getPitch() / 4;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x)
                data->getPixels()[y * pitch + x] = y < 16 ? 0xFFFF0000u : x < 8 ? 0xFF00FF00u : 0xFF0000FFu;
        data->unlock();
        return std::make_shared<Image>(2, data);
    }
};

TEST_F(SpriteGL, SecondFrameCentredFlippedAtHalfAlpha)
{
    auto* sprite = new Sprite(32, 32, twoFrameImage());
    GameNode::linkAsLastChild(sprite, root.get());
    sprite->setAnchorAlignment(Anchor::Center);
    sprite->setFrame(1);
    sprite->setFlipHorizontal(true);
    sprite->setAlpha(0.5f);
    // The sprite covers 24..40 on both axes; flipped, blue shows on its left half.
    render({{20, 32}, {27, 26}, {37, 38}, {44, 32}, {32, 20}});
    EXPECT_TRUE(nearRGB(at(20, 32), 0x000000u)) << "left of the sprite";
    EXPECT_TRUE(nearRGB(at(27, 26), 0x000080u)) << "blue at half alpha on the left";
    EXPECT_TRUE(nearRGB(at(37, 38), 0x008000u)) << "green at half alpha on the right";
    EXPECT_TRUE(nearRGB(at(44, 32), 0x000000u)) << "right of the sprite";
    EXPECT_TRUE(nearRGB(at(32, 20), 0x000000u)) << "above: the first frame is not drawn";
}

TEST_F(SpriteGL, ClipRectCutsTheChild)
{
    // A parent without picture at (8, 8) clips its subtree to the left half of the target, in
    // the root's space; its white child reaches across the whole width.
    auto* parent = new Sprite(8, 8, 0, 0);
    GameNode::linkAsLastChild(parent, root.get());
    parent->setClipRect(RectF{0, 0, 32, 64});
    auto* child = new Sprite(-8, 8, 64, 8);
    child->setDrawStyle(GraphicsSettings::DrawColor);
    GameNode::linkAsLastChild(child, parent);
    render({{4, 20}, {28, 20}, {36, 20}, {60, 20}, {20, 12}});
    EXPECT_TRUE(nearRGB(at(4, 20), 0xFFFFFFu)) << "inside the clip";
    EXPECT_TRUE(nearRGB(at(28, 20), 0xFFFFFFu)) << "inside the clip";
    EXPECT_TRUE(nearRGB(at(36, 20), 0x000000u)) << "cut off";
    EXPECT_TRUE(nearRGB(at(60, 20), 0x000000u)) << "cut off";
    EXPECT_TRUE(nearRGB(at(20, 12), 0x000000u)) << "above the child";
}

} // namespace
} // namespace Ovra
