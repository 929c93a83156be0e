// SDL events to engine messages: mouse, wheel, keys, typed text, dropped files and the
// window's own events.
#include "window/sdl/SdlEventTranslator.h"

#include "core/LowerCase.h"
#include "input/InputMessages.h"
#include "input/KeyCode.h"
#include "platform/KeyCodes.h"
#include "platform/sdl/SdlKeys.h"
#include "window/GameWindow.h"

namespace Ovra {

namespace {

// Either side's shift or control key sets its bit; any other modifier, such as alt, leaves the
// result at 0. translate ORs the result with the mouse button bits, so the two sets must not
// overlap.
int modifierBits(uint16_t modState)
{
    int bits = 0;
    if (modState & KMOD_SHIFT)
        bits |= MouseShift;
    if (modState & KMOD_CTRL)
        bits |= MouseControl;
    return bits;
}

// A button without an engine bit, such as a side button, gives 0, and translate then drops the
// event before m_buttons is touched.
int buttonBit(uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return MouseLeft;
    case SDL_BUTTON_RIGHT:
        return MouseRight;
    case SDL_BUTTON_MIDDLE:
        return MouseMiddle;
    default:
        return 0;
    }
}

// A motion event carries the whole button state, so rebuilding the bits from it replaces whatever
// m_buttons had gathered from presses and releases.
int buttonsOfMask(uint32_t mask)
{
    int bits = 0;
    if (mask & SDL_BUTTON_LMASK)
        bits |= MouseLeft;
    if (mask & SDL_BUTTON_RMASK)
        bits |= MouseRight;
    if (mask & SDL_BUTTON_MMASK)
        bits |= MouseMiddle;
    return bits;
}

WindowStep step(WindowStep::Kind kind)
{
    WindowStep s;
    s.kind = kind;
    return s;
}

// With no data the message carries a null pointer, as MsgPausePressed does.
WindowStep sendStep(int32_t id, std::shared_ptr<Interface> data = nullptr)
{
    WindowStep s;
    s.kind = WindowStep::Send;
    s.message = Message(id, std::move(data));
    return s;
}

} // namespace

// Gives 0 for a key that types no control character, which translateKey takes as a sign to send no
// MsgKeyChar.
int controlCharacterOf(int keyCode)
{
    switch (keyCode) {
    case KeyBackspace:
        return 8;
    case KeyTab:
        return 9;
    case KeyReturn:
        return 13;
    case KeyEscape:
        return 27;
    default:
        return 0;
    }
}

// The result is reset first, so on false, and for fields a branch leaves alone, the caller reads
// defaults and nothing left over from an earlier key.
bool translateSdlKey(int32_t sym, int scancode, TranslatedKey& out)
{
    out = TranslatedKey{};
    // The key state reads the same table, so isKeyDown names the key these events came from.
    const int virtualKey = sdlKeyToVirtualKey(sym);
    if (virtualKey == 0)
        return false;
    const int key = virtualKeyToEngineKey(virtualKey);
    if (key == KeyNone) {
        // Letters and digits travel as their upper-case character, their virtual key, with no
        // key code.
        out.character = virtualKey;
        return true;
    }
    out.keyCode = key;
    out.character = keyCodeCharacter(key);
    // Shift, control and alt each come here as one engine key for both sides, so the side is read
    // from the scancode, the physical key.
    const bool right = scancode == SDL_SCANCODE_RSHIFT || scancode == SDL_SCANCODE_RCTRL ||
                       scancode == SDL_SCANCODE_RALT || scancode == SDL_SCANCODE_RGUI;
    switch (key) {
    case KeyShift:
    case KeyControl:
    case KeyAlt:
        // The left key is key + 1 and the right key is key + 2, so the key codes must keep both
        // sides directly after the general one, left first.
        out.specificKey = key + 1 + (right ? 1 : 0);
        out.location = right ? KeyLocationRight : KeyLocationLeft;
        break;
    case KeyLeftWindows:
    case KeyRightWindows:
        // The side is already in the engine key here: specificKey keeps it, while keyCode is
        // folded to the one KeyWindows.
        out.specificKey = key;
        out.keyCode = KeyWindows;
        out.location = key == KeyRightWindows ? KeyLocationRight : KeyLocationLeft;
        break;
    default:
        out.specificKey = key;
        out.location = KeyLocationNone;
        break;
    }
    return true;
}

