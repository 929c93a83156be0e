// Tests of the SDL game window under the offscreen video driver.
#include "window/sdl/SdlGameWindow.h"

#include "core/MessageData.h"
#include "input/InputHandler.h"
#include "input/InputMessages.h"
#include "input/iInputListener.h"
#include "render/Renderer.h"
#include "render/RendererChoice.h"
#include "testing/FakeClock.h"
#include "testing/FakeGameWindow.h"
#include "window/GameWindowSetup.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Ovra {
namespace {

class SdlGameWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameWindowSetup setup;
        setup.width = setup.unitWidth = setup.builtForWidth = 320;
        setup.height = setup.unitHeight = setup.builtForHeight = 240;
        setup.title = "Test \xC3\xA9";
        window = std::dynamic_pointer_cast<SdlGameWindow>(createGameWindow(&sender, setup));
        ASSERT_NE(window, nullptr) << SDL_GetError();
        window->pumpEvents();
        recorder.messages.clear();
    }

    void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    void pushClose()
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        e.window.windowID = window->getWindowId();
        push(e);
    }

    MessageSender sender;
    MessageRecorder recorder{sender};
    std::shared_ptr<SdlGameWindow> window;
};

TEST_F(SdlGameWindowTest, OpensAnOpenGlWindowWithTheTitle)
{
    SDL_Window* sdl = window->getSdlWindow();
    ASSERT_NE(sdl, nullptr);
    EXPECT_EQ(static_cast<GameWindow&>(*window).getNativeWindow(), sdl);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Test \xC3\xA9");
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_FALSE(window->isFullscreen());
}

TEST_F(SdlGameWindowTest, ClosesOnAPushedCloseUnlessCancelled)
{
    int closes = 0;
    window->setCloseHandler([&] { ++closes; });
    recorder.react = [](const Message& m) {
        if (auto* cancel = m.getDataAs<CancelMessage>())
            cancel->cancelled = true;
    };
    pushClose();
    window->pumpEvents();
    EXPECT_EQ(recorder.ids(), std::vector<int>{MsgCloseRequested});
    EXPECT_FALSE(window->isClosed());
    EXPECT_TRUE(SDL_GetWindowFlags(window->getSdlWindow()) & SDL_WINDOW_SHOWN);

    recorder.react = nullptr;
    pushClose();
    window->pumpEvents();
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(SDL_GetWindowFlags(window->getSdlWindow()) & SDL_WINDOW_SHOWN);
}

TEST_F(SdlGameWindowTest, PumpedKeysReachTheInputHandler)
{
    struct Keys : iInputListener
    {
        bool onKeyDown(const KeyboardMessageData* k) override
        {
            downs.push_back(k->character);
            return true;
        }
        bool onChar(const KeyboardMessageData* k) override
        {
            chars.push_back(k->character);
            return true;
        }
        std::vector<int> downs;
        std::vector<int> chars;
    } keys;
    InputHandler handler(window.get(), nullptr);
    sender.addListener(&handler);
    handler.addGlobalListener(&keys);

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window->getWindowId();
    e.key.keysym.sym = SDLK_a;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    push(e);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = window->getWindowId();
    std::strcpy(t.text.text, "a\xC3\xA9");
    push(t);
    window->pumpEvents();
    handler.run(16);
    EXPECT_EQ(keys.downs, std::vector<int>{'A'});
    EXPECT_EQ(keys.chars, (std::vector<int>{'a', 0xE9}));
    sender.removeListener(&handler);
}

TEST_F(SdlGameWindowTest, FullscreenSwitchSendsItsMessages)
{
    window->requestFullscreen(true);
    ASSERT_EQ(recorder.ids(), std::vector<int>{MsgFullscreenChanged});
    EXPECT_TRUE(recorder.messages[0].getDataAs<TemplateMessageData<bool>>()->value);

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window->getWindowId();
    e.key.keysym.sym = SDLK_ESCAPE;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    push(e);
    window->pumpEvents();
    ASSERT_TRUE(window->fitsOnScreen());
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_EQ(recorder.ids(),
              (std::vector<int>{MsgFullscreenChanged, MsgFullscreenChanged, MsgKeyDown, MsgKeyChar}));
}

