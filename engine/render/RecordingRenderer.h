// RecordingRenderer: a renderer without a device that keeps every call it is given, for
// tests of the code that draws. Its image data and batch buffers live in main memory.
#pragma once

#include "render/PixelImageData.h"
#include "render/Renderer.h"
#include "render/iRenderTarget.h"

#include <vector>

namespace Ovra {

// Render-target data in main memory; what is drawn into it is not rasterised.
class RecordingTargetData : public PixelImageData, public iRenderTarget
{
public:
    RecordingTargetData(const utf8string& name, int width, int height, int textureWidth, int textureHeight,
                        Renderer* renderer);

    // Only counts, so purges and releases can be observed; the pixels stay in memory.
    void releaseDeviceObjects() override { ++m_releaseCount; }
    void releaseSurface() override {}
    void restoreSurface() override {}
    // There is no device surface that could be lost, hence the two empty methods above.
    bool hasSurface() override { return true; }
    std::shared_ptr<Graphics> createGraphics() override;

    int getReleaseCount() const { return m_releaseCount; }

private:
    int m_releaseCount = 0;
};

// The device state is a single flag: setDeviceLost raises it, restoreDevice lowers it, and in
// between draw records nothing and endScene returns false. Callers read the outcome from the
// public lists and the counters.
class RecordingRenderer : public Renderer
{
public:
    // One change of projection; screen tells setScreenProjection, which notes the back buffer
    // size, from setTargetProjection, which notes the size it was given.
    struct Projection
    {
        bool screen = false;
        float width = 0.0f;
        float height = 0.0f;
    };

    // No window is needed for messages: the base class tests m_window before it asks about
    // fullscreen.
    explicit RecordingRenderer(iRenderWindow* window = nullptr, int backBufferWidth = 1024,
                               int backBufferHeight = 768);

    int init() override;
    int restoreDevice() override;
    void setTargetProjection(float width, float height) override;
    void setScreenProjection() override;
    // Counted even while the device is lost; the loss shows in the result of endScene.
    void beginScene() override { ++m_sceneCount; }
    bool endScene() override { return !m_deviceLost; }
    void present() override { ++m_presentCount; }
    // Goes through restoreDevice, so a reset also raises the restore count and releases the
    // images.
    void reset() override { restoreDevice(); }
    bool isDeviceLost() override { return m_deviceLost; }
    // Answers from the flag alone and does not try to restore anything.
    bool checkDeviceLost() override { return m_deviceLost; }
    void setDeviceLost() override { m_deviceLost = true; }
    void setBlendMode(int mode) override;
    void setAlphaBlending(bool enabled) override { m_alphaBlending = enabled; }
    void clear(const Color& color, int flags) override;
    void draw(const DrawEntry& entry) override;
    std::shared_ptr<ImageData> createTextureData(const utf8string& name, int bufferMode, int width,
                                                 int height, bool clear) override;
    std::shared_ptr<ImageData> createRenderTargetData(const utf8string& name, int width, int height,
                                                      bool withAlpha, bool clear) override;
    std::shared_ptr<ImageData> captureBackBuffer() override;
    std::shared_ptr<Shader> createShader() override;
    void updateHardwareCursor() override { ++m_cursorUpdates; }

    // What was given, in order.
    std::vector<DrawEntry> draws;
    // Filled by direct calls of clear, lost device or not, and by clear entries passing through
    // draw.
    std::vector<Color> clears;
    std::vector<Projection> projections;
    int getBlendMode() const { return m_blendMode; }
    bool getAlphaBlending() const { return m_alphaBlending; }
    int getSceneCount() const { return m_sceneCount; }
    int getPresentCount() const { return m_presentCount; }
    int getRestoreCount() const { return m_restoreCount; }
    int getCursorUpdates() const { return m_cursorUpdates; }

private:
    int m_backBufferWidth;
    int m_backBufferHeight;
    int m_blendMode = BlendNormal;
    bool m_alphaBlending = true;
    bool m_deviceLost = false;
    int m_sceneCount = 0;
    int m_presentCount = 0;
    int m_restoreCount = 0;
    int m_cursorUpdates = 0;
};

} // namespace Ovra
