// Decoding a 1024 x 1024 RGBA PNG through the image loader (header, decode and the copy
// into texture data) against a plain libpng decode of the same file in the same run;
// x_raw is loader time / raw time.
#include "render/PixelImageData.h"
#include "resources/ImageLoader.h"

#include <benchmark/benchmark.h>

#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 1024;

bool writeRows(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

// A picture with gradients and some noise, so it compresses like real art.
std::string makeFixture()
{
    const std::string path = (std::filesystem::temp_directory_path() / "ovra-bench-1024.png").string();
    std::vector<uint8_t> pixels(std::size_t(kSide) * kSide * 4);
    uint32_t seed = 12345;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            uint8_t* p = &pixels[(std::size_t(y) * kSide + std::size_t(x)) * 4];
            p[0] = uint8_t(x / 4 + ((seed >> 24) & 7));
            p[1] = uint8_t(y / 4);
            p[2] = uint8_t((x + y) / 8);
            p[3] = uint8_t(x < 512 ? 255 : (y & 0xFF));
        }
    std::vector<png_bytep> rows(kSide);
    for (int y = 0; y < kSide; ++y)
        rows[std::size_t(y)] = &pixels[std::size_t(y) * kSide * 4];
    FILE* out = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    writeRows(png, info, rows.data());
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return path;
}

const std::string& fixture()
{
    static const std::string path = makeFixture();
    return path;
}

bool readRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

bool readInfo(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    return true;
}

// The whole file decoded by libpng straight from the file into RGBA rows of its own, as a
// one-shot decode does (the loader, too, takes new row memory for every decode).
bool decodeRaw()
{
    std::unique_ptr<uint8_t[]> pixels;
    std::vector<png_bytep> rows;
    FILE* in = std::fopen(fixture().c_str(), "rb");
    if (!in)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, in);
    bool ok = readInfo(png, info);
    if (ok) {
        const std::size_t rowBytes = png_get_rowbytes(png, info);
        pixels.reset(new uint8_t[rowBytes * kSide]);
        rows.resize(kSide);
        for (int y = 0; y < kSide; ++y)
            rows[std::size_t(y)] = pixels.get() + rowBytes * std::size_t(y);
        ok = readRows(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return ok;
}

// Through the loader: header, decode, and the copy into texture data.
bool decodeWithLoader(Ovra::PixelImageData& data)
{
    Ovra::ImageLoader loader(fixture());
    int width = 0;
    int height = 0;
    return loader.getSize(width, height) && loader.decode() && loader.copyPixels(width, height, data);
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RawLibpng(benchmark::State& state)
{
    // Written before the timing starts: the first timed pass must not include making it.
    fixture();
    for (auto _ : state)
        if (!decodeRaw())
            state.SkipWithError("raw decode failed");
}
BENCHMARK(BM_RawLibpng)->Unit(benchmark::kMillisecond);

void BM_ImageLoader(benchmark::State& state)
{
    fixture();
    Ovra::PixelImageData data(Ovra::ImageData::KindTexture, "bench", kSide, kSide, kSide, kSide, nullptr);
    for (auto _ : state)
        if (!decodeWithLoader(data))
            state.SkipWithError("loader decode failed");
}
BENCHMARK(BM_ImageLoader)->Unit(benchmark::kMillisecond);

// Both decodes alternate within each iteration, so both see the same machine state.
void BM_LoaderOverRaw(benchmark::State& state)
{
    fixture();
    Ovra::PixelImageData data(Ovra::ImageData::KindTexture, "bench", kSide, kSide, kSide, kSide, nullptr);
    double raw = 0.0;
    double loader = 0.0;
    for (auto _ : state) {
        raw += secondsOf([] { decodeRaw(); });
        loader += secondsOf([&] { decodeWithLoader(data); });
    }
    state.counters["x_raw"] = raw > 0.0 ? loader / raw : 0.0;
}
BENCHMARK(BM_LoaderOverRaw)->Unit(benchmark::kMillisecond);

} // namespace
