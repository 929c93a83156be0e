// The textures the kit draws itself, so a particle file needs no image file.
#pragma once

#include "media/particles/EmitterPrototype.h"

#include <cstdint>

namespace Ovra::Particles {

constexpr int MinTextureSize = 2;
constexpr int MaxTextureSize = 256;

// Fills recipe.size x recipe.size pixels (kit colour order, rows packed): the tint where the
// shape covers the pixel, with the coverage as alpha, edges smoothed over about a pixel.
void drawShape(const TextureRecipe& recipe, uint32_t* pixels);

} // namespace Ovra::Particles
