// The text input field's keyboard and mouse: held editing keys, the clipboard keys, the keys
// that end the entry, typed characters, and selecting and focusing with the mouse.
#include "widgets/LabelInput.h"

#include "input/InputMessages.h"
#include "input/KeyCode.h"
#include "platform/SystemServices.h"
#include "scene/SceneHost.h"

namespace Ovra {

bool LabelInput::isHeld(int keyCode) const
{
    switch (keyCode) {
    case KeyLeft:
        return m_heldLeft;
    case KeyRight:
        return m_heldRight;
    case KeyDelete:
        return m_heldDelete;
    case KeyBackspace:
        return m_heldBackspace;
    default:
        return false;
    }
}

void LabelInput::clearHeldKeys()
{
    // Only the four flags go; the repeat timer's fields stay as they are.
    m_heldLeft = m_heldRight = m_heldDelete = m_heldBackspace = false;
}

void LabelInput::resetInputState()
{
    m_cursorRequest.popIfPushed(hostWindow());
    clearHeldKeys();
}

void LabelInput::performHeldKeys()
{
    // One action per call: with Left and Right both held, only Left moves the caret. Shift is read
    // now, so pressing it later turns the next step into a selection. moveCaret clamps, so
    // stepping below 0 needs no test here.
    if (m_heldLeft)
        moveCaret(m_caret - 1, isKeyDown(KeyShift), true);
    else if (m_heldRight)
        moveCaret(m_caret + 1, isKeyDown(KeyShift), true);
    else if (m_heldDelete)
        deleteChar(false);
    else if (m_heldBackspace)
        deleteChar(true);
}

void LabelInput::tick(int elapsedMs)
{
    if (m_repeatCount < 1)
        return;
    m_repeatElapsed += elapsedMs;
    if (m_repeatElapsed < m_repeatInterval)
        return;
    // Subtracting keeps the overshoot: 520 ms against 500 leaves 20 ms towards the next step. The
    // first wait is 500 ms and later ones 100 ms, until onKeyUp restores 500.
    m_repeatElapsed -= m_repeatInterval;
    m_repeatInterval = 100;
    performHeldKeys();
}

bool LabelInput::onKeyDown(const KeyboardMessageData* key)
{
    if (!key)
        return false;
    m_repeatElapsed = 0;
    // Held flags are set only while focused, because losing focus clears them and no later key-up
    // would be handled to do so.
    if (m_focused) {
        switch (key->keyCode) {
        case KeyLeft:
            m_heldLeft = true;
            break;
        case KeyRight:
            m_heldRight = true;
            break;
        case KeyDelete:
            m_heldDelete = true;
            break;
        case KeyBackspace:
            m_heldBackspace = true;
            break;
        default:
            break;
        }
        if (isKeyDown(KeyControl)) {
            // Taken before the switch, since Ctrl+X may widen the selection below.
            const bool hasSelection = m_selStart < m_selEnd;
            switch (key->character) {
            case 'A':
                m_selStart = 0;
                m_selEnd = m_text.length();
                normalizeSelection();
                // Set directly, as moveCaret would move or close the selection just made.
                m_caret = m_text.length();
                updateCaretPosition();
                break;
            case 'C':
                if (!m_password)
                    setClipboardText(hasSelection ? m_text.substr(m_selStart, m_selEnd - m_selStart)
                                                  : m_text);
                break;
            case 'V':
                insertText(getClipboardText());
                break;
            case 'X':
                // With nothing selected the selection is widened to the whole text, so the copy
                // and the deletion below cover the same range.
                if (!hasSelection) {
                    m_selStart = 0;
                    m_selEnd = m_text.length();
                    normalizeSelection();
                }
                if (!m_password)
                    setClipboardText(m_text.substr(m_selStart, m_selEnd - m_selStart));
                // Replacing the selection with an empty string deletes it. This runs for a
                // password too; only the copy is held back.
                insertText(utf8string());
                break;
            default:
                break;
            }
        }
    }
    // Runs on unrelated key-downs as well, so Backspace still held while another key goes down
    // deletes once more. An unfocused field has no held flags left to act on.
    performHeldKeys();
    return m_focused;
}

bool LabelInput::onKeyUp(const KeyboardMessageData* key)
{
    if (!key || !m_focused)
        return false;
    m_repeatInterval = 500;
    m_repeatCount = 0;
    switch (key->keyCode) {
    case KeyBackspace:
        m_heldBackspace = false;
        return true;
    case KeyDelete:
        m_heldDelete = false;
        return true;
    case KeyLeft:
        m_heldLeft = false;
        return true;
    case KeyRight:
        m_heldRight = false;
        return true;
    case KeyTab:
        // Focus goes before the event, so a callback that focuses this field again is not undone
        // afterwards.
        setFocused(false);
        fireEvent("onTab");
        return true;
    case KeyReturn:
        setFocused(false);
        fireEvent("onReturn");
        return true;
    case KeyEscape:
        setFocused(false);
        m_cursorRequest.popIfPushed(hostWindow());
        fireEvent("onEscape");
        return true;
    case KeyEnd:
        // End and Home act on release, unlike the arrows, which act on the press.
        moveCaret(m_text.length(), isKeyDown(KeyShift), true);
        return true;
    case KeyHome:
        moveCaret(0, isKeyDown(KeyShift), true);
        return true;
    default:
        return false;
    }
}

bool LabelInput::onChar(const KeyboardMessageData* key)
{
    if (!key || !m_focused)
        return false;
    const uint32_t codePoint = static_cast<uint32_t>(key->character);
    // A refused character never reaches insertText, so it does not delete the selection, but the
    // message still counts as consumed.
    if (isCharAccepted(codePoint))
        insertText(utf8string::encodeCodePoint(codePoint));
    return true;
}

void LabelInput::wantTextCursor(bool wanted)
{
    if (wanted)
        m_cursorRequest.pushIfNotPushed(hostWindow());
    else
        m_cursorRequest.popIfPushed(hostWindow());
}

bool LabelInput::onMouseLeftDown(const MouseMessageData* mouse)
{
    if (!mouse)
        return false;
    m_wordSelected = false;
    if (isInside(mouse->x, mouse->y)) {
        setFocused(true);
        const int index = indexAtPoint(mouse->x, mouse->y);
        // A double click starts no drag, so later moves leave the word selected.
        if (mouse->doubleClick) {
            selectWordAt(index);
        } else {
            moveCaret(index, isKeyDown(KeyShift), true);
            m_mouseSelecting = true;
        }
    } else {
        setFocused(false);
    }
    // Read back after the focus call instead of assumed from the branch: an obsolete field must
    // neither consume the press nor hold the cursor.
    const bool consumed = m_focused && !isObsolete();
    wantTextCursor(consumed);
    return consumed;
}

bool LabelInput::onMouseMoved(const MouseMessageData* mouse)
{
    if (!mouse)
        return false;
    // Extending without collapsing keeps the edge at the press fixed. There is no inside test, so
    // a drag may leave the field.
    if (m_focused && m_mouseSelecting)
        moveCaret(indexAtPoint(mouse->x, mouse->y), true, false);
    wantTextCursor(!isObsolete() && ((m_focused && m_mouseSelecting) || isInside(mouse->x, mouse->y)));
    return false;
}

bool LabelInput::onMouseLeftUp(const MouseMessageData* mouse)
{
    if (!mouse)
        return false;
    if (m_focused) {
        // The release point sets the final edge, as it can lie beyond the last move. Without a
        // drag, a release outside takes the focus away.
        if (m_mouseSelecting && !m_wordSelected)
            moveCaret(indexAtPoint(mouse->x, mouse->y), true, false);
        else if (!m_mouseSelecting && !isInside(mouse->x, mouse->y))
            setFocused(false);
    }
    // Cleared even when unfocused, so a drag cannot resume when focus returns.
    m_mouseSelecting = false;
    return false;
}

} // namespace Ovra
