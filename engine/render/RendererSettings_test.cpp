// The manifest's "Renderer" entry and the report of a failed initialisation.
#include "render/RecordingRenderer.h"
#include "render/RendererSettings.h"
#include "testing/LuaTesting.h"
#include "testing/ScopedHeadlessPlatform.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

// Runs Lua table texts through reading and applying, then checks what arrived on a recording
// renderer. The fixture's eval supplies the tables, so a case covers both steps at once. The last
// test swaps in a renderer whose init fails and follows its status to the message box and the
// running flag.
class RendererSettingsTest : public Testing::LuaFixture
{};

TEST_F(RendererSettingsTest, ReadsKeysAndKeepsDefaults)
{
    RecordingRenderer renderer;
    applyRendererSettings(renderer, readRendererSettings(eval("{name = 'Renderer'}")), false);
    // 40000 is the renderer's own batch size, left alone because the table has no vertices.
    EXPECT_EQ(renderer.getBatchVertexCount(), 40000);
    EXPECT_FALSE(renderer.hasZBuffer());
    EXPECT_TRUE(renderer.getAlwaysPad());
    EXPECT_FALSE(renderer.isWidescreenContent());
    EXPECT_EQ(renderer.getClearColor().packed, 0xFF000000u);

    applyRendererSettings(renderer, readRendererSettings(eval("{vertices = 8000, zBuffer = 1}")), true);
    EXPECT_EQ(renderer.getBatchVertexCount(), 8000);
    EXPECT_TRUE(renderer.hasZBuffer());
    EXPECT_TRUE(renderer.isWidescreenContent());

    // A fresh renderer is needed: applying without a vertex count leaves the earlier one, so the
    // first would still hold 8000.
    RecordingRenderer other;
    applyRendererSettings(other, readRendererSettings(eval("{vertices = false, zBuffer = false}")), false);
    EXPECT_EQ(other.getBatchVertexCount(), 40000);
    EXPECT_FALSE(other.hasZBuffer());
    applyRendererSettings(other, readRendererSettings(eval("{vertices = 1000000}")), false);
    EXPECT_EQ(other.getBatchVertexCount(), 65536) << "16-bit indices reach no further";
}

TEST_F(RendererSettingsTest, ClearColourIsAnOpaqueColourOverBlack)
{
    struct Case
    {
        const char* description;
        uint32_t expected;
    };
    // Fractions are scaled to 255: 0.2 gives 51, which is 0x33. Channels left out keep black's 0,
    // so g = 1 alone gives pure green.
    const Case cases[] = {
        {"{}", 0xFF000000u},
        {"{clearColor = 'red'}", 0xFFFF0000u},
        {"{clearColor = {r = 0.2, g = 0.4, b = 0.6}}", 0xFF336699u},
        {"{clearColor = {g = 1}}", 0xFF00FF00u},
        // The window cannot show through: the alpha is not used.
        {"{clearColor = 0x80336699}", 0xFF336699u},
        {"{clearColor = {a = 0, b = 1}}", 0xFF0000FFu},
    };
    for (const Case& c : cases) {
        RecordingRenderer renderer;
        applyRendererSettings(renderer, readRendererSettings(eval(c.description)), false);
        EXPECT_EQ(renderer.getClearColor().packed, c.expected) << c.description;
    }
}

class FailingRenderer : public RecordingRenderer
{
public:
    // 11 is StatusNoFittingMode, whose text the box must carry.
    int init() override { return 11; }
};

TEST_F(RendererSettingsTest, FailedInitShowsTheStatusAndStops)
{
    EXPECT_EQ(rendererFailureText(13), utf8string("Failed to create a DirectX device. [13]."));

    ScopedHeadlessPlatform platform;
    FailingRenderer failing;
    bool running = true;
    EXPECT_EQ(initRendererOrReport(failing, [&] { running = false; }), 11);
    EXPECT_FALSE(running);
    const auto boxes = platform->getShownBoxes();
    // Stops here on a wrong count, since boxes[0] is read next.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, utf8string("Graphics initialization failed"));
    EXPECT_EQ(boxes[0].text, utf8string("No adapter can provide a fitting display mode. [11]."));
    EXPECT_EQ(boxes[0].kind, 0);

    RecordingRenderer working;
    running = true;
    EXPECT_EQ(initRendererOrReport(working, [&] { running = false; }), 0);
    EXPECT_TRUE(running);
    // Still the one box from the failing renderer: success adds none.
    EXPECT_EQ(platform->getShownBoxes().size(), 1);
}

} // namespace
} // namespace Ovra
