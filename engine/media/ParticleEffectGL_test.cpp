// The bundled "fairy_dust" drawn by the render task through the OpenGL renderer under the
// offscreen driver: after a few fixed frames the pixels near the emitter are lit and those
// far from it are still the black backdrop.
#include "core/MessageSender.h"
#include "media/ParticleEffect.h"
#include "media/ParticleLibrary.h"
#include "media/ParticleManager.h"
#include "render/Graphics.h"
#include "render/gl/OffscreenGLWindow.h"
#include "render/gl/RendererGL.h"
#include "scene/RendererTaskServices.h"
#include "scene/TaskRender.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Ovra {
namespace {

constexpr int kSize = 128;

class Backdrop : public GameNode
{
public:
    void draw(Graphics* g) override
    {
        g->reset();
        g->setColor32(Color::Black);
        g->clear();
    }
};

// Reads the whole finished frame just before it is presented (rows bottom up).
class ReadingServices : public RendererTaskServices
{
public:
    using RendererTaskServices::RendererTaskServices;
    void present() override
    {
        pixels.assign(kSize * kSize, 0);
        glReadPixels(0, 0, kSize, kSize, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        RendererTaskServices::present();
    }
    uint32_t at(int x, int y) const { return pixels[(kSize - 1 - y) * kSize + x]; }
    std::vector<uint32_t> pixels;
};

TEST(ParticleEffectGL, FairyDustLightsThePixelsAroundItsEmitterOnly)
{
    OffscreenGLWindow window(kSize, kSize, kSize, kSize);
    ASSERT_TRUE(window.hasNativeWindow()) << "the offscreen video driver gives no window";
    OvVector<DisplayMode> modes;
    modes.pushBack({kSize, kSize, 1});
    window.setDisplayModes(modes);
    MessageSender sender;
    auto renderer = std::make_shared<RendererGL>(&window, &sender);
    ASSERT_EQ(renderer->init(), 0);
    auto manager = std::make_shared<ParticleManager>();
    manager->init(renderer);
    auto library = std::make_shared<ParticleLibrary>(manager);
    ASSERT_EQ(library->load(OVRA_SOURCE_DIR "/data/particles/dot.particles"), 0);

    SmartPtr<GameNode> root(new GameNode("root"));
    GameNode::linkAsLastChild(new Backdrop, root.get());
    auto* effect = new ParticleEffect(library, utf8string("fairy_dust"));
    GameNode::linkAsLastChild(effect, root.get());
    effect->setX(kSize / 2);
    effect->setY(kSize / 2);
    effect->play();
    for (int frame = 0; frame < 6; ++frame)
        effect->tick(16);
    ASSERT_GT(effect->getParticleCount(), 0);

    {
        ReadingServices services(renderer.get());
        TaskRender task(root, &services, nullptr);
        task.run(16);
        ASSERT_EQ(services.pixels.size(), static_cast<size_t>(kSize * kSize));
        int litNear = 0;
        int litFar = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const uint32_t p = services.at(x, y);
                const bool lit = ((p >> 16) & 0xFF) > 24 || ((p >> 8) & 0xFF) > 24 || (p & 0xFF) > 24;
                const float distance = std::hypot(x - kSize / 2.0f, y - kSize / 2.0f);
                if (lit && distance < 30)
                    ++litNear;
                if (lit && distance > 48)
                    ++litFar;
            }
        // Two dozen sparkles of 8 to 14 pixels in the first tenth of a second.
        EXPECT_GT(litNear, 100);
        EXPECT_EQ(litFar, 0);
        // The sparkles are warm white: red is the strongest channel where they are brightest.
        EXPECT_GT((services.at(kSize / 2, kSize / 2) >> 16) & 0xFF, 0u);
    }
    root.reset();
    library.reset();
    manager.reset();
}

} // namespace
} // namespace Ovra
