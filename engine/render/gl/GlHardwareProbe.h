// GlHardwareProbe: the hardware check's probe on OpenGL 3.3 core through SDL and libepoxy.
// It works in a hidden window of its own; after a passed check its context and compiled
// program can be left for the game's window and renderer, which then make neither again.
#pragma once

#include "render/iHardwareProbe.h"

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace Ovra {

class GlHardwareProbe : public iHardwareProbe
{
public:
    // The render test's textures: big enough for a mip chain, a render target and a read-back
    // at two places, small enough to cost nothing. The caps still ask for 1024.
    static constexpr int kTestSize = 16;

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
    void handOverToGame() override;

    // Deletes what was handed over and nobody took (at the application's end).
    static void dropHandedOver();
    // The program the read-back drew with; 0 before it or after the hand-over.
    unsigned getDrawingProgram() const { return m_program; }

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
    // The drawing program the read-back ran, kept for the game.
    unsigned m_program = 0;
    int m_projectionLocation = -1;
    int m_texturedLocation = -1;
    std::vector<uint32_t> m_texturePixels;
};

} // namespace Ovra
