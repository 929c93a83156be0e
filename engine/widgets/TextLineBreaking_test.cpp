// Line breaking over a measure in which every code point is one unit wide: the line tables of
// cutting at line breaks, word wrapping and truncation, and the same lines through a real
// font's incremental measure as through measuring every prefix from scratch.
#include "widgets/TextLineBreaking.h"

#include "testing/TestFonts.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

// Every code point is one unit wide.
class UnitWidths : public iPrefixWidths
{
public:
    void begin(const utf8string&) override {}
    void beginRest(int) override {}
    float prefix(int n) override { return static_cast<float>(n); }
    float suffixed(int n, const utf8string& suffix) override { return static_cast<float>(n + suffix.length()); }
};

// What the text asks for: each prefix measured anew by the font.
class FontMeasureWidths : public iPrefixWidths
{
public:
    FontMeasureWidths(Font& font, float spacing) : m_font(font), m_spacing(spacing) {}
    void begin(const utf8string& run) override { m_run = m_measured = &run; }
    void beginRest(int from) override
    {
        m_rest = m_run->substr(from);
        m_measured = &m_rest;
    }
    float prefix(int n) override
    {
        return m_font.measureText(*m_measured, m_spacing, Font::MetricRight, 0, n);
    }
    float suffixed(int n, const utf8string& suffix) override
    {
        return m_font.measureText(m_measured->substr(0, n) + suffix, m_spacing, Font::MetricRight, 0, -1);
    }

private:
    Font& m_font;
    float m_spacing;
    const utf8string* m_run = nullptr;
    const utf8string* m_measured = nullptr;
    utf8string m_rest;
};

using Lines = std::vector<std::string>;

Lines strings(const OvVector<TextLine>& lines)
{
    Lines out;
    for (const TextLine& line : lines)
        out.push_back(line.text.bytes());
    return out;
}

Lines split(const utf8string& text)
{
    OvVector<TextLine> lines;
    splitAtLineBreaks(text, lines);
    return strings(lines);
}

OvVector<TextLine> wrap(const utf8string& text, float width, iPrefixWidths& widths)
{
    OvVector<TextLine> lines;
    wrapWords(text, width, widths, lines);
    return lines;
}

OvVector<TextLine> truncate(const utf8string& text, float width, const utf8string& ellipsis,
                            iPrefixWidths& widths)
{
    OvVector<TextLine> lines;
    truncateLines(text, width, ellipsis, widths, lines);
    return lines;
}

