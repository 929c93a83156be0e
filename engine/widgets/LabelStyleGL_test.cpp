// A styled label drawn by the render task through the OpenGL renderer under the offscreen
// driver: its runs land where its own transform puts them, each in its own colour.
#include "render/Image.h"
#include "render/ImageData.h"
#include "testing/OffscreenRenderFixture.h"
#include "testing/PixelTesting.h"
#include "testing/TestFonts.h"
#include "widgets/LabelStyle.h"

#include <gtest/gtest.h>

#include <memory>

namespace Ovra {
namespace {

using Testing::ClearingBackdrop;
using Testing::nearRGB;

class LabelStyleGL : public Testing::OffscreenRenderFixture
{
protected:
    LabelStyleGL() : OffscreenRenderFixture(96, 48) {}
    void SetUp() override
    {
        OffscreenRenderFixture::SetUp();
        GameNode::linkAsLastChild(new ClearingBackdrop, root.get());
    }
};

TEST_F(LabelStyleGL, RunsLandUnderTheLabelsTransformInTheirColours)
{
    // Boxes 6 wide and 10 high: at scale 2 "ab" covers x 8..32 and "cd", after a space of 12,
    // x 44..68, both over y 8..28.
    Testing::FixedFontSpec spec;
    spec.advance = 6;
    spec.height = 10;
    spec.atlas = whiteImage(16);
    auto* label = new LabelStyle(Testing::makeFixedAdvanceFont(spec), 8, 8, 0, 0, WrapAuto);
    GameNode::linkAsLastChild(label, root.get());
    label->setScale(2.0f);
    label->setText("[color=#FF0000]ab[/color] cd");
    render({{20, 18}, {56, 18}, {38, 18}, {20, 34}, {4, 18}});

    EXPECT_TRUE(nearRGB(at(20, 18), 0xFF0000u)) << std::hex << at(20, 18);
    EXPECT_TRUE(nearRGB(at(56, 18), 0xFFFFFFu)) << std::hex << at(56, 18);
    EXPECT_TRUE(nearRGB(at(38, 18), 0x000000u)) << "the space between the runs";
    EXPECT_TRUE(nearRGB(at(20, 34), 0x000000u)) << "below the text";
    EXPECT_TRUE(nearRGB(at(4, 18), 0x000000u)) << "left of the label";
}

} // namespace
} // namespace Ovra
