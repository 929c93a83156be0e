// PixelImageData: image data in main memory.
#include "render/PixelImageData.h"

namespace Ovra {

// Holds one zeroed 32-bit value per texture pixel, with negative sides counted as zero, and
// publishes the row pitch on the first lock.
PixelImageData::PixelImageData(int flag, const utf8string& name, int width, int height, int textureWidth,
                               int textureHeight, Renderer* renderer)
    : ImageData(flag, name, width, height, textureWidth, textureHeight, renderer),
      m_pixels(static_cast<size_t>(textureWidth > 0 ? textureWidth : 0) *
               (textureHeight > 0 ? textureHeight : 0))
{}

bool PixelImageData::doLock(int)
{
    // Failing here keeps Lockable's count at zero.
    if (m_pixels.empty())
        return false;
    setPitch(getTextureWidth() * 4);
    return true;
}

bool PixelImageData::doUnlock()
{
    return true;
}

} // namespace Ovra
