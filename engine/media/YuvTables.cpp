// YuvTables: building the tables, and the picture conversion for each chroma layout: the
// chroma terms of a sample are looked up once for all the pixels that share it, and with SSE2
// eight pixels are summed and clamped at a time.
#include "media/YuvTables.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Ovra {

namespace {

int32_t fixed(double coefficient, int value)
{
    return static_cast<int32_t>(65536.0 * coefficient * value);
}

// The tables with the clamp offset already applied.
struct Lookup
{
    explicit Lookup(const YuvTables& t)
        : y(t.y), rv(t.rv), gv(t.gv), gu(t.gu), bu(t.bu), red(t.red + YuvTables::kClampOffset),
          green(t.green + YuvTables::kClampOffset), blue(t.blue + YuvTables::kClampOffset)
    {}

    const int32_t* y;
    const int32_t* rv;
    const int32_t* gv;
    const int32_t* gu;
    const int32_t* bu;
    const uint32_t* red;
    const uint32_t* green;
    const uint32_t* blue;
};

// The chroma terms of one sample, shared by the pixels it covers.
struct Chroma
{
    int32_t r;
    int32_t g;
    int32_t b;
};

inline Chroma chromaOf(const Lookup& l, int u, int v)
{
    return {l.rv[v], l.gu[u] + l.gv[v], l.bu[u]};
}

inline uint32_t pixelOf(const Lookup& l, int luma, const Chroma& c)
{
    const int32_t y = l.y[luma];
    return l.red[(y + c.r) >> 16] | l.green[(y - c.g) >> 16] | l.blue[(y + c.b) >> 16] | 0xFF000000u;
}

// Pixels x .. x + count - 1 of one row, pixel i with the chroma sample i >> shiftX.
void convertRowScalar(const Lookup& l, const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, int shiftX,
                      int x, int count, uint32_t* out)
{
    for (int i = x; i < x + count; ++i)
        out[i] = pixelOf(l, luma[i], chromaOf(l, cb[i >> shiftX], cr[i >> shiftX]));
}

#if defined(__SSE2__)
// Eight pixels at a time with the same fixed-point sums; the clamp to 0..255 is done by the
// saturating packs, which give exactly what the clamp tables hold: (sum >> 16) lies within
// -278..535, well inside 16 bits, and unsigned saturation maps it to 0..255 as the tables do.
inline __m128i lumaTerms(const Lookup& l, const uint8_t* luma)
{
    return _mm_set_epi32(l.y[luma[3]], l.y[luma[2]], l.y[luma[1]], l.y[luma[0]]);
}

struct ChromaTerms
{
    __m128i r[2];
    __m128i g[2];
    __m128i b[2];
};

// The chroma terms of eight pixels from x on.
template <int ShiftX>
inline ChromaTerms chromaTerms(const Lookup& l, const uint8_t* cb, const uint8_t* cr, int x)
{
    ChromaTerms t;
    if constexpr (ShiftX == 1) {
        const int c = x >> 1;
        const __m128i r = _mm_set_epi32(l.rv[cr[c + 3]], l.rv[cr[c + 2]], l.rv[cr[c + 1]], l.rv[cr[c]]);
        const __m128i g = _mm_set_epi32(l.gu[cb[c + 3]] + l.gv[cr[c + 3]], l.gu[cb[c + 2]] + l.gv[cr[c + 2]],
                                        l.gu[cb[c + 1]] + l.gv[cr[c + 1]], l.gu[cb[c]] + l.gv[cr[c]]);
        const __m128i b = _mm_set_epi32(l.bu[cb[c + 3]], l.bu[cb[c + 2]], l.bu[cb[c + 1]], l.bu[cb[c]]);
        t.r[0] = _mm_unpacklo_epi32(r, r);
        t.r[1] = _mm_unpackhi_epi32(r, r);
        t.g[0] = _mm_unpacklo_epi32(g, g);
        t.g[1] = _mm_unpackhi_epi32(g, g);
        t.b[0] = _mm_unpacklo_epi32(b, b);
        t.b[1] = _mm_unpackhi_epi32(b, b);
    } else {
        for (int half = 0; half < 2; ++half) {
            const int c = x + 4 * half;
            t.r[half] = _mm_set_epi32(l.rv[cr[c + 3]], l.rv[cr[c + 2]], l.rv[cr[c + 1]], l.rv[cr[c]]);
            t.g[half] = _mm_set_epi32(l.gu[cb[c + 3]] + l.gv[cr[c + 3]], l.gu[cb[c + 2]] + l.gv[cr[c + 2]],
                                      l.gu[cb[c + 1]] + l.gv[cr[c + 1]], l.gu[cb[c]] + l.gv[cr[c]]);
            t.b[half] = _mm_set_epi32(l.bu[cb[c + 3]], l.bu[cb[c + 2]], l.bu[cb[c + 1]], l.bu[cb[c]]);
        }
    }
    return t;
}

// Eight pixels of luma from x on with their chroma terms, stored as 0xAARRGGBB.
inline void storeEight(const Lookup& l, const uint8_t* luma, const ChromaTerms& t, uint32_t* out)
{
    const __m128i y0 = lumaTerms(l, luma);
    const __m128i y1 = lumaTerms(l, luma + 4);
    const __m128i r = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(y0, t.r[0]), 16),
                                      _mm_srai_epi32(_mm_add_epi32(y1, t.r[1]), 16));
    const __m128i g = _mm_packs_epi32(_mm_srai_epi32(_mm_sub_epi32(y0, t.g[0]), 16),
                                      _mm_srai_epi32(_mm_sub_epi32(y1, t.g[1]), 16));
    const __m128i b = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(y0, t.b[0]), 16),
                                      _mm_srai_epi32(_mm_add_epi32(y1, t.b[1]), 16));
    const __m128i r8 = _mm_packus_epi16(r, r);
    const __m128i g8 = _mm_packus_epi16(g, g);
    const __m128i b8 = _mm_packus_epi16(b, b);
    const __m128i bg = _mm_unpacklo_epi8(b8, g8);
    const __m128i ra = _mm_unpacklo_epi8(r8, _mm_set1_epi8(static_cast<char>(0xFF)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(bg, ra));
}
#endif

