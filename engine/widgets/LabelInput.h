// LabelInput: a one-line text entry field. A label it owns shows the text (or one mask
// character per character), a caret sprite blinks at the insertion point and the selection is
// a filled rectangle behind the text; keys, characters and the mouse edit, select, copy, cut
// and paste, and scripts hear "textChanged", "onReturn", "onEscape" and "onTab".
#pragma once

#include "core/Color.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"
#include "input/iInputListener.h"
#include "scene/Sprite.h"
#include "window/CursorRequest.h"

#include <memory>
#include <vector>

namespace Ovra {

class Image;
class Label;
class ModifierBlink;

class LabelInput : public Sprite, public iInputListener
{
public:
    using _Factory = NodeFactory<LabelInput>;

    // Application messages sent on every focus call, with the field as their data.
    static constexpr int kMsgFocusGained = 1825;
    static constexpr int kMsgFocusLost = 1826;
    // The I-beam cursor type of the text cursor request.
    static constexpr int kTextCursorType = 3;

    // Blinks of 500 ms on and 500 ms off; no label, no caret.
    LabelInput();
    // Drops the focus first (message 1826), then the cursor request, the blink and the children
    // it made.
    ~LabelInput() override;
    LabelInput(const LabelInput&) = delete;
    LabelInput& operator=(const LabelInput&) = delete;

    // The sprite's reset, the input flags, and every field at its reset value: the label,
    // caption and caret obsolete and dropped, the blink done, blink times 0 and 0.
    void reset() override;
    void resetFlags() override { reset(); }
    // The sprite keys, the input keys, then "label", "caption", "cursorImage", "text",
    // "maxLength" (a string only), "filter", "focused", "password", "passwordMask", "maxWidth",
    // the selection insets, "cursorX", "cursorY", "selectionColor", "selectionAlpha",
    // "borderColor", "borderAlpha", "durationOn" with "durationOff", "keyboard". Ends by
    // applying the text again, so what a fresh field shows is already masked, filtered and
    // fitted although "text" comes before the keys that decide those.
    void setup(const LuaVar& desc) override;
    void readInputSetup(const LuaVar& desc) override { setup(desc); }

    // The field's own sprite, then the selection's outline and fill in the label's space; the
    // label and the caret draw over it as children.
    void draw(Graphics* graphics) override;
    // Inside its own quad or inside the label.
    bool isInside(float x, float y) const override;
    bool isInputListener() const override { return true; }
    // Gives back the text cursor and forgets held keys, so no key-down that reaches the field
    // later acts on a key pressed before.
    void resetInputState() override;
    // Repeats the held keys by the field's own timer; nothing arms it, since the platform
    // repeats key-downs itself.
    void tick(int elapsedMs) override;

    bool onKeyDown(const KeyboardMessageData* key) override;
    bool onKeyUp(const KeyboardMessageData* key) override;
    bool onChar(const KeyboardMessageData* key) override;
    bool onMouseMoved(const MouseMessageData* mouse) override;
    bool onMouseLeftDown(const MouseMessageData* mouse) override;
    bool onMouseLeftUp(const MouseMessageData* mouse) override;

    // Filters, masks, cuts to maxWidth, shows and stores the text; "textChanged" when the
    // stored text changed. The caret stays inside the text.
    void setText(const utf8string& text);
    // Replaces the selection or inserts at the caret. A result beyond maxLength or maxWidth is
    // refused whole: nothing changes.
    void insertText(const utf8string& text);
    // Backspace (backwards) or Delete: the selection, else one character next to the caret.
    void deleteChar(bool backwards);
    // The caret to the index (clamped); with extend the selection edge at the caret follows
    // it, else with collapse the selection closes on it.
    void moveCaret(int index, bool extend, bool collapse);
    // Shows or hides the caret; losing focus puts the caret at the end, closes the selection
    // and forgets held keys. Sends 1825 or 1826 on every call.
    void setFocused(bool focused);
    // With an image, the caret sprite is made when missing and starts blinking; without one
    // the caret goes.
    void setCursorImage(std::shared_ptr<Image> image);
    // When a blink runs it takes the new times at once.
    void setBlinkDurations(int onMs, int offMs);
    // A new endless blink of the caret: shown for durationOn, hidden for durationOff. With both
    // times 0 the caret is shown without blinking.
    void restartCaretBlink();
    void setFilter(const utf8string& filter);
    void setPassword(bool password);
    void setPasswordMask(const utf8string& mask);
    void setMaxWidth(int width) { m_maxWidth = width; }
    void setMaxLength(int length) { m_maxLength = length; }
    void setSelectionAlpha(float alpha);
    void setBorderAlpha(float alpha);

