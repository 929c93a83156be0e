// A bundled font drawn through the OpenGL renderer under the offscreen driver: ink inside the
// glyph boxes, nothing outside the glyph quads, and the layer colour on the pixels.
#include "core/MessageSender.h"
#include "render/BitmapFont.h"
#include "render/Graphics.h"
#include "render/Quad.h"
#include "render/gl/OffscreenGLWindow.h"
#include "render/gl/RendererGL.h"
#include "resources/ResourceFont.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Ovra {
namespace {

// Draws a short line with a bundled font through RendererGL and checks the pixels that come back.
// SetUp builds the window, the renderer and the graphics, each needing the one before it. The test
// loads the font without a manager, turns the text into quads, draws them between beginFrame and
// endFrame and compares the picture with the quads' rectangles. That comparison needs rows counted
// from the top, so the pixels read back are flipped first.
constexpr int kWidth = 160;
constexpr int kHeight = 32;

class ResourceFontGLTest : public ::testing::Test
{
protected:
    // The graphics are asked for only after init() has returned 0. A failed ASSERT here ends the
    // setup and the test body is not run.
    void SetUp() override
    {
        window = std::make_unique<OffscreenGLWindow>(kWidth, kHeight, kWidth, kHeight);
        ASSERT_TRUE(window->hasNativeWindow()) << "the offscreen video driver gives no window";
        OvVector<DisplayMode> modes;
        modes.pushBack({kWidth, kHeight, 1});
        window->setDisplayModes(modes);
        renderer = std::make_shared<RendererGL>(window.get(), &sender);
        ASSERT_EQ(renderer->init(), 0);
        g = renderer->getScreenGraphics();
        ASSERT_TRUE(g);
    }
    // Reverse order of SetUp: the renderer was given a bare pointer to the window, so the window
    // goes last.
    void TearDown() override
    {
        g.reset();
        renderer.reset();
        window.reset();
    }

    // The resource is local and dies on return; the returned pointer alone keeps the font alive.
    // The load folder is set by hand because no manager is there to do it. A failed load is
    // reported here and still returns, so the caller has to test the pointer.
    std::shared_ptr<BitmapFont> loadBundled(const char* file)
    {
        ResourceFont resource(renderer);
        resource.setFile(file);
        resource.setLoadFolder(std::string(OVRA_SOURCE_DIR) + "/data");
        resource.load(nullptr);
        EXPECT_EQ(resource.getStatus(), ResourceObject::StatusNone) << resource.toString();
        return resource.lockResourceContent();
    }

    // The back buffer, row by row from the top, as 0xAARRGGBB.
    std::vector<uint32_t> readBack()
    {
        std::vector<uint32_t> rows(std::size_t(kWidth) * kHeight);
        // This format and type put blue in the lowest byte and alpha in the highest, hence the
        // shifts by 16 for red and 8 for green below.
        glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
        std::vector<uint32_t> flipped(rows.size());
        // OpenGL's row 0 is the bottom one: with 32 rows, output row 0 comes from row 31.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                flipped[std::size_t(y) * kWidth + x] = rows[std::size_t(kHeight - 1 - y) * kWidth + x];
        return flipped;
    }

    // Declared first and so destroyed last, because the renderer holds a pointer to it.
    MessageSender sender;
    std::unique_ptr<OffscreenGLWindow> window;
    std::shared_ptr<RendererGL> renderer;
    std::shared_ptr<Graphics> g;
};

TEST_F(ResourceFontGLTest, ALineOfTextPutsInkInsideItsGlyphsOnly)
{
    std::shared_ptr<BitmapFont> font = loadBundled("fonts/sans16.xml");
    ASSERT_TRUE(font);
    OvVector<TextLine> lines;
    lines.pushBack(TextLine{"Hi, fonts!", 0, 6, 7});
    LayerQuads quads;
    font->buildQuads(quads, lines, 0);
    ASSERT_EQ(quads.size(), 1);
    // The text has ten characters, one of them the space.
    ASSERT_EQ(quads[0].size(), 9) << "one quad per character but the space";

    ASSERT_TRUE(g->beginFrame());
    g->reset();
    g->setColor32(Color::Black);
    // On black, any nonzero colour byte found later is ink from the text.
    g->clear();
    g->reset();
    // Yellow text: the layer is white, the given colour tints it.
    const OvVector<Color> yellow{Color::Yellow};
    font->draw(*g, quads, &yellow);
    ASSERT_TRUE(g->endFrame());
    const std::vector<uint32_t> pixels = readBack();
    auto at = [&](int x, int y) { return pixels[std::size_t(y) * kWidth + x]; };

    // Every glyph box has strong ink, in the text colour.
    const float padding = font->getLayers()[0]->padding;
    // The padding is cut off on each side before looking for ink: a quad from x 10 with width 12
    // and padding 2 is searched in columns 12 to 19. The pixel with the most red stands for the
    // glyph.
    for (int q = 0; q < quads[0].size(); ++q) {
        const RectF r = quads[0][q]->getBoundingRect();
        uint32_t brightest = 0;
        for (int y = int(r.y + padding); y < int(r.y + r.height - padding); ++y)
            for (int x = int(r.x + padding); x < int(r.x + r.width - padding); ++x)
                if (((at(x, y) >> 16) & 0xFF) > ((brightest >> 16) & 0xFF))
                    brightest = at(x, y);
        EXPECT_GT((brightest >> 16) & 0xFF, 200u) << "glyph " << q;
        EXPECT_GT((brightest >> 8) & 0xFF, 200u) << "glyph " << q;
        EXPECT_LT(brightest & 0xFF, 16u) << "glyph " << q << " is yellow, not white";
    }

    // Nothing outside the glyph quads.
    int inkOutside = 0;
    // Pixels are tested at their centres, so column 5 counts as 5.5. Counting the strays gives one
    // failure with a total instead of one per pixel.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            bool inside = false;
            for (const std::shared_ptr<Quad>& quad : quads[0])
                inside = inside || quad->getBoundingRect().contains(x + 0.5f, y + 0.5f);
            if (!inside && (at(x, y) & 0xFFFFFF) != 0)
                ++inkOutside;
        }
    }
    EXPECT_EQ(inkOutside, 0);
    // The text ends where its measured width says.
    const float right = lines[0].x + font->measureText(lines[0].text, 0, Font::MetricRight);
    // With a right edge of 75.4 the first column that must be black is 76, since column 75 may
    // still be partly covered.
    EXPECT_GT(right, 60.0f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = int(right) + 1; x < kWidth; ++x)
            ASSERT_EQ(at(x, y) & 0xFFFFFF, 0u) << x << ", " << y;
}

} // namespace
} // namespace Ovra
