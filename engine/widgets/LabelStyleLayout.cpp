// The styled label's layout: the scan of the markup into runs, spaces, line breaks and tags;
// each run a Label placed with the pen, wrapped, truncated or moved past inline images; lines
// aligned as they finish.
#include "widgets/LabelStyle.h"

#include "core/Formatting.h"
#include "core/Utf8.h"

#include <algorithm>
#include <cmath>

namespace Ovra {

namespace {

bool isLineBreak(uint32_t cp)
{
    return cp == 0x0A || cp == 0x0D || cp == 0x2028 || cp == 0x2029;
}

// Spaces end a run and only move the pen.
bool isRunSpace(uint32_t cp)
{
    return cp == 0x09 || isBreakingSpace(cp);
}

// Where the pen jumps once a truncated line is full: every later run of the line fits no more.
constexpr float kCutLineJump = 99999.0f;

} // namespace

void LabelStyle::layout()
{
    m_penX = 0.0f;
    m_penY = 0.0f;
    m_lineHeight = 0.0f;
    m_nextLineHeight = 0.0f;
    m_cursor = 0;
    m_runStart = 0;
    m_lines.clear();
    m_currentLine = RunList();
    m_unaligned.clear();
    m_scan = m_markup.bytes();
    m_escapes.clear();

    while (m_cursor < m_scan.size()) {
        const uint32_t c = decodeUtf8(m_scan, m_cursor);
        std::size_t next = nextUtf8Lead(m_scan, m_cursor);
        if (isLineBreak(c)) {
            flushRun();
            finishLine();
        } else if (isRunSpace(c)) {
            flushRun();
            // A space at the start of a line gives no gap; each further one gives the pen
            // advance of a space without the padding of its cell on both sides.
            if (m_penX != 0.0f && m_font)
                m_penX +=
                    m_font->measureText(" ", 0.0f, Font::MetricAdvance) - 2.0f * m_font->getMaxPadding();
        } else if (c == '[') {
            if (m_cursor > 0 && m_scan[m_cursor - 1] == '\\') {
                // An escaped bracket is text of the pending run; so is the code point after it,
                // which is not examined. The backslash is left out when the run is cut, not
                // erased here, which would move the rest of a long markup once per escape.
                m_escapes.push_back(m_cursor - 1);
                const std::size_t after = m_cursor + 1;
                next = after < m_scan.size() ? nextUtf8Lead(m_scan, after) : after;
            } else {
                flushRun();
                // The tag runs to the first "]" without a backslash before it, or to the end.
                std::size_t end = m_cursor + 1;
                while (end < m_scan.size() && !(m_scan[end] == ']' && m_scan[end - 1] != '\\'))
                    ++end;
                m_cursor = end;
                const std::size_t start = m_runStart;
                m_runStart = m_cursor + 1;
                applyTag(std::string_view(m_scan).substr(start, m_cursor - start));
                next = m_cursor + 1;
            }
        }
        m_cursor = next;
    }
    flushRun();
    finishLine();

    if (!m_unaligned.empty()) {
        float widest = 0.0f;
        for (const FinishedLine& line : m_unaligned)
            widest = std::max(widest, line.right);
        for (const FinishedLine& line : m_unaligned)
            alignLine(line, widest);
        m_unaligned.clear();
    }
    if (m_lineRight > getWidth())
        setWidth(m_lineRight);
    const float height = m_penY + (m_font ? m_font->getGlyphHeight() : 0.0f);
    if (height > getHeight())
        setHeight(height);
    m_currentLine = RunList();
}

void LabelStyle::flushRun()
{
    const std::size_t end = std::min(m_cursor, m_scan.size());
    if (m_runStart < end) {
        SmartPtr<Label> run(new Label(m_penX, m_penY, 0.0f, 0.0f, WrapAuto, m_font));
        run->setVerticalAlignment(m_alignV);
        // Coloured while it is still empty, so its text is laid out once.
        if (!m_colorStack.empty())
            run->setLayerColor(m_colorStack.back().color, m_colorStack.back().layer);
        std::string text;
        text.reserve(end - m_runStart);
        std::size_t from = m_runStart;
        for (const std::size_t escape : m_escapes) {
            if (escape < from || escape >= end)
                continue;
            text.append(m_scan, from, escape - from);
            from = escape + 1;
        }
        text.append(m_scan, from, end - from);
        run->setText(utf8string(std::move(text)));
        float width = run->getWidth();
        // A run without a font reads its spacing as -1 ("the font's"): it takes no height.
        const float spacing = std::max(run->getLineSpacing(), 0.0f);

        bool cutLine = false;
        if (m_wrapStyle == WrapWord) {
            if (m_penX + width > m_maxWidth)
                wrapRun(*run, width, spacing);
        } else if (m_wrapStyle == WrapTruncate) {
            m_nextLineHeight = spacing;
            if (m_penX + width > m_maxWidth)
                cutLine = truncateRun(*run);
            width = run->getWidth();
        } else {
            m_nextLineHeight = spacing;
        }

        if (!run->getText().empty())
            stepPastImages(*run, spacing);
        if (!run->getText().empty()) {
            m_currentLine.pushBack(run);
            m_lineRight = m_penX + width;
            m_lineHeight = std::max(m_lineHeight, spacing);
            m_penX += width;
        }
        // After the run is placed, so the line's right edge stays where its text ends.
        if (cutLine)
            m_penX += kCutLineJump;
    }
    // The code point that ended the run (space, line break or "[") is no part of the next,
    // all of its bytes: an ideographic space or a line separator takes three.
    m_runStart = m_cursor < m_scan.size() ? nextUtf8Lead(m_scan, m_cursor) : m_cursor + 1;
    m_escapes.clear();
}

void LabelStyle::wrapRun(Label& run, float width, float spacing)
{
    // A run that fits on no line is dropped.
    if (m_penX == 0.0f || width > m_maxWidth) {
        run.clearText();
        return;
    }
    m_nextLineHeight = spacing;
    finishLine();
    run.setX(std::floor(m_penX));
    run.setY(std::floor(m_penY));
}

bool LabelStyle::truncateRun(Label& run)
{
    // Only runs of this line fill it: the right edge of a line before says nothing.
    if (!m_currentLine.empty() && m_lineRight >= m_maxWidth) {
        run.clearText();
        return false;
    }
    run.setText(run.getText().substr(0, 1) + dotsEllipsis());
    if (m_penX + run.getWidth() > m_maxWidth) {
        // Not even its first letter fits: the run before ends the line instead.
        run.clearText();
        if (!m_currentLine.empty()) {
            Label& last = *m_currentLine.back();
            const utf8string text = last.getText();
            const int length = text.length();
            const float before = last.getWidth();
            last.setText((length <= 3 ? text.substr(0, 1) : text.substr(0, length - 3)) + dotsEllipsis());
            m_lineRight += last.getWidth() - before;
        }
    }
    return true;
}

void LabelStyle::stepPastImages(Label& run, float spacing)
{
    bool again = true;
    while (again) {
        again = false;
        for (const SmartPtr<Sprite>& image : m_images) {
            const float x = run.getX();
            const float y = run.getY();
            const float width = run.getWidth();
            const float left = image->getX();
            const float top = image->getY();
            const float right = left + image->getWidth();
            const float bottom = top + image->getHeight();
            if (!(x < right && y < bottom && left < x + width && top < y + spacing))
                continue;
            // One pixel right of the image.
            m_penX = right + 1.0f;
            run.setX(std::floor(m_penX));
            if (m_wrapStyle != WrapWord || !(m_penX + width > m_maxWidth))
                continue;
            const float lineTop = m_penY;
            wrapRun(run, width, spacing);
            if (run.getText().empty())
                return;
            // A new line that does not move down would meet the same image for ever.
            if (!(m_penY > lineTop)) {
                run.clearText();
                return;
            }
            // On its new line the run may meet any image again.
            again = true;
            break;
        }
    }
}

void LabelStyle::finishLine()
{
    FinishedLine line;
    line.index = m_lines.size();
    line.right = m_lineRight;
    line.top = m_penY;
    line.height = m_lineHeight;
    line.alignH = m_alignH;
    const bool hasRuns = !m_currentLine.empty();
    m_lines.pushBack(std::move(m_currentLine));
    m_currentLine = RunList();
    if (hasRuns) {
        // Without a width limit a centred or right-aligned line would move by half or all of
        // the largest float: such lines align within the widest line, once it is known.
        if (m_maxWidth >= Unbounded)
            m_unaligned.pushBack(line);
        else
            alignLine(line, m_maxWidth);
    }

    float height = m_lineHeight;
    if (height == 0.0f && m_font)
        height = m_font->getLineHeight();
    m_penY += height;
    m_penX = 0.0f;
    m_lineHeight = m_nextLineHeight;
    if (m_penY > getHeight())
        setHeight(m_penY);
    if (m_lineRight > getWidth())
        setWidth(m_lineRight);
}

void LabelStyle::alignLine(const FinishedLine& line, float limit)
{
    if (line.alignH != Label::AlignCenter && line.alignH != Label::AlignRight)
        return;
    float free = limit - line.right;
    // Images that reach past the line's end into its free space narrow it, as long as a pass
    // over them narrows it further.
    for (;;) {
        const float before = free;
        for (const SmartPtr<Sprite>& image : m_images) {
            const float left = image->getX();
            const float top = image->getY();
            if (line.right < left + image->getWidth() && line.top < top + image->getHeight() &&
                left < line.right + free && top < line.top + line.height) {
                free = std::max(free - image->getWidth(), 0.0f);
            }
        }
        if (!(free < before))
            break;
    }
    if (line.alignH == Label::AlignRight && !(free > 0.0f))
        return;
    const float shift = line.alignH == Label::AlignCenter ? free * 0.5f : free;
    for (const SmartPtr<Label>& run : m_lines[line.index])
        run->setX(std::floor(run->getX() + shift));
}

} // namespace Ovra
