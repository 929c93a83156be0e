// The hardware check on real OpenGL (Mesa under SDL's offscreen driver): every step passes,
// and the probe's read-back sees the texture blended over the staging copy.
#include "render/gl/GlHardwareProbe.h"

#include "app/HardwareCheck.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

TEST(GlHardwareProbe, AMachineWithOpenGl33PassesWithAndWithoutBuffering)
{
    for (bool usingBuffering : {true, false}) {
        GlHardwareProbe probe;
        HardwareCheck hardwareCheck(nullptr, probe);
        int sleeps = 0;
        hardwareCheck.setSleep([&](int) { ++sleeps; });
        EXPECT_TRUE(hardwareCheck.run(usingBuffering)) << "usingBuffering " << usingBuffering;
        EXPECT_EQ(hardwareCheck.getAdapter(), 0);
        EXPECT_EQ(sleeps, 0);
    }
}

TEST(GlHardwareProbe, ReportsTheFactsTheLevelsAreMadeOf)
{
    GlHardwareProbe probe;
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

    // Without the staging copy in the target the blend gives other colours: the read-back
    // really compares what was drawn.
    ASSERT_TRUE(probe.prepareDevice());
    ASSERT_TRUE(probe.createRenderTarget());
    ASSERT_TRUE(probe.getRenderTargetSurface());
    ASSERT_TRUE(probe.createTexture());
    ASSERT_TRUE(probe.lockTexture());
    ASSERT_TRUE(probe.unlockTexture());
    EXPECT_FALSE(probe.drawAndReadBack());
    probe.releaseTestObjects();
}

} // namespace
} // namespace Ovra
