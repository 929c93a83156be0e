// The styled label: its fields, description reader, drawing and Lua class, and the tags of its
// markup (the layout that scans for them is in LabelStyleLayout.cpp).
#include "widgets/LabelStyle.h"

#include "core/Formatting.h"
#include "lua/LuaClass.h"
#include "lua/LuaSharedHandle.h"
#include "render/Graphics.h"
#include "scene/SceneHost.h"

#include <algorithm>
#include <string>

namespace Ovra {

const char* const LabelStyle::AlignVNames[] = {"top", "center", "baseline", "bottom", nullptr};

namespace {

using Attribute = OvVector<std::string_view>;
using Attributes = OvVector<Attribute>;

// The tag text cut at "," into attributes, empty ones dropped, and each attribute cut at "="
// into parts, empty ones kept (a trailing one too: "tab=" has the empty value).
Attributes splitTag(std::string_view tag)
{
    Attributes attributes;
    std::size_t start = 0;
    while (start <= tag.size()) {
        const std::size_t comma = std::min(tag.find(',', start), tag.size());
        const std::string_view text = tag.substr(start, comma - start);
        start = comma + 1;
        if (text.empty())
            continue;
        Attribute parts;
        std::size_t from = 0;
        for (;;) {
            const std::size_t equals = text.find('=', from);
            if (equals == std::string_view::npos) {
                parts.pushBack(text.substr(from));
                break;
            }
            parts.pushBack(text.substr(from, equals - from));
            from = equals + 1;
        }
        attributes.pushBack(parts);
    }
    return attributes;
}

// The value of the first further attribute of that name; attributes of one part have none.
bool findAttribute(const Attributes& attributes, std::string_view name, std::string_view& value)
{
    for (int i = 1; i < attributes.size(); ++i) {
        if (attributes[i].size() > 1 && attributes[i][0] == name) {
            value = attributes[i].back();
            return true;
        }
    }
    return false;
}

int readNumber(std::string_view text)
{
    return stringToInt(utf8string(text.data(), text.size()));
}

// The index of the value in the null-terminated names, or -1.
int nameIndex(std::string_view value, const char* const* names)
{
    for (int i = 0; names[i]; ++i)
        if (value == names[i])
            return i;
    return -1;
}

// An opening tag saves the current value and sets it when the value names one; its closing
// tag restores the saved one.
void openStyle(OvVector<int>& stack, int& current, std::string_view value, const char* const* names)
{
    stack.pushBack(current);
    const int index = nameIndex(value, names);
    if (index >= 0)
        current = index;
}

template <typename T> void closeStyle(OvVector<T>& stack, T& current)
{
    if (stack.empty())
        return;
    current = std::move(stack.back());
    stack.popBack();
}

} // namespace

LabelStyle::LabelStyle() : LabelStyle(nullptr, 0.0f, 0.0f, 0.0f, 0.0f, WrapAuto)
{}

LabelStyle::LabelStyle(std::shared_ptr<Font> font, float x, float y, float width, float height, int wrapStyle)
    : Sprite(x, y, width, height), m_font(std::move(font)), m_wrapStyle(wrapStyle)
{
    setLuaClass("LabelStyle");
}

LabelStyle::~LabelStyle() = default;

// ----- Text, description and drawing ---------------------------------------------------------

void LabelStyle::setText(const utf8string& markup)
{
    utf8string stored(markup);
    stored.replaceAll("\\n", lineBreakText());
    if (stored == m_markup)
        return;
    m_markup = std::move(stored);
    update();
}

void LabelStyle::update()
{
    m_images.clear();
    layout();
}

void LabelStyle::readFontKey(const LuaVar& desc)
{
    const LuaVar value = desc.getFirstOf("font");
    if (carriesEngineObject(value)) {
        // A native object that is gone leaves no font; another kind of object names none.
        if (!value.toCppObject())
            m_font.reset();
        else if (std::shared_ptr<Font> font = sharedFromHandle<Font>(value))
            m_font = std::move(font);
        return;
    }
    const utf8string name = Label::fontKeyName(value, desc);
    if (!name.empty())
        m_font = Label::findFont(name);
}

void LabelStyle::setup(const LuaVar& desc)
{
    Sprite::setup(desc);
    if (!desc.isTable())
        return;
    readFontKey(desc);
    const int wrap = desc.readEnumIndex("wrapStyle", TextWrapStyleNames);
    if (wrap >= 0)
        m_wrapStyle = wrap;
    const int align = desc.readEnumIndex("align|alignH", Label::AlignNames);
    if (align >= 0)
        m_alignH = align;
    desc.readFloat("maxWidth", m_maxWidth);
    utf8string text;
    if (desc.readString("textID|textId", text)) {
        const SceneHost& host = sceneHost();
        if (host.getText)
            setText(host.getText(text));
    } else if (desc.readString("text", text)) {
        setText(text);
    }
}

void LabelStyle::draw(Graphics* graphics)
{
    if (!graphics)
        return;
    graphics->pushColor(getColor());
    updateMatrix();
    graphics->pushTransform(getLocalToParent());
    for (const RunList& line : m_lines)
        for (const SmartPtr<Label>& run : line)
            run->draw(graphics);
    // Images lie over the text.
    for (const SmartPtr<Sprite>& image : m_images)
        image->draw(graphics);
    graphics->popColor();
    graphics->popTransform();
}

void LabelStyle::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    // Scripts configure a styled label through its description only.
    createLuaClass("LabelStyle", state, "Sprite");
}