// Appends to out without clearing it, and an event may add no step, one or several. The mouse
// position, the held buttons and the pending drop stay in members between calls, so events must be
// passed in the order they came.
void SdlEventTranslator::translate(const SDL_Event& event, const GameWindow& window, uint16_t modState,
                                   OvVector<WindowStep>& out)
{
    switch (event.type) {
    // A quit belongs to no window, so it closes without the isOurs check.
    case SDL_QUIT:
        out.pushBack(step(WindowStep::Close));
        return;
    case SDL_WINDOWEVENT:
        if (isOurs(event.window.windowID))
            translateWindowEvent(event.window, out);
        return;
    case SDL_DISPLAYEVENT:
        if (event.display.event == SDL_DISPLAYEVENT_CONNECTED ||
            event.display.event == SDL_DISPLAYEVENT_DISCONNECTED)
            out.pushBack(step(WindowStep::DisplayChanged));
        return;
    case SDL_MOUSEMOTION:
        // SDL also makes mouse events out of touches; these are left out here, as for buttons and
        // the wheel.
        if (!isOurs(event.motion.windowID) || event.motion.which == SDL_TOUCH_MOUSEID)
            return;
        // Kept in window coordinates; finishDrop converts it with the window's mapping at the time
        // of the drop.
        m_mouse = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
        m_buttons = buttonsOfMask(event.motion.state);
        mouseMessage(MsgMouseMoved, m_mouse.x, m_mouse.y, m_buttons | modifierBits(modState), false, window,
                     out);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const SDL_MouseButtonEvent& b = event.button;
        if (!isOurs(b.windowID) || b.which == SDL_TOUCH_MOUSEID)
            return;
        const int bit = buttonBit(b.button);
        if (bit == 0)
            return;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        // The bit changes before the message is built, so a press includes its own button and a
        // release does not: with left held, pressing right reports left and right, and releasing
        // it reports left alone.
        if (down)
            m_buttons |= bit;
        else
            m_buttons &= ~bit;
        m_mouse = {static_cast<float>(b.x), static_cast<float>(b.y)};
        int32_t id = bit == MouseLeft    ? MsgMouseLeftDown
                     : bit == MouseRight ? MsgMouseRightDown
                                         : MsgMouseMiddleDown;
        // Each button's up message must be numbered directly after its down message.
        if (!down)
            id += 1;
        // Every second click of a series is the double click, as the desktop reports it.
        const bool doubleClick = down && b.clicks >= 2 && b.clicks % 2 == 0;
        mouseMessage(id, m_mouse.x, m_mouse.y, m_buttons | modifierBits(modState), doubleClick, window, out);
        return;
    }
    case SDL_MOUSEWHEEL: {
        if (!isOurs(event.wheel.windowID) || event.wheel.which == SDL_TOUCH_MOUSEID)
            return;
        // Events made by programs may carry only the whole notches.
        float delta = event.wheel.preciseY != 0.0f ? event.wheel.preciseY : static_cast<float>(event.wheel.y);
        // A flipped wheel reports the opposite sign, so a delta of 0.5 becomes -0.5.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            delta = -delta;
        // A purely horizontal scroll ends here, as its vertical delta is 0.
        if (delta == 0.0f)
            return;
        out.pushBack(sendStep(MsgMouseWheel, std::make_shared<ScrollMessageData>(delta)));
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The modifiers come from the key event itself, as they were when it was made, rather than
        // from modState.
        if (isOurs(event.key.windowID))
            translateKey(event.key, event.key.keysym.mod, out);
        return;
    case SDL_TEXTINPUT:
        if (isOurs(event.text.windowID))
            translateText(event.text.text, out);
        return;
    // Files between begin and complete are gathered into one message. Clearing here drops files
    // left from a series that never completed.
    case SDL_DROPBEGIN:
        m_dropping = true;
        m_pendingDrop.clear();
        return;
    case SDL_DROPFILE:
        if (event.drop.file)
            m_pendingDrop.pushBack(utf8string(event.drop.file));
        // Without a begin event every file is a drop of its own.
        if (!m_dropping)
            finishDrop(window, out);
        return;
    case SDL_DROPCOMPLETE:
        m_dropping = false;
        finishDrop(window, out);
        return;
    default:
        return;
    }
}

