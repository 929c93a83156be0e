// The hardware check on real OpenGL (Mesa under SDL's offscreen driver): every step passes,
// the read-back included, and the probe reports the facts the adapter levels are made of.
#include "render/gl/GlHardwareProbe.h"

#include "app/HardwareCheck.h"
#include "platform/sdl/SdlGLContext.h"
#include "render/gl/OffscreenGLWindow.h"
#include "render/gl/RendererGL.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

namespace Ovra {
namespace {

// Runs the check with the real OpenGL probe, then asks the probe for its facts directly, and last
// follows the context from the probe to a renderer. The first two tests keep their probes to
// themselves. The third deals with state that outlives the probe: a context handed over waits
// behind SdlGLContext's static functions until a renderer takes it or dropHandedOver removes it,
// so the test ends by dropping the one it left.
TEST(GlHardwareProbe, AMachineWithOpenGl33PassesWithAndWithoutBuffering)
{
    for (bool usingBuffering : {true, false}) {
        GlHardwareProbe probe;
        HardwareCheck hardwareCheck(nullptr, probe);
        int sleeps = 0;
        // Counts the waits instead of sleeping; 0 at the end proves that each texture creation
        // worked at the first try.
        hardwareCheck.setSleep([&](int) { ++sleeps; });
        EXPECT_TRUE(hardwareCheck.run(usingBuffering)) << "usingBuffering " << usingBuffering;
        EXPECT_EQ(hardwareCheck.getAdapter(), 0);
        EXPECT_EQ(sleeps, 0);
    }
}

TEST(GlHardwareProbe, ReportsTheFactsTheLevelsAreMadeOf)
{
    GlHardwareProbe probe;
    // The calls follow the order of scanAdapters, and ASSERT ends the test at the first failure
    // because the later facts build on these steps.
    ASSERT_TRUE(probe.hasDisplayDriver());
    ASSERT_TRUE(probe.loadGraphicsLibrary());
    ASSERT_TRUE(probe.hasEntryPoints());
    ASSERT_TRUE(probe.createInstance());
    ASSERT_EQ(probe.getAdapterCount(), 1);
    AdapterCaps caps;
    ASSERT_TRUE(probe.getAdapterCaps(0, caps));
    EXPECT_GE(caps.maxTextureWidth, GlHardwareProbe::kTestSize);
    EXPECT_EQ(caps.maxTextureWidth, caps.maxTextureHeight);
    EXPECT_FALSE(probe.isPalettedDisplay(0));
    ASSERT_TRUE(probe.createDevice(0));
    EXPECT_TRUE(probe.supportsRenderTargetFormat(0));
}

TEST(GlHardwareProbe, ThePassedCheckLeavesItsContextAndProgramToTheGame)
{
    void* context = nullptr;
    unsigned program = 0;
    {
        GlHardwareProbe probe;
        HardwareCheck hardwareCheck(nullptr, probe);
        ASSERT_TRUE(hardwareCheck.run(true));
        // Both are read while the probe is alive, to be compared with what the renderer uses after
        // the probe is gone.
        context = SDL_GL_GetCurrentContext();
        program = probe.getDrawingProgram();
        ASSERT_TRUE(context);
        ASSERT_NE(program, 0u);
        probe.handOverToGame();
    }
    // The probe has been destroyed by now, so this shows that the context survived it.
    EXPECT_TRUE(SdlGLContext::hasLeftContext());
    {
        OffscreenGLWindow window(32, 32, 32, 32);
        OvVector<DisplayMode> modes;
        modes.pushBack({32, 32, 1});
        window.setDisplayModes(modes);
        RendererGL renderer(&window, nullptr);
        // Taking over happens in here: the waiting context becomes the renderer's, and
        // hasLeftContext turns false.
        ASSERT_EQ(renderer.init(), 0);
        // The same context, and the program the check compiled is the renderer's.
        EXPECT_EQ(SDL_GL_GetCurrentContext(), context);
        EXPECT_FALSE(SdlGLContext::hasLeftContext());
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<unsigned>(current), program);
    }

    // Left and never taken, it goes with the application.
    {
        GlHardwareProbe probe;
        HardwareCheck hardwareCheck(nullptr, probe);
        ASSERT_TRUE(hardwareCheck.run(true));
        probe.handOverToGame();
    }
    EXPECT_TRUE(SdlGLContext::hasLeftContext());
    // No renderer took this second context, so it has to be dropped explicitly.
    GlHardwareProbe::dropHandedOver();
    EXPECT_FALSE(SdlGLContext::hasLeftContext());
}

} // namespace
} // namespace Ovra
