// Label: the sprite that shows a text, with a colour for each layer of its font. For now it
// holds only its text and its layer colours; laying out and drawing the text come later.
#pragma once

#include "core/Color.h"
#include "core/OvVector.h"
#include "core/utf8string.h"
#include "scene/Sprite.h"
#include "scene/iLayerColors.h"

namespace Ovra {

class Label : public Sprite, public iLayerColors
{
public:
    Label() = default;

    // The text the label shows.
    virtual utf8string getText() const { return m_text; }
    virtual void setText(const utf8string& text) { m_text = text; }

    // Grows the layer colours with white until there are at least count.
    void ensureLayers(int count) override;
    // White for a layer below 0.
    Color getLayerColor(int layer) override;
    // Red, green and blue of the layer when any channel of the colour differs from it; the
    // layer's alpha stays. A layer below 0 changes nothing.
    void setLayerColor(const Color& color, int layer) override;

    const OvVector<Color>& getLayerColors() const { return m_layerColors; }

private:
    utf8string m_text;
    OvVector<Color> m_layerColors;
};

} // namespace Ovra
