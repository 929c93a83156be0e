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

// width x height pixels of zero bytes (colorType 0 grey, 2 RGB, 6 RGBA), compressed as it is
// made: a picture of 16384 x 16384 RGBA pixels, 1 GiB decoded, is a file of about 1 MB.
std::string encodeBlankPng(int width, int height, int colorType);

// components 3 (RGB) or 1 (grey); quality 1 to 100.
std::string encodeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                       int quality = 100);

} // namespace Ovra::Testing
