// SdlEventTranslator: turns SDL events into the engine's input messages and the window
// events the game window acts on; it calls nothing of SDL, so it runs without a window.
#pragma once

#include "core/Message.h"
#include "core/OvVector.h"
#include "core/Point.h"
#include "core/utf8string.h"

#include <SDL2/SDL_events.h>

#include <cstdint>

namespace Ovra {

class GameWindow;
class KeyboardMessageData;

// One thing to do for an event, in order.
struct WindowStep
{
    enum Kind
    {
        Send,  // send the message
        Close, // a close request
        Minimized,
        Restored,
        Maximized,
        Activated,
        Deactivated,
        MouseLeft,
        DisplayChanged,
        Escape, // Escape went down: leave full screen when the game fits
    };
    Kind kind = Send;
    Message message;
};

class SdlEventTranslator
{
public:
    // Events of other windows are ignored; 0 takes every window's events.
    void setWindowId(uint32_t windowId) { m_windowId = windowId; }

    // Appends the steps of the event. modState is the keyboard's modifier state
    // (SDL_Keymod bits) when the event is handled.
    void translate(const SDL_Event& event, const GameWindow& window, uint16_t modState,
                   OvVector<WindowStep>& out);

    // The mouse's last position in client pixels.
    PointF getLastMousePixels() const { return m_mouse; }

private:
    bool isOurs(uint32_t windowId) const { return m_windowId == 0 || windowId == m_windowId; }
    void translateWindowEvent(const SDL_WindowEvent& event, OvVector<WindowStep>& out);
    void translateKey(const SDL_KeyboardEvent& event, uint16_t modState, OvVector<WindowStep>& out);
    void translateText(const char* text, OvVector<WindowStep>& out);
    void mouseMessage(int32_t id, float x, float y, int buttons, bool doubleClick, const GameWindow& window,
                      OvVector<WindowStep>& out);
    void finishDrop(const GameWindow& window, OvVector<WindowStep>& out);

    uint32_t m_windowId = 0;
    int m_buttons = 0;
    PointF m_mouse;
    bool m_dropping = false;
    OvVector<utf8string> m_pendingDrop;
};

// The engine key of an SDL key: its KeyCode (0 for letters and digits, which the
// character carries), the exact key of a left/right pair and where it sits. False for
// keys the engine does not name.
struct TranslatedKey
{
    int keyCode = 0;
    int character = 0;
    int specificKey = 0;
    int location = 0;
};
bool translateSdlKey(int32_t sym, int scancode, TranslatedKey& out);

// The character a key types that SDL sends no text for: Backspace 8, Tab 9, Enter 13 and
// Escape 27, each sent as a character message after its key-down; 0 for every other key.
int controlCharacterOf(int keyCode);

} // namespace Ovra
