// DrawEntry: one batch the graphics context hands to the renderer: a clear, triangles or
// lines over a range of the batch buffers, with the states to draw them in.
#pragma once

#include "core/Color.h"

#include <memory>

namespace Ovra {

class ImageData;
class Shader;

struct DrawEntry
{
    enum Kind
    {
        KindClear = 0,
        KindTriangles = 1,
        KindLines = 2,
    };
    // Triangles: list (indexed), strip, fan. Lines: list, strip.
    enum Primitive
    {
        PrimitiveList = 0,
        PrimitiveStrip = 1,
        PrimitiveFan = 2,
    };

    int kind = KindTriangles;
    int primitive = PrimitiveList;
    std::shared_ptr<ImageData> texture;
    std::shared_ptr<Shader> shader;
    int blendMode = 0;
    bool alphaBlending = true;
    Color clearColor = Color::Black;
    int firstVertex = 0;
    int vertexCount = 0;
    int firstIndex = 0;
    int indexCount = 0;
};

} // namespace Ovra
