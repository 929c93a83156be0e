// ImageData: a block of 32-bit 0xAARRGGBB pixel memory the renderer owns (a texture or a
// render target), locked to be read or written, and stamped when the renderer binds it.
#pragma once

#include "core/Interface.h"
#include "core/utf8string.h"
#include "render/Lockable.h"

#include <cstdint>

namespace Ovra {

class Renderer;

class ImageData : public Lockable, public BaseObject
{
public:
    enum Kind
    {
        KindRenderTarget = 0,
        KindTexture = 1,
    };

    // Copies the renderer's time into lastUsed when a renderer is given.
    ImageData(int flag, const utf8string& name, int width, int height, int textureWidth, int textureHeight,
              Renderer* renderer);
    // Leaves the renderer's list of image data.
    ~ImageData() override;

    // The pixel bytes of every image data alive in the process, at the texture's size: what
    // the renderer holds in main memory for them, once more for a software driver's textures.
    static int64_t liveBytes();

    // Frees device memory that can be made again from the main-memory copy.
    virtual void releaseDeviceObjects() {}
    virtual void restoreDeviceObjects() {}
    // Frees every device object.
    virtual void releaseAll() {}
    // Whether hit bits may be built from the pixels.
    virtual bool canBuildHitBits() const { return true; }
    // The first pixel while locked, else null.
    virtual uint32_t* getPixels() = 0;
    // The renderer is going away: the data stops reaching back into it.
    virtual void detachRenderer() { m_renderer = nullptr; }

    // Sets every pixel of the picture to transparent white, plus one more column and row where
    // the texture is larger, so filtering at the edge does not pull in stray colours.
    void clearToTransparentWhite();

    int getBytesPerPixel() const { return m_bytesPerPixel; }
    int getPitch() const { return m_pitch; }
    int getFlag() const { return m_flag; }
    bool isTextureData() const { return m_flag == KindTexture; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getTextureWidth() const { return m_textureWidth; }
    int getTextureHeight() const { return m_textureHeight; }
    bool hasAlpha() const { return m_hasAlpha; }
    void setHasAlpha(bool hasAlpha) { m_hasAlpha = hasAlpha; }
    int64_t getLastUsed() const { return m_lastUsed; }
    void setLastUsed(int64_t time) { m_lastUsed = time; }
    Renderer* getRenderer() const { return m_renderer; }
    const utf8string& getName() const { return m_name; }

protected:
    void setPitch(int pitch) { m_pitch = pitch; }

private:
    int m_bytesPerPixel = 4;
    int m_pitch = 0;
    uint8_t m_flag;
    uint8_t m_spareFlag = 0;
    int m_width;
    int m_height;
    int m_textureWidth;
    int m_textureHeight;
    bool m_hasAlpha = true;
    int64_t m_lastUsed = 0;
    Renderer* m_renderer;
    utf8string m_name;
};

} // namespace Ovra
