// The label's text and layer colours.
#include "widgets/Label.h"

namespace Ovra {

void Label::ensureLayers(int count)
{
    while (m_layerColors.size() < count)
        m_layerColors.pushBack(Color::White);
}

Color Label::getLayerColor(int layer)
{
    if (layer < 0)
        return Color::White;
    ensureLayers(layer + 1);
    return m_layerColors[layer];
}

void Label::setLayerColor(const Color& color, int layer)
{
    if (layer < 0)
        return;
    ensureLayers(layer + 1);
    Color& stored = m_layerColors[layer];
    if (stored == color)
        return;
    stored.r = color.r;
    stored.g = color.g;
    stored.b = color.b;
    stored.updatePacked();
}

} // namespace Ovra
