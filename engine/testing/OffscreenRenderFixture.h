// A fixture for pixel tests of the render task: an offscreen GL window and renderer of one
// size (SDL's offscreen driver), task services that read chosen pixels of each frame before it
// is presented, and an empty root node to build the tree under.
#pragma once

#include "core/MessageSender.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/Lockable.h"
#include "render/gl/OffscreenGLWindow.h"
#include "render/gl/RendererGL.h"
#include "scene/GameNode.h"
#include "scene/TaskRender.h"
#include "testing/FrameReadback.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace Ovra::Testing {

class OffscreenRenderFixture : public ::testing::Test
{
protected:
    OffscreenRenderFixture(int width, int height) : m_width(width), m_height(height) {}

    void SetUp() override
    {
        window = std::make_unique<OffscreenGLWindow>(m_width, m_height, m_width, m_height);
        ASSERT_TRUE(window->hasNativeWindow()) << "the offscreen video driver gives no window";
        OvVector<DisplayMode> modes;
        modes.pushBack({m_width, m_height, 1});
        window->setDisplayModes(modes);
        renderer = std::make_shared<RendererGL>(window.get(), &sender);
        ASSERT_EQ(renderer->init(), 0);
        services = std::make_unique<ReadingServices>(renderer.get(), m_height);
    }
    void TearDown() override
    {
        root.reset();
        services.reset();
        renderer.reset();
        window.reset();
    }

    // One frame of the render task over the root, reading the points (x, y from the top-left).
    void render(std::initializer_list<std::pair<int, int>> points)
    {
        for (const auto& p : points)
            services->pixels[p] = 0;
        TaskRender task(root, services.get(), nullptr);
        task.run(16);
        ASSERT_EQ(services->presents, 1);
    }
    uint32_t at(int x, int y) { return services->pixels[{x, y}]; }
    // A size x size texture that is opaque white everywhere (as a font atlas, every glyph box
    // is solid ink).
    std::shared_ptr<Image> whiteImage(int size)
    {
        auto data = renderer->createTextureData("white", 1, size, size, false);
        EXPECT_TRUE(data->lock(Lockable::LockWrite));
        const int pitch = data->getPitch() / 4;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                data->getPixels()[y * pitch + x] = 0xFFFFFFFFu;
        data->unlock();
        return std::make_shared<Image>(1, data);
    }

    MessageSender sender;
    std::unique_ptr<OffscreenGLWindow> window;
    std::shared_ptr<RendererGL> renderer;
    std::unique_ptr<ReadingServices> services;
    SmartPtr<GameNode> root{new GameNode("root")};

private:
    int m_width;
    int m_height;
};

} // namespace Ovra::Testing
