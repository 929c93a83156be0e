// iLayerColors: a node whose text layers each have a colour of their own (the label). Lower
// layers reach a label's layer colours through it; a node that is not one has none.
#pragma once

#include "core/Color.h"

namespace Ovra {

class iLayerColors
{
public:
    virtual ~iLayerColors() = default;

    // Grows the layer colours with white until there are at least count.
    virtual void ensureLayers(int count) = 0;
    // The colour of a layer, after the list grew to hold it.
    virtual Color getLayerColor(int layer) = 0;
    // Red, green and blue of the layer (the list grows to hold it); its alpha stays.
    virtual void setLayerColor(const Color& color, int layer) = 0;
};

} // namespace Ovra