TEST_F(SdlGameWindowTest, RendererDrawsIntoTheWindowAndLetterboxesTheMouse)
{
    std::shared_ptr<Renderer> renderer = createRenderer(window.get(), &sender);
    ASSERT_EQ(renderer->init(), Renderer::StatusNone);
    sender.addListener(renderer.get());
    EXPECT_EQ(window->getClientPixelWidth(), 320);

    window->requestFullscreen(true);
    window->pumpEvents();
    ASSERT_TRUE(window->isFullscreen());
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window->getSdlWindow(), &w, &h);
    // The middle of the screen is the middle of the game, whatever the screen's size.
    const PointF middle = window->toGamePixels(w / 2.0f, h / 2.0f);
    EXPECT_NEAR(middle.x, 160.0f, 1.0f);
    EXPECT_NEAR(middle.y, 120.0f, 1.0f);

    window->requestFullscreen(false);
    window->pumpEvents();
    const PointF corner = window->toGamePixels(300, 200);
    EXPECT_NEAR(corner.x, 300.0f, 0.01f);
    EXPECT_NEAR(corner.y, 200.0f, 0.01f);

    sender.removeListener(renderer.get());
    renderer->detachWindow();
}

TEST_F(SdlGameWindowTest, MinimizeAndRestoreEventsSendTheirMessages)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window->getWindowId();
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(e);
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    push(e);
    window->pumpEvents();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(recorder.ids(),
              (std::vector<int>{MsgMinimizedChanged, MsgMinimizedChanged, MsgWindowRestored}));
}

