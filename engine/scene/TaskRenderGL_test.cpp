// The render task drawing a small node tree through the OpenGL renderer under the offscreen
// driver: parent transforms, inherited alpha and tint, hidden subtrees and the window scale,
// checked on the pixels read back before the frame is presented.
#include "core/MessageSender.h"
#include "render/Graphics.h"
#include "render/gl/OffscreenGLWindow.h"
#include "render/gl/RendererGL.h"
#include "scene/GameNode.h"
#include "scene/RendererTaskServices.h"
#include "scene/TaskRender.h"
#include "testing/FrameReadback.h"
#include "testing/OffscreenRenderFixture.h"
#include "testing/PixelTesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

namespace Ovra {
namespace {

using Testing::ClearingBackdrop;
using Testing::nearRGB;
using Testing::ReadingServices;

// A coloured rectangle node: the smallest node with drawing settings.
class ColorRect : public GameNode, public GraphicsSettings
{
public:
    ColorRect(float x, float y, float w, float h, uint32_t argb)
        : m_quad(std::make_shared<Quad>(RectF{0, 0, w, h}))
    {
        setLocation(x, y);
        setColorPacked(argb);
        setDrawStyle(DrawColor);
    }
    float getX() const override { return GameNode::getX(); }
    float getY() const override { return GameNode::getY(); }
    void setX(float x) override
    {
        GameNode::setX(x);
        setMatrixDirty();
    }
    void setY(float y) override
    {
        GameNode::setY(y);
        setMatrixDirty();
    }
    GraphicsSettings* getGraphicsSettings() override { return this; }
    void draw(Graphics* g) override
    {
        g->setSprite(*this, m_quad);
        g->draw();
    }

private:
    std::shared_ptr<Quad> m_quad;
};

struct ScaledWindow : iTaskWindow
{
    bool isSessionInactive() const override { return false; }
    float getPixelsPerUnit() const override { return scale; }
    float scale = 1.0f;
};

class TaskRenderGL : public Testing::OffscreenRenderFixture
{
protected:
    TaskRenderGL() : OffscreenRenderFixture(64, 64) {}

    template <typename T> T* add(GameNode* parent, T* node)
    {
        GameNode::linkAsLastChild(node, parent);
        return node;
    }

    // Blue at half alpha, scaled twice wide and high from (8, 8); a green child inside it
    // inherits the half alpha; a hidden red cover is never drawn.
    void buildTree()
    {
        add(root.get(), new ClearingBackdrop());
        auto* parent = add(root.get(), new ColorRect(8, 8, 16, 16, 0x800000FFu));
        parent->setScale(2.0f);
        add(parent, new ColorRect(8, 8, 4, 4, 0xFF00FF00u));
        auto* hidden = add(root.get(), new ColorRect(0, 0, 64, 64, 0xFFFF0000u));
        hidden->setVisible(false);
        // A plain node moves its children by its position; the tint passes to the child with
        // colorChildren alone and leaves alpha alone.
        auto* plain = add(root.get(), new GameNode("plain"));
        plain->setLocation(48, 0);
        auto* tint = add(plain, new ColorRect(0, 0, 8, 8, 0xFFFF00FFu));
        tint->setFlag(GraphicsSettings::ColorChildren, true);
        tint->setFlag(GraphicsSettings::AlphaChildren, false);
        add(tint, new ColorRect(0, 8, 8, 8, 0xFFFFFFFFu));
    }
};

TEST_F(TaskRenderGL, DrawsTheTreeWithParentTransformAndAlpha)
{
    buildTree();
    const std::pair<int, int> points[] = {{4, 4}, {12, 12}, {28, 28}, {36, 36}, {44, 44}, {52, 4}, {52, 12}};
    for (const auto& p : points)
        services->pixels[p] = 0;
    TaskRender task(root, services.get(), nullptr);
    task.run(16);
    ASSERT_EQ(services->presents, 1);

    auto at = [this](int x, int y) { return services->pixels[{x, y}]; };
    EXPECT_TRUE(nearRGB(at(4, 4), 0x000000u)) << "outside every node";
    EXPECT_TRUE(nearRGB(at(12, 12), 0x000080u)) << "the parent: blue at half alpha over black";
    // The child sits at 8 + 2 * 8 = 24 and is 8 pixels wide: green at the parent's half alpha.
    EXPECT_TRUE(nearRGB(at(28, 28), 0x008040u)) << "the child";
    EXPECT_TRUE(nearRGB(at(36, 36), 0x000080u)) << "the parent's far part, scaled";
    EXPECT_TRUE(nearRGB(at(44, 44), 0x000000u)) << "past the scaled parent";
    EXPECT_TRUE(nearRGB(at(52, 4), 0xFF00FFu)) << "the tint node under a plain node's translation";
    EXPECT_TRUE(nearRGB(at(52, 12), 0xFF00FFu)) << "white tinted by its parent";
}

TEST_F(TaskRenderGL, WindowScaleMultipliesTheWholeTree)
{
    add(root.get(), new ClearingBackdrop());
    add(root.get(), new ColorRect(4, 4, 8, 8, 0xFFFFFFFFu));
    for (const auto& p : {std::pair{6, 6}, {20, 20}, {26, 26}})
        services->pixels[p] = 0;
    ScaledWindow scaled;
    scaled.scale = 2.0f;
    TaskRender task(root, services.get(), &scaled);
    task.run(16);
    EXPECT_TRUE(nearRGB(services->pixels[{6, 6}], 0x000000u));
    EXPECT_TRUE(nearRGB(services->pixels[{20, 20}], 0xFFFFFFu)) << "8..24 at twice the size";
    EXPECT_TRUE(nearRGB(services->pixels[{26, 26}], 0x000000u));
}

} // namespace
} // namespace Ovra

