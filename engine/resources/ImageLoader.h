// ImageLoader: decodes a PNG or JPEG file from the archives and writes its pixels into
// texture data as 0xAARRGGBB. A "<name>_.png" file of the same size beside the image
// supplies its alpha channel.
#pragma once

#include "core/utf8string.h"
#include "render/Renderer.h"
#include "resources/Loader.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Ovra {

class ArchiveFile;
class ImageData;
class Mask;

class ImageLoader : public Loader
{
public:
    // No image or mask is decoded past this side, the largest texture the renderer makes:
    // the game's largest art is 1024 x 768, and 2048 x 2048 bounds a decode at 16 MiB of
    // rows. Headers of larger files still answer their size, so callers can say why.
    static constexpr int MaxDecodedSide = Renderer::MaxTextureSide;
    static bool canDecode(int width, int height)
    {
        return width > 0 && height > 0 && width <= MaxDecodedSide && height <= MaxDecodedSide;
    }

    explicit ImageLoader(const utf8string& file);
    ~ImageLoader() override;
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    bool open() override;
    bool decode() override;
    void release() override;
    // Another ImageLoader of a byte-identical file name.
    bool isSameSource(const Loader& other) const override;

    // Opens the file and answers the header's size.
    bool getSize(int& width, int& height);
    // decode() fails, with a log line, when the size is not canDecode's.
    // Writes width x height decoded pixels into the data, write-locked for the time;
    // false when nothing is decoded, the size exceeds the image or the data, or the lock fails.
    bool copyPixels(int width, int height, ImageData& data);
    // One byte per decoded pixel, row by row: the alpha of pixels that have alpha, the red
    // value of colour pixels, the grey value, the red value of a palette entry. Empty
    // when nothing is decoded.
    std::vector<uint8_t> extractMaskBytes() const;

    const utf8string& getFile() const { return m_file; }
    bool isDecoded() const { return m_decoded; }
    const std::shared_ptr<Mask>& getCompanionMask() const { return m_companionMask; }
    // The companion alpha file of an image: the name without extension and "_.png".
    static utf8string companionName(const utf8string& file);

private:
    struct PngState;
    struct JpegState;
    enum class Layout
    {
        None,
        Palette,
        Grey,
        GreyAlpha, // G, A
        Rgb,
        Rgba, // swapped into A, R, G, B while copying, in one pass

    };
    struct Rows
    {
        const uint8_t* first = nullptr;
        std::size_t stride = 0;
        Layout layout = Layout::None;
        const uint8_t* palette = nullptr; // 256 entries of R, G, B
    };

    bool openPng();
    bool openJpeg();
    bool decodePng();
    bool decodeJpeg();
    void findCompanionMask();
    Rows decodedRows() const;

    utf8string m_file;
    std::shared_ptr<ArchiveFile> m_source;
    bool m_decoded = false;
    std::shared_ptr<Mask> m_companionMask;
    std::unique_ptr<PngState> m_png;
    std::unique_ptr<JpegState> m_jpeg;
    int m_width = 0;
    int m_height = 0;
};

} // namespace Ovra
