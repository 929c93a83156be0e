// RenderTargetDataGL: image data that is also a render target: a texture behind a
// framebuffer, with a main-memory copy that is read back from it when locked.
#pragma once

#include "render/gl/TextureDataGL.h"
#include "render/iRenderTarget.h"

namespace Ovra {

class RenderTargetDataGL : public TextureDataGL, public iRenderTarget
{
public:
    RenderTargetDataGL(const utf8string& name, int width, int height, int textureWidth, int textureHeight,
                       RendererGL* renderer);
    ~RenderTargetDataGL() override;

    unsigned getTexture() override;
    // Keeps the pixels in main memory and frees texture and framebuffer; the next use makes
    // them again from that copy.
    void releaseDeviceObjects() override;
    void restoreDeviceObjects() override;
    void releaseAll() override;

    void onEndDraw() override { markDrawn(); }
    void releaseSurface() override { releaseDeviceObjects(); }
    void restoreSurface() override { restoreDeviceObjects(); }
    bool hasSurface() override;
    std::shared_ptr<Graphics> createGraphics() override;

    // The framebuffer, ready to draw into; 0 when it cannot be made. Main thread only.
    unsigned getFramebuffer();
    // The GPU holds pixels the main-memory copy lacks.
    void markDrawn() { m_drawn = true; }
    // Fills the main-memory copy as a back-buffer capture does.
    std::vector<uint32_t>& capturedPixels() { return pixelMemory(); }

protected:
    bool doLock(int flags) override;

private:
    void readBack();
    void releaseFramebuffer();

    unsigned m_framebuffer = 0;
    bool m_drawn = false;
};

} // namespace Ovra
