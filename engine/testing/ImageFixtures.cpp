// Test helpers: PNG and JPEG files encoded in memory.
#include "testing/ImageFixtures.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <png.h>
#include <zlib.h>

#include <jpeglib.h>

namespace Ovra::Testing {

namespace {

// Builds PNG and JPEG files as byte strings for tests. encodePng() and encodeJpeg() hand samples
// held in memory to libpng and libjpeg, with appendBytes() collecting what libpng writes.
// encodeBlankPng() assembles the file itself with appendChunk() and feeds zeros to zlib piece by
// piece, so a huge picture is never held decoded.
void appendU32(std::string& out, uint32_t value)
{
    // Most significant byte first, as PNG stores its integers: 258 becomes 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void appendChunk(std::string& out, const char* type, const std::string& data)
{
    // The length counts the data alone, but the CRC covers the four type bytes as well, so those
    // two are joined before it is computed.
    appendU32(out, static_cast<uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    appendU32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                               static_cast<uInt>(typed.size()))));
}

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    // The io pointer is the string that encodePng() gave to png_set_write_fn().
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp)
{}

// The only setjmp of the helper; no C++ object lives in this frame.
bool writePng(png_structp png, png_infop info, png_bytepp rows)
{
    // An error inside the calls below jumps back here with a nonzero value and comes out as false.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::string encodePng(int width, int height, int colorType, const std::vector<uint8_t>& samples,
                      const std::vector<PaletteEntry>& palette, const std::vector<uint8_t>& transparency,
                      int bitDepth)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    for (const PaletteEntry& entry : palette)
        entries.push_back({entry.red, entry.green, entry.blue});
    // An empty palette or transparency leaves its chunk out of the file.
    if (!entries.empty())
        png_set_PLTE(png, info, entries.data(), int(entries.size()));
    std::vector<uint8_t> alpha = transparency;
    if (!alpha.empty())
        png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    // The row size follows from the sample count, whatever the pixel format: 2 x 2 RGB pixels are
    // 12 bytes, so 6 a row. The height must not be 0, and the samples must be whole rows without
    // gaps.
    const std::size_t stride = samples.size() / std::size_t(height);
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(samples.data()) + stride * std::size_t(y);
    // A failed encode gives an empty string rather than a truncated file.
    if (!writePng(png, info, rows.data()))
        out.clear();
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string encodeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                       int quality)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors); // a test fixture may end the process on an encoder error
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Reads in_color_space to choose the file's components, so that field is set before it, and
    // the quality and sampling factors, which it would reset, after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // No chroma subsampling, so block-aligned colours come back nearly exact.
    for (int i = 0; i < info.num_components; ++i)
        info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = std::size_t(width) * std::size_t(components);
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines() moves next_scanline on, so it serves as both loop counter and row
        // index.
        JSAMPROW row = const_cast<JSAMPROW>(samples.data()) + stride * info.next_scanline;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Buffer and size are final only after jpeg_finish_compress(). jpeg_mem_dest() leaves the
    // buffer to the caller, so it is freed once copied.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    jpeg_destroy_compress(&info);
    return out;
}

std::string encodeBlankPng(int width, int height, int colorType)
{
    const int channels = colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    std::string header;
    appendU32(header, static_cast<uint32_t>(width));
    appendU32(header, static_cast<uint32_t>(height));
    header += {8, static_cast<char>(colorType), 0, 0, 0};

    // Every row is a filter byte 0 and zero samples: the whole stream is zero bytes.
    const std::string zeros(std::size_t(1) << 20, '\0');
    // The extra 1 is each row's filter byte: 2 x 2 RGBA pixels make (2 * 4 + 1) * 2 = 18 bytes.
    std::size_t left = (std::size_t(width) * channels + 1) * std::size_t(height);
    std::string compressed;
    z_stream stream{};
    // Z_RLE matches only runs of one byte, which is all this stream holds. Window bits of 15 give
    // the zlib wrapper that IDAT data needs.
    deflateInit2(&stream, 9, Z_DEFLATED, 15, 9, Z_RLE);
    char block[65536];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        const std::size_t take = std::min(left, zeros.size());
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(take);
        // Taken off before deflating, so that left is 0 for the last piece and selects Z_FINISH.
        left -= take;
        // A full output block may mean that more is waiting, so deflate() is called again with an
        // empty one; on the last piece this goes on until the stream ends.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(block);
            stream.avail_out = sizeof block;
            status = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(block, sizeof block - stream.avail_out);
        } while (stream.avail_out == 0 || (left == 0 && status != Z_STREAM_END));
    }
    deflateEnd(&stream);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", "");
    return png;
}

} // namespace Ovra::Testing
