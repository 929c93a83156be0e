// Vertex: position, colour and texture coordinates of quads, clipped geometry and paths,
// with the component masks that say which parts an operation copies or interpolates.
#pragma once

#include "core/Color.h"

#include <cstdint>

namespace Ovra {

struct Vertex
{
    float x = 0.0f;
    float y = 0.0f;
    Color color = Color::White;
    float u = 0.0f;
    float v = 0.0f;

    // Component mask bits. Interpolation takes colour only with both colour bits and texture
    // coordinates only with both texture bits; copies test each bit by itself.
    static constexpr uint32_t MaskX = 0x01;
    static constexpr uint32_t MaskY = 0x02;
    static constexpr uint32_t MaskRGB = 0x04;
    static constexpr uint32_t MaskAlpha = 0x08;
    static constexpr uint32_t MaskU = 0x10;
    static constexpr uint32_t MaskV = 0x20;
    static constexpr uint32_t MaskPosition = MaskX | MaskY;
    static constexpr uint32_t MaskColor = MaskRGB | MaskAlpha;
    static constexpr uint32_t MaskTexture = MaskU | MaskV;

    static void copyComponents(const Vertex& source, Vertex& target, uint32_t mask);
    // target = (1 - t) a + t b for the masked colour and texture coordinates; position untouched.
    static void lerp(const Vertex& a, const Vertex& b, float t, uint32_t mask, Vertex& target);
    // target = wA A + wB B + wC C for the masked colour and texture coordinates.
    static void blend3(const Vertex& a, const Vertex& b, const Vertex& c, float wA, float wB, float wC,
                       uint32_t mask, Vertex& target);
};

} // namespace Ovra
