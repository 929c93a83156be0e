// SdlGameWindow: the game window on an SDL window that OpenGL can draw into; pumps
// SDL's events and turns them into engine messages.
#pragma once

#include "core/Clock.h"
#include "platform/sdl/SdlDrawableSize.h"
#include "platform/sdl/SdlGLContext.h"
#include "render/iRenderWindow.h"
#include "window/GameWindow.h"
#include "window/sdl/SdlEventTranslator.h"

#include <array>
#include <map>
#include <utility>

struct SDL_Window;
struct SDL_Cursor;

namespace Ovra {

class SdlGameWindow : public GameWindow, public iRenderWindow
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
    // Asked for, and the drawable as the window system has it covers the window's display.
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

    // The clock its waits and grace times run on: the program's steady clock, or a test's, set
    // before the window is made.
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

private:
    void applyStep(const WindowStep& step);
    // Shows a minimized window again; SDL reports it restored once the window system has.
    void restoreWindow();
    // A restore asked for that the window system has not carried out yet (the server has not
    // shown the window again), for three seconds at most.
    bool isRestoreOnItsWay() const;
    // Whether the window stands where it shows as the game asked: a full-screen one covers its
    // display, as the server has it.
    bool isPlacedAsShown() const;
    // Reads the drawable's size again; a change moves the mouse mapping with it.
    void refreshDrawableSize();
    // Reads the drawable now and again each frame for a while.
    void watchDrawableSize();
    // The renderer's transform with the window's own coordinates mapped to frame pixels.
    void updateLetterbox();
    void readDesktopSize();
    // The frame's checks once its events are handled: the drawable read again while watched,
    // and a full-screen request judged.
    void afterEvents();
    // Judges a full-screen request once its grace time is over.
    void checkFullscreenGranted();
    // Covers the display with the window itself, without the window system's full screen; a
    // window off the screen is judged again once the grace time has passed anew.
    void coverDisplay();
    // Puts a covering window back in a frame at its windowed place and size; a window off the
    // screen is put back in the first frame that finds it shown.
    void uncoverDisplay();
    SDL_Cursor* systemCursor(StandardCursor kind);
    SDL_Cursor* colourCursor(const CustomCursor& cursor);

    // The ticks the times below are kept in: milliseconds on the window's clock, cut to 32 bits.
    uint32_t ticks() const { return static_cast<uint32_t>(m_clock->now()); }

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
    // When the last full-screen request was made (SDL ticks), 0 once it has been judged: a
    // request no window manager answered by then is met with a borderless window the size of
    // the display instead.
    uint32_t m_fullscreenAskedAt = 0;
    // The window covers its display without the window system's full screen (still, while it
    // waits off the screen to be put back).
    bool m_borderlessFullscreen = false;
    // A minimize asked for that SDL has not seen carried out yet, and a restore asked for since.
    bool m_minimizeAsked = false;
    bool m_restoreAsked = false;
    // When the last restore was asked for (SDL's ticks), 0 after a minimize.
    uint32_t m_restoreAskedAt = 0;
    // Whether the server exposed the window since it last went off the screen, and when (SDL's
    // ticks) it was last exposed, moved or resized: a window mapped again has lost its picture.
    // The frames swapped since then, and ever: passes of the main loop that draw nothing put
    // nothing on the screen.
    bool m_exposed = false;
    uint32_t m_exposedAt = 0;
    uint32_t m_framesSinceExposed = 0;
    uint32_t m_framesSwapped = 0;
    // Set while the focus's loss is told: its minimize leaves a restore on its way alone.
    bool m_keepRestore = false;
};

} // namespace Ovra