void SdlEventTranslator::translateWindowEvent(const SDL_WindowEvent& event, OvVector<WindowStep>& out)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        out.pushBack(step(WindowStep::Close));
        return;
    case SDL_WINDOWEVENT_MINIMIZED:
        out.pushBack(step(WindowStep::Minimized));
        return;
    case SDL_WINDOWEVENT_RESTORED:
        out.pushBack(step(WindowStep::Restored));
        return;
    case SDL_WINDOWEVENT_MAXIMIZED:
        out.pushBack(step(WindowStep::Maximized));
        return;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.pushBack(step(WindowStep::Activated));
        return;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.pushBack(step(WindowStep::Deactivated));
        return;
    case SDL_WINDOWEVENT_LEAVE:
        out.pushBack(step(WindowStep::MouseLeft));
        return;
    default:
        return;
    }
}

// One key-down can add up to three steps, in order: Escape or pause, then MsgKeyDown, then
// MsgKeyChar. A key translateSdlKey does not know adds none.
void SdlEventTranslator::translateKey(const SDL_KeyboardEvent& event, uint16_t modState,
                                      OvVector<WindowStep>& out)
{
    TranslatedKey key;
    if (!translateSdlKey(event.keysym.sym, event.keysym.scancode, key))
        return;
    const bool down = event.type == SDL_KEYDOWN;
    if (down && key.keyCode == KeyEscape)
        out.pushBack(step(WindowStep::Escape));
    // Letters arrive as upper-case characters whatever shift is, so 'P' matches either case. The
    // ordinary key-down still follows.
    if (down && key.character == 'P' && (modState & KMOD_CTRL))
        out.pushBack(sendStep(MsgPausePressed));

    auto data = std::make_shared<KeyboardMessageData>();
    data->character = key.character;
    // A character of 0 gives empty text instead of a string holding a NUL. The A key has character
    // 65 but text "a".
    data->text = key.character ? toLowerCodePoint(static_cast<uint32_t>(key.character)) : utf8string();
    data->keyCode = key.keyCode;
    data->specificKey = key.specificKey;
    data->location = key.location;
    data->repeat = event.repeat != 0;
    out.pushBack(sendStep(down ? MsgKeyDown : MsgKeyUp, data));

    // SDL types no text for these keys, but the keyboard model has them type their control
    // character after the key-down (a button's "#0d" fire key answers Enter's); a repeat
    // types it again.
    const int typed = down ? controlCharacterOf(key.keyCode) : 0;
    if (typed != 0) {
        // A second object is needed because the queued key message still shares data; changing
        // that one would alter the key-down already sent.
        auto character = std::make_shared<KeyboardMessageData>();
        character->character = typed;
        character->text = toLowerCodePoint(static_cast<uint32_t>(typed));
        character->repeat = data->repeat;
        out.pushBack(sendStep(MsgKeyChar, character));
    }
}

// Sends one MsgKeyChar per code point, so a character of several UTF-8 bytes stays whole. The
// character keeps its typed case while the text is lowered: "A" gives 65 and "a".
void SdlEventTranslator::translateText(const char* text, OvVector<WindowStep>& out)
{
    const utf8string typed(text);
    for (const uint32_t cp : typed.codePoints()) {
        if (cp == 0)
            continue;
        auto data = std::make_shared<KeyboardMessageData>();
        data->character = static_cast<int>(cp);
        data->text = toLowerCodePoint(cp);
        out.pushBack(sendStep(MsgKeyChar, data));
    }
}

// The position goes from window coordinates to game pixels and then to units; buttons already
// holds the modifier bits as well.
void SdlEventTranslator::mouseMessage(int32_t id, float x, float y, int buttons, bool doubleClick,
                                      const GameWindow& window, OvVector<WindowStep>& out)
{
    const PointF game = window.toGamePixels(x, y);
    const PointF units = window.pixelsToUnits(game.x, game.y);
    out.pushBack(sendStep(id, std::make_shared<MouseMessageData>(units.x, units.y, buttons, doubleClick)));
}

void SdlEventTranslator::finishDrop(const GameWindow& window, OvVector<WindowStep>& out)
{
    // A drop that completes without any file sends nothing.
    if (m_pendingDrop.size() == 0)
        return;
    auto data = std::make_shared<DragDropMessageData>();
    data->value = m_pendingDrop;
    m_pendingDrop.clear();
    // SDL gives no drop point: the mouse's last position stands for it.
    const PointF p = window.toGamePixels(m_mouse.x, m_mouse.y);
    // The point is in game pixels, unlike mouseMessage, which goes on to units.
    data->x = p.x;
    data->y = p.y;
    out.pushBack(sendStep(MsgFilesDropped, data));
}

} // namespace Ovra
