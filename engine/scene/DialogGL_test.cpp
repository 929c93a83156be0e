// A modal dialog drawn by the render task through the OpenGL renderer under the offscreen
// driver: its half-black cover darkens the white drawn before it, and its painted background
// shows over the cover; checked on pixels read back before the present.
#include "core/MessageSender.h"
#include "lua/LuaState.h"
#include "render/gl/OffscreenGLWindow.h"
#include "render/gl/RendererGL.h"
#include "scene/Dialog.h"
#include "scene/DialogPainter.h"
#include "scene/SceneHost.h"
#include "scene/TaskRender.h"
#include "testing/FrameReadback.h"
#include "testing/PixelTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace Ovra {
namespace {

using Testing::ClearingBackdrop;
using Testing::nearRGB;
using Testing::ReadingServices;

// Runs one TaskRender pass over a 64×64 scene and compares four sampled pixels. A white
// ClearingBackdrop is linked ahead of the dialog, which covers 16 to 48 on both axes, so the
// samples at 4 and 60 fall on the cover and those at 20 and 44 on the painted background. The
// renderer has to be installed in sceneHost() before the scene is built and drawn.
constexpr int kSize = 64;

TEST(DialogGL, HalfBlackCoverGreysWhatIsBehindAndThePaintedBackgroundShowsInside)
{
    OffscreenGLWindow window(kSize, kSize, kSize, kSize);
    ASSERT_TRUE(window.hasNativeWindow()) << "the offscreen video driver gives no window";
    OvVector<DisplayMode> modes;
    modes.pushBack({kSize, kSize, 1});
    window.setDisplayModes(modes);
    MessageSender sender;
    auto renderer = std::make_shared<RendererGL>(&window, &sender);
    ASSERT_EQ(renderer->init(), 0);
    // The lambda captures the local shared_ptr by reference, so it must not stay installed after
    // this test returns.
    sceneHost().renderer = [&renderer] { return renderer.get(); };
    ReadingServices services(renderer.get(), kSize);

    LuaState state;
    LuaVar desc(&state);
    ASSERT_TRUE(state.runString("return { centerColor = { r = 1, g = 0, b = 0 } }", desc));
    auto painter = std::make_shared<DialogPainter>();
    painter->readSetup(desc);

    SmartPtr<GameNode> root(new GameNode("root"));
    GameNode::linkAsLastChild(new ClearingBackdrop(Color::White), root.get());
    auto* dialog = new Dialog();
    GameNode::linkAsLastChild(dialog, root.get());
    dialog->setLocation(16, 16);
    dialog->setPainter(painter);
    dialog->setWidth(32);
    dialog->setHeight(32);
    // Color takes alpha first: this is black at alpha 0.5, which turns white into 255 × 0.5 =
    // 127.5, the expected 0x80 per channel.
    dialog->setCoverColor(Color(0.5f, 0.0f, 0.0f, 0.0f));
    dialog->show();
    ASSERT_TRUE(dialog->modal);

    // The sample points are entered as keys before the run, and the expectations below look up the
    // same keys.
    for (const auto& p : {std::pair{4, 4}, std::pair{60, 60}, std::pair{20, 20}, std::pair{44, 44}})
        services.pixels[p] = 0;
    TaskRender task(root, &services, nullptr);
    task.run(16);
    ASSERT_EQ(services.presents, 1);
    for (const auto& p : {std::pair{4, 4}, std::pair{60, 60}})
        EXPECT_TRUE(nearRGB(services.pixels[p], 0x808080u)) << "outside at " << p.first << "," << p.second;
    for (const auto& p : {std::pair{20, 20}, std::pair{44, 44}})
        EXPECT_TRUE(nearRGB(services.pixels[p], 0xFF0000u)) << "inside at " << p.first << "," << p.second;

    // The root reference is given up while the renderer is still installed; the hook is cleared
    // last.
    root.reset();
    sceneHost().renderer = nullptr;
}

} // namespace
} // namespace Ovra