    // Not in the filter, or without a glyph in the label's font, is refused; without a font
    // only the filter decides.
    bool isCharAccepted(uint32_t codePoint) const;
    utf8string filterText(const utf8string& text) const;
    // The font's measure of the first index characters of the shown string; 0 without font.
    float caretOffset(int index, int metric) const;
    // caretOffset of every index from 0 to the length, from one layout of the shown string.
    std::vector<float> caretOffsets(int metric) const;
    // The caret sprite follows the caret and is moved in front of the other children.
    void updateCaretPosition();
    // The text index nearest to a screen point.
    int indexAtPoint(float x, float y) const;
    void normalizeSelection();
    // The held keys act once: Left, else Right, else Delete, else Backspace.
    void performHeldKeys();
    // The text, or the mask repeated once per character.
    utf8string getShownText() const;

    const utf8string& getText() const { return m_text; }
    const utf8string& getFilter() const { return m_filter; }
    bool isFocused() const { return m_focused; }
    bool isPassword() const { return m_password; }
    const utf8string& getPasswordMask() const { return m_passwordMask; }
    int getMaxWidth() const { return m_maxWidth; }
    int getMaxLength() const { return m_maxLength; }
    int getCaret() const { return m_caret; }
    int getSelectionStart() const { return m_selStart; }
    int getSelectionEnd() const { return m_selEnd; }
    float getSelectionStartX() const { return m_selStartX; }
    float getSelectionEndX() const { return m_selEndX; }
    // The rectangle the selection fills, in the label's space, its insets taken off at the
    // text's ends; empty without a selection.
    RectF getSelectionRect() const;
    bool isMouseSelecting() const { return m_mouseSelecting; }
    bool isWordSelected() const { return m_wordSelected; }
    const Color& getSelectionColor() const { return m_selectionColor; }
    const Color& getBorderColor() const { return m_borderColor; }
    int getDurationOn() const { return m_durationOn; }
    int getDurationOff() const { return m_durationOff; }
    int getKeyboard() const { return m_keyboard; }
    PointF getCursorOffset() const { return {m_cursorX, m_cursorY}; }
    const SmartPtr<Label>& getLabel() const { return m_label; }
    const SmartPtr<Label>& getCaption() const { return m_caption; }
    const SmartPtr<Sprite>& getCaretSprite() const { return m_caretSprite; }
    const std::shared_ptr<ModifierBlink>& getBlink() const { return m_blink; }
    const CursorRequest& getCursorRequest() const { return m_cursorRequest; }
    bool isHeld(int keyCode) const;

    static const char* const KeyboardNames[];
    static void registerLuaClass(LuaState* state);

private:
    // A label from a description value (a native label or a table to create one from); the
    // one held before is marked obsolete, and a parentless new one is linked below the field.
    void readLabelKey(const LuaVar& value, SmartPtr<Label>& slot);
    void readCursorImage(const LuaVar& desc);
    void readColors(const LuaVar& desc);
    void clearHeldKeys();
    void sendFocusMessage();
    // Pushes or pops the text cursor request, only on a change.
    void wantTextCursor(bool wanted);
    // The word around the index, its separators excluded except a following blank.
    void selectWordAt(int index);
    // The font's width of a string as the label lays it out (metric 0); 0 without font.
    float measureWidth(const utf8string& text) const;
    // Appends the accepted code points of text to kept, in order; false, with the rest not
    // looked at, as soon as more than limit would be kept (limit < 0: no limit).
    bool filterInto(const utf8string& text, int limit, utf8string& kept) const;
    // How many code points of the shown string from its start are within maxWidth.
    int fittingLength(const utf8string& shown) const;

    utf8string m_text;
    utf8string m_filter;
    bool m_focused = false;
    bool m_password = false;
    utf8string m_passwordMask;
    int m_repeatInterval = 500;
    int m_repeatElapsed = 0;
    int m_repeatCount = 0;
    bool m_heldLeft = false;
    bool m_heldRight = false;
    bool m_heldDelete = false;
    bool m_heldBackspace = false;
    bool m_mouseSelecting = false;
    bool m_wordSelected = false;
    int m_selStart = 0;
    int m_selEnd = 0;
    int m_leftOffset = 0;
    int m_topOffset = 0;
    int m_rightOffset = 0;
    int m_bottomOffset = 0;
    float m_selStartX = 0.0f;
    float m_selEndX = 0.0f;
    Color m_selectionColor;
    Color m_borderColor;
    int m_maxWidth = -1;
    int m_maxLength = -1;
    int m_caret = 0;
    SmartPtr<Sprite> m_caretSprite;
    float m_cursorX = 0.0f;
    float m_cursorY = 0.0f;
    int m_durationOn = 500;
    int m_durationOff = 500;
    SmartPtr<Label> m_label;
    std::shared_ptr<ModifierBlink> m_blink;
    SmartPtr<Label> m_caption;
    CursorRequest m_cursorRequest;
    int m_keyboard = 0;
};

} // namespace Ovra
