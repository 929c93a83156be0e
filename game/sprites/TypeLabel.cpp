// The typing label: drawing the first glyphs of each font layer, and its Lua class.
#include "sprites/TypeLabel.h"

#include "lua/LuaClass.h"
#include "render/Graphics.h"

#include <algorithm>

namespace Cuv {

using namespace Ovra;

// The name given here is the one registerLuaClass creates the class under, so the two strings have
// to change together.
TypeLabel::TypeLabel()
{
    setLuaClass("TypeLabel");
}

void TypeLabel::draw(Graphics* graphics)
{
    const std::shared_ptr<Font> font = getFont();
    const LayerQuads& quads = getGlyphQuads();
    if (!graphics || !font || quads.empty() || m_characterIndex == 0)
        return;
    if (m_characterIndex < 0 || m_characterIndex >= getText().length()) {
        Label::draw(graphics);
        return;
    }
    graphics->setSprite(*this, getQuad());
    graphics->pushColor(getColor());
    m_partial.resize(quads.size());
    for (int layer = 0; layer < quads.size(); ++layer) {
        const QuadList& all = quads[layer];
        QuadList& cut = m_partial[layer];
        // Spaces have no quad, so a layer can hold fewer quads than the text has code points. "a b
        // c" has 5 code points and 3 glyphs: index 4 passes the test above, and the minimum keeps
        // the loop to 3.
        const int count = std::min(m_characterIndex, all.size());
        for (int i = 0; i < count; ++i)
            cut.pushBack(all[i]);
    }
    font->draw(*graphics, m_partial, &getLayerColors());
    for (QuadList& cut : m_partial)
        cut.clear();
    graphics->popColor();
}

void TypeLabel::registerLuaClass(LuaState* state)
{
    // "Label" is named as the parent below, so it is registered first, unless this state already
    // has it.
    if (!hasLuaClass("Label", state))
        Label::registerLuaClass(state);
    LuaVar cls = createLuaClass("TypeLabel", state, "Label");
    if (cls.isNil())
        return;
    bindGetter(cls, "characterIndex", nullptr, &TypeLabel::characterIndex);
    bindSetter(cls, "characterIndex", "setCharacterIndex", &TypeLabel::setCharacterIndex);
}

} // namespace Cuv
