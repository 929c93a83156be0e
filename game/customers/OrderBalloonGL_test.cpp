// An order balloon of three products drawn by the render task through the OpenGL renderer
// under the offscreen driver: its painted frame, the three icons on their grid, the empty
// fourth cell, and the tip below the frame with the backdrop showing beside it; checked on
// pixels read back before the present.
#include "customers/OrderBalloon.h"

#include "core/MessageSender.h"
#include "customers/Order.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/gl/OffscreenGLWindow.h"
#include "render/gl/RendererGL.h"
#include "scene/SceneHost.h"
#include "scene/Sprite.h"
#include "scene/TaskRender.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/FrameReadback.h"
#include "testing/PixelTesting.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace Cuv {
namespace {

using Ovra::Testing::nearRGB;

// Renders one balloon through the real OpenGL renderer and compares chosen pixels with expected
// colours. The fixture opens an offscreen window, builds the renderer on it and points the scene
// host's image lookup at its own map, which solid and piece fill with single-colour images. The
// test must fill that map before refresh, since the frame is painted from the pieces found then.
// Each part has its own colour, so a probe tells which part was drawn at its point.
constexpr int kSize = 128;
constexpr uint32_t kRim = 0xFF2020A0u;
constexpr uint32_t kFill = 0xFFFFFFF0u;
constexpr uint32_t kTip = 0xFFC02020u;
const char* const kRimPieces[8] = {"balloon_topleft", "balloon_top",        "balloon_topright",
                                   "balloon_left",    "balloon_right",      "balloon_bottomleft",
                                   "balloon_bottom",  "balloon_bottomright"};

class OrderBalloonGL : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the registration below uses its Lua state.
        ClassBridgeFixture::SetUp();
        Order::registerLuaClass(m_state.get());
        window = std::make_unique<Ovra::OffscreenGLWindow>(kSize, kSize, kSize, kSize);
        ASSERT_TRUE(window->hasNativeWindow()) << "the offscreen video driver gives no window";
        Ovra::OvVector<Ovra::DisplayMode> modes;
        modes.pushBack({kSize, kSize, 1});
        window->setDisplayModes(modes);
        // The renderer gets a raw pointer to the window, so the window must outlive it.
        renderer = std::make_shared<Ovra::RendererGL>(window.get(), &sender);
        ASSERT_EQ(renderer->init(), 0);
        Ovra::SceneHost& host = Ovra::sceneHost();
        // Both hooks capture this fixture and must be cleared in TearDown before it goes away.
        host.renderer = [this] { return renderer.get(); };
        host.findImage = [this](const Ovra::utf8string& reference) -> std::shared_ptr<Ovra::Image> {
            const auto it = images.find(reference.bytes());
            // An unknown reference gives null, so an image is found only under a name the test has
            // put in the map.
            return it == images.end() ? nullptr : it->second;
        };
    }
    void TearDown() override
    {
        Ovra::SceneHost& host = Ovra::sceneHost();
        host.renderer = nullptr;
        host.findImage = nullptr;
        // Teardown runs against the order of setup: the images made by the renderer are let go
        // first, then the renderer, then the window it points to.
        images.clear();
        renderer.reset();
        window.reset();
        ClassBridgeFixture::TearDown();
    }

    std::shared_ptr<Ovra::Image> solid(const std::string& reference, int w, int h, uint32_t argb)
    {
        std::shared_ptr<Ovra::Image> image = renderer->createImage(reference.c_str(), 1, w, h);
        EXPECT_TRUE(image && Ovra::Image::fillRect(image->getFrame(0), 0, 0, w, h, argb));
        images[reference] = image;
        return image;
    }
    // A piece found by its bare name and taken from "gamescene".
    void piece(const std::string& name, int w, int h, uint32_t argb)
    {
        // The image ends up under two keys: solid stores "balloon_top:gamescene", and this line
        // adds the bare "balloon_top".
        images[name] = solid(name + ":gamescene", w, h, argb);
    }

    Ovra::MessageSender sender;
    std::unique_ptr<Ovra::OffscreenGLWindow> window;
    std::shared_ptr<Ovra::RendererGL> renderer;
    std::map<std::string, std::shared_ptr<Ovra::Image>> images;
};

