// The label: its fields and setters, layer colours, layout, drawing, description reader and
// animation steps.
#include "widgets/Label.h"

#include "core/Formatting.h"
#include "core/WeakRef.h"
#include "lua/LuaSharedHandle.h"
#include "lua/LuaValueTypes.h"
#include "modifiers/AnimTree.h"
#include "modifiers/EasingStyle.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierColor.h"
#include "modifiers/ModifierHost.h"
#include "render/Graphics.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/SceneHost.h"

#include <algorithm>
#include <cmath>

namespace Ovra {

// The place of a name in this table is the number passed straight to setAlignH, so the order has
// to match the alignment enum. The closing nullptr marks the end of the list, and new names go
// before it.
const char* const Label::AlignNames[] = {"left", "center", "right", nullptr};
// Read the same way as the alignment names: the index found goes unchanged to setPadStyle, so
// "offset" has to stay in the place of PadOffset and "none" in that of PadNone.
const char* const Label::PadStyleNames[] = {"offset", "none", nullptr};

namespace {

// Description keys the label reads itself that are also names of its Lua properties: the
// class library's copy would set them through the properties, which take other types too
// ("wrapStyle" takes a number there, not here).
const char* const LabelPropertyKeys[] = {"text",          "font",   "maxWidth", "wrapStyle",
                                         "autoFitHeight", "textID", "textId"};

// Layer keys from this index on are probed only while they are present.
constexpr int kAlwaysProbedLayers = 11;

// The factor of the font's padding that the anchor's grid place moves the text by, per axis.
PointF padFactors(const Anchor& anchor)
{
    // An anchor outside the grid, such as a custom point, has no row or column, so it moves the
    // text by nothing.
    if (!anchor.isGrid())
        return {};
    // The grid is numbered row by row, three to a row. Type 5 gives 5 % 3 - 1 = 1 and 5 / 3 - 1 =
    // 0, so the text moves one padding along x and none along y; type 4, the middle, gives 0 and
    // 0.
    return {static_cast<float>(anchor.type % 3 - 1), static_cast<float>(anchor.type / 3 - 1)};
}

} // namespace

Label::Label() : Label(0.0f, 0.0f, 0.0f, 0.0f, WrapAuto, nullptr)
{}

Label::Label(float x, float y, float width, float height, int wrapStyle, std::shared_ptr<Font> font)
    : Sprite(x, y, width, height), m_font(std::move(font)), m_wrapStyle(wrapStyle)
{
    // The limits start as the size given to the sprite. Later layouts change the size but not
    // these limits, so a label that shrank to a short text can grow again for a longer one.
    m_maxWidth = getWidth();
    m_maxHeight = getHeight();
    setFlag(RoundPos, true);
    setLuaClass("Label");
}

Label::~Label()
{
    // Before the label's own part goes: no modifier may write a layer of a half-gone label.
    removeAllModifiers(this);
}

void Label::reset()
{
    // The members are set directly rather than through the setters, so no layout runs while the
    // label is half reset.
    Sprite::reset();
    m_font.reset();
    m_text.clear();
    m_glyphQuads.clear();
    m_layerColors.clear();
    m_lines.clear();
    m_maxWidth = 0.0f;
    m_maxHeight = 0.0f;
    m_wrapStyle = WrapAuto;
    m_alignH = AlignLeft;
    m_padStyle = PadOffset;
    // A negative line height means "use the font's own"; see getLineSpacing.
    m_lineHeight = -1.0f;
    m_charSpacing = 0.0f;
    m_autoFitHeight = true;
    m_padOffset = {};
    m_textWidth = 0.0f;
    m_textHeight = 0.0f;
    m_lineCount = 0;
    setMatrixDirty();
}

// ----- Setters -------------------------------------------------------------------------------

void Label::setText(const utf8string& text)
{
    utf8string stored(text);
    // A backslash followed by an n, as two typed characters, becomes a real line break. This comes
    // before the comparison below because m_text holds the converted form; otherwise setting the
    // same text twice would lay it out again.
    stored.replaceAll("\\n", lineBreakText());
    if (stored == m_text)
        return;
    m_text = std::move(stored);
    m_text.length();
    layout();
}

void Label::setMaxWidth(float width)
{
    if (width == m_maxWidth)
        return;
    // Negative widths are stored as 0, which layout treats as no room to wrap in.
    m_maxWidth = std::max(width, 0.0f);
    layout();
}

void Label::setMaxHeight(float height)
{
    if (height == m_maxHeight)
        return;
    m_maxHeight = height;
    layout();
}

void Label::setFont(std::shared_ptr<Font> font)
{
    // There is no test for an equal font here, so each call lays the text out again. A null font
    // is accepted: layout then drops the glyphs and keeps the size.
    m_font = std::move(font);
    layout();
}

void Label::setWrapStyle(int style)
{
    if (style == m_wrapStyle)
        return;
    m_wrapStyle = style;
    layout();
}

void Label::setAlignH(int align)
{
    if (align == m_alignH)
        return;
    m_alignH = align;
    layout();
}

void Label::setAutoFitHeight(bool on)
{
    if (on == m_autoFitHeight)
        return;
    m_autoFitHeight = on;
    layout();
}

void Label::setLineHeight(float height)
{
    if (height == m_lineHeight)
        return;
    m_lineHeight = height;
    layout();
}

void Label::setCharSpacing(float spacing)
{
    if (spacing == m_charSpacing)
        return;
    m_charSpacing = spacing;
    layout();
}

void Label::setPadStyle(int style)
{
    if (style == m_padStyle)
        return;
    m_padStyle = style;
    layout();
}

RectF Label::getTextBounds() const
{
    // The size is the measured one, neither rounded up nor capped, so it can be larger than the
    // label's own size when a maximum applies. The origin is the padding offset.
    return RectF{m_padOffset.x, m_padOffset.y, m_textWidth, m_textHeight};
}

void Label::setAnchorAlignment(int type)
{
    if (type == getAnchor().type)
        return;
    // The base class has to store the anchor first, because positionLines reads it back through
    // getAnchor for the padding offset and for rounding.
    Sprite::setAnchorAlignment(type);
    layout();
}

void Label::setAnchor(const Anchor& anchor)
{
    const Anchor& current = getAnchor();
    // The coordinates count only for a custom anchor. For two anchors of the same grid type they
    // are not compared, and the call ends without a layout.
    if (anchor.type == current.type &&
        (anchor.type != Anchor::Custom || (anchor.x == current.x && anchor.y == current.y)))
        return;
    Sprite::setAnchor(anchor);
    layout();
}

void Label::setAnchorPoint(float x, float y)
{
    const Anchor& current = getAnchor();
    if (current.type == Anchor::Custom && current.x == x && current.y == y)
        return;
    Sprite::setAnchorPoint(x, y);
    layout();
}

// ----- Layer colours -------------------------------------------------------------------------

void Label::ensureLayers(int count)
{
    // The cap keeps a large request from growing the array past MaxLayers. Layers that exist
    // already keep their colours; new ones start white.
    count = std::min(count, MaxLayers);
    while (m_layerColors.size() < count)
        m_layerColors.pushBack(Color::White);
}

Color Label::getLayerColor(int layer)
{
    if (!isLayer(layer))
        return Color::White;
    // Reading a layer creates it and those below it, which is why this getter is not const. Asking
    // for layer 3 of an empty array leaves four white entries.
    ensureLayers(layer + 1);
    return m_layerColors[layer];
}

float Label::getLayerAlpha(int layer)
{
    return getLayerColor(layer).a;
}

void Label::setLayerColor(const Color& color, int layer)
{
    if (!isLayer(layer))
        return;
    ensureLayers(layer + 1);
    Color& stored = m_layerColors[layer];
    if (stored == color)
        return;
    // Only red, green and blue are copied. The layer's alpha belongs to setLayerAlpha, so a colour
    // change does not undo a fade.
    stored.r = color.r;
    stored.g = color.g;
    stored.b = color.b;
    // The packed form is derived from the components and has to be refreshed after any of them is
    // written.
    stored.updatePacked();
    layout();
}

void Label::setLayerAlpha(float alpha, int layer)
{
    if (!isLayer(layer))
        return;
    ensureLayers(layer + 1);
    Color& stored = m_layerColors[layer];
    if (stored.a == alpha)
        return;
    stored.a = alpha;
    stored.updatePacked();
    layout();
}

// ----- Layout --------------------------------------------------------------------------------

float Label::measureText(const utf8string& text, int metric, int count) const
{
    return m_font ? m_font->measureText(text, m_charSpacing, metric, 0, count) : 0.0f;
}

float Label::getLineSpacing() const
{
    // A line height of 0 or more wins over the font's, and 0 puts all lines on top of each other.
    // Without a font the stored value is returned as it is, even when negative.
    return !m_font || m_lineHeight >= 0.0f ? m_lineHeight : m_font->getLineHeight();
}

const utf8string& Label::getEllipsis(const Font* font)
{
    // U+2026 is the single ellipsis character. A font that lacks it, or no font at all, gets the
    // version made of dots.
    return font && font->hasGlyph(0x2026) ? unicodeEllipsis() : dotsEllipsis();
}

OvVector<TextLine> Label::wrapWords(const utf8string& text, float maxWidth) const
{
    FontPrefixWidths widths(m_font.get(), m_charSpacing);
    OvVector<TextLine> lines;
    // The namespace has to be written out, since the member of the same name would otherwise hide
    // the free function.
    Ovra::wrapWords(text, maxWidth, widths, lines);
    return lines;
}

OvVector<TextLine> Label::truncateLines(const utf8string& text, float maxWidth,
                                        const utf8string& ellipsis) const
{
    FontPrefixWidths widths(m_font.get(), m_charSpacing);
    OvVector<TextLine> lines;
    Ovra::truncateLines(text, maxWidth, ellipsis, widths, lines);
    return lines;
}

void Label::layout()
{
    // The glyph quads stay until the font builds the new ones over them.
    m_lineCount = 0;
    // With a font but no text, the work goes on after this block, so the size is still brought up
    // to date for the empty text.
    if (!m_font || m_text.empty()) {
        m_glyphQuads.clear();
        setImage(nullptr);
        m_padOffset = {};
        m_textWidth = 0.0f;
        m_textHeight = 0.0f;
        setMatrixDirty();
        // Without a font the size stays as it was.
        if (!m_font)
            return;
    }

    m_lines.clear();
    // The measurer has to be given the current font and spacing before the lines are broken,
    // because both wrapping styles take their widths from it.
    m_measure.reset(m_font.get(), m_charSpacing);
    switch (m_wrapStyle) {
    case WrapAuto:
        // This style ignores the maximum width: only line breaks in the text start a new line.
        splitAtLineBreaks(m_text, m_lines);
        break;
    case WrapWord:
        Ovra::wrapWords(m_text, m_maxWidth, m_measure, m_lines);
        break;
    case WrapTruncate:
        Ovra::truncateLines(m_text, m_maxWidth, getEllipsis(m_font.get()), m_measure, m_lines);
        break;
    default:
        break;
    }
    // Positions come before quads, as the font builds the quads from the lines and their x and y.
    positionLines();
    m_font->buildQuads(m_glyphQuads, m_lines, m_charSpacing);

    // A wrapping style without any width ends here, before setSize, so the size is not fitted to
    // the text.
    if (m_wrapStyle != WrapAuto && m_maxWidth <= 0.0f) {
        setImage(nullptr);
        return;
    }
    // Local copies are capped, so m_textWidth and m_textHeight keep the true measure for
    // getTextBounds. With a maximum width of 100, a text 130.2 wide gives a label 100 wide when
    // wrapping and 131 under WrapAuto.
    float width = m_textWidth;
    float height = m_textHeight;
    if (m_wrapStyle != WrapAuto && width > m_maxWidth)
        width = m_maxWidth;
    if (!m_autoFitHeight && height > m_maxHeight)
        height = m_maxHeight;
    // Only the quad is capped: the text is never scaled, and glyphs outside it still draw.
    setSize(std::ceil(width), std::ceil(height));
}

void Label::positionLines()
{
    const float spacing = getLineSpacing();
    m_textWidth = 0.0f;
    // Two passes are needed: aligning a line takes the width of the widest one, known only after
    // this loop has seen them all.
    for (int k = 0; k < m_lines.size(); ++k) {
        TextLine& line = m_lines[k];
        // Breaking the lines measured most of them already, exactly as this would.
        if (line.width < 0.0f)
            line.width = measureText(line.text, Font::MetricRight, -1);
        line.y = static_cast<float>(k) * spacing;
        m_textWidth = std::max(m_textWidth, line.width);
    }
    const Anchor& anchor = getAnchor();
    for (TextLine& line : m_lines) {
        // Lines are aligned within the widest line, not within the maximum width. For widths 80
        // and 50, the shorter line starts at 15 when centred and at 30 when aligned right.
        if (m_alignH == AlignCenter)
            line.x = (m_textWidth - line.width) * 0.5f;
        else if (m_alignH == AlignRight)
            line.x = m_textWidth - line.width;
        else
            line.x = 0.0f;
        if (anchor.roundDown) {
            line.x = std::floor(line.x);
            line.y = std::floor(line.y);
        }
    }
    const float height = m_font ? m_font->getGlyphHeight() : 0.0f;
    // The last line counts with its glyph height and those before it with the spacing. Three lines
    // with glyph height 20 and spacing 24 give 20 + 2 * 24 = 68.
    m_textHeight = height + spacing * static_cast<float>(m_lines.size() - 1);
    m_padOffset = {};
    if (m_padStyle != PadNone && m_font) {
        const PointF factors = padFactors(anchor);
        const float padding = m_font->getMaxPadding();
        // With a padding of 4, anchor type 2 (factors 1 and -1) gives an offset of 4 and -4.
        m_padOffset = {padding * factors.x, padding * factors.y};
    }
    m_lineCount = m_lines.size();
    setMatrixDirty();
}

// ----- Drawing and text form -----------------------------------------------------------------

void Label::draw(Graphics* graphics)
{
    if (!graphics || !m_font || m_glyphQuads.empty())
        return;
    graphics->setSprite(*this, getQuad());
    // The label's own colour is pushed for the glyphs while the layer colours go to the font
    // separately. The pop below has to match it, or later drawing would inherit this colour.
    graphics->pushColor(getColor());
    m_font->draw(*graphics, m_glyphQuads, &m_layerColors);
    graphics->popColor();
}

utf8string Label::toString() const
{
    return Sprite::toString() + " \"" + m_text + "\"; ";
}

utf8string Label::toShortString() const
{
    return GameNode::toShortString() + " \"" + m_text + "\"; ";
}

// ----- Description and animation steps -------------------------------------------------------

void Label::setTextById(const utf8string& id)
{
    const SceneHost& host = sceneHost();
    // The lookup is optional in the host; when it is not set, the label keeps its present text.
    if (host.getText)
        setText(host.getText(id));
}

std::shared_ptr<Font> Label::findFont(const utf8string& name)
{
    ResourceManager* resources = currentResourceManager();
    return resources ? resources->getFont(name) : nullptr;
}

void Label::setFontByName(const utf8string& name)
{
    // The result is passed on even when it is null, as happens without a current resource manager,
    // and the label then has no font.
    setFont(findFont(name));
}

void Label::readFontKey(const LuaVar& desc)
{
    const LuaVar value = desc.getFirstOf("font");
    if (carriesEngineObject(value)) {
        // Another kind of native object names no font.
        if (std::shared_ptr<Font> font = sharedFromHandle<Font>(value))
            setFont(std::move(font));
        // A native object settles the matter even if it was no font: the label keeps the font it
        // had, and the value is not tried as a name.
        return;
    }
    const utf8string name = fontKeyName(value, desc);
    if (!name.empty())
        setFontByName(name);
}

utf8string Label::fontKeyName(const LuaVar& value, const LuaVar& desc)
{
    if (!value.isString())
        return utf8string();
    utf8string name = value.toString();
    if (name.empty())
        return name;
    utf8string section;
    // A "section" picks a part of the font: the name "title" with the section "big" becomes
    // "title:big". A missing or empty section leaves the bare name.
    if (desc.readString("section", section) && !section.empty())
        name = name + ":" + section;
    return name;
}

void Label::readLayerKeys(const LuaVar& desc)
{
    for (int n = 0; n < MaxLayers; ++n) {
        const LuaVar value = desc.getFirstOf(("color" + intToString(n)).c_str());
        // Layers 0 to 10 may have gaps, so "color5" is found without "color4". From 11 on the
        // first missing key ends the search: "color12" is read only when "color11" is there too.
        if (value.isTable() || value.isNumber() || value.isString()) {
            Color color = Color::White;
            colorFromLua(value, color);
            color.updatePacked();
            setLayerColor(color, n);
        } else if (n >= kAlwaysProbedLayers) {
            break;
        }
    }
    // Alphas have their own pass and their own stop, so "alpha11" is read even when there is no
    // "color11".
    for (int n = 0; n < MaxLayers; ++n) {
        float alpha = 0.0f;
        if (desc.readFloat(("alpha" + intToString(n)).c_str(), alpha))
            setLayerAlpha(alpha, n);
        else if (n >= kAlwaysProbedLayers)
            break;
    }
}

void Label::setup(const LuaVar& desc)
{
    {
        // The guard lives only for this block. While it does, the base setup leaves the listed
        // keys alone, and the stricter reading below handles them.
        const OwnSetupKeys own(*this, LabelPropertyKeys);
        Sprite::setup(desc);
    }
    if (!desc.isTable())
        return;
    readFontKey(desc);
    readLayerKeys(desc);
    const int wrap = desc.readEnumIndex("wrapStyle", TextWrapStyleNames);
    // A negative index means that no known name was given, and the current style stays. The two
    // enums below follow the same rule.
    if (wrap >= 0)
        setWrapStyle(wrap);
    const int pad = desc.readEnumIndex("padStyle", PadStyleNames);
    if (pad >= 0)
        setPadStyle(pad);
    const int align = desc.readEnumIndex("align|alignH", AlignNames);
    if (align >= 0)
        setAlignH(align);
    bool flag = false;
    if (desc.readBool("autoFitHeight", flag))
        setAutoFitHeight(flag);
    float number = 0.0f;
    if (desc.readFloat("lineHeight", number))
        setLineHeight(number);
    if (desc.readFloat("maxWidth", number))
        setMaxWidth(number);
    if (desc.readFloat("maxHeight", number))
        setMaxHeight(number);
    if (desc.readFloat("charspacing|charSpacing", number))
        setCharSpacing(number);
    // The text is read last, so its layout already uses the font, limits and styles read above. An
    // id takes precedence: when one is given, "text" is not looked at.
    utf8string text;
    if (desc.readString("textID|textId", text))
        setTextById(text);
    else if (desc.readString("text", text))
        setText(text);
}

std::shared_ptr<Modifier> Label::addAnimationStep(AnimTree& animation, const LuaVar& step, int duration)
{
    const LuaVar value = step.isTable() ? step.getFirstOf("layerColor") : LuaVar();
    const bool movesLayer = value.isTable() || value.isNumber() || value.isString();
    // The layer a "layerColor" moves, 0 when the step names none (fractions are cut off). A
    // number naming no layer refuses the whole step, before any of its keys is attached, so
    // the sequence logs it as a bad step.
    int layer = 0;
    if (movesLayer) {
        const LuaVar layerValue = step.getFirstOf("layer");
        if (layerValue.isNumber()) {
            const double number = layerValue.toNumber();
            // The test is written as a negated range so that NaN, which fails both comparisons, is
            // refused as well. A value such as -0.5 passes and is cut to layer 0.
            if (!(number > -1.0 && number < MaxLayers))
                return nullptr;
            layer = static_cast<int>(number);
        }
    }
    // The base class attaches its own keys first. Its modifier is what the caller gets unless a
    // text or layer step added below replaces it, so the last one attached is returned.
    std::shared_ptr<Modifier> result = Sprite::addAnimationStep(animation, step, duration);
    // A label nothing holds cannot be a modifier's client: holding it for one would end it.
    if (!step.isTable() || isUnreferenced())
        return result;
    // The functions reach the label only while it lives; the tree makes it their client.
    const WeakRef<Label> weak(this);

    utf8string text;
    if (step.readString("text", text)) {
        auto setter = ModifierFunction::create(
            [weak, text] {
                // The text is set when the step runs, not now. If the label has gone by then, the
                // lock gives nothing and the step does nothing.
                if (SmartPtr<Label> label = weak.lock())
                    label->setText(text);
            },
            SmartPtr<GameNode>());
        result = animation.addStep(this, setter, duration);
    }

    if (!movesLayer)
        return result;
    // The target starts as the label's own colour, not the layer's, so a component that the value
    // does not supply comes from there.
    Color target = getColor();
    colorFromLua(value, target);
    target.updatePacked();
    if (duration > 0) {
        // A packed colour always carries an alpha; a table only when it gives one.
        const bool withAlpha =
            value.isNumber() ||
            (value.isTable() && (value.getAt(0).isNumber() || value.getFirstOf("a").isNumber()));
        // The flag tells the modifier whether the alpha takes part. A table counts as giving one
        // through its entry at index 0 or its "a" key; a colour given as a string does not.
        auto modifier = std::make_shared<ModifierColor>(duration, target, layer, withAlpha);
        modifier->setEasing(readEasingStyle(step));
        result = animation.addStep(this, modifier, duration);
    } else {
        // With no duration there is nothing to ease, so a function sets the layer's colour in one
        // go, through the same weak reference as the text step.
        auto setter = ModifierFunction::create(
            [weak, target, layer] {
                if (SmartPtr<Label> label = weak.lock())
                    label->setLayerColor(target, layer);
            },
            SmartPtr<GameNode>());
        result = animation.addStep(this, setter, duration);
    }
    return result;
}

} // namespace Ovra
