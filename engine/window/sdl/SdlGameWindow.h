// SdlGameWindow: the game window on an SDL window that OpenGL can draw into; pumps
// SDL's events and turns them into engine messages.
#pragma once

#include "core/Clock.h"
#include "platform/sdl/SdlDrawableSize.h"
#include "platform/sdl/SdlGLContext.h"
#include "render/iRenderWindow.h"
#include "window/GameWindow.h"
#include "window/WindowShowState.h"
#include "window/sdl/SdlEventTranslator.h"

#include <array>
#include <map>
#include <utility>

struct SDL_Window;
struct SDL_Cursor;
struct SDL_Rect;

namespace Ovra {

class SdlGameWindow : public GameWindow, public iRenderWindow, private WindowShowState::iReadings
{
public:
    // Null when SDL's video cannot start.
    static std::shared_ptr<SdlGameWindow> create(MessageSender* sender, bool fullScreenAllowed);
    ~SdlGameWindow() override;

    void destroyWindow() override;
    void beginClosing() override;
    void show() override;
    void setMinimized(bool minimized) override;
    bool isRestorePending() const override;
    void setTitle(const utf8string& title) override;
    void animateCursor(int ms) override;
    Rectangle_t<int> getClientRect() const override;
    void acceptDroppedFiles(bool accept) override;
    bool createWindow() override;
    void applyWindowRect() override;

    // What the renderer draws into.
    bool hasNativeWindow() const override { return m_window != nullptr; }
    bool createGLContext(bool depthBuffer) override;
    void destroyGLContext() override;
    void swapBuffers() override;
    bool setSwapInterval(int interval) override;
    // The drawable as the window system has it, read as events come and once a frame: SDL may
    // report the size of a full-screen request that was never granted.
    int getClientPixelWidth() const override;
    int getClientPixelHeight() const override;
    int getGameWidth() const override { return getWidth(); }
    int getGameHeight() const override { return getHeight(); }
    bool isFullscreen() const override { return GameWindow::isFullscreen(); }
    // Asked for, and the window's drawn area covers its display from its corner, as the server has
    // it (a window the display's size under a window manager's title bar does not); nothing to
    // measure answers yes.
    bool isShownFullscreen() const override;
    bool isMinimized() const override { return GameWindow::isMinimized(); }
    int getDisplayCount() const override;
    int getWindowDisplay() const override;
    bool getDisplayModes(int display, DisplayMode& desktop, OvVector<DisplayMode>& modes) const override;
    // Keeps the renderer's transform, in the pixels of the frame it laid out, for the mouse.
    void setPresentation(const DisplayModeRecord& mode, const LetterboxTransform& transform) override;

    // Handles every waiting event; answers how many there were.
    int pumpEvents() override;
    bool dispatchOneEvent() override;
    void handleEvent(const SDL_Event& event);

    // The clock its waits and grace times run on: the program's steady clock, or a test's
    // (createGameWindow sets it as it makes the window). A wait's own thread reads it too, on an
    // X server.
    void setClock(iClock& clock) { m_clock = &clock; }

    void* getNativeWindow() const override { return m_window; }
    SDL_Window* getSdlWindow() const { return m_window; }
    uint32_t getWindowId() const;
    void releaseCursors();

protected:
    SdlGameWindow(MessageSender* sender, bool fullScreenAllowed);

    PointF getMousePixels() const override;
    bool applyFullscreen(bool fullscreen) override;
    void hide() override;
    void applyCursor() override;
    void onCustomCursorsChanged() override;
    void bringToFront() override;
    void minimizeOnFocusLoss() override;

private:
    void applyStep(const WindowStep& step);
    // Shows a minimized window again; SDL reports it restored once the window system has.
    void restoreWindow();
    bool isSeenMinimized() const;
    // The bounds of the window's display; false where SDL cannot measure it.
    bool readDisplayBounds(SDL_Rect& bounds) const;
    // Where the window's drawn area stands against its display, as the server has it.
    WindowShowState::Placement readPlacement() const;
    // Whether it covers the display from its corner; nothing to measure answers yes.
    bool coversDisplay() const;
    // What the show state's decisions read of the server.
    WindowShowState::Placement placement() override;
    bool isViewable() override;
    bool managerHoldsFullscreen() override;
    // Reads the drawable's size again; a change moves the mouse mapping with it.
    void refreshDrawableSize();
    // Reads the drawable now and again each frame for a while.
    void watchDrawableSize();
    // The renderer's transform with the window's own coordinates mapped to frame pixels.
    void updateLetterbox();
    void readDesktopSize();
    // The frame's checks once its events are handled: the drawable read again while watched,
    // and what the show state decides carried out.
    void afterEvents();
    void carryOut(const WindowShowState::Action& action);
    // Covers the display with the window itself, without the window system's full screen, asked to
    // stand at x, y from the display's corner.
    void coverDisplay(int x, int y);
    // Asks the covering window to stand at x, y from its display's corner, the display's size.
    void placeCover(int x, int y);
    // Puts a covering window back in a frame at its windowed place and size; a window off the
    // screen is put back in the first frame that finds it shown.
    void uncoverDisplay();
    SDL_Cursor* systemCursor(StandardCursor kind);
    SDL_Cursor* colourCursor(const CustomCursor& cursor);

    iClock* m_clock = &steadyClock();
    SDL_Window* m_window = nullptr;
    SdlEventTranslator m_translator;
    OvVector<WindowStep> m_steps;
    std::array<SDL_Cursor*, CursorHidden> m_systemCursors{};
    // Colour cursors made from custom cursor frames, by cursor and frame index.
    std::map<std::pair<const CustomCursor*, int>, SDL_Cursor*> m_colourCursors;
    SDL_Cursor* m_shownCursor = nullptr;
    bool m_cursorVisible = true;
    bool m_acceptDrops = false;
    SdlGLContext m_glContext;
    DisplayModeRecord m_presentMode;
    LetterboxTransform m_presentTransform;
    DrawableSize m_drawable;
    // Frames left in which the drawable is read again: a window manager may grant a size a
    // little after a switch without an event SDL passes on. Reading it costs a round trip to
    // the X server, so it is not done every frame for good.
    int m_drawableChecks = 0;
    // The minimize, restore and full-screen state the window's events and the game's asks move.
    WindowShowState m_show;
};

} // namespace Ovra
