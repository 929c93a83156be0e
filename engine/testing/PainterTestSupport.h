// Fixture for painter tests: the class library loaded, a recording renderer whose texture
// images live in memory, piece images found by reference, a game window of a chosen scale,
// and the debug log kept.
#pragma once

#include "core/DebugLog.h"
#include "core/MessageSender.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/RecordingRenderer.h"
#include "scene/AbstractPainter.h"
#include "scene/SceneHost.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/FakeGameWindow.h"
#include "testing/PixelTesting.h"
#include "window/GameWindow.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ovra::Testing {

class PainterFixture : public ClassBridgeFixture
{
protected:
    using FramePtr = std::shared_ptr<ImageFrame>;

    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        renderer = std::make_shared<RecordingRenderer>();
        SceneHost& host = sceneHost();
        host.renderer = [this] { return renderer.get(); };
        host.window = [this]() -> GameWindow* { return window.get(); };
        host.findImage = [this](const utf8string& reference) -> std::shared_ptr<Image> {
            const auto it = images.find(reference);
            return it == images.end() ? nullptr : it->second;
        };
        setDebugLogSink([this](const utf8string& entry) { logged.push_back(entry.bytes()); });
    }
    void TearDown() override
    {
        setDebugLogSink({});
        SceneHost& host = sceneHost();
        host.renderer = nullptr;
        host.window = nullptr;
        host.findImage = nullptr;
        ClassBridgeFixture::TearDown();
    }

    // An image of one w × h frame whose pixels the rule gives, found under the reference.
    std::shared_ptr<Image> addImage(const char* reference, int w, int h,
                                    const std::function<uint32_t(int x, int y)>& rule)
    {
        std::shared_ptr<Image> image = renderer->createImage(reference, 1, w, h);
        ImageData& data = *image->getFrame(0)->getData();
        EXPECT_TRUE(data.lock(Lockable::LockWrite));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                data.getPixels()[y * data.getPitch() / 4 + x] = rule(x, y);
        data.unlock();
        images[reference] = image;
        return image;
    }
    std::shared_ptr<Image> addSolid(const char* reference, int w, int h, uint32_t argb)
    {
        return addImage(reference, w, h, [argb](int, int) { return argb; });
    }

    // A game window whose scale, builtFor over unit size, is what the test wants while its
    // pixel size stays 1024 × 768.
    void useWindow(int unitWidth, int unitHeight, int builtForWidth, int builtForHeight)
    {
        window = std::make_shared<FakeGameWindow>(&sender, false);
        ASSERT_TRUE(
            window->initialize("Painter", 1024, 768, unitWidth, unitHeight, builtForWidth, builtForHeight));
    }

    template <typename T> std::shared_ptr<T> makePainter(const char* description)
    {
        auto painter = std::make_shared<T>();
        painter->readSetup(eval(description));
        return painter;
    }

    // A new texture image of w × h pixels, as the renderer gives it, painted by the painter.
    FramePtr paintNew(AbstractPainter& painter, int w, int h)
    {
        std::shared_ptr<Image> image = renderer->createImage("target", 1, w, h);
        FramePtr frame = image->getFrame(0);
        EXPECT_TRUE(painter.paint(frame));
        return frame;
    }

    static uint32_t pixel(const FramePtr& frame, int x, int y)
    {
        ImageData& data = *frame->getData();
        EXPECT_TRUE(data.lock(Lockable::LockRead));
        const uint32_t value = *frame->pixelAddress(x, y);
        data.unlock();
        return value;
    }

    std::shared_ptr<RecordingRenderer> renderer;
    std::map<utf8string, std::shared_ptr<Image>> images;
    MessageSender sender;
    std::shared_ptr<FakeGameWindow> window;
    std::vector<std::string> logged;
};

} // namespace Ovra::Testing
