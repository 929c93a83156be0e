// Color: four float channels (alpha, red, green, blue, 0..1) for arithmetic and blending,
// plus the same colour packed into one 0xAARRGGBB word for vertex data and the renderer.
#pragma once

#include <cstdint>

namespace Ovra {

struct Color
{
    float a = 1.0f;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    // Kept in step by updatePacked; code that writes the channels directly runs it
    // before the packed value is used.
    uint32_t packed = 0xFFFFFFFFu;

    // Opaque white.
    constexpr Color() = default;
    constexpr Color(float alpha, float red, float green, float blue)
        : a(alpha), r(red), g(green), b(blue)
    {
        updatePacked();
    }

    static const Color White;
    static const Color Gray;
    static const Color Black;
    static const Color Red;
    static const Color Green;
    static const Color Blue;
    static const Color Cyan;
    static const Color Magenta;
    static const Color Yellow;

    // Channels unclamped; only the packed form clamps each to a byte.
    constexpr void updatePacked()
    {
        packed = (packChannel(a) << 24) | (packChannel(r) << 16) | (packChannel(g) << 8) | packChannel(b);
    }

    constexpr void setPacked(uint32_t value)
    {
        packed = value;
        a = static_cast<float>(value >> 24) / 255.0f;
        r = static_cast<float>((value >> 16) & 0xFFu) / 255.0f;
        g = static_cast<float>((value >> 8) & 0xFFu) / 255.0f;
        b = static_cast<float>(value & 0xFFu) / 255.0f;
    }

    // other + (this - other) * t: t = 0 gives other, t = 1 this colour.
    Color interpolate(const Color& other, float t) const { return other + (*this - other) * t; }

    Color operator+(const Color& o) const { return Color(a + o.a, r + o.r, g + o.g, b + o.b); }
    Color operator-(const Color& o) const { return Color(a - o.a, r - o.r, g - o.g, b - o.b); }
    Color operator*(float f) const { return Color(a * f, r * f, g * f, b * f); }

    // The channels decide; packed is not compared.
    bool operator==(const Color& o) const { return a == o.a && r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color& o) const { return !(*this == o); }

private:
    // Rounded to the nearest byte in double precision; negative (and NaN) gives 0, above 1 gives 255.
    static constexpr uint32_t packChannel(float x)
    {
        const double n = static_cast<double>(x) * 255.0 + 0.5;
        if (!(n >= 1.0))
            return 0;
        if (n >= 255.0)
            return 255;
        return static_cast<uint32_t>(n);
    }
};

inline constexpr Color Color::White{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::Gray{1.0f, 0.5f, 0.5f, 0.5f};
inline constexpr Color Color::Black{1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Color Color::Red{1.0f, 1.0f, 0.0f, 0.0f};
inline constexpr Color Color::Green{1.0f, 0.0f, 1.0f, 0.0f};
inline constexpr Color Color::Blue{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::Cyan{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::Magenta{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::Yellow{1.0f, 1.0f, 1.0f, 0.0f};

} // namespace Ovra
