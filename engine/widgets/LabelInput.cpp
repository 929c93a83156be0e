// The text input field: its text rules (filter, mask, length and width limits), caret and
// selection, focus, caret blink, description keys, drawing and Lua class; its keyboard and
// mouse are in LabelInputEvents.cpp.
#include "widgets/LabelInput.h"

#include "core/MessageData.h"
#include "core/MessageSender.h"
#include "lua/LuaClass.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaSharedHandle.h"
#include "lua/LuaValueTypes.h"
#include "lua/ObjectFactory.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierBlink.h"
#include "modifiers/ModifierHost.h"
#include "render/Font.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "scene/SceneHost.h"
#include "widgets/Label.h"
#include "widgets/TextLineBreaking.h"
#include "window/GameWindow.h"

#include <algorithm>
#include <vector>

namespace Ovra {

// Holds the real text together with a caret index and a selection range counted in its characters,
// and hands a child label the form to show: the text itself or repeated masks. Edits build a new
// text and pass it to setText, which filters it, cuts it to the width limit, updates the label and
// brings caret and selection back into range. Caret and selection places are measured with the
// label's font, so the caret is placed again after a change of text, mask or label. The caret is a
// child sprite blinked by a modifier in the animation tree, while the selection is drawn by the
// field in the label's coordinates.
const char* const LabelInput::KeyboardNames[] = {"default",    "ascii",    "numbersPunct", "url",
                                                 "numberPad",  "phonePad", "namePhonePad", "email",
                                                 "decimalPad", nullptr};

namespace {

// Keys the field reads itself. Kept from the class library's copy, which would leave stale
// copies of them in the field's table ("text" would never follow the real text) or run the
// input setters a second time.
const char* const LabelInputKeys[] = {"inputActive",
                                      "selfInputActive",
                                      "childrenInputActive",
                                      "modal",
                                      "label",
                                      "caption",
                                      "cursorImage",
                                      "text",
                                      "maxLength",
                                      "filter",
                                      "focused",
                                      "password",
                                      "passwordMask",
                                      "maxWidth",
                                      "leftOffset",
                                      "rightOffset",
                                      "topOffset",
                                      "bottomOffset",
                                      "cursorX",
                                      "cursorY",
                                      "selectionColor",
                                      "selectionAlpha",
                                      "borderColor",
                                      "borderAlpha",
                                      "durationOn",
                                      "durationOff",
                                      "keyboard"};

const utf8string& bullet()
{
    static const utf8string mask = utf8string::encodeCodePoint(0x2022);
    return mask;
}

// The characters a double click stops at; a full stop or comma after the word stays out of
// the selection, a blank or tab goes in.
const utf8string& wordSeparators()
{
    static const utf8string separators("\t., ");
    return separators;
}

Color defaultSelectionColor()
{
    Color color(0.5f, 1.0f, 0.0f, 1.0f);
    // The packed form does not follow the channels by itself, so each place here that writes a
    // channel refreshes it afterwards.
    color.updatePacked();
    return color;
}

} // namespace

LabelInput::LabelInput()
    : m_passwordMask(bullet()), m_selectionColor(defaultSelectionColor()), m_borderColor(Color::Black),
      m_cursorRequest(kTextCursorType, this)
{
    setLuaClass("LabelInput");
    // No blink exists yet, so this only stores the times; restartCaretBlink uses them once a caret
    // image arrives.
    setBlinkDurations(500, 500);
    updateCaretPosition();
}

LabelInput::~LabelInput()
{
    setFocused(false);
    m_cursorRequest.popIfPushed(hostWindow());
    // The animation tree was given this modifier too, so it is told that it is done; dropping the
    // field's own pointer would not stop it.
    if (m_blink)
        m_blink->setDone(true);
}

void LabelInput::reset()
{
    Sprite::reset();
    iInputListener::resetFlags();
    m_text.clear();
    m_filter.clear();
    // Written directly and not through setFocused, so a reset sends no focus message.
    m_focused = false;
    m_password = false;
    m_passwordMask = bullet();
    m_cursorX = 0.0f;
    m_cursorY = 0.0f;
    m_maxLength = -1;
    m_maxWidth = -1;
    m_caret = 0;
    for (SmartPtr<Label>* slot : {&m_label, &m_caption}) {
        // Label and caption are marked obsolete before the pointers are dropped, since they may
        // still be linked in the scene when the field forgets them.
        if (*slot)
            (*slot)->setObsolete(true);
        slot->reset();
    }
    if (m_caretSprite)
        m_caretSprite->setObsolete(true);
    m_caretSprite.reset();
    if (m_blink)
        m_blink->setDone(true);
    m_blink.reset();
    m_leftOffset = m_topOffset = m_rightOffset = m_bottomOffset = 0;
    m_selStart = m_selEnd = 0;
    m_selStartX = m_selEndX = 0.0f;
    m_selectionColor = defaultSelectionColor();
    m_borderColor = Color::Black;
    // While both times are 0, restartCaretBlink attaches no blink and a caret is shown steadily.
    m_durationOn = 0;
    m_durationOff = 0;
    m_keyboard = 0;
    clearHeldKeys();
    m_mouseSelecting = false;
    m_wordSelected = false;
    m_cursorRequest.popIfPushed(hostWindow());
}

// ----- Text rules ----------------------------------------------------------------------------

bool LabelInput::isCharAccepted(uint32_t codePoint) const
{
    // An empty filter admits every character. With the filter "0123456789", "7" goes on to the
    // font test and "a" is refused here.
    if (!m_filter.empty() && !m_filter.containsCodePoint(codePoint))
        return false;
    const std::shared_ptr<Font> font = m_label ? m_label->getFont() : nullptr;
    // Without a label or a font there is nothing to ask for a glyph, so the filter alone decides.
    return !font || font->hasGlyph(codePoint);
}

utf8string LabelInput::filterText(const utf8string& text) const
{
    utf8string kept;
    filterInto(text, -1, kept);
    return kept;
}

// Appends the accepted characters to kept and answers false as soon as one more than limit turns
// up; a negative limit means no limit. Refused characters do not count: with the filter "ab" and
// limit 2, "a1b2" gives "ab" and true, while "aab" stops at its third character with "aa" and
// false.
bool LabelInput::filterInto(const utf8string& text, int limit, utf8string& kept) const
{
    // The same rule as isCharAccepted, with the font fetched once and the answers for the
    // code points met last remembered: a pasted text repeats few of them many times.
    const std::shared_ptr<Font> font = m_label ? m_label->getFont() : nullptr;
    struct Answer
    {
        // No code point has this value, so an unused slot can't pass for a remembered answer.
        uint32_t codePoint = UINT32_MAX;
        bool accepted = false;
    };
    Answer answers[64];
    int count = 0;
    for (const uint32_t codePoint : text.codePoints()) {
        // Code points with the same remainder share a slot: 65 and 129 both use slot 1. The later
        // one replaces the earlier, which costs another lookup but can't give a wrong answer,
        // because the slot's code point is compared first.
        Answer& answer = answers[codePoint % 64];
        if (answer.codePoint != codePoint) {
            answer.codePoint = codePoint;
            answer.accepted = (m_filter.empty() || m_filter.containsCodePoint(codePoint)) &&
                              (!font || font->hasGlyph(codePoint));
        }
        if (!answer.accepted)
            continue;
        if (limit >= 0 && count == limit)
            return false;
        kept.appendCodePoint(codePoint);
        ++count;
    }
    return true;
}

// Each character is replaced by the whole mask, so "abc" with a two-character mask shows six
// characters. An index into the text must therefore be scaled before it is used on the shown text,
// as caretOffset and caretOffsets do.
utf8string LabelInput::getShownText() const
{
    if (!m_password || m_text.empty())
        return m_text;
    utf8string shown;
    for (int i = m_text.length(); i > 0; --i)
        shown += m_passwordMask;
    return shown;
}

float LabelInput::measureWidth(const utf8string& text) const
{
    return m_label ? m_label->measureText(text, Font::MetricRight, -1) : 0.0f;
}

// Applies the filter and the width limit but not maxLength, which only insertText checks. A text
// that is too wide is cut at its end here, whereas insertText refuses it.
void LabelInput::setText(const utf8string& text)
{
    utf8string kept = filterText(text);
    utf8string shown = kept;
    const int count = kept.length();
    if (m_password && count > 0) {
        shown.clear();
        for (int i = 0; i < count; ++i)
            shown += m_passwordMask;
    }
    if (m_maxWidth > 0 && !shown.empty()) {
        // The longest prefix that fits, one mask (or character) at a time from the end; a
        // prefix is never wider than a longer one, so it is found in one walk of the widths.
        const int maskLength = m_password ? std::max(m_passwordMask.length(), 1) : 1;
        const int fitting = fittingLength(shown);
        if (fitting < shown.length()) {
            // The fit is counted in shown characters and rounded down to whole masks, so that text
            // and masks stay in step. With a two-character mask and 7 characters fitting, keep is
            // 3: six shown characters and three of the text.
            const int keep = fitting / maskLength;
            shown = shown.substr(0, keep * maskLength);
            kept = kept.substr(0, keep);
        }
    }
    // Done even when the text stays the same, because its shown form may differ after a change of
    // mask or password mode.
    if (m_label)
        m_label->setText(shown);
    // Compared after filtering and cutting, so an edit whose additions are all dropped raises no
    // "textChanged".
    const bool changed = kept.bytes() != m_text.bytes();
    if (changed)
        m_text = std::move(kept);
    // The selection too: a shorter text set from outside must not leave it past the end.
    const int length = m_text.length();
    m_caret = std::clamp(m_caret, 0, length);
    m_selStart = std::clamp(m_selStart, 0, length);
    m_selEnd = std::clamp(m_selEnd, 0, length);
    // Raised only once text, label, caret and selection agree with one another.
    if (changed)
        fireEvent("textChanged");
    updateCaretPosition();
}

// Works on a copy until every limit has been checked, so a refused insertion leaves text, caret
// and selection as they were.
void LabelInput::insertText(const utf8string& text)
{
    utf8string result = m_text;
    int at = m_caret;
    if (m_selStart < m_selEnd) {
        const int length = result.length();
        const int start = std::clamp(m_selStart, 0, length);
        const int end = std::clamp(m_selEnd, start, length);
        result.erase(start, end - start);
        // The new text takes the place of the selection, wherever in it the caret stood.
        at = m_selStart;
    }
    // A result past maxLength is refused whole, so a long paste is filtered only until it is
    // known to be too long, however much of it follows.
    utf8string inserted;
    // The room is counted after the selection is removed. With maxLength 8, a text of 6 and 2
    // characters selected, 4 remain and room is 4; five accepted characters are then refused as a
    // whole. Here -1 stands for no limit.
    const int room = m_maxLength > 0 ? m_maxLength - result.length() : -1;
    if (m_maxLength > 0 && (room < 0 || !filterInto(text, room, inserted)))
        return;
    if (m_maxLength <= 0)
        inserted = filterText(text);
    if (at < result.length()) {
        const int place = std::max(at, 0);
        result = result.substr(0, place) + inserted + result.substr(place);
    } else {
        result += inserted;
    }
    if (m_maxLength > 0 && result.length() > m_maxLength)
        return;
    // Refusing here keeps the characters after the caret; left to setText, the width limit would
    // cut them from the end of the text.
    if (m_maxWidth > 0 && measureWidth(result) > static_cast<float>(m_maxWidth))
        return;
    setText(result);
    // Set after setText, which only clamps the old caret. Inserting 3 characters at index 2 puts
    // it at 5, and the clamp covers a text that setText has shortened.
    m_caret = std::clamp(at + inserted.length(), 0, m_text.length());
    m_selStart = m_selEnd = m_caret;
    m_mouseSelecting = false;
    updateCaretPosition();
}

void LabelInput::deleteChar(bool backwards)
{
    if (m_text.empty())
        return;
    // Without a selection, the one character beside the caret is treated as selected. At the edges
    // this range leaves the text: backwards from 0 gives -1..0, and forwards from the end gives
    // length..length + 1. The clamps below turn both into an empty range, so nothing is erased.
    if (m_selStart == m_selEnd) {
        m_selStart = backwards ? m_caret - 1 : m_caret;
        m_selEnd = m_selStart + 1;
    }
    const int length = m_text.length();
    utf8string result = m_text;
    const int start = std::clamp(m_selStart, 0, length);
    const int end = std::clamp(m_selEnd, start, length);
    result.erase(start, end - start);
    m_caret = std::clamp(m_selStart, 0, length);
    setText(result);
    // Collapsed only after setText, which clamps the selection but does not clear it.
    m_selStart = m_selEnd = m_caret;
    m_mouseSelecting = false;
    updateCaretPosition();
}

// ----- Caret and selection -------------------------------------------------------------------

void LabelInput::moveCaret(int index, bool extend, bool collapse)
{
    const int old = m_caret;
    m_caret = std::clamp(index, 0, m_text.length());
    // The edge where the caret stood follows it. With 2..5 selected and the caret at 5, a move to
    // 3 gives 2..3; a move to 1 gives 2..1, which normalizeSelection turns into 1..2. When nothing
    // is selected both edges match the old caret, so the first two tests pick the edge by the
    // direction of the move.
    if (extend) {
        if (old == m_selStart && m_caret < old)
            m_selStart = m_caret;
        else if (old == m_selEnd && m_caret > old)
            m_selEnd = m_caret;
        else if (old == m_selStart)
            m_selStart = m_caret;
        else
            m_selEnd = m_caret;
        normalizeSelection();
    } else if (collapse) {
        // With neither extend nor collapse the caret moves alone and the selection stays.
        m_selStart = m_selEnd = m_caret;
        m_mouseSelecting = false;
    }
    updateCaretPosition();
}

void LabelInput::normalizeSelection()
{
    // Drawing and editing take start < end as the sign of a selection, so a reversed pair would
    // count as none.
    if (m_selEnd < m_selStart)
        std::swap(m_selStart, m_selEnd);
    // The two edges are kept for drawing and are not measured again there; they hold for the text,
    // mask and font of this moment.
    m_selStartX = caretOffset(m_selStart, Font::MetricTrimmedRight);
    m_selEndX = caretOffset(m_selEnd, Font::MetricTrimmedRight);
}

// The index counts characters of the real text. In password mode with a two-character mask, index
// 3 measures the first six shown characters.
float LabelInput::caretOffset(int index, int metric) const
{
    if (!m_label || !m_label->getFont())
        return 0.0f;
    // A mask of several characters stands for each character of the text.
    if (m_password && !m_text.empty())
        index *= std::max(m_passwordMask.length(), 1);
    return m_label->measureText(getShownText(), metric, index);
}

void LabelInput::updateCaretPosition()
{
    if (!m_caretSprite || !m_label)
        return;
    // The pad offset moves the label's glyphs, so the caret moves with them.
    const float x = m_cursorX + m_label->getX() + m_label->getPadOffset().x +
                    caretOffset(m_caret, Font::MetricAdvance) - m_label->getAnchor().x;
    // The anchor is subtracted because the label's text begins that far left of its position: with
    // the label at x 10, an anchor of 12, a caret offset of 24 and no padding or cursorX, the
    // caret lands at 22.
    m_caretSprite->setLocation(x, m_cursorY + m_label->getY());
    // A label or another child linked later would take the last place, so the caret is moved back
    // behind it whenever it is no longer the last child.
    if (m_caretSprite->getParent() != this || getLastChild() != m_caretSprite.get())
        GameNode::linkAsLastChild(m_caretSprite.get(), this);
}

// Finds the caret index nearest to the point, using the same metric that places the caret. With
// offsets 0, 10 and 20, a point at 14 gives index 1 and one at 15 gives 2, as a tie goes to the
// right; a point past the last offset gives the text's length.
int LabelInput::indexAtPoint(float x, float y) const
{
    if (m_text.empty() || !m_label)
        return 0;
    const float at = m_label->toLocal(x, y).x;
    if (at <= 0.0f)
        return 0;
    const int length = m_text.length();
    const std::vector<float> offsets = caretOffsets(Font::MetricAdvance);
    for (int i = 0; i <= length; ++i) {
        const float offset = offsets[static_cast<std::size_t>(i)];
        if (offset <= at)
            continue;
        // The offset of index 0 can be the font's padding and not 0, so a small positive point may
        // stop the walk here, where no earlier offset exists to compare with.
        if (i == 0)
            return 0;
        const float before = offsets[static_cast<std::size_t>(i - 1)];
        return at - before < offset - at ? i - 1 : i;
    }
    return length;
}

// Answers one offset for each caret index, from 0 up to and including the length; without a font
// all are 0.
std::vector<float> LabelInput::caretOffsets(int metric) const
{
    const int length = m_text.length();
    std::vector<float> offsets(static_cast<std::size_t>(length) + 1, 0.0f);
    const std::shared_ptr<Font> font = m_label ? m_label->getFont() : nullptr;
    if (!font)
        return offsets;
    // One layout of the shown text: the measure of a prefix is the largest extent of its
    // boxes, which are those of the whole text.
    const utf8string shown = getShownText();
    TextLayout layout;
    font->layoutText(shown, layout, m_label->getCharSpacing(), 0, -1);
    // Kept in 64 bits so that step times index can't overflow before it is limited to the number
    // of boxes.
    const int64_t step = m_password && !m_text.empty() ? std::max(m_passwordMask.length(), 1) : 1;
    const float none = metric == Font::MetricAdvance && !shown.empty() ? font->getMaxPadding() : 0.0f;
    float widest = 0.0f;
    int measured = 0;
    for (int i = 0; i <= length; ++i) {
        const int count = static_cast<int>(std::min<int64_t>(step * i, layout.boxes.size()));
        // The walk goes on from the last measured box, so each box is read once however many
        // offsets are asked for. widest is a running maximum, so a box that ends further left
        // can't pull a later offset back.
        for (; measured < count; ++measured) {
            const CharBox& box = layout.boxes[measured];
            widest = std::max(widest, metric == Font::MetricRight     ? box.right
                                      : metric == Font::MetricAdvance ? box.advance
                                                                      : box.trimmedRight);
        }
        offsets[static_cast<std::size_t>(i)] = count == 0 ? none : widest;
    }
    return offsets;
}

// Counts in characters of the shown text, masks included, and takes a width equal to the limit as
// fitting. Without a font there is no measure, so everything fits.
int LabelInput::fittingLength(const utf8string& shown) const
{
    const int length = shown.length();
    // This pointer holds the font for the whole walk, since the measure below is given only its
    // raw address.
    const std::shared_ptr<Font> font = m_label ? m_label->getFont() : nullptr;
    if (!font)
        return length;
    FontPrefixWidths widths(font.get(), m_label->getCharSpacing());
    widths.begin(shown);
    int fitting = 0;
    while (fitting < length && widths.prefix(fitting + 1) <= static_cast<float>(m_maxWidth))
        ++fitting;
    return fitting;
}

void LabelInput::selectWordAt(int index)
{
    const utf8string& separators = wordSeparators();
    const int length = m_text.length();
    // One past the separator before the index, or 0 when the search answers -1. In "one two, six",
    // index 5 finds the blank at 3 and the comma at 7, which selects 4..7, "two"; index 1 finds
    // the blank at 3 and selects 0..4, "one" with its blank.
    m_selStart = m_text.findLastOf(index, separators) + 1;
    const int end = m_text.findFirstOf(separators, index);
    if (end < 0) {
        m_selEnd = length;
    } else {
        const uint32_t separator = m_text.at(end);
        m_selEnd = end + 1 - (separator == '.' || separator == ',' ? 1 : 0);
        if (m_selEnd > length)
            m_selEnd = length;
    }
    normalizeSelection();
    m_caret = m_selEnd;
    updateCaretPosition();
    m_wordSelected = true;
}

// ----- Focus, caret image and blink ----------------------------------------------------------

void LabelInput::setFocused(bool focused)
{
    // There is no early return for an unchanged state: restartCaretBlink calls this with the
    // present state to give a new caret its visibility, and each call also sends the focus
    // message.
    m_focused = focused;
    if (m_caretSprite)
        m_caretSprite->setVisible(focused);
    if (!focused) {
        // Losing the focus puts the caret at the end with nothing selected, so the next focus
        // starts there.
        m_caret = m_text.length();
        m_selStart = m_selEnd = m_caret;
        m_mouseSelecting = false;
        // A key held while the focus goes would otherwise act on the next key-down anywhere.
        clearHeldKeys();
        updateCaretPosition();
    }
    sendFocusMessage();
}

void LabelInput::sendFocusMessage()
{
    GameWindow* window = hostWindow();
    MessageSender* sender = window ? window->getMessageSender() : nullptr;
    if (!sender)
        return;
    // The kind of message is read from m_focused, which must be set before this call. The data
    // holds a plain pointer and doesn't keep the field alive.
    sender->send(Message(m_focused ? kMsgFocusGained : kMsgFocusLost,
                         std::make_shared<TemplateMessageData<LabelInput*>>(this)));
}

void LabelInput::setCursorImage(std::shared_ptr<Image> image)
{
    // No image means no caret: the blink is ended before the sprite it works on is given up.
    if (!image) {
        if (m_blink)
            m_blink->setDone(true);
        m_blink.reset();
        if (m_caretSprite)
            m_caretSprite->setObsolete(true);
        m_caretSprite.reset();
        return;
    }
    if (!m_caretSprite)
        m_caretSprite = SmartPtr<Sprite>(new Sprite());
    m_caretSprite->setImage(std::move(image));
    GameNode::linkAsLastChild(m_caretSprite.get(), this);
    restartCaretBlink();
    updateCaretPosition();
}

void LabelInput::setBlinkDurations(int onMs, int offMs)
{
    m_durationOn = onMs;
    m_durationOff = offMs;
    // Without a running blink the times are only stored; with one, it is given the new times in
    // place and not replaced.
    if (!m_blink)
        return;
    if (onMs == 0 && offMs == 0) {
        // Without a period the blink would end hidden: the caret stays shown instead.
        m_blink->setDone(true);
        m_blink.reset();
        if (m_caretSprite)
            m_caretSprite->setAlpha(1.0f);
        return;
    }
    m_blink->setTimes(0, 0, onMs, offMs);
}

void LabelInput::restartCaretBlink()
{
    if (!m_caretSprite)
        return;
    if (m_blink)
        m_blink->setDone(true);
    m_blink.reset();
    // The old blink may have stopped in its hidden half, so the caret is made opaque before a new
    // one starts. It stays that way when there is no animation tree or both times are 0.
    m_caretSprite->setAlpha(1.0f);
    const std::shared_ptr<AnimTree> tree = modifierHost().animTree.lock();
    if (tree && (m_durationOn != 0 || m_durationOff != 0)) {
        // Rest is hidden and the blink shown: the cycle starts by going to its blink value,
        // so the caret shows first, for durationOn.
        m_blink = makeModifierBlink(m_caretSprite, 0.0f, 1.0f, 0, 0, m_durationOn, m_durationOff, 0);
        tree->add(m_blink);
    }
    setFocused(m_focused);
}

void LabelInput::setFilter(const utf8string& filter)
{
    m_filter = filter;
}

void LabelInput::setPassword(bool password)
{
    m_password = password;
    // The caret is measured in the shown text, and masks and real characters differ in width.
    updateCaretPosition();
}

void LabelInput::setPasswordMask(const utf8string& mask)
{
    m_passwordMask = mask;
    updateCaretPosition();
}

void LabelInput::setSelectionAlpha(float alpha)
{
    m_selectionColor.a = alpha;
    m_selectionColor.updatePacked();
}

void LabelInput::setBorderAlpha(float alpha)
{
    m_borderColor.a = alpha;
    m_borderColor.updatePacked();
}

// ----- Description ---------------------------------------------------------------------------

void LabelInput::setup(const LuaVar& desc)
{
    {
        // The guard lives only in this block, for the sprite's pass over the description; the
        // field reads these keys itself below.
        const OwnSetupKeys own(*this, LabelInputKeys);
        Sprite::setup(desc);
    }
    if (!desc.isTable())
        return;
    iInputListener::readInputSetup(desc);

    // The label comes before the text, because setText needs its font to filter and measure and
    // the label itself to show the result.
    readLabelKey(desc.getFirstOf("label"), m_label);
    readLabelKey(desc.getFirstOf("caption"), m_caption);
    readCursorImage(desc);

    utf8string text;
    if (desc.readString("text", text))
        setText(text);
    const LuaVar maxLength = desc.getFirstOf("maxLength");
    if (maxLength.isString())
        m_maxLength = LuaIndexing::truncateToInt(maxLength.toNumber());
    if (desc.readString("filter", text))
        setFilter(text);
    bool flag = false;
    // Read after the text, so that a false value places the caret at the end of the new text.
    if (desc.readBool("focused", flag))
        setFocused(flag);
    if (desc.readBool("password", flag))
        setPassword(flag);
    if (desc.readString("passwordMask", text))
        setPasswordMask(text);
    int number = 0;
    if (desc.readInt("maxWidth", number))
        setMaxWidth(number);
    desc.readInt("leftOffset", m_leftOffset);
    desc.readInt("rightOffset", m_rightOffset);
    desc.readInt("topOffset", m_topOffset);
    desc.readInt("bottomOffset", m_bottomOffset);
    desc.readFloat("cursorX", m_cursorX);
    desc.readFloat("cursorY", m_cursorY);
    readColors(desc);
    int on = 0;
    if (desc.readInt("durationOn", on)) {
        // A missing "durationOff" takes the value of "durationOn": 300 alone gives 300 on and 300
        // off. "durationOff" without "durationOn" is not read.
        int off = on;
        desc.readInt("durationOff", off);
        setBlinkDurations(on, off);
    }
    const int keyboard = desc.readEnumIndex("keyboard", KeyboardNames);
    if (keyboard >= 0)
        m_keyboard = keyboard;

    // "text" came before the filter, the mask and the width limit, which apply from the next
    // edit on; only the mask is shown at once, so a password never appears in clear.
    if (m_label)
        m_label->setText(getShownText());
    updateCaretPosition();
}

void LabelInput::readLabelKey(const LuaVar& value, SmartPtr<Label>& slot)
{
    // Any value but a table leaves the present label in place. A table that yields no label, such
    // as an engine object of another type, empties the slot.
    if (!value.isTable())
        return;
    SmartPtr<Label> label;
    if (carriesEngineObject(value)) {
        label = SmartPtr<Label>(dynamic_cast<Label*>(value.toCppObject()));
    } else if (ObjectFactory* factory = hostObjectFactory()) {
        label = factory->createAs<Label>(value);
    }
    // The same label given again is kept; going on would mark it obsolete while it is still in
    // use.
    if (label.get() == slot.get())
        return;
    if (slot)
        slot->setObsolete(true);
    slot = label;
    // A label that already has a parent stays where it is in the scene.
    if (slot && !slot->getParent())
        addChild(SmartPtr<GameNode>(slot.get()));
}

void LabelInput::readCursorImage(const LuaVar& desc)
{
    const LuaVar value = desc.getFirstOf("cursorImage");
    std::shared_ptr<Image> image;
    if (carriesEngineObject(value)) {
        image = sharedFromHandle<Image>(value);
    } else if (value.isString()) {
        utf8string name = value.toString();
        utf8string section;
        // The name "caret" with the section "ui" asks for "caret:ui".
        if (desc.readString("section", section) && !section.empty())
            name = name + ":" + section;
        image = hostImage(name);
    } else {
        return;
    }
    // A name without an image leaves the field without a caret.
    setCursorImage(std::move(image));
}

void LabelInput::readColors(const LuaVar& desc)
{
    // Red, green and blue only: each colour keeps its own alpha, which has a key of its own.
    auto readRgb = [&desc](const char* key, Color& color) {
        const LuaVar value = desc.getFirstOf(key);
        if (!(value.isNumber() || value.isTable() || value.isString()))
            return;
        // White stands in for whatever colorFromLua leaves unset.
        Color read = Color::White;
        colorFromLua(value, read);
        color.r = read.r;
        color.g = read.g;
        color.b = read.b;
        color.updatePacked();
    };
    readRgb("selectionColor", m_selectionColor);
    float alpha = 0.0f;
    if (desc.readFloat("selectionAlpha", alpha))
        setSelectionAlpha(alpha);
    readRgb("borderColor", m_borderColor);
    if (desc.readFloat("borderAlpha", alpha))
        setBorderAlpha(alpha);
}

// ----- Drawing -------------------------------------------------------------------------------

bool LabelInput::isInside(float x, float y) const
{
    // The label may reach beyond the field's own quad, and a point on it counts as inside the
    // field too.
    return Sprite::isInside(x, y) || (m_label && m_label->isInside(x, y));
}

// Given in the label's coordinates, from its anchor. The left and right offsets apply only where
// the selection touches that end of the text: edges 10 and 40 with the whole text selected,
// offsets 2 and 3 and no anchor give x 12 and width 25.
RectF LabelInput::getSelectionRect() const
{
    if (m_selStart >= m_selEnd || !m_label)
        return {};
    const Anchor& anchor = m_label->getAnchor();
    float x = m_selStartX - anchor.x;
    const float y = static_cast<float>(m_topOffset) - anchor.y;
    float width = m_selEndX - m_selStartX;
    const float height = m_label->getTextBounds().height - static_cast<float>(m_topOffset + m_bottomOffset);
    if (m_selStart == 0) {
        x += static_cast<float>(m_leftOffset);
        width -= static_cast<float>(m_leftOffset);
    }
    if (m_selEnd == m_text.length())
        width -= static_cast<float>(m_rightOffset);
    return {x, y, width, height};
}

void LabelInput::draw(Graphics* graphics)
{
    if (!graphics)
        return;
    Sprite::draw(graphics);
    if (m_selStart >= m_selEnd || !m_label)
        return;
    const RectF selection = getSelectionRect();
    const float x = selection.x;
    const float y = selection.y;
    const float width = selection.width;
    const float height = selection.height;

    graphics->reset();
    Matrix3x3 field;
    Matrix3x3 label;
    getLocalToParentMatrix(field);
    m_label->getLocalToParentMatrix(label);
    // The label's matrix leads into the field's space and the field's into its parent's, so the
    // rectangle can be drawn in label coordinates and follows both nodes.
    graphics->pushTransform(field * label);
    graphics->setColor32(m_borderColor);
    graphics->setDrawStyle(DrawLines);
    // The outline lies one unit outside the fill on each side, so x 12 with width 25 becomes x 11
    // with width 27.
    graphics->setQuadRect(RectF{x - 1.0f, y - 1.0f, width + 2.0f, height + 2.0f});
    graphics->draw();
    graphics->setColor32(m_selectionColor);
    graphics->fillRect(RectF{x, y, width, height});
    graphics->popTransform();
}

// ----- Lua class -----------------------------------------------------------------------------

void LabelInput::registerLuaClass(LuaState* state)
{
    // The parent class is named in the creation below, so it is registered first if it is not
    // there yet.
    if (!hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    LuaVar cls = createLuaClass("LabelInput", state, "Sprite");
    if (cls.isNil())
        return;
    // Scripts drive the field through its description and its callbacks.
    iInputListener::bindLuaMembers(cls);
}

} // namespace Ovra
