// Drawing the soft dot, disc, star and ring textures.
#include "media/particles/Shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Ovra::Particles {

namespace {

// Coverage 0..1 of the point (x, y) in the unit square's inscribed circle (-1..1 both ways);
// edge is the width of one pixel in those units.
float coverage(Shape shape, float x, float y, float edge)
{
    const float r = std::sqrt(x * x + y * y);
    const auto ramp = [edge](float inside) { return std::clamp(inside / edge + 0.5f, 0.0f, 1.0f); };
    switch (shape) {
    case Shape::SoftDot: {
        const float falloff = std::clamp(1.0f - r, 0.0f, 1.0f);
        return falloff * falloff;
    }
    case Shape::Disc:
        return ramp(1.0f - edge - r);
    case Shape::Ring:
        return ramp(0.125f - std::fabs(r - 0.75f));
    case Shape::Star: {
        // Five points, one straight up: the outline's radius swings between 0.45 and 1 with
        // the angle from the nearest point.
        const float angle = std::atan2(y, x) + std::numbers::pi_v<float> / 2.0f;
        const float swing = std::fabs(std::cos(2.5f * angle));
        const float outline = 0.45f + 0.55f * swing * swing * swing;
        return ramp(outline - edge - r);
    }
    }
    return 0.0f;
}

} // namespace

void drawShape(const TextureRecipe& recipe, uint32_t* pixels)
{
    const int size = recipe.size;
    const float edge = 2.0f / static_cast<float>(size);
    const uint32_t tint = recipe.tint & 0x00FFFFFF;
    for (int row = 0; row < size; ++row) {
        const float y = (static_cast<float>(row) + 0.5f) * edge - 1.0f;
        for (int column = 0; column < size; ++column) {
            const float x = (static_cast<float>(column) + 0.5f) * edge - 1.0f;
            const float alpha = coverage(recipe.shape, x, y, edge);
            const uint32_t a = static_cast<uint32_t>(alpha * 255.0f + 0.5f);
            pixels[row * size + column] = (a << 24) | tint;
        }
    }
}

} // namespace Ovra::Particles
