// ImageLoader: PNG through libpng and JPEG through libjpeg. Both libraries report fatal
// errors by longjmp; every setjmp sits in a small function whose locals are trivially
// destructible, and the callbacks the jumps cross hold no C++ objects at that moment.
#include "resources/ImageLoader.h"

#include "core/DebugLog.h"
#include "core/FileNames.h"
#include "files/ArchiveManager.h"
#include "render/ImageData.h"
#include "resources/Mask.h"
#include "resources/ResourceHost.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

#include <jerror.h>
#include <jpeglib.h>

namespace Ovra {

// Turns PNG and JPEG files from the archives into ARGB texture pixels. open() picks the library by
// the file's first bytes and reads the header; decode() reads the rows, keeps them in the file's
// own channel layout and looks for a companion mask; copyPixels() and extractMaskBytes() convert
// those rows on demand. The library state sits in either PngState or JpegState, never both, and a
// failed open() or decode() ends in release(), so a later call starts afresh. The red and blue
// swap in copyPixels() depends on the byte order asserted here.
static_assert(std::endian::native == std::endian::little,
              "the pixel copy reads RGBA as a little-endian word");

namespace {

// Reaches past the JFIF or Exif tag at bytes 6 to 9 that open() compares. A file shorter than this
// is refused.
constexpr uint32_t kSignatureBytes = 11;
constexpr std::size_t kJpegBlock = 4096;

void reportDecoderMessage(const char* library, const char* message)
{
    debugLog("ImageLoader", utf8string(library) + ": " + message);
}

// ---- PNG -----------------------------------------------------------------------------

void pngRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<ArchiveFile*>(png_get_io_ptr(png));
    // The archive read takes a 32-bit length, so a larger request fails here instead of being cut
    // by the cast. A short read is an error too, unlike in jpegFillInput().
    const bool complete = length <= 0xFFFFFFFFu && file->read(data, static_cast<uint32_t>(length)) == length;
    if (!complete)
        png_error(png, "unexpected end of file");
}

// libpng requires that an error handler does not return. The temporaries of the report are gone
// before the jump, which lands in whichever setjmp was armed last, so each libpng call that can
// fail needs a wrapper that arms its own.
void pngError(png_structp png, png_const_charp message)
{
    reportDecoderMessage("PNG", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp)
{}

bool pngReadInfo(png_structp png, png_infop info)
{
    // A jump lands here after the wrapper has called into the library. Only a constant is returned
    // then, so no local changed since setjmp is read.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    return true;
}

// Everything comes out as 8 bits per channel; alpha, when there is any, stays last and is
// moved to the front by the copy into the texture, which reads every pixel anyway.
bool pngSetTransforms(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int depth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    // The transforms must be chosen before png_read_update_info(), which makes the depth and row
    // size that decodePng() asks for describe the converted rows.
    if (depth == 16)
        png_set_strip_16(png);
    // Expanding also scales the values: in a 1-bit image 1 becomes 255.
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Indices are only unpacked to a byte each, not scaled: a 4-bit index 5 stays 5 and still
    // points at its palette entry.
    if (colorType == PNG_COLOR_TYPE_PALETTE && depth < 8)
        png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool pngReadRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Takes the row pointers of the whole image at once, because an interlaced file visits the
    // rows in several passes.
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// ---- JPEG ----------------------------------------------------------------------------

struct JpegErrors
{
    // Must stay the first member: jpegErrorExit() gets a pointer to base from the library and
    // casts it back to JpegErrors to reach jump. JpegSource relies on the same layout.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

struct JpegSource
{
    jpeg_source_mgr base;
    ArchiveFile* file;
    JOCTET buffer[kJpegBlock];
};

// libjpeg does not expect this handler to return, so it jumps to the buffer that the jpegCreate(),
// jpegStart() or jpegReadRows() call in progress has armed.
void jpegErrorExit(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    reportDecoderMessage("JPEG", message);
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void jpegOutputMessage(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    reportDecoderMessage("JPEG", message);
}

void jpegInitSource(j_decompress_ptr)
{}

void jpegTermSource(j_decompress_ptr)
{}

// At the end of the file the source supplies an end-of-image marker, so truncated data
// ends the image the way the library handles it, not in an error.
boolean jpegFillInput(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    uint32_t got = source->file->read(source->buffer, kJpegBlock);
    if (got == 0) {
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = got;
    // TRUE says that data is ready. FALSE would suspend the decoder, and the callers here have no
    // way to resume it.
    return TRUE;
}

void jpegSkipInput(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    const auto wanted = static_cast<std::size_t>(count);
    // A skip that ends inside the buffer only moves the read pointer.
    if (wanted < source->base.bytes_in_buffer) {
        source->base.next_input_byte += wanted;
        source->base.bytes_in_buffer -= wanted;
        return;
    }
    // The file position is already past the buffered bytes, so they count towards the skip. With
    // the file at 4096, 40 bytes left in the buffer and 100 to skip, the target is 4096 + 60 =
    // 4156.
    const int64_t target =
        int64_t(source->file->getPosition()) + int64_t(wanted - source->base.bytes_in_buffer);
    source->file->seek(target, 0); // clamps to the file
    source->base.bytes_in_buffer = 0;
    jpegFillInput(info);
}

bool jpegCreate(j_decompress_ptr info, std::jmp_buf& jump)
{
    if (setjmp(jump))
        return false;
    jpeg_create_decompress(info);
    return true;
}

// started stays false for a picture too large to decode: only its header is read.
bool jpegStart(j_decompress_ptr info, std::jmp_buf& jump, bool& started)
{
    // A true result with started still false is a valid outcome: openJpeg() then takes the size
    // from the header, and decode() refuses it through canDecode().
    started = false;
    if (setjmp(jump))
        return false;
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    // Starting takes memory in proportion to the picture (whole-image buffers for progressive
    // files): a picture too large to decode keeps just its header.
    if (!ImageLoader::canDecode(int(std::min(info->image_width, 65536u)),
                                int(std::min(info->image_height, 65536u))))
        return true;
    started = jpeg_start_decompress(info) == TRUE;
    return started;
}

bool jpegReadRows(j_decompress_ptr info, std::jmp_buf& jump, uint8_t* first, std::size_t stride)
{
    if (setjmp(jump))
        return false;
    while (info->output_scanline < info->output_height) {
        // The library advances output_scanline with each row it delivers, so it serves as both
        // loop counter and row index: with a stride of 300, scanline 2 is written at byte 600.
        JSAMPROW row = first + stride * info->output_scanline;
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return false;
    }
    return true;
}

} // namespace

struct ImageLoader::PngState
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::shared_ptr<ArchiveFile> source;
    std::unique_ptr<uint8_t[]> pixels; // not cleared: every byte is decoded into
    std::vector<png_bytep> rows;
    std::size_t rowBytes = 0;
    Layout layout = Layout::None;
    // Zeroed because a file may define fewer than 256 colours; an index past its last entry then
    // reads black.
    uint8_t palette[256 * 3] = {};

    // Also runs on a state that openPng() left half built, so info is passed on only when it was
    // made.
    ~PngState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The library structure holds pointers to errors and source in this same object, so the object
// must stay at one address; ImageLoader keeps it behind a unique_ptr.
struct ImageLoader::JpegState
{
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    JpegSource source{};
    bool created = false;
    std::shared_ptr<ArchiveFile> file;
    std::vector<uint8_t> pixels;
    std::size_t rowBytes = 0;

    ~JpegState()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

ImageLoader::ImageLoader(const utf8string& file) : m_file(file)
{}

ImageLoader::~ImageLoader()
{
    release();
}

utf8string ImageLoader::companionName(const utf8string& file)
{
    return removeExtension(file) + "_.png";
}

bool ImageLoader::open()
{
    // An existing state means the header has been read, so repeated calls cost nothing and leave
    // the decoder's position alone.
    if (m_png || m_jpeg)
        return true;
    m_source = openResourceFile(m_file);
    if (!m_source) {
        release();
        return false;
    }
    uint8_t head[kSignatureBytes];
    m_source->seek(0, 0);
    const uint32_t got = m_source->read(head, kSignatureBytes);
    // Back to the start, because the decoder reads the signature itself.
    m_source->seek(0, 0);
    bool opened = false;
    if (got == kSignatureBytes) {
        if (head[0] == 137 && std::memcmp(head + 1, "PNG", 3) == 0)
            opened = openPng();
        else if (head[0] == 0xFF && head[1] == 0xD8 &&
                 (std::memcmp(head + 6, "JFIF", 4) == 0 || std::memcmp(head + 6, "Exif", 4) == 0))
            opened = openJpeg();
    }
    // Drops a half-built state. Left in place, it would make the next open() report success at the
    // check above.
    if (!opened)
        release();
    return opened;
}

bool ImageLoader::openPng()
{
    m_png = std::make_unique<PngState>();
    PngState& state = *m_png;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!state.png)
        return false;
    state.info = png_create_info_struct(state.png);
    if (!state.info)
        return false;
    state.source = m_source;
    png_set_read_fn(state.png, m_source.get(), pngRead);
    if (!pngReadInfo(state.png, state.info))
        return false;
    m_width = static_cast<int>(png_get_image_width(state.png, state.info));
    m_height = static_cast<int>(png_get_image_height(state.png, state.info));
    return m_width > 0 && m_height > 0;
}

bool ImageLoader::openJpeg()
{
    m_jpeg = std::make_unique<JpegState>();
    JpegState& state = *m_jpeg;
    // The error manager must be in place before jpegCreate(), since creation can already fail
    // through it. The source is attached afterwards because creation clears the rest of the
    // structure.
    state.info.err = jpeg_std_error(&state.errors.base);
    state.errors.base.error_exit = jpegErrorExit;
    state.errors.base.output_message = jpegOutputMessage;
    if (!jpegCreate(&state.info, state.errors.jump))
        return false;
    state.created = true;

    state.file = m_source;
    state.source.file = m_source.get();
    state.source.base.init_source = jpegInitSource;
    state.source.base.fill_input_buffer = jpegFillInput;
    state.source.base.skip_input_data = jpegSkipInput;
    state.source.base.resync_to_restart = jpeg_resync_to_restart;
    state.source.base.term_source = jpegTermSource;
    // An empty buffer makes the library call jpegFillInput() for its first byte.
    state.source.base.bytes_in_buffer = 0;
    state.source.base.next_input_byte = nullptr;
    state.info.src = &state.source.base;

    bool started = false;
    if (!jpegStart(&state.info, state.errors.jump, started))
        return false;
    if (!started) {
        // Not started: too large to decode, but the header tells the size.
        m_width = static_cast<int>(std::min(state.info.image_width, 65536u));
        m_height = static_cast<int>(std::min(state.info.image_height, 65536u));
        return m_width > 0 && m_height > 0;
    }
    const int components = state.info.output_components;
    if (components != 1 && components != 3)
        return false; // CMYK and the like have no conversion here
    m_width = static_cast<int>(state.info.output_width);
    m_height = static_cast<int>(state.info.output_height);
    return m_width > 0 && m_height > 0;
}

bool ImageLoader::getSize(int& width, int& height)
{
    if (!open())
        return false;
    width = m_width;
    height = m_height;
    return true;
}

bool ImageLoader::decode()
{
    // Decoding reads the stream to its end and cannot be repeated on the same state, so a decoded
    // image is kept. After a failure release() has dropped the state, and the next call opens the
    // file anew.
    if (m_decoded)
        return true;
    bool decoded = false;
    if (open()) {
        // Checked before any row memory is allocated. It also keeps a JPEG that was never started
        // away from decodeJpeg().
        if (!canDecode(m_width, m_height))
            debugLogFormat("Image '%s' is %d x %d pixels; nothing past %d a side is decoded.\n",
                           m_file.c_str(), m_width, m_height, MaxDecodedSide);
        else
            decoded = m_png ? decodePng() : decodeJpeg();
    }
    m_decoded = decoded;
    if (decoded)
        findCompanionMask();
    else
        release();
    return m_decoded;
}

bool ImageLoader::decodePng()
{
    PngState& state = *m_png;
    if (!pngSetTransforms(state.png, state.info))
        return false;
    const int depth = png_get_bit_depth(state.png, state.info);
    const int colorType = png_get_color_type(state.png, state.info);
    // Every layout below counts in whole bytes per channel, so anything the transforms did not
    // bring to 8 bits is refused.
    if (depth != 8)
        return false;
    switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE: {
        state.layout = Layout::Palette;
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(state.png, state.info, &entries, &count) == 0)
            return false;
        for (int i = 0; i < count && i < 256; ++i) {
            state.palette[i * 3] = entries[i].red;
            state.palette[i * 3 + 1] = entries[i].green;
            state.palette[i * 3 + 2] = entries[i].blue;
        }
        break;
    }
    case PNG_COLOR_TYPE_GRAY:
        state.layout = Layout::Grey;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        state.layout = Layout::GreyAlpha;
        break;
    case PNG_COLOR_TYPE_RGB:
        state.layout = Layout::Rgb;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        state.layout = Layout::Rgba;
        break;
    default:
        return false;
    }
    // Bytes per pixel, indexed by Layout: None, Palette, Grey, GreyAlpha, Rgb, Rgba. The order
    // must follow the enum.
    static const std::size_t channels[] = {0, 1, 1, 2, 3, 4};
    state.rowBytes = png_get_rowbytes(state.png, state.info);
    // The copy loops trust the row to hold every pixel: an Rgb image 100 wide needs at least 300
    // bytes a row.
    if (state.rowBytes < std::size_t(m_width) * channels[int(state.layout)])
        return false;
    state.pixels.reset(new uint8_t[state.rowBytes * std::size_t(m_height)]);
    state.rows.resize(std::size_t(m_height));
    // The row pointers lead into one block, so decodedRows() can describe the image by a first
    // byte and a stride.
    for (int y = 0; y < m_height; ++y)
        state.rows[std::size_t(y)] = state.pixels.get() + state.rowBytes * std::size_t(y);
    return pngReadRows(state.png, state.rows.data());
}

bool ImageLoader::decodeJpeg()
{
    JpegState& state = *m_jpeg;
    // output_components is 1 or 3 here, as openJpeg() refuses other counts, and decodedRows()
    // chooses between Grey and Rgb by it.
    state.rowBytes = std::size_t(m_width) * std::size_t(state.info.output_components);
    state.pixels.resize(state.rowBytes * std::size_t(m_height));
    return jpegReadRows(&state.info, state.errors.jump, state.pixels.data(), state.rowBytes);
}

// The mask is optional: when it is absent, fails to load or has the wrong size, the image stays
// decoded and keeps its own alpha.
void ImageLoader::findCompanionMask()
{
    const ArchiveManager* archives = resourceArchives();
    if (!archives)
        return;
    const utf8string name = companionName(m_file);
    if (!archives->hasFile(name))
        return;
    auto mask = std::make_shared<Mask>(name, Mask::AlphaMask);
    int width = 0;
    int height = 0;
    if (mask->load(0.5f) != -1 || !getSize(width, height))
        return;
    // The mask's height covers all its frames, so a mask 512 high with 2 frames fits an image 256
    // high. copyPixels() indexes the mask by image coordinates without a further check and depends
    // on this match.
    if (mask->getWidth() == width && mask->getFrames() > 0 && mask->getHeight() / mask->getFrames() == height)
        m_companionMask = std::move(mask);
}

void ImageLoader::release()
{
    m_decoded = false;
    m_companionMask.reset();
    m_png.reset();
    m_jpeg.reset();
    m_source.reset();
}

// Compares the names byte for byte, so two spellings that differ in case count as different
// sources.
bool ImageLoader::isSameSource(const Loader& other) const
{
    const auto* image = dynamic_cast<const ImageLoader*>(&other);
    return image != nullptr && image->m_file.bytes() == m_file.bytes();
}

// Gives both formats one description, so the conversion loops need not know which library decoded.
// The pointers belong to the decoder state and are valid until release(); a null first means that
// nothing is decoded.
ImageLoader::Rows ImageLoader::decodedRows() const
{
    Rows rows;
    if (!m_decoded)
        return rows;
    if (m_png) {
        rows.first = m_png->pixels.get();
        rows.stride = m_png->rowBytes;
        rows.layout = m_png->layout;
        rows.palette = m_png->palette;
    } else if (m_jpeg) {
        rows.first = m_jpeg->pixels.data();
        rows.stride = m_jpeg->rowBytes;
        rows.layout = m_jpeg->info.output_components == 1 ? Layout::Grey : Layout::Rgb;
    }
    return rows;
}

bool ImageLoader::copyPixels(int width, int height, ImageData& data)
{
    const Rows rows = decodedRows();
    // A smaller size than the image's is allowed and copies its top left corner, since the rows
    // are stepped by their full stride.
    if (!rows.first || width < 0 || height < 0 || width > m_width || height > m_height)
        return false;
    if (width > data.getTextureWidth() || height > data.getTextureHeight())
        return false;
    if (!data.lock(ImageData::LockWrite))
        return false;
    uint32_t* target = data.getPixels();
    // The pitch is in bytes and may exceed the width, so target rows are stepped by it and not by
    // width.
    const int pitchPixels = data.getPitch() / 4;
    if (!target || pitchPixels < width) {
        // From the successful lock on, every way out has to unlock.
        data.unlock();
        return false;
    }
    const Mask* mask = m_companionMask.get();
    const uint8_t* alpha = mask ? mask->getData() : nullptr;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = rows.first + rows.stride * std::size_t(y);
        uint32_t* out = target + std::size_t(pitchPixels) * std::size_t(y);
        switch (rows.layout) {
        case Layout::Rgba:
            for (int x = 0; x < width; ++x, in += 4) {
                // R, G, B, A in memory is 0xAABBGGRR read little-endian: swap red and blue.
                uint32_t value;
                // memcpy because a row has no promised 4-byte alignment. For R 11, G 22, B 33, A
                // 80 in hex the word is 0x80332211; alpha and green stay as 0x80002200, blue moves
                // down to 0x33 and red up to 0x110000, giving 0x80112233.
                std::memcpy(&value, in, 4);
                out[x] = (value & 0xFF00FF00u) | (value >> 16 & 0xFFu) | (value & 0xFFu) << 16;
            }
            break;
        case Layout::Rgb:
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
            break;
        case Layout::Grey:
            // The multiplication repeats the grey in all three colour bytes: 0x7F becomes
            // 0x7F7F7F.
            for (int x = 0; x < width; ++x, ++in)
                out[x] = 0xFF000000u | uint32_t(*in) * 0x010101u;
            break;
        case Layout::GreyAlpha:
            for (int x = 0; x < width; ++x, in += 2)
                out[x] = uint32_t(in[1]) << 24 | uint32_t(in[0]) * 0x010101u;
            break;
        case Layout::Palette:
            // Transparency chunks are not applied: palette images are opaque.
            for (int x = 0; x < width; ++x, ++in) {
                const uint8_t* entry = rows.palette + std::size_t(*in) * 3;
                out[x] = 0xFF000000u | uint32_t(entry[0]) << 16 | uint32_t(entry[1]) << 8 | entry[2];
            }
            break;
        case Layout::None:
            break;
        }
        // Runs after the colour conversion and replaces whatever alpha the layout gave, including
        // that of an Rgba image.
        if (alpha) {
            const uint8_t* maskRow = alpha + std::size_t(mask->getWidth()) * std::size_t(y);
            for (int x = 0; x < width; ++x)
                out[x] = (out[x] & 0x00FFFFFFu) | uint32_t(maskRow[x]) << 24;
        }
    }
    return data.unlock();
}

std::vector<uint8_t> ImageLoader::extractMaskBytes() const
{
    std::vector<uint8_t> bytes;
    const Rows rows = decodedRows();
    if (!rows.first)
        return bytes;
    // Tightly packed whatever the stride of the decoded rows: in an image 4 wide, pixel (1, 1) is
    // byte 1 * 4 + 1 = 5. Each case below must write exactly one byte to keep that so.
    bytes.resize(std::size_t(m_width) * std::size_t(m_height));
    uint8_t* out = bytes.data();
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* in = rows.first + rows.stride * std::size_t(y);
        for (int x = 0; x < m_width; ++x) {
            switch (rows.layout) {
            case Layout::Rgba:
                *out++ = in[std::size_t(x) * 4 + 3];
                break;
            case Layout::Rgb:
                *out++ = in[std::size_t(x) * 3];
                break;
            case Layout::Grey:
                *out++ = in[x];
                break;
            case Layout::GreyAlpha:
                *out++ = in[std::size_t(x) * 2 + 1];
                break;
            case Layout::Palette:
                *out++ = rows.palette[std::size_t(in[x]) * 3];
                break;
            case Layout::None:
                *out++ = 0;
                break;
            }
        }
    }
    return bytes;
}

} // namespace Ovra
