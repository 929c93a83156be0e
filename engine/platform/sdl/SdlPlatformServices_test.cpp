// The SDL services where SDL's offscreen video runs: clipboard and key state, and the focus a
// closed box took.
#include "platform/sdl/SdlPlatformServices.h"

#include "platform/sdl/SdlKeys.h"
#include "platform/sdl/XBoxWatch.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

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

// What SDL queued while a box was up: the focus the box took and the player's clicks, keys,
// wheel turns, text, touches and controller buttons, meant for the box, go; the rest (motion of
// a mouse, a finger or a stick among it) stays, in order.
TEST(SdlPlatformServices, AClosedBoxLeavesNoFocusChangeNorInputBehindButEveryOtherEvent)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    struct Queued
    {
        Uint32 type;
        Uint8 windowEvent; // for SDL_WINDOWEVENT
        bool kept;
    };
    const Queued queued[] = {
        {SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, false},
        {SDL_MOUSEMOTION, 0, true},
        {SDL_MOUSEBUTTONDOWN, 0, false},
        {SDL_MOUSEBUTTONUP, 0, false},
        {SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED, false},
        {SDL_KEYDOWN, 0, false},
        {SDL_KEYUP, 0, false},
        {SDL_TEXTINPUT, 0, false},
        {SDL_TEXTEDITING, 0, false},
        {SDL_MOUSEWHEEL, 0, false},
        {SDL_FINGERDOWN, 0, false},
        {SDL_FINGERMOTION, 0, true},
        {SDL_FINGERUP, 0, false},
        {SDL_CONTROLLERBUTTONDOWN, 0, false},
        {SDL_CONTROLLERAXISMOTION, 0, true},
        {SDL_CONTROLLERBUTTONUP, 0, false},
        {SDL_JOYBUTTONDOWN, 0, false},
        {SDL_JOYAXISMOTION, 0, true},
        {SDL_JOYBUTTONUP, 0, false},
        {SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESIZED, true},
        {SDL_QUIT, 0, true},
    };
    std::vector<std::pair<Uint32, Uint8>> expected;
    for (const Queued& each : queued) {
        SDL_Event event{};
        event.type = each.type;
        if (each.type == SDL_WINDOWEVENT) {
            event.window.event = each.windowEvent;
            event.window.windowID = 1;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        if (each.kept)
            expected.emplace_back(each.type, each.windowEvent);
    }

    forgetEventsTakenByBox();

    SDL_Event left[32];
    const int count = SDL_PeepEvents(left, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    std::vector<std::pair<Uint32, Uint8>> kept;
    for (int i = 0; i < count; ++i)
        kept.emplace_back(left[i].type, left[i].type == SDL_WINDOWEVENT ? left[i].window.event : 0);
    EXPECT_EQ(kept, expected);
}

// The box went at the first unmap (or destroy, with no unmap heard) of one of its windows among
// the game's X events, which SDL queues each before the events it makes of it: the clicks, keys,
// wheel turns and text before it were meant for the box and go, those after it are the player's
// with the box gone and stay. Another window's going cuts nothing; touches and controller
// buttons, which the server does not order, go on either side.
TEST(SdlPlatformServices, AClosedBoxLeavesTheInputMadeAfterItsWindowWent)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    constexpr unsigned long Box = 0x2a00007;
    constexpr unsigned long Frame = 0x400012;
    constexpr unsigned long Other = 0x1c00003;
    struct Queued
    {
        Uint32 type;
        int xType;             // for SDL_SYSWMEVENT
        unsigned long xWindow; // for SDL_SYSWMEVENT
        bool kept;
    };
    struct Going
    {
        const char* what;
        int gone;
        unsigned long window;
    };
    const Going goings[] = {
        {"the box unmapped", UnmapNotify, Box},
        {"the box destroyed", DestroyNotify, Box},
        {"another of the box's windows (a frame) unmapped", UnmapNotify, Frame},
    };
    for (const auto& [what, gone, window] : goings) {
        SCOPED_TRACE(what);
        const Queued queued[] = {
            {SDL_MOUSEBUTTONDOWN, 0, 0, false},
            {SDL_SYSWMEVENT, gone, Other, false},
            {SDL_MOUSEBUTTONUP, 0, 0, false},
            {SDL_KEYDOWN, 0, 0, false},
            {SDL_MOUSEMOTION, 0, 0, true},
            {SDL_SYSWMEVENT, ConfigureNotify, Box, false},
            {SDL_TEXTINPUT, 0, 0, false},
            {SDL_SYSWMEVENT, gone, window, false},
            {SDL_FINGERDOWN, 0, 0, false},
            {SDL_MOUSEBUTTONDOWN, 0, 0, true},
            {SDL_WINDOWEVENT, 0, 0, false},
            {SDL_MOUSEBUTTONUP, 0, 0, true},
            {SDL_KEYDOWN, 0, 0, true},
            {SDL_TEXTINPUT, 0, 0, true},
            {SDL_KEYUP, 0, 0, true},
            {SDL_MOUSEWHEEL, 0, 0, true},
            {SDL_CONTROLLERBUTTONDOWN, 0, 0, false},
            {SDL_MOUSEMOTION, 0, 0, true},
        };
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        std::vector<Uint32> expected;
        for (const Queued& each : queued) {
            SDL_Event event{};
            SDL_SysWMmsg message{};
            event.type = each.type;
            if (each.type == SDL_WINDOWEVENT) {
                event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
                event.window.windowID = 1;
            }
            if (each.type == SDL_SYSWMEVENT) {
                message.subsystem = SDL_SYSWM_X11;
                message.msg.x11.event.type = each.xType;
                // Every X event holds the window it tells of here: the unmap's, the destroy's,
                // the configure's.
                message.msg.x11.event.xunmap.window = each.xWindow;
                event.syswm.msg = &message;
            }
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
            if (each.kept)
                expected.push_back(each.type);
        }

        forgetEventsTakenByBox({Box, Frame});

        SDL_Event left[32];
        const int count = SDL_PeepEvents(left, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        std::vector<Uint32> kept;
        for (int i = 0; i < count; ++i)
            kept.push_back(left[i].type);
        EXPECT_EQ(kept, expected);
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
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
