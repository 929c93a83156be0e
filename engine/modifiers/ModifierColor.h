// ModifierColor: moves its client's colour, or the colour of one text layer of a label, from
// the colour it has when the modifier starts to an end colour.
#pragma once

#include "core/Color.h"
#include "modifiers/ModifierFraction.h"
#include "modifiers/SpriteModifier.h"

namespace Ovra {

class ModifierColor : public SpriteModifier<ModifierFraction>
{
public:
    // The client's own colour; with includeAlpha all four channels move, else red, green
    // and blue only (the client keeps its alpha).
    ModifierColor(int durationMs, const Color& endColor, bool includeAlpha);
    // Text layer n (0 and up) of a label client: red, green and blue of that layer; a layer
    // below 0 is the client's own colour as above, one past iLayerColors::MaxLayers moves
    // nothing.
    ModifierColor(int durationMs, const Color& endColor, int layerIndex, bool includeAlpha);

    int update(int dt) override;
    // No client lookup: the creator sets the client. Takes the start colour from it.
    void start() override;
    void finish() override;
    // The fraction's text, then "[#start -> #end] " as packed ARGB in hexadecimal.
    utf8string toString() const override;
    // The client's colour, or its layer's after the label's layer list grew to hold it.
    void captureStartValue() override;

    const Color& getStartColor() const { return m_startColor; }
    void setStartColor(const Color& color) { m_startColor = color; }
    const Color& getEndColor() const { return m_endColor; }
    bool getIncludeAlpha() const { return m_includeAlpha; }
    int getLayerIndex() const { return m_layerIndex; }

private:
    void writeColor();

    Color m_startColor = Color::White;
    Color m_endColor;
    bool m_includeAlpha;
    int m_layerIndex;
};

// The client's own colour to the colour over ms; added to no tree.
std::shared_ptr<ModifierColor> makeModifierColor(const SmartPtr<GameNode>& client, const Color& color, int ms,
                                                 bool withAlpha);

} // namespace Ovra
