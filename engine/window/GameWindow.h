// GameWindow: the program's one top-level window as every platform sees it: the game's
// size in pixels and units, full-screen, active and minimized states, the letterbox
// transform, the title, the mouse-cursor requests and the window's engine messages.
#pragma once

#include "core/Interface.h"
#include "core/Message.h"
#include "core/OvVector.h"
#include "core/Point.h"
#include "core/Rectangle.h"
#include "core/utf8string.h"
#include "input/iInputWindow.h"
#include "platform/iServiceWindow.h"
#include "window/CursorImage.h"
#include "window/CustomCursor.h"

#include <functional>
#include <map>
#include <memory>

namespace Ovra {

class MessageSender;

// The cursors of types below 1000 as the platform shows them.
enum StandardCursor
{
    CursorArrow = 0,
    CursorHand,
    CursorTextBeam,
    CursorWait,
    CursorAppStarting,
    CursorHelp,
    CursorNotAllowed,
    CursorHidden,
};

constexpr int kFirstCustomCursorType = 1000;

// The standard cursor of a cursor type; CursorHidden for custom types, which show
// through their own image.
StandardCursor standardCursorOf(int cursorType);

// The letterbox transform from client pixels to game pixels: scale, then offset; a
// coordinate above 60000 or below 0 becomes -1, one at or past the size is clamped to it.
PointF letterboxToGamePixels(float x, float y, float scaleX, float scaleY, float offsetX, float offsetY,
                             int width, int height);

// Makes the scales of a letterbox transform laid out in a frame of frameWidth x frameHeight
// pixels take the window's coordinates (windowWidth x windowHeight, scaled on a high-density
// display) instead; unchanged while either size is unknown.
void scaleLetterboxToWindow(float& scaleX, float& scaleY, int frameWidth, int frameHeight, int windowWidth,
                            int windowHeight);

class GameWindow : public BaseObject, public iServiceWindow, public iInputWindow
{
public:
    // sender is the application's message sender, not owned; it may be null.
    GameWindow(MessageSender* sender, bool fullScreenAllowed);
    ~GameWindow() override;
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Stores the sizes and title, centres the window and creates it windowed and shown;
    // false when the platform window could not be made.
    bool initialize(const utf8string& title, int width, int height, int unitWidth, int unitHeight,
                    int builtForWidth, int builtForHeight);

    virtual void destroyWindow() = 0;
    // The game has saved at its end and closes the window next: the window gone under it from
    // now on is no longer a reason to end the game as on a lost display.
    virtual void beginClosing() {}
    virtual void show() = 0;
    // Sends 517 when the state changes.
    void setMinimized(bool minimized) override;
    // Leaves a refused wish for full screen windowed; sends 514 with the value when the
    // state changes, also when full screen could not be made and the window stayed windowed.
    void setFullscreen(bool fullscreen) override;
    virtual PointF pixelsToUnits(float x, float y) const;
    virtual void setTitle(const utf8string& title);
    // The game's size is strictly smaller than the desktop in both directions.
    virtual bool fitsOnScreen() const;
    // Allowed by the manifest, or forced when the game does not fit on the desktop.
    virtual bool canGoFullscreen() const;
    // Full screen as the player sees it: asked for, and granted by the window system. A window
    // system may leave the request unanswered (X without a window manager keeps the window's
    // size), so the options show this rather than the wish.
    virtual bool isShownFullscreen() const { return isFullscreen(); }

    // Cursor types of 1000 and above: stores a new cursor (replacing one of the same type)
    // and sends 524.
    virtual void addCustomCursor(int cursorType, std::shared_ptr<const CursorImage> image, PointI hotSpot,
                                 int frameTime);
    virtual void setCustomCursorsEnabled(bool enabled);
    virtual bool isCustomCursorShown() const;
    // Advances the shown custom cursor; 524 when its frame changes.
    void animateCursor(int ms) override;
    // Null when the current cursor type is standard or not registered.
    virtual CustomCursor* currentCustomCursor() const;
    // Once per frame: selects the top requested cursor (524 when it changes) and shows it.
    void updateCursor() override;

    virtual bool allowsDoubleSizeImages() const { return true; }
    virtual bool isDoubleSizeScreen() const { return false; }
    virtual Rectangle_t<int> getClientRect() const;
    virtual void acceptDroppedFiles(bool accept) = 0;
    virtual void requestFullscreen(bool fullscreen) { setFullscreen(fullscreen); }
    virtual void setFullscreenFlag(bool fullscreen);
    virtual bool createWindow() = 0;
    virtual void applyWindowRect() = 0;
    // {left, top, width, height} of the whole window around the client area.
    virtual Rectangle_t<int> getWindowRect() const;
    // Handles the platform's waiting events; answers how many there were.
    virtual int pumpEvents() { return 0; }
    // Handles one waiting event; false when none waits.
    virtual bool dispatchOneEvent() { return false; }
    // The platform's window for the renderer that draws into it (an SDL_Window); null
    // when there is none.
    virtual void* getNativeWindow() const { return nullptr; }

