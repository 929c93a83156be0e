// ImageData: renderer-owned pixel memory.
#include "render/ImageData.h"

#include "render/Renderer.h"

#include <atomic>

namespace Ovra {

namespace {

// Image data is made and dropped on the loading thread as well as the main one.
std::atomic<int64_t> g_liveBytes{0};

// Widens to 64 bits before multiplying, so large textures do not overflow int. A side of zero or
// less counts as no bytes; constructor and destructor both use this, which keeps the total
// balanced.
int64_t pixelBytes(int textureWidth, int textureHeight)
{
    return textureWidth > 0 && textureHeight > 0 ? int64_t{textureWidth} * textureHeight * 4 : 0;
}

} // namespace

ImageData::ImageData(int flag, const utf8string& name, int width, int height, int textureWidth,
                     int textureHeight, Renderer* renderer)
    : m_flag(static_cast<uint8_t>(flag)), m_width(width), m_height(height), m_textureWidth(textureWidth),
      m_textureHeight(textureHeight), m_renderer(renderer), m_name(name)
{
    (void)m_spareFlag;
    if (m_renderer)
        m_lastUsed = m_renderer->getTime();
    g_liveBytes += pixelBytes(m_textureWidth, m_textureHeight);
}

ImageData::~ImageData()
{
    g_liveBytes -= pixelBytes(m_textureWidth, m_textureHeight);
    // After detachRenderer the pointer is null, and the data is destroyed without calling into the
    // renderer.
    if (m_renderer)
        m_renderer->unregisterImageData(this);
}

int64_t ImageData::liveBytes()
{
    return g_liveBytes.load();
}

void ImageData::clearToTransparentWhite()
{
    if (!lock(LockWrite))
        return;
    uint8_t* base = reinterpret_cast<uint8_t*>(getPixels());
    if (base) {
        // A picture 100 wide in a texture 128 wide clears 101 columns; one that fills its texture
        // gets no extra column, which would lie outside it.
        const int columns = m_width + (m_textureWidth > m_width ? 1 : 0);
        const int rows = m_height + (m_textureHeight > m_height ? 1 : 0);
        for (int y = 0; y < rows; ++y) {
            // Rows are stepped in bytes by the pitch, which need not equal the width times 4.
            uint32_t* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(m_pitch) * y);
            for (int x = 0; x < columns; ++x)
                row[x] = 0x00FFFFFFu;
        }
    }
    unlock();
}

} // namespace Ovra
