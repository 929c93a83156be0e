// iLayerColors: a node whose text layers each have a colour of their own (the label). Lower
// layers reach a label's layer colours through it; a node that is not one has none.
#pragma once

#include "core/Color.h"

namespace Ovra {

class iLayerColors
{
public:
    virtual ~iLayerColors() = default;

    // Layers run from 0 to MaxLayers - 1. Fonts have a handful; the bound keeps a script's
    // layer number from growing the list without end.
    static constexpr int MaxLayers = 64;
    static bool isLayer(int layer) { return layer >= 0 && layer < MaxLayers; }

    // Grows the layer colours with white until there are at least count (at most MaxLayers).
    virtual void ensureLayers(int count) = 0;
    // The colour of a layer, after the list grew to hold it; white for no layer.
    virtual Color getLayerColor(int layer) = 0;
    // Red, green and blue of the layer (the list grows to hold it); its alpha stays. No layer
    // changes nothing.
    virtual void setLayerColor(const Color& color, int layer) = 0;
};

} // namespace Ovra