    float getPixelsPerUnit() const;
    // The art's scale: builtFor size over the design size.
    float getScale() const;
    PointF toGamePixels(float x, float y) const;
    bool isMouseInGameArea() const;
    void centerOnScreen();
    // The visible area in game units: the pixel size over getPixelsPerUnit.
    float getUnitWidth() const;
    float getUnitHeight() const;
    // The mouse position in game units, also when outside the window.
    PointF getCursorPosition() const override;

    // Cursor requests: owners push and pop cursor types; duplicates are kept.
    void pushCursorRequest(int cursorType, const void* owner);
    // Removes the first entry of the owner for the type.
    void popCursorRequest(int cursorType, const void* owner);
    int getCursorRequestCount(int cursorType) const;
    // The highest requested type, types of 1000 and above only while custom cursors are
    // enabled; 0 without requests.
    int topCursorType() const;
    void removeAllCustomCursors();

    // What the platform reports; each sends the engine message of the event.
    // A close request: 1026 with a CancelMessage; answers whether the window closed.
    bool requestClose();
    void onSystemMinimized();
    void onSystemRestored();
    void onSystemMaximized();
    void onActivation(bool active);
    void onMouseLeftWindow();
    void onDisplayChanged();
    // The drop point is in client pixels.
    void onFilesDropped(const OvVector<utf8string>& files, float x, float y);
    // Escape pressed: back to windowed when the game fits on the desktop.
    void onEscapePressed();
    // A second start of the game handed over its command line: the window comes to the
    // front and 1028 carries the text.
    void onSecondInstance(const utf8string& commandLine);

    // Called when a close request was not refused (the main loop's running flag).
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }
    bool isClosed() const { return m_closed; }

    // Written by the renderer.
    void setLetterbox(float offsetX, float offsetY, float scaleX, float scaleY);

    void send(int32_t id, std::shared_ptr<Interface> data = nullptr);

    bool isFullscreen() const override { return m_fullscreen; }
    bool isFullScreenAllowed() const { return m_fullScreenAllowed; }
    bool isActive() const override { return m_active; }
    bool isMinimized() const { return m_minimized; }
    bool isSessionInactive() const { return m_sessionInactive; }
    bool areCustomCursorsEnabled() const { return m_customCursorsEnabled; }
    const utf8string& getTitle() const { return m_title; }
    int getX() const { return m_x; }
    int getY() const { return m_y; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getScreenWidth() const { return m_screenWidth; }
    int getScreenHeight() const { return m_screenHeight; }
    int getDesignWidth() const { return m_unitWidth; }
    int getDesignHeight() const { return m_unitHeight; }
    int getBuiltForWidth() const { return m_builtForWidth; }
    int getBuiltForHeight() const { return m_builtForHeight; }
    float getOffsetX() const { return m_offsetX; }
    float getOffsetY() const { return m_offsetY; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    int getCursorType() const { return m_cursorType; }
    StandardCursor getClassCursor() const { return m_classCursor; }
    bool getManageCursor() const { return m_manageCursor; }
    void setManageCursor(bool manage) { m_manageCursor = manage; }
    MessageSender* getMessageSender() const { return m_messageSender; }

protected:
    // The mouse in client pixels; may lie outside the client area.
    virtual PointF getMousePixels() const = 0;
    // Switches the platform window; false when the wanted state could not be made.
    virtual bool applyFullscreen(bool fullscreen) = 0;
    // Hides the window after a close that was not refused.
    virtual void hide() = 0;
    // Shows the class cursor or the current custom cursor.
    virtual void applyCursor() = 0;
    // A custom cursor was added, replaced or removed.
    virtual void onCustomCursorsChanged() {}
    // Restores and raises the window, without taking the focus by force.
    virtual void bringToFront() {}
    // A full-screen window that loses the focus is minimized; a window system's window may keep a
    // restore of the game's own that is on its way instead.
    virtual void minimizeOnFocusLoss() { setMinimized(true); }

    void setScreenSize(int width, int height);
    void setPosition(int x, int y);
    void setActiveFlag(bool active) { m_active = active; }
    // The state and its message, without touching the platform window.
    void changeMinimized(bool minimized);

private:
    bool m_fullScreenAllowed;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    float m_offsetX = 0;
    float m_offsetY = 0;
    float m_scaleX = 1;
    float m_scaleY = 1;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_unitWidth = 1024;
    int m_unitHeight = 768;
    int m_builtForWidth = 1024;
    int m_builtForHeight = 768;
    utf8string m_title = "<untitled>";
    bool m_fullscreen = false;
    bool m_active = true;
    bool m_minimized = false;
    bool m_customCursorsEnabled = true;
    MessageSender* m_messageSender;
    int m_cursorType = 0;
    bool m_sessionInactive = false;
    std::map<int, std::shared_ptr<CustomCursor>> m_customCursors;
    std::map<int, OvVector<const void*>> m_cursorRequests;
    bool m_manageCursor = true;
    StandardCursor m_classCursor = CursorArrow;
    bool m_closed = false;
    std::function<void()> m_closeHandler;
};

} // namespace Ovra
