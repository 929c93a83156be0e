// YuvTables: the integer tables that turn video-range Y'CbCr (ITU-R BT.601) into 32-bit
// opaque ARGB, and the conversion of a decoded picture's planes with them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Ovra {

struct YuvTables
{
    // Where a sum's integer part (sum >> 16) is looked up in the clamp tables.
    static constexpr int kClampOffset = 278;
    static constexpr int kClampSize = 814;

    // Each term in 16.16 fixed point, truncated toward zero.
    int32_t y[256];
    int32_t rv[256];
    int32_t gv[256];
    int32_t gu[256];
    int32_t bu[256];
    // 0 below the offset, 255 from 256 past it; red carries the opaque alpha, each channel
    // sits in its place of the pixel.
    uint32_t red[kClampSize];
    uint32_t green[kClampSize];
    uint32_t blue[kClampSize];
};

// Fills the tables; the result never differs, so the player builds them once.
void buildYuvTables(YuvTables& tables);
const YuvTables& yuvTables();

inline uint32_t yuvToArgb(const YuvTables& t, int y, int u, int v)
{
    const int32_t luma = t.y[y];
    return t.red[((luma + t.rv[v]) >> 16) + YuvTables::kClampOffset] |
           t.green[((luma - t.gu[u] - t.gv[v]) >> 16) + YuvTables::kClampOffset] |
           t.blue[((luma + t.bu[u]) >> 16) + YuvTables::kClampOffset] | 0xFF000000u;
}

// How many luma pixels share one chroma sample; the numbers are libtheora's pixel formats.
enum ChromaLayout
{
    Chroma420 = 0, // 2 x 2
    Chroma422 = 2, // 2 x 1
    Chroma444 = 3, // 1 x 1
};

// One plane of a decoded picture; the stride may be negative (rows stored bottom up).
struct YuvPlane
{
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;
    const uint8_t* data = nullptr;
};

// Converts width x height pixels from luma (x, y) on, with chroma at the matching place, into
// rows of out pitch pixels apart. x, y, width and height must be even; the area is cut to what
// the planes hold. False, with nothing written, for another layout.
bool convertYuvPicture(const YuvTables& tables, const YuvPlane planes[3], int layout, int x, int y, int width,
                       int height, uint32_t* out, int pitch);

} // namespace Ovra
