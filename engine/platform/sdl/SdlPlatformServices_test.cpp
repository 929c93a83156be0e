// The SDL services where SDL's offscreen video runs: clipboard and key state.
#include "platform/sdl/SdlPlatformServices.h"

#include "platform/sdl/SdlKeys.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

TEST(SdlPlatformServices, ClipboardAndKeyStateWithoutADesktop)
{
    std::unique_ptr<SdlPlatformServices> services = SdlPlatformServices::create();
    if (!services)
        GTEST_SKIP() << "SDL video cannot start here";
    ASSERT_TRUE(services->setClipboardText("caf\xC3\xA9"));
    EXPECT_EQ(services->getClipboardBytes(), std::optional<std::string>("caf\xC3\xA9"));
    EXPECT_FALSE(services->isVirtualKeyDown(16));
    EXPECT_FALSE(services->isVirtualKeyDown(0));
}

TEST(SdlKeys, SidedKeysHaveBothScanCodes)
{
    SDL_Scancode codes[kMaxScancodesPerVirtualKey];
    ASSERT_EQ(virtualKeyToScancodes(16, codes), 2);
    EXPECT_EQ(codes[0], SDL_SCANCODE_LSHIFT);
    EXPECT_EQ(codes[1], SDL_SCANCODE_RSHIFT);
    ASSERT_EQ(virtualKeyToScancodes(119, codes), 1);
    EXPECT_EQ(codes[0], SDL_SCANCODE_F8);
    ASSERT_EQ(virtualKeyToScancodes(135, codes), 1);
    EXPECT_EQ(codes[0], SDL_SCANCODE_F24);
    ASSERT_EQ(virtualKeyToScancodes(96, codes), 1);
    EXPECT_EQ(codes[0], SDL_SCANCODE_KP_0);
    ASSERT_EQ(virtualKeyToScancodes(105, codes), 1);
    EXPECT_EQ(codes[0], SDL_SCANCODE_KP_9);
    EXPECT_EQ(virtualKeyToScancodes(0, codes), 0);
}

} // namespace
} // namespace Ovra