TEST_F(OrderBalloonGL, ThreeProductsInAFramedBalloonWithItsTip)
{
    for (const char* name : kRimPieces)
        piece(name, 8, 8, kRim);
    piece("balloon_middle", 8, 8, kFill);
    piece("balloon_pointer1", 12, 16, kTip);
    const uint32_t icons[3] = {0xFF20C020u, 0xFFE0E020u, 0xFFC020C0u};

    Ovra::SmartPtr<Ovra::GameNode> root(new Ovra::GameNode("root"));
    // Linked before the balloon, so the balloon is drawn over it and white shows wherever the
    // balloon paints nothing.
    Ovra::GameNode::linkAsLastChild(new Ovra::Testing::ClearingBackdrop(Ovra::Color::White), root.get());
    // Seat kind 1 gives 2 columns, so three icons leave the fourth cell of a 2 × 2 grid empty.
    Ovra::SmartPtr<OrderBalloon> balloon(new OrderBalloon(1, 6));
    for (int i = 0; i < 3; ++i)
        balloon->addSlot(solid("icon" + std::to_string(i), 10, 10, icons[i]));
    // Three wanted products are within the limit of 6, so no truncation mark is needed and its
    // image is not supplied.
    balloon->refresh(3);
    // 102 × 102 asked, 104 × 104 painted with the tip 8 below: 104 × 112 from (12, 8).
    ASSERT_TRUE(balloon->getImage());
    ASSERT_FLOAT_EQ(balloon->getWidth(), 104.0f);
    ASSERT_FLOAT_EQ(balloon->getHeight(), 112.0f);
    // The balloon is anchored at its bottom centre, so its left edge is 64 - 52 = 12 and its top
    // 120 - 112 = 8.
    balloon->setLocation(64.0f, 120.0f);
    Ovra::GameNode::linkAsLastChild(balloon.get(), root.get());

    Ovra::Testing::ReadingServices services(renderer.get(), kSize);
    struct Probe
    {
        const char* what;
        int x, y;
        uint32_t rgb;
    };
    // Icon centres follow from the grid: the first is at x = 64 - 19 = 45 and y = 8 + (104 - 38) /
    // 2 = 41, the others 38 further on. The tip's strip covers y 112 to 120, so the two probes at
    // 115 tell the tip from the clear space beside it.
    const Probe probes[] = {
        {"first icon", 45, 41, icons[0] & 0xFFFFFFu},
        {"second icon", 83, 41, icons[1] & 0xFFFFFFu},
        {"third icon", 45, 79, icons[2] & 0xFFFFFFu},
        {"empty fourth cell", 83, 79, kFill & 0xFFFFFFu},
        {"left rim", 14, 60, kRim & 0xFFFFFFu},
        {"top rim", 64, 10, kRim & 0xFFFFFFu},
        {"tip below the frame", 63, 115, kTip & 0xFFFFFFu},
        {"beside the tip", 30, 115, 0xFFFFFFu},
        {"outside the balloon", 4, 4, 0xFFFFFFu},
    };
    // The points are entered before the run and start at 0, a value that equals none of the
    // expected colours.
    for (const Probe& p : probes)
        services.pixels[{p.x, p.y}] = 0;
    Ovra::TaskRender task(root, &services, nullptr);
    task.run(16);
    // Exactly one frame must have been presented before the pixels are compared.
    ASSERT_EQ(services.presents, 1);
    for (const Probe& p : probes)
        EXPECT_TRUE(nearRGB(services.pixels[{p.x, p.y}], p.rgb))
            << p.what << ": " << std::hex << services.pixels[{p.x, p.y}];
    root.reset();
    balloon = nullptr;
}

} // namespace
} // namespace Cuv
