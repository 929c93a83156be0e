// GlHardwareProbe: the hardware check's probe on OpenGL 3.3 core through SDL and libepoxy.
// It works in a hidden window of its own and leaves nothing behind for the renderer.
#pragma once

#include "render/iHardwareProbe.h"

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace Ovra {

class GlHardwareProbe : public iHardwareProbe
{
public:
    static constexpr int kTestSize = 1024;

    GlHardwareProbe() = default;
    ~GlHardwareProbe() override;
    GlHardwareProbe(const GlHardwareProbe&) = delete;
    GlHardwareProbe& operator=(const GlHardwareProbe&) = delete;

    bool hasDisplayDriver() override;
    bool loadGraphicsLibrary() override;
    bool hasEntryPoints() override;
    bool createInstance() override;
    int getAdapterCount() override;
    bool getAdapterCaps(int adapter, AdapterCaps& caps) override;
    bool has32BitMode() override;
    bool isPalettedDisplay(int adapter) override;
    bool createDevice(int adapter) override;
    bool supportsRenderTargetFormat(int adapter) override;
    bool prepareDevice() override;
    bool createRenderTarget() override;
    bool getRenderTargetSurface() override;
    bool createStagingTexture() override;
    bool lockStagingTexture() override;
    bool unlockStagingTexture() override;
    bool updateRenderTarget() override;
    bool createTexture() override;
    bool lockTexture() override;
    bool unlockTexture() override;
    bool drawAndReadBack() override;
    void releaseTestObjects() override;

private:
    void release();

    bool m_video = false;
    bool m_library = false;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    unsigned m_vertexArray = 0;
    unsigned m_renderTarget = 0;
    unsigned m_framebuffer = 0;
    unsigned m_staging = 0;
    unsigned m_texture = 0;
    std::vector<uint32_t> m_texturePixels;
};

} // namespace Ovra
