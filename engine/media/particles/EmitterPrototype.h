// EmitterPrototype: one named emitter of a particle file as the kit runs it: how it emits,
// how its particles move, and their size and colour over their life as lookup tables.
#pragma once

#include "core/utf8string.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Ovra::Particles {

enum class BlendMode
{
    Blend,
    Additive,
    AdditiveIgnoreAlpha,
    Copy,
    Multiply,
};

// What the device is told for a blend mode: its blend factor pair and render state 0.
struct BlendCodes
{
    int source;
    int destination;
    int useAlpha;
};
BlendCodes blendCodesOf(BlendMode mode);
// The names the file format uses ("blend", "additive", ...); false for any other name.
bool blendModeFromName(std::string_view name, BlendMode& mode);

enum class Shape
{
    SoftDot,
    Disc,
    Star,
    Ring,
};
bool shapeFromName(std::string_view name, Shape& shape);
const char* shapeName(Shape shape);

// A texture the kit draws itself: a white shape (or one tinted once) on a transparent square.
struct TextureRecipe
{
    Shape shape = Shape::SoftDot;
    int size = 32;
    uint32_t tint = 0x00FFFFFF; // kit order (0xBBGGRR), alpha unused

    // Part of the texture name: "soft_dot_32", with "_" and the tint's six hex digits when it
    // is not white. Equal recipes give equal keys.
    utf8string key() const;
    bool operator==(const TextureRecipe&) const = default;
};

// A value drawn anew for each particle from [low, high].
struct ValueRange
{
    float low = 0.0f;
    float high = 0.0f;
    bool isConstant() const { return low == high; }
};

struct EmitterPrototype
{
    // Samples of size and colour over a particle's life; sample i covers the life fraction
    // [i, i + 1) / LifeSamples.
    static constexpr int LifeSamples = 256;

    utf8string name;
    float rate = 0.0f;      // particles per second
    int burst = 0;          // particles at the first emitting step
    float duration = -1.0f; // seconds of emission from the first step; negative: endless
    ValueRange life;        // seconds, > 0
    ValueRange speed;       // pixels per second
    float direction = 0.0f; // radians, 0 along +x, pi/2 along +y (down the screen)
    float spread = 0.0f;    // radians, the whole width of the cone around direction
    float gravityX = 0.0f;  // pixels per second squared
    float gravityY = 0.0f;
    ValueRange spin;  // radians per second
    ValueRange angle; // radians at birth
    BlendMode blend = BlendMode::Blend;
    TextureRecipe texture;
    int textureSlot = 0;                                // the file's texture this emitter draws with
    std::array<float, LifeSamples> sizeOverLife{};      // quad side in pixels
    std::array<uint32_t, LifeSamples> colourOverLife{}; // kit colours

    bool rotates() const
    {
        return spin.low != 0.0f || spin.high != 0.0f || angle.low != 0.0f || angle.high != 0.0f;
    }
    bool isEndless() const { return duration < 0.0f; }
};

} // namespace Ovra::Particles