// ----- Tags ----------------------------------------------------------------------------------

void LabelStyle::applyTag(std::string_view tag)
{
    const Attributes attributes = splitTag(tag);
    if (attributes.empty())
        return;
    const std::string_view name = attributes[0][0];
    const std::string_view value = attributes[0].back();

    if (name == "alignH") {
        openStyle(m_alignHStack, m_alignH, value, Label::AlignNames);
    } else if (name == "/alignH") {
        closeStyle(m_alignHStack, m_alignH);
    } else if (name == "alignV") {
        openStyle(m_alignVStack, m_alignV, value, AlignVNames);
    } else if (name == "/alignV") {
        closeStyle(m_alignVStack, m_alignV);
    } else if (name == "wrapStyle") {
        openStyle(m_wrapStack, m_wrapStyle, value, TextWrapStyleNames);
    } else if (name == "/wrapStyle") {
        closeStyle(m_wrapStack, m_wrapStyle);
    } else if (name == "color") {
        // Six hexadecimal digits pack alpha 0; the runs take red, green and blue only.
        StyleColor entry;
        entry.color.setPacked(static_cast<uint32_t>(readNumber(value)));
        std::string_view layer;
        if (findAttribute(attributes, "layer", layer))
            entry.layer = readNumber(layer);
        m_colorStack.pushBack(entry);
    } else if (name == "/color") {
        if (!m_colorStack.empty())
            m_colorStack.popBack();
    } else if (name == "font") {
        m_fontStack.pushBack(m_font);
        // A missing font leaves the following runs empty.
        m_font = Label::findFont(utf8string(value.data(), value.size()));
    } else if (name == "/font") {
        closeStyle(m_fontStack, m_font);
    } else if (name == "br") {
        finishLine();
    } else if (name == "width") {
        setWidth(static_cast<float>(readNumber(value)));
    } else if (name == "image" || name == "img") {
        addImage(attributes);
    } else if (name == "tabs") {
        m_tabStops.clear();
        for (const Attribute& attribute : attributes)
            m_tabStops.pushBack(readNumber(attribute.back()));
    } else if (name == "tab") {
        moveToTabStop(value);
    }
}

void LabelStyle::addImage(const Attributes& attributes)
{
    const std::string_view name = attributes[0].back();
    SmartPtr<Sprite> image(new Sprite(m_penX, m_penY, hostImage(utf8string(name.data(), name.size()))));
    for (int i = 1; i < attributes.size(); ++i) {
        const Attribute& attribute = attributes[i];
        if (attribute.size() < 2)
            continue;
        const std::string_view key = attribute[0];
        const std::string_view value = attribute.back();
        if (key == "pos") {
            if (value == "left")
                image->setX(0.0f);
            else if (value == "center")
                image->setX((getWidth() - image->getWidth()) * 0.5f);
            else if (value == "right")
                image->setX(getWidth() - image->getWidth());
        } else if (key == "wrap") {
            if (value == "none") {
                // A band of its own: the line before ends, the text goes on below the image.
                if (m_penX != 0.0f)
                    finishLine();
                image->setY(m_penY);
                m_penY += image->getHeight();
            } else if (value == "single") {
                m_lineHeight = std::max(m_lineHeight, image->getHeight());
            }
        }
    }
    if (image->getHeight() > getHeight())
        setHeight(image->getHeight());
    // The pen stays: the runs that follow step past the image.
    m_images.pushBack(image);
}

void LabelStyle::moveToTabStop(std::string_view value)
{
    if (m_tabStops.empty())
        return;
    if (!value.empty()) {
        // Counted from 1; "tab" alone reads as 0 and stays.
        const int n = readNumber(value);
        if (n >= 1 && n <= m_tabStops.size())
            m_penX = static_cast<float>(m_tabStops[n - 1]);
        return;
    }
    bool found = false;
    float next = 0.0f;
    for (int stop : m_tabStops) {
        const float x = static_cast<float>(stop);
        if (x >= m_penX && (!found || x < next)) {
            next = x;
            found = true;
        }
    }
    if (found)
        m_penX = next;
}

} // namespace Ovra