namespace Ovra {
namespace {

// Until scenes exist the tree draws nothing: every frame must still be cleared and presented,
// with the letterbox bars black around the clear colour in full screen.
TEST(TaskRenderGLFrames, ATreeThatDrawsNothingIsClearedToTheClearColourAndPresented)
{
    struct Case
    {
        int pixelWidth, pixelHeight;
        bool fullscreen;
        std::pair<int, int> inside, bar; // bar (-1, -1) without letterbox
    };
    const Case cases[] = {
        {64, 48, false, {32, 24}, {-1, -1}},
        // A 64 x 48 game on a 128 x 72 mode: the picture spans pixels 16 to 112.
        {128, 72, true, {64, 36}, {4, 36}},
    };
    for (const Case& c : cases) {
        OffscreenGLWindow window(c.pixelWidth, c.pixelHeight, 64, 48);
        ASSERT_TRUE(window.hasNativeWindow()) << "the offscreen video driver gives no window";
        window.setFullscreen(c.fullscreen);
        OvVector<DisplayMode> modes;
        modes.pushBack({c.pixelWidth, c.pixelHeight, 1});
        modes.pushBack({64, 48, 1});
        window.setDisplayModes(modes);
        MessageSender sender;
        struct PresentCounter : iMessageListener
        {
            void onMessage(const Message& message) override { presents += message.getId() == 1794 ? 1 : 0; }
            int presents = 0;
        } counter;
        sender.addListener(&counter);
        auto renderer = std::make_shared<RendererGL>(&window, &sender);
        ASSERT_EQ(renderer->init(), 0);
        renderer->setClearColor(Color(1.0f, 0.2f, 0.4f, 0.6f));
        ReadingServices services(renderer.get(), c.pixelHeight);
        services.pixels[c.inside] = 0;
        if (c.bar.first >= 0)
            services.pixels[c.bar] = 0xFFFFFFFFu;

        TaskRender task(SmartPtr<GameNode>(new GameNode("root")), &services, nullptr);
        for (int frame = 0; frame < 3; ++frame)
            task.run(16);
        EXPECT_EQ(services.presents, 3) << c.pixelWidth;
        EXPECT_EQ(counter.presents, 3) << "message 1794 after every present";
        EXPECT_TRUE(nearRGB(services.pixels[c.inside], 0x336699u)) << std::hex << services.pixels[c.inside];
        if (c.bar.first >= 0) {
            EXPECT_TRUE(nearRGB(services.pixels[c.bar], 0x000000u))
                << "the bar: " << std::hex << services.pixels[c.bar];
        }
        sender.removeListener(&counter);
        renderer.reset();
    }
}

} // namespace
} // namespace Ovra