// One row, or two rows sharing their chroma (4:2:0). Specialised for each layout, and on a
// copy of the table pointers, so that the stores cannot make the compiler fetch them again.
template <int ShiftX, bool TwoRows>
void convertRows(const Lookup& tables, const uint8_t* luma, const uint8_t* luma2, const uint8_t* cb,
                 const uint8_t* cr, int width, uint32_t* out, uint32_t* out2)
{
    const Lookup l = tables;
    int x = 0;
#if defined(__SSE2__)
    for (; x + 8 <= width; x += 8) {
        const ChromaTerms terms = chromaTerms<ShiftX>(l, cb, cr, x);
        storeEight(l, luma + x, terms, out + x);
        if constexpr (TwoRows)
            storeEight(l, luma2 + x, terms, out2 + x);
    }
#endif
    convertRowScalar(l, luma, cb, cr, ShiftX, x, width - x, out);
    if constexpr (TwoRows)
        convertRowScalar(l, luma2, cb, cr, ShiftX, x, width - x, out2);
}

} // namespace

void buildYuvTables(YuvTables& t)
{
    for (int i = 0; i < 256; ++i) {
        t.y[i] = fixed(1.164, i - 16);
        t.rv[i] = fixed(1.596, i - 128);
        t.gv[i] = fixed(0.813, i - 128);
        t.gu[i] = fixed(0.391, i - 128);
        t.bu[i] = fixed(2.018, i - 128);
    }
    for (int i = 0; i < YuvTables::kClampSize; ++i) {
        const uint32_t c = static_cast<uint32_t>(std::clamp(i - YuvTables::kClampOffset, 0, 255));
        t.red[i] = 0xFF000000u | c << 16;
        t.green[i] = c << 8;
        t.blue[i] = c;
    }
}

const YuvTables& yuvTables()
{
    static const YuvTables tables = [] {
        YuvTables built;
        buildYuvTables(built);
        return built;
    }();
    return tables;
}

bool convertYuvPicture(const YuvTables& tables, const YuvPlane planes[3], int layout, int x, int y, int width,
                       int height, uint32_t* out, int pitch)
{
    int shiftX = 0;
    int shiftY = 0;
    switch (layout) {
    case Chroma420:
        shiftX = shiftY = 1;
        break;
    case Chroma422:
        shiftX = 1;
        break;
    case Chroma444:
        break;
    default:
        return false;
    }
    // Only what both the luma and the chroma planes hold, in whole pairs.
    width = std::min(
        {width, planes[0].width - x, (planes[1].width << shiftX) - x, (planes[2].width << shiftX) - x});
    height = std::min(
        {height, planes[0].height - y, (planes[1].height << shiftY) - y, (planes[2].height << shiftY) - y});
    width &= ~1;
    height &= ~1;
    if (width <= 0 || height <= 0 || x < 0 || y < 0)
        return true;

    const Lookup l(tables);
    for (int row = 0; row < height; row += 1 + shiftY) {
        const uint8_t* luma = planes[0].data + (y + row) * planes[0].stride + x;
        const ptrdiff_t chromaRow = (y + row) >> shiftY;
        const uint8_t* cb = planes[1].data + chromaRow * planes[1].stride + (x >> shiftX);
        const uint8_t* cr = planes[2].data + chromaRow * planes[2].stride + (x >> shiftX);
        uint32_t* line = out + static_cast<ptrdiff_t>(row) * pitch;
        if (layout == Chroma420)
            convertRows<1, true>(l, luma, luma + planes[0].stride, cb, cr, width, line, line + pitch);
        else if (layout == Chroma422)
            convertRows<1, false>(l, luma, nullptr, cb, cr, width, line, nullptr);
        else
            convertRows<0, false>(l, luma, nullptr, cb, cr, width, line, nullptr);
    }
    return true;
}

} // namespace Ovra
