// PixelImageData: image data whose pixels live in main memory, one row per texture row;
// device backends add their texture on top and copy the pixels over when they change.
#pragma once

#include "render/ImageData.h"

#include <vector>

namespace Ovra {

class PixelImageData : public ImageData
{
public:
    PixelImageData(int flag, const utf8string& name, int width, int height, int textureWidth,
                   int textureHeight, Renderer* renderer);

    uint32_t* getPixels() override { return isLocked() ? m_pixels.data() : nullptr; }

protected:
    bool doLock(int flags) override;
    bool doUnlock() override;
    // The pixels whatever the lock state, for the backend's own copies.
    std::vector<uint32_t>& pixelMemory() { return m_pixels; }

private:
    std::vector<uint32_t> m_pixels;
};

} // namespace Ovra
