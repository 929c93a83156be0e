// iHardwareProbe: the questions and test operations of the hardware check, one per step,
// so that the check's order, levels and codes stay independent of the graphics library.
#pragma once

namespace Ovra {

struct AdapterCaps
{
    int maxTextureWidth = 0;
    int maxTextureHeight = 0;
};

class iHardwareProbe
{
public:
    virtual ~iHardwareProbe() = default;

    // A real display driver is in use.
    virtual bool hasDisplayDriver() = 0;
    // The graphics library can be loaded.
    virtual bool loadGraphicsLibrary() = 0;

    // The adapter scan.
    virtual bool hasEntryPoints() = 0;
    virtual bool createInstance() = 0;
    virtual int getAdapterCount() = 0;
    virtual bool getAdapterCaps(int adapter, AdapterCaps& caps) = 0;
    // Some display mode of the primary display has 32 bits per pixel.
    virtual bool has32BitMode() = 0;
    // The adapter's current display format is an 8-bit palette.
    virtual bool isPalettedDisplay(int adapter) = 0;
    // Makes the adapter's test device the current one.
    virtual bool createDevice(int adapter) = 0;
    // 32-bit RGBA textures can be rendered to on the adapter.
    virtual bool supportsRenderTargetFormat(int adapter) = 0;
    // Sets the test device's blending and filtering state and clears its target.
    virtual bool prepareDevice() = 0;

    // The render test on the current device, 1024 x 1024 RGBA textures with mip chains.
    virtual bool createRenderTarget() = 0;
    virtual bool getRenderTargetSurface() = 0;
    // The staging texture the CPU writes (with its level-0 surface).
    virtual bool createStagingTexture() = 0;
    virtual bool lockStagingTexture() = 0;
    virtual bool unlockStagingTexture() = 0;
    // Copies the staging texture into the render target.
    virtual bool updateRenderTarget() = 0;
    // A texture drawn from, written by the CPU.
    virtual bool createTexture() = 0;
    virtual bool lockTexture() = 0;
    virtual bool unlockTexture() = 0;
    // Draws the texture into the render target and reads the target back.
    virtual bool drawAndReadBack() = 0;
    // Releases what the render test made; the device stays.
    virtual void releaseTestObjects() = 0;

    // After a passed check: what the probe made that the game would make again (the device,
    // the compiled drawing program) is left for the game's window and renderer.
    virtual void handOverToGame() {}
};

} // namespace Ovra
