// Test helpers that encode small PNG and JPEG files in memory with libpng and libjpeg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Ovra::Testing {

struct PaletteEntry
{
    uint8_t red, green, blue;
};

// samples: row by row, as many bytes per pixel as the colour type has (palette: indices).
// colorType is libpng's (PNG_COLOR_TYPE_...); bitDepth 8 or 16 (16: big-endian pairs).
std::string encodePng(int width, int height, int colorType, const std::vector<uint8_t>& samples,
                      const std::vector<PaletteEntry>& palette = {},
                      const std::vector<uint8_t>& transparency = {}, int bitDepth = 8);

// components 3 (RGB) or 1 (grey); quality 1 to 100.
std::string encodeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                       int quality = 100);

} // namespace Ovra::Testing
