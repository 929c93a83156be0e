// A label drawn by the render task through the OpenGL renderer under the offscreen driver: a
// centre-anchored text in a font whose glyphs are solid boxes puts its ink centred on the
// label's position, in the label's colour.
#include "render/Image.h"
#include "render/ImageData.h"
#include "testing/OffscreenRenderFixture.h"
#include "testing/PixelTesting.h"
#include "testing/TestFonts.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace Ovra {
namespace {

using Testing::ClearingBackdrop;
using Testing::nearRGB;

constexpr int kWidth = 96;
constexpr int kHeight = 48;

class LabelGL : public Testing::OffscreenRenderFixture
{
protected:
    LabelGL() : OffscreenRenderFixture(kWidth, kHeight) {}
    void SetUp() override
    {
        OffscreenRenderFixture::SetUp();
        GameNode::linkAsLastChild(new ClearingBackdrop, root.get());
    }
};

TEST_F(LabelGL, CentredLabelPutsItsInkCentredOnItsPosition)
{
    // Boxes 6 wide and 10 high with padding 1 on the layer: the pad offset must not move a
    // centred text.
    Testing::FixedFontSpec spec;
    spec.advance = 6;
    spec.height = 10;
    spec.atlas = whiteImage(16);
    spec.layers = {{1.0f, Color::White, nullptr}};
    auto* label = new Label(48, 24, 0, 0, WrapAuto, Testing::makeFixedAdvanceFont(spec));
    GameNode::linkAsLastChild(label, root.get());
    label->setAnchorAlignment(Anchor::Center);
    label->setColor(Color::Yellow);
    label->setText("abcd");

    // The middle row and the middle column.
    for (int x = 0; x < kWidth; ++x)
        services->pixels[{x, 24}] = 0;
    for (int y = 0; y < kHeight; ++y)
        services->pixels[{48, y}] = 0;
    render({});

    auto inked = [&](int x, int y) { return (at(x, y) & 0xFFFFFF) != 0; };
    int left = kWidth;
    int right = -1;
    for (int x = 0; x < kWidth; ++x) {
        if (inked(x, 24)) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    int top = kHeight;
    int bottom = -1;
    for (int y = 0; y < kHeight; ++y) {
        if (inked(48, y)) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Four padded cells of 6 + 2, overlapping by the padding: 26 x 12 pixels of ink centred on
    // (48, 24), within a pixel either way.
    ASSERT_LE(left, right) << "no ink on the middle row";
    EXPECT_NEAR((left + right + 1) / 2.0, 48.0, 1.0) << left << ".." << right;
    EXPECT_NEAR(right + 1 - left, 4 * 6 + 2, 1) << left << ".." << right;
    ASSERT_LE(top, bottom) << "no ink in the middle column";
    EXPECT_NEAR((top + bottom + 1) / 2.0, 24.0, 1.0) << top << ".." << bottom;
    EXPECT_NEAR(bottom + 1 - top, 10 + 2, 1) << top << ".." << bottom;
    EXPECT_TRUE(nearRGB(at(48, 24), 0xFFFF00u)) << "the label's colour";
    EXPECT_TRUE(nearRGB(at(left - 2, 24), 0x000000u));
}

} // namespace
} // namespace Ovra
