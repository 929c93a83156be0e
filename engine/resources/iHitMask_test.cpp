// Hit tests by a frame's alpha when the frame was described larger than the picture that
// arrived: the frame is cut to the picture and the test answers by the cut frame.
#include "resources/iHitMask.h"

#include "core/DebugLog.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "render/PixelImageData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace Ovra {
namespace {

struct FrameOwner : iHitMask
{
    std::shared_ptr<ImageFrame> frame;
    std::shared_ptr<ImageFrame> getHitMaskFrame() override { return frame; }
};

TEST(iHitMask, AFrameLargerThanItsImageAnswersByTheCutFrame)
{
    // A 6 x 4 picture, opaque in its left half, behind a frame written for 200 x 100 pixels.
    auto data = std::make_shared<PixelImageData>(ImageData::KindTexture, "small", 6, 4, 8, 4, nullptr);
    ASSERT_TRUE(data->lock(Lockable::LockWrite));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            data->getPixels()[y * 8 + x] = x < 3 ? 0xFF000000u : 0x00000000u;
    data->unlock();
    auto frame = std::make_shared<ImageFrame>();
    frame->setRegion({0, 0, 200, 100}, {0, 0}, {0, 0}, {0, 0});
    setDebugLogSink([](const utf8string&) {});
    frame->setData(data);
    setDebugLogSink(nullptr);

    FrameOwner owner;
    owner.frame = frame;
    owner.setHitMaskThreshold(0.5f);
    EXPECT_EQ(owner.hitTest(1, 1), iHitMask::Hit);
    EXPECT_EQ(owner.hitTest(4, 1), iHitMask::Miss);
    ASSERT_TRUE(frame->getHitBits());
    EXPECT_EQ(frame->getHitBits()->size(), 3u) << "bits for 6 x 4 pixels, not 200 x 100";
    // Inside the described frame but past the picture: nothing there to hit.
    for (int y : {3, 4, 50, 99})
        for (int x : {2, 6, 150, 199})
            EXPECT_EQ(owner.hitTest(x, y), y < 4 && x < 3 ? iHitMask::Hit : iHitMask::Miss) << x << ", " << y;
    owner.setHitRadius(148);
    EXPECT_EQ(owner.hitTest(150, 50), iHitMask::Hit) << "a radius reaching the picture hits";
}

} // namespace
} // namespace Ovra
