// Which services run: headless under the offscreen and dummy drivers or when a test
// installs them.
#include "platform/PlatformServices.h"

#include "testing/ScopedHeadlessPlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace Ovra {
namespace {

TEST(PlatformServices, HeadlessDriversChooseHeadlessServices)
{
    struct Case
    {
        const char* driver;
        bool headless;
    };
    const Case cases[] = {{"offscreen", true}, {"dummy", true}, {"DUMMY", true},
                          {"x11", false},      {"", false},     {nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(isHeadlessVideoDriver(c.driver), c.headless) << (c.driver ? c.driver : "null");

    // The tests run with SDL_VIDEODRIVER=offscreen.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && isHeadlessVideoDriver(driver)) {
        EXPECT_STREQ(choosePlatformServices()->getName(), "headless");
    }
}

TEST(PlatformServices, InstalledServicesAreUsedUntilRemoved)
{
    std::shared_ptr<PlatformServices> installed;
    {
        ScopedHeadlessPlatform platform;
        installed = getPlatformServices();
        EXPECT_EQ(installed.get(), &platform.services());
    }
    EXPECT_NE(getPlatformServices().get(), installed.get());
    setPlatformServices(nullptr);
}

} // namespace
} // namespace Ovra
