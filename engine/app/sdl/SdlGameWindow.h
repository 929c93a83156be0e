// SdlGameWindow: the game window on an SDL window that OpenGL can draw into; pumps
// SDL's events and turns them into engine messages.
#pragma once

#include "app/GameWindow.h"
#include "app/sdl/SdlEventTranslator.h"

#include <array>
#include <map>
#include <utility>

struct SDL_Window;
struct SDL_Cursor;

namespace Ovra {

class SdlGameWindow : public GameWindow
{
public:
    // Null when SDL's video cannot start.
    static std::shared_ptr<SdlGameWindow> create(MessageSender* sender, bool fullScreenAllowed);
    ~SdlGameWindow() override;

    void destroyWindow() override;
    void show() override;
    void setMinimized(bool minimized) override;
    void setTitle(const utf8string& title) override;
    void animateCursor(int ms) override;
    Rectangle_t<int> getClientRect() const override;
    void acceptDroppedFiles(bool accept) override;
    bool createWindow() override;
    void applyWindowRect() override;

    // Handles every waiting event; answers how many there were.
    int pumpEvents() override;
    void handleEvent(const SDL_Event& event);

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
    void readDesktopSize();
    SDL_Cursor* systemCursor(StandardCursor kind);
    SDL_Cursor* colourCursor(const CustomCursor& cursor);

    SDL_Window* m_window = nullptr;
    SdlEventTranslator m_translator;
    OvVector<WindowStep> m_steps;
    std::array<SDL_Cursor*, CursorHidden> m_systemCursors{};
    // Colour cursors made from custom cursor frames, by cursor and frame index.
    std::map<std::pair<const CustomCursor*, int>, SDL_Cursor*> m_colourCursors;
    SDL_Cursor* m_shownCursor = nullptr;
    bool m_cursorVisible = true;
    bool m_acceptDrops = false;
};

} // namespace Ovra