TEST(TextLineBreaking, CutsAtLineBreaks)
{
    struct Case
    {
        const char* text;
        Lines lines;
    };
    const Case cases[] = {
        {"", {}},
        {"abc", {"abc"}},
        // A final break adds no empty line.
        {"abc\n", {"abc"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\nab", {"", "ab"}},
        {"\n\n", {"", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split(c.text), c.lines) << c.text;
}

TEST(TextLineBreaking, WrapsWords)
{
    struct Case
    {
        const char* text;
        float width;
        Lines lines;
    };
    const Case cases[] = {
        {"", 4, {}},
        {"ab cd", 5, {"ab cd"}},
        {"ab cd\n", 2, {"ab", "cd"}},
        {"ab\n\ncd", 9, {"ab", "", "cd"}},
        // Nothing fits: one code point per line, the spaces between words trimmed away.
        {"ab cd", 0, {"a", "b", "c", "d"}},
        // A word wider than the width is cut after its longest fitting prefix.
        {"abcdef", 4, {"abcd", "ef"}},
        {"abcde", 4.5f, {"abcd", "e"}},
        // The last place to break that fits wins.
        {"one two three", 9, {"one two", "three"}},
        // No break before "?" or "!" after a space.
        {"Go now !", 7, {"Go", "now !"}},
        {"Go now ?", 7, {"Go", "now ?"}},
        {"Go now x", 7, {"Go now", "x"}},
        // A hyphen before a digit is a minus sign; before a letter the hyphen ends the line.
        {"ab -5", 4, {"ab", "-5"}},
        {"ab-cd", 4, {"ab-", "cd"}},
        {"ab-5cd", 4, {"ab-5", "cd"}},
        {"ab-", 2, {"ab", "-"}},
        // The dash stays on its line even when it overhangs the width.
        {"abc-de", 3, {"abc-", "de"}},
        {"ab\xE2\x80\x94"
         "cd",
         2,
         {"ab\xE2\x80\x94", "cd"}},
        // A break space stays at the end of the line it ends; the next line loses spaces,
        // tabs, en spaces and no-break spaces, but not other break spaces.
        {"ab  \t cd", 3, {"ab ", "cd"}},
        {"ab\tcd", 3, {"ab", "cd"}},
        {"ab\xC2\xA0\xE2\x80\x82"
         "cd",
         2,
         {"ab", "cd"}},
        {"ab\xE3\x80\x80"
         "cd",
         2,
         {"ab",
          "\xE3\x80\x80"
          "c",
          "d"}},
        // The no-break space is no place to break.
        {"ab\xC2\xA0"
         "cd",
         4,
         {"ab\xC2\xA0"
          "c",
          "d"}},
        // A line that fits as it is keeps its leading spaces.
        {"  ab", 5, {"  ab"}},
        {"ab   ", 2, {"ab"}},
    };
    for (const Case& c : cases) {
        UnitWidths widths;
        EXPECT_EQ(strings(wrap(c.text, c.width, widths)), c.lines) << c.text << " at " << c.width;
    }
}

TEST(TextLineBreaking, TruncatesWithTheEllipsis)
{
    const utf8string dots = dotsEllipsis();
    const utf8string single = unicodeEllipsis();
    struct Case
    {
        const char* text;
        float width;
        const utf8string& ellipsis;
        Lines lines;
    };
    const Case cases[] = {
        {"abc", 3, single, {"abc"}},
        {"abcdef", 4, single, {"abc\xE2\x80\xA6"}},
        {"abcdef", 4, dots, {"a..."}},
        {"abcdef", 3.5f, dots, {""}},
        // Every overflowing line becomes empty at width 0; an empty line stays.
        {"ab\n\ncd", 0, single, {"", "", ""}},
        // The kept part never ends in the space between two words.
        {"ab cdef", 4, single, {"ab\xE2\x80\xA6"}},
        {"ab cdef", 6, single, {"ab cd\xE2\x80\xA6"}},
        {"ab\xC2\xA0"
         "cdef",
         4,
         single,
         {"ab\xE2\x80\xA6"}},
        // Spaces up to the end: the whole piece with the ellipsis, which does not fit.
        {"ab  ", 3.5f, single, {"ab\xE2\x80\xA6"}},
        {"abc\nde", 2, single, {"a\xE2\x80\xA6", "de"}},
    };
    for (const Case& c : cases) {
        UnitWidths widths;
        EXPECT_EQ(strings(truncate(c.text, c.width, c.ellipsis, widths)), c.lines)
            << c.text << " at " << c.width;
    }
}

TEST(TextLineBreaking, IncrementalFontMeasureGivesTheLinesOfMeasuringEveryPrefix)
{
    // Kerning, narrow and wide glyphs, spaces that stretch back to the glyph before them.
    std::shared_ptr<BitmapFont> font =
        Testing::loadFontWithoutImages(std::string(OVRA_SOURCE_DIR) + "/data/fonts/sans16.xml");
    ASSERT_TRUE(font);
    Label label;
    label.setFont(font);
    // Padding at the run's ends and extra spacing move every box after the first.
    struct Setting
    {
        float padding;
        float spacing;
    };
    const Setting settings[] = {{0, 0}, {2, 1.5f}};
    const utf8string texts[] = {
        "The quick brown fox jumps over the lazy dog; AVAWAY to -5 and re-enter!",
        "Tip: press Space to pause ? or ! \xE2\x80\x94 and then\tcontinue\nwith a longer_word_than_fits",
        "WWWWWWWWWWWWWWWWWWWWWWW iiiiiiiiiiiiiiiiiiiiiii",
        // Ideographic spaces are break places that continued lines keep at their start.
        "one\xE3\x80\x80two\xE3\x80\x80\xE3\x80\x80three four\xE3\x80\x80"
        "five",
        // Rests that start with one are laid out in parts, growing as wider lines ask.
        "a\xE3\x80\x80" + std::string(150, 'i') + "\xE3\x80\x80" + std::string(70, 'W') +
            "\xE3\x80\x80tail",
    };
    for (const Setting& setting : settings) {
        font->setMaxPadding(setting.padding);
        label.setCharSpacing(setting.spacing);
        for (const utf8string& text : texts) {
            for (float width = 0; width <= 260; width += 7.5f) {
                FontMeasureWidths direct(*font, setting.spacing);
                const OvVector<TextLine> wrapped = label.wrapWords(text, width);
                EXPECT_EQ(strings(wrapped), strings(wrap(text, width, direct))) << text << " at " << width;
                const OvVector<TextLine> truncated = label.truncateLines(text, width, dotsEllipsis());
                EXPECT_EQ(strings(truncated), strings(truncate(text, width, dotsEllipsis(), direct)))
                    << text << " at " << width;
                // The widths found while breaking are the lines' own.
                for (const OvVector<TextLine>* lines : {&wrapped, &truncated})
                    for (const TextLine& line : *lines)
                        EXPECT_FLOAT_EQ(line.width, label.measureText(line.text, Font::MetricRight, -1))
                            << line.text << " of " << text << " at " << width;
            }
        }
    }
}

TEST(TextLineBreaking, WrappingOrTruncatingALongTextLaysItOutAboutOnce)
{
    // Every continued line starts with an ideographic space, which is laid out anew each time.
    std::shared_ptr<BitmapFont> font =
        Testing::loadFontWithoutImages(std::string(OVRA_SOURCE_DIR) + "/data/fonts/sans16.xml");
    ASSERT_TRUE(font);
    auto counting = std::make_shared<Testing::CountingFont>(font);
    Label label;
    label.setFont(counting);
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "word\xE3\x80\x80";
    const utf8string words(text);
    counting->codePointsWalked = 0;
    const OvVector<TextLine> lines = label.wrapWords(words, 120.0f);
    EXPECT_GT(lines.size(), 500);
    EXPECT_LT(counting->codePointsWalked, 20 * words.length());
    // Lines of hundreds of code points grow their rests far past the part laid out first.
    counting->codePointsWalked = 0;
    const OvVector<TextLine> longLines = label.wrapWords(words, 4000.0f);
    ASSERT_GT(longLines.size(), 1);
    EXPECT_GT(longLines[1].text.length(), 300);
    EXPECT_LT(counting->codePointsWalked, 20 * words.length());

    // Characters without a glyph take no room: every prefix of a long line of them fits, and
    // each is tried with the ellipsis after it.
    std::string unknown;
    for (int i = 0; i < 20000; ++i)
        unknown += "\xE4\xB8\xAD";
    const utf8string wide(unknown + "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    counting->codePointsWalked = 0;
    const OvVector<TextLine> cut = label.truncateLines(wide, 120.0f, dotsEllipsis());
    ASSERT_EQ(cut.size(), 1);
    EXPECT_TRUE(cut[0].text.endsWith(dotsEllipsis()));
    EXPECT_GE(cut[0].text.length(), 20000);
    EXPECT_LT(counting->codePointsWalked, 20 * wide.length());
}

} // namespace
} // namespace Ovra
