// Blend modes and shapes by name, and texture keys.
#include "media/particles/EmitterPrototype.h"

#include "media/particles/iDevice.h"

#include <cstdio>

namespace Ovra::Particles {

namespace {

struct BlendEntry
{
    const char* name;
    BlendMode mode;
    BlendCodes codes;
};

// Only "copy" draws without the alpha channel: every other mode needs blending to happen.
const BlendEntry blendEntries[] = {
    {"blend", BlendMode::Blend, {BlendSourceAlpha, BlendInverseSourceAlpha, 1}},
    {"additive", BlendMode::Additive, {BlendSourceAlpha, BlendOne, 1}},
    {"additive_ignorealpha", BlendMode::AdditiveIgnoreAlpha, {BlendOne, BlendOne, 1}},
    {"copy", BlendMode::Copy, {BlendOne, BlendZero, 0}},
    {"multiply", BlendMode::Multiply, {BlendDestColour, BlendZero, 1}},
};

// Indexed by the value of Shape, so the order must match the enum: "star" at index 2 is
// Shape::Star. A new shape also needs the loop bound in shapeFromName raised.
const char* const shapeNames[] = {"soft_dot", "disc", "star", "ring"};

} // namespace

BlendCodes blendCodesOf(BlendMode mode)
{
    for (const BlendEntry& entry : blendEntries)
        if (entry.mode == mode)
            return entry.codes;
    // Reached for a value outside the enum, which then draws as plain "blend".
    return blendEntries[0].codes;
}

// The match is exact and case-sensitive; mode is left untouched when no entry fits.
bool blendModeFromName(std::string_view name, BlendMode& mode)
{
    for (const BlendEntry& entry : blendEntries)
        if (name == entry.name) {
            mode = entry.mode;
            return true;
        }
    return false;
}

bool shapeFromName(std::string_view name, Shape& shape)
{
    for (int i = 0; i < 4; ++i)
        if (name == shapeNames[i]) {
            shape = static_cast<Shape>(i);
            return true;
        }
    return false;
}

const char* shapeName(Shape shape)
{
    return shapeNames[static_cast<int>(shape)];
}

utf8string TextureRecipe::key() const
{
    // The longest key, "soft_dot" with an eleven-character size and a tint, takes 27 characters.
    char text[64];
    // The top byte is masked off, so it affects neither the white test nor the key. A disc of size
    // 32 with tint 0x0000FF gives "disc_32_0000FF".
    if ((tint & 0xFFFFFF) == 0xFFFFFF)
        std::snprintf(text, sizeof(text), "%s_%d", shapeName(shape), size);
    else
        std::snprintf(text, sizeof(text), "%s_%d_%06X", shapeName(shape), size,
                      static_cast<unsigned>(tint & 0xFFFFFF));
    return utf8string(text);
}

} // namespace Ovra::Particles
