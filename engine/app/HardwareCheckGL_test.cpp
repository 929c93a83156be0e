// The hardware check on real OpenGL (Mesa under SDL's offscreen driver): every step passes,
// the read-back included, and the probe reports the facts the adapter levels are made of.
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
}

} // namespace
} // namespace Ovra
