// LabelStyle: a text in a small bracket markup that switches font, colour, wrap style and
// alignment on the way, breaks lines, jumps to tab stops and places images inline, built of one
// Label per run of text and one Sprite per image, which it owns and draws itself.
#pragma once

#include "core/Color.h"
#include "core/OvVector.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"
#include "render/Font.h"
#include "scene/Sprite.h"
#include "widgets/Label.h"

#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace Ovra {

class LabelStyle : public Sprite
{
public:
    using _Factory = NodeFactory<LabelStyle>;
    // The runs of one line, in the order they were placed.
    using RunList = OvVector<SmartPtr<Label>>;

    // A colour of a "color" tag and the font layer it tints.
    struct StyleColor
    {
        Color color;
        int layer = 0;
    };

    enum AlignV
    {
        AlignTop = 0,
        AlignCenter = 1,
        AlignBaseline = 2,
        AlignBottom = 3,
    };
    static const char* const AlignVNames[];

    // No limit: no word wrap, no truncation.
    static constexpr float Unbounded = std::numeric_limits<float>::max();

    // No font, at (0, 0), no size, wrap style "auto": what the factory makes.
    LabelStyle();
    LabelStyle(std::shared_ptr<Font> font, float x, float y, float width, float height, int wrapStyle);
    ~LabelStyle() override;
    LabelStyle(const LabelStyle&) = delete;
    LabelStyle& operator=(const LabelStyle&) = delete;

    // The sprite's keys, then "font" with "section", "wrapStyle", "align|alignH", "maxWidth",
    // "textID|textId" and "text" (only when no text id is a string). Only the text keys lay
    // out: the others take effect at the next layout. A key of another type is ignored.
    void setup(const LuaVar& desc) override;
    // The runs of every line, then the images over them, under the styled label's own colour
    // and transform; its own image is never drawn.
    void draw(Graphics* graphics) override;

    // Drops the images and lays the markup out again.
    virtual void update();
    // "\\n" becomes "\n"; the same markup changes nothing, another is laid out at once.
    virtual void setText(const utf8string& markup);
    const utf8string& getText() const { return m_markup; }

    // Scans the markup into runs and images and places them on lines; the styled label grows
    // to hold them and never shrinks. The style stacks and the current style carry over from
    // the layout before.
    void layout();

    // The current style; these take effect at the next layout.
    void setFont(std::shared_ptr<Font> font) { m_font = std::move(font); }
    const std::shared_ptr<Font>& getFont() const { return m_font; }
    void setWrapStyle(int style) { m_wrapStyle = style; }
    int getWrapStyle() const { return m_wrapStyle; }
    void setAlignH(int align) { m_alignH = align; }
    int getAlignH() const { return m_alignH; }
    int getAlignV() const { return m_alignV; }
    // Unbounded by default.
    void setMaxWidth(float width) { m_maxWidth = width; }
    float getMaxWidth() const { return m_maxWidth; }

    const OvVector<RunList>& getLines() const { return m_lines; }
    const OvVector<SmartPtr<Sprite>>& getImages() const { return m_images; }
    const OvVector<int>& getTabStops() const { return m_tabStops; }
    const OvVector<StyleColor>& getColorStack() const { return m_colorStack; }

    static void registerLuaClass(LuaState* state);

private:
    // One finished line as its alignment needs it.
    struct FinishedLine
    {
        int index = 0;
        float right = 0.0f;
        float top = 0.0f;
        float height = 0.0f;
        int alignH = 0;
    };

    // Makes the pending run of text, places it and lets it wrap, truncate or step past images.
    void flushRun();
    // Ends the line being built: aligns it, stores it and moves the pen to the next.
    void finishLine();
    // Word wrap of a run that does not fit after the pen: it goes to a new line, or is dropped
    // when it fits on none.
    void wrapRun(Label& run, float width, float spacing);
    // Truncation of a run that does not fit: it, or the run before it, ends in "..."; true
    // when the rest of the line is to be dropped.
    bool truncateRun(Label& run);
    // Moves the run past the images it overlaps, wrapping it again under word wrap.
    void stepPastImages(Label& run, float spacing);
    // Moves the runs of a finished line by the free space that the limit and the images leave.
    void alignLine(const FinishedLine& line, float limit);
    // Applies one tag, the text between its brackets.
    void applyTag(std::string_view tag);
    void addImage(const OvVector<OvVector<std::string_view>>& attributes);
    void moveToTabStop(std::string_view value);
    void readFontKey(const LuaVar& desc);

    utf8string m_markup;
    OvVector<StyleColor> m_colorStack;
    OvVector<int> m_wrapStack;
    OvVector<int> m_alignVStack;
    OvVector<int> m_alignHStack;
    OvVector<int> m_tabStops;
    OvVector<std::shared_ptr<Font>> m_fontStack;
    OvVector<SmartPtr<Sprite>> m_images;
    OvVector<RunList> m_lines;
    std::shared_ptr<Font> m_font;
    int m_wrapStyle = WrapAuto;
    int m_alignV = AlignTop;
    int m_alignH = Label::AlignLeft;
    float m_penX = 0.0f;
    float m_penY = 0.0f;
    float m_maxWidth = Unbounded;
    float m_lineHeight = 0.0f;
    // Byte offsets into m_scan: where the scan is, and where the pending run (or tag) starts.
    std::size_t m_cursor = 0;
    std::size_t m_runStart = 0;
    float m_nextLineHeight = 0.0f;
    float m_lineRight = 0.0f;
    RunList m_currentLine;
    // The markup as the layout reads it, and the offsets of the backslashes of the escaped
    // brackets in the pending run, which its text leaves out.
    std::string m_scan;
    std::vector<std::size_t> m_escapes;
    // Lines finished without a width limit, aligned once the widest of them is known.
    OvVector<FinishedLine> m_unaligned;
};

} // namespace Ovra
