// The letter-by-letter label: making and dropping its letter sprites, and keeping their
// container on the anchor.
#include "widgets/LabelLetters.h"

#include "lua/LuaClass.h"
#include "render/BitmapFont.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "render/Quad.h"
#include "scene/GameNode.h"
#include "scene/Sprite.h"

#include <algorithm>

namespace Ovra {

namespace {

// The image a layer's glyphs are cut from: its own, else the font's atlas.
std::shared_ptr<Image> layerImage(const BitmapFont& font, const FontLayer& layer)
{
    return layer.image ? layer.image : font.getImage();
}

bool hasLoadedFirstFrame(const std::shared_ptr<Image>& image)
{
    if (!image)
        return false;
    const std::shared_ptr<ImageFrame> frame = image->getFrame(0);
    return frame && frame->getData();
}

} // namespace

LabelLetters::LabelLetters() : Label(0.0f, 0.0f, 0.0f, 0.0f, WrapAuto, nullptr), m_letterContainer(new GameNode())
{
    adoptChild(m_letterContainer.get());
    setFlag(ColorChildren, true);
    setLuaClass("LabelLetters");
}

LabelLetters::~LabelLetters()
{
    clearLetters();
    m_bitmapFont.reset();
    m_letterContainer = nullptr;
}

void LabelLetters::setup(const LuaVar& desc)
{
    Label::setup(desc);
    if (getFont())
        m_bitmapFont = std::dynamic_pointer_cast<BitmapFont>(getFont());
}

void LabelLetters::setFont(std::shared_ptr<Font> font)
{
    Label::setFont(std::move(font));
    m_bitmapFont = std::dynamic_pointer_cast<BitmapFont>(getFont());
}

void LabelLetters::setText(const utf8string& text)
{
    Label::setText(text);
    m_lettersDirty = true;
}

void LabelLetters::draw(Graphics*)
{
    if (m_lettersDirty)
        rebuildLetters();
}

void LabelLetters::rebuildLetters()
{
    m_lettersDirty = false;
    clearLetters();
    if (m_bitmapFont)
        buildLetters();
}

int LabelLetters::getLetterCount() const
{
    int count = 0;
    for (const OvVector<SmartPtr<Sprite>>& list : m_letters)
        count += list.size();
    return count;
}

void LabelLetters::buildLetters()
{
    layout();
    const LayerQuads& quads = getGlyphQuads();
    if (!m_bitmapFont || quads.empty())
        return;
    const OvVector<std::shared_ptr<FontLayer>>& layers = m_bitmapFont->getLayers();
    const int layerCount = std::min(layers.size(), quads.size());
    if (layerCount == 0)
        return;

    // Every layer holds one quad per visible glyph; the count is read from a layer with the
    // font's padding, as that is the one the glyphs are measured against.
    const float pad = m_bitmapFont->getMaxPadding();
    int counted = 0;
    for (int i = 0; i < layerCount; ++i) {
        if (layers[i]->padding == pad) {
            counted = i;
            break;
        }
    }
    const int n = quads[counted].size();
    // A text of spaces only has no glyphs to stand for.
    if (n == 0)
        return;

    const OvVector<Color>& layerColors = getLayerColors();
    for (int i = layerCount - 1; i >= 0; --i) {
        m_letters.pushBack(OvVector<SmartPtr<Sprite>>());
        OvVector<SmartPtr<Sprite>>& list = m_letters[m_letters.size() - 1];
        const FontLayer& layer = *layers[i];
        const std::shared_ptr<Image> image = layerImage(*m_bitmapFont, layer);
        const bool tinted = hasLoadedFirstFrame(image);
        // A layer that could not shape a glyph has fewer quads than the others.
        const int count = std::min(n, quads[i].size());
        for (int k = 0; k < count; ++k) {
            SmartPtr<Sprite> letter(new Sprite(0.0f, 0.0f, image));
            list.pushBack(letter);
            Quad q = *quads[i][k];
            const RectF& box = q.getBoundingRect();
            const float x0 = q.corner(0).x;
            const float y0 = q.corner(0).y;
            // The quad's own place: the label's pad offset already moves the container with
            // the label, so the letter covers exactly the cell the label would draw.
            letter->setLocation(x0 + box.width * 0.5f, y0 + box.height * 0.5f);
            q.translate(-x0, -y0);
            letter->setQuad(q);
            // Turns and scales about its middle.
            letter->setAnchorAlignment(Anchor::Center);
            if (tinted)
                letter->setColor(i < layerColors.size() ? layerColors[i] : layer.color);
            m_letterContainer->adoptChild(letter.get());
        }
    }

    setImage(nullptr);
    setSize(getWidth(), getHeight());
    followAnchor();
}

void LabelLetters::clearLetters()
{
    for (OvVector<SmartPtr<Sprite>>& list : m_letters)
        for (SmartPtr<Sprite>& letter : list)
            letter->setObsolete(true);
    m_letters.clear();
}

void LabelLetters::followAnchor()
{
    const Anchor& anchor = getAnchor();
    m_letterContainer->setLocation(-anchor.x, -anchor.y);
}

void LabelLetters::setAnchorAlignment(int type)
{
    Label::setAnchorAlignment(type);
    followAnchor();
}

void LabelLetters::setAnchor(const Anchor& anchor)
{
    Label::setAnchor(anchor);
    followAnchor();
}

void LabelLetters::setAnchorPoint(float x, float y)
{
    Label::setAnchorPoint(x, y);
    followAnchor();
}

void LabelLetters::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("Label", state))
        Label::registerLuaClass(state);
    createLuaClass("LabelLetters", state, "Label");
}

} // namespace Ovra