// The game idles as minimized only once the window system has minimized it (the offscreen
// driver never does); a restore asked for before the game's own minimize lands is made as it lands.
TEST_F(SdlGameWindowTest, TheMinimizedStateFollowsWhatTheWindowSystemDid)
{
    struct Case
    {
        const char* name;
        std::vector<bool> asked; // setMinimized's calls, in order
        bool lands;              // the window system minimizes the window after them
        bool minimized;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {"asked, never carried out", {true}, false, false, {}},
        {"asked and carried out", {true}, true, true, {MsgMinimizedChanged}},
        {"restored before the minimize landed", {true, false}, true, false, {}},
        {"a restore with no minimize of the game's own, then the player's", {false}, true, true,
         {MsgMinimizedChanged}},
        {"asked again after a restore", {true, false, true}, true, true, {MsgMinimizedChanged}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to shown, as SDL would report a window restored.
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window->getWindowId();
        e.window.event = SDL_WINDOWEVENT_RESTORED;
        push(e);
        window->pumpEvents();
        recorder.messages.clear();

        for (bool minimized : c.asked)
            window->setMinimized(minimized);
        window->pumpEvents();
        if (c.lands) {
            e.window.event = SDL_WINDOWEVENT_MINIMIZED;
            push(e);
            window->pumpEvents();
        }
        EXPECT_EQ(window->isMinimized(), c.minimized);
        EXPECT_EQ(recorder.ids(), c.messages);
    }
}

// A window restored after a minimize of the game's own counts as shown again once it swapped two
// frames after the server exposed it and the window manager last placed it. The show state's own
// table holds the orders of events; these rows hold the window's wiring: each SDL event and a
// swap reach the state, a pass that draws nothing does not, and the bound runs on the clock given.
TEST_F(SdlGameWindowTest, ARestoreIsPendingUntilTwoFramesAreSwappedAfterTheWindowIsExposedAgain)
{
    struct Case
    {
        const char* name;
        // 'M' a minimize asked, 'R' a restore asked, then as the window system tells them 'm' the
        // window minimized, 'h' hidden, 'e' exposed, 'v' moved, 'z' resized; 's' a frame swapped,
        // 'p' a pass without one; 'W' a second passes on the window's clock.
        const char* steps;
        bool pending;
    };
    const Case cases[] = {
        {"drawn twice after the exposure", "sMRmess", false},
        {"drawn once after the exposure", "sMRmes", true},
        {"passes that draw nothing", "sMRmepppp", true},
        {"hidden again once drawn", "sMRmessh", true},
        {"moved once drawn twice", "sMRmessvs", true},
        {"resized once drawn twice", "sMRmesszs", true},
        {"never shown, the bound not yet past", "sMRmWW", true},
        {"never shown, the bound past", "sMRmWWW", false},
    };
    GameWindowSetup setup;
    setup.width = setup.unitWidth = setup.builtForWidth = 320;
    setup.height = setup.unitHeight = setup.builtForHeight = 240;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Frames swapped ever count: a window of the case's own.
        Testing::FakeClock clock;
        auto shown = std::dynamic_pointer_cast<SdlGameWindow>(createGameWindow(&sender, setup, clock));
        ASSERT_NE(shown, nullptr) << SDL_GetError();
        shown->pumpEvents();
        const auto told = [&shown, this](Uint8 what) {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = shown->getWindowId();
            e.window.event = what;
            push(e);
            shown->pumpEvents();
        };
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
            case 'M':
                shown->setMinimized(true);
                break;
            case 'R':
                shown->setMinimized(false);
                break;
            case 'm':
                told(SDL_WINDOWEVENT_MINIMIZED);
                break;
            case 'h':
                told(SDL_WINDOWEVENT_HIDDEN);
                break;
            case 'e':
                told(SDL_WINDOWEVENT_EXPOSED);
                break;
            case 'v':
                told(SDL_WINDOWEVENT_MOVED);
                break;
            case 'z':
                told(SDL_WINDOWEVENT_SIZE_CHANGED);
                break;
            case 's':
                shown->swapBuffers();
                break;
            case 'W':
                clock.advance(1000);
                break;
            default:
                shown->pumpEvents();
                break;
            }
        }
        EXPECT_EQ(shown->isRestorePending(), c.pending);
    }
}

// A full-screen window that loses the focus asks to be minimized; while a restore of the game's own
// is on its way (the focus goes as the window system minimizes the window for a share whose opener
// failed), the restore goes on and the game is not taken for minimized when the minimize lands.
TEST_F(SdlGameWindowTest, TheFocusLostWhileARestoreIsOnItsWayLeavesTheRestoreGoingOn)
{
    window->requestFullscreen(true);
    ASSERT_TRUE(window->isFullscreen());
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window->getWindowId();
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    push(e);
    window->pumpEvents();
    ASSERT_TRUE(window->isActive());

    window->setMinimized(true);
    window->setMinimized(false);
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(e);
    window->pumpEvents();
    EXPECT_FALSE(window->isActive());
    EXPECT_TRUE(window->isRestorePending());
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(e);
    window->pumpEvents();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isRestorePending());
}

TEST_F(SdlGameWindowTest, CursorsCanBeShownAndReplaced)
{
    window->pushCursorRequest(1, this);
    window->updateCursor();
    auto image = std::make_shared<CursorImage>();
    image->addFrame(CursorFrame{2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0u}});
    image->addFrame(CursorFrame{2, 2, {0u, 0u, 0u, 0xFFFFFFFFu}});
    window->addCustomCursor(1000, image, {1, 1}, 10);
    window->pushCursorRequest(1000, this);
    window->updateCursor();
    window->animateCursor(10);
    window->addCustomCursor(1000, image, {0, 0}, 10);
    window->removeAllCustomCursors();
    window->updateCursor();
    EXPECT_EQ(window->currentCustomCursor(), nullptr);
}

} // namespace
} // namespace Ovra
