// Which services run: headless under the offscreen and dummy drivers or when a test
// installs them; those drivers show a picture only when asked for.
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

TEST(PlatformServices, HeadlessDriversCountAsADisplayOnlyWhenAskedFor)
{
    struct Case
    {
        const char* driver;  // the one SDL runs on
        const char* request; // SDL_VIDEODRIVER
        bool display;
    };
    const Case cases[] = {
        {"x11", nullptr, true},
        {"wayland", "x11", true},
        // SDL's own fallback where it finds no display.
        {"offscreen", nullptr, false},
        {"offscreen", "", false},
        {"dummy", "x11", false},
        {"offscreen", "offscreen", true},
        {"offscreen", "OFFSCREEN", true},
        {"dummy", "x11,dummy", true},
        {"offscreen", "offscreenx", false},
        {"offscreen", "x11,", false},
        {nullptr, "offscreen", false},
        {"", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isDisplayVideoDriver(c.driver, c.request), c.display)
            << (c.driver ? c.driver : "null") << " / " << (c.request ? c.request : "null");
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
