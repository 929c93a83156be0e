// The SDL services where SDL's offscreen video runs: clipboard and key state, and the focus a
// closed box took.
#include "platform/sdl/SdlPlatformServices.h"

#include "platform/sdl/SdlKeys.h"

#include <SDL2/SDL.h>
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

TEST(SdlPlatformServices, AClosedBoxLeavesNoFocusChangeBehindButEveryOtherEvent)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const auto windowEvent = [](Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        event.window.windowID = 1;
        return event;
    };
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 7;
    SDL_Event queued[] = {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), motion, windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
                          windowEvent(SDL_WINDOWEVENT_RESIZED)};
    for (SDL_Event& each : queued)
        ASSERT_EQ(SDL_PushEvent(&each), 1) << SDL_GetError();

    forgetFocusTakenByBox();

    SDL_Event left[8];
    const int count = SDL_PeepEvents(left, 8, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(left[0].type, static_cast<Uint32>(SDL_MOUSEMOTION));
    EXPECT_EQ(left[0].motion.x, 7);
    EXPECT_EQ(left[1].type, static_cast<Uint32>(SDL_WINDOWEVENT));
    EXPECT_EQ(left[1].window.event, SDL_WINDOWEVENT_RESIZED);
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
