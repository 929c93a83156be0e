// The tooltip label: its box, its description keys and how it takes a tooltip's text.
#include "widgets/ToolTipLabel.h"

#include "lua/LuaClass.h"
#include "lua/LuaValueTypes.h"
#include "render/Graphics.h"

namespace Ovra {

namespace {

// A pale cream: alpha 255, red 255, green 255, blue 225.
constexpr uint32_t kBackground = 0xFFFFFFE1u;

// Red, green and blue of a colour key; the colour keeps its alpha.
void readRgb(const LuaVar& desc, const char* key, Color& color)
{
    const LuaVar value = desc.getFirstOf(key);
    // A missing key, or one of another type, leaves the colour as it was, so the defaults survive
    // a partial description.
    if (!(value.isNumber() || value.isTable() || value.isString()))
        return;
    // The value is read into a colour of its own, so an alpha given by the script is dropped here.
    Color read = Color::White;
    colorFromLua(value, read);
    color.r = read.r;
    color.g = read.g;
    color.b = read.b;
    // The channels were set directly, so the packed form has to be brought in line with them.
    color.updatePacked();
}

} // namespace

ToolTipLabel::ToolTipLabel() : Label(0.0f, 0.0f, 0.0f, 0.0f, WrapAuto, nullptr), m_borderColor(Color::Black)
{
    m_backgroundColor.setPacked(kBackground);
    m_tooltipMaxWidth = getMaxWidth();
    setPadStyle(PadNone);
    setLuaClass("ToolTipLabel");
}

void ToolTipLabel::setup(const LuaVar& desc)
{
    Label::setup(desc);
    if (!desc.isTable())
        return;
    readRgb(desc, "backgroundColor", m_backgroundColor);
    readRgb(desc, "borderColor", m_borderColor);
    desc.readFloat("padding", m_padding);
    desc.readFloat("maxWidth", m_tooltipMaxWidth);
    if (getMaxWidth() > 0.0f && m_tooltipMaxWidth != 0.0f)
        setWrapStyle(WrapWord);
}

void ToolTipLabel::setTooltip(const utf8string& text)
{
    // The previous text left the wrapping width at its own widest line; without putting it back
    // first, a long text after one 20 wide would wrap at 20.
    if (m_tooltipMaxWidth > 0.0f)
        setMaxWidth(m_tooltipMaxWidth);
    setText(text);
    // This needs the lines just laid out: with a maxWidth of 200 and a widest line of 190, the
    // width becomes 190.
    if (m_tooltipMaxWidth > 0.0f)
        setMaxWidth(getTextBounds().width);
}

void ToolTipLabel::draw(Graphics* graphics)
{
    if (!graphics)
        return;
    const float w = getWidth();
    const float h = getHeight();
    const float p = m_padding;
    graphics->setSprite(*this, getQuad());
    graphics->setColor32(m_borderColor);
    graphics->setDrawStyle(DrawLines);
    // With a 50 by 12 text and padding 3 this is (-3, -3) sized 56 by 18, and the fill below is
    // (-2, -2) sized 54 by 16.
    graphics->setQuadRect(RectF{-p, -p, w + 2.0f * p, h + 2.0f * p});
    graphics->draw();
    graphics->setColor32(m_backgroundColor);
    graphics->setDrawStyle(DrawColor);
    graphics->setQuadRect(RectF{1.0f - p, 1.0f - p, w + 2.0f * p - 2.0f, h + 2.0f * p - 2.0f});
    graphics->draw();
    Label::draw(graphics);
}

void ToolTipLabel::registerLuaClass(LuaState* state)
{
    // The parent class has to exist before a class can be created on top of it.
    if (!hasLuaClass("Label", state))
        Label::registerLuaClass(state);
    createLuaClass("ToolTipLabel", state, "Label");
}

} // namespace Ovra
