// TextureDataGL: image data over a GL texture. The pixels stay in main memory (0xAARRGGBB)
// and reach the texture, converted on upload, the next time the texture is used after a write.
#pragma once

#include "render/PixelImageData.h"

#include <atomic>

namespace Ovra {

class RendererGL;

class TextureDataGL : public PixelImageData
{
public:
    TextureDataGL(int flag, const utf8string& name, int width, int height, int textureWidth,
                  int textureHeight, RendererGL* renderer);
    ~TextureDataGL() override;

    // The texture with the latest pixels; made when missing. Main thread only.
    virtual unsigned getTexture();
    void releaseAll() override { releaseTexture(); }
    void detachRenderer() override
    {
        PixelImageData::detachRenderer();
        m_rendererGL = nullptr;
    }
    bool hasTexture() const { return m_texture != 0; }

protected:
    bool doUnlock() override;
    // Makes the texture and uploads the pixels; false when GL refused.
    bool createTexture();
    void uploadPixels();
    void releaseTexture();
    RendererGL* rendererGL() const { return m_rendererGL; }

    unsigned m_texture = 0;
    std::atomic<bool> m_pixelsChanged{true};

private:
    RendererGL* m_rendererGL;
};

} // namespace Ovra
