// Renderer: the engine's drawing device. The base class holds what no backend changes: the
// bound target, texture and shader, the screen graphics context, the registry of live image
// data with its time-based purge, and the status codes with their texts.
#pragma once

#include "core/Color.h"
#include "core/Interface.h"
#include "core/Mutex.h"
#include "core/OvVector.h"
#include "core/iMessageListener.h"
#include "core/utf8string.h"
#include "render/DrawEntry.h"

#include <cstdint>
#include <memory>

namespace Ovra {

class Graphics;
class Image;
class ImageData;
class IndexBuffer;
class Shader;
class VertexBuffer;
class iRenderTarget;
class iRenderWindow;

class Renderer : public BaseObject, public iMessageListener
{
public:
    enum Status
    {
        StatusNone = 0,
        StatusUnknown = 1,
        StatusLibraryMissing = 2,
        StatusNoWindow = 3,
        StatusNoCreateFunction = 4,
        StatusReinitFailed = 5,
        StatusNoDeviceObject = 6,
        StatusNoAdapters = 7,
        StatusNoDisplayMode = 8,
        StatusNoAcceleration = 9,
        StatusTextureTooSmall = 10,
        StatusNoFittingMode = 11,
        StatusNoAdapterId = 12,
        StatusCreateDeviceFailed = 13,
        StatusNoDevice = 14,
    };

    // The names the scene graph's "blendMode" key accepts, in this order.
    enum BlendMode
    {
        BlendNormal = 0,
        BlendAdditive = 1,
        BlendAdditiveIgnoreAlpha = 2,
        BlendMultiply = 3,
        BlendCopy = 4,
        BlendCopyColor = 5,
        BlendBuffer = 6,
    };
    static const char* const BlendModeNames[];

    enum ClearFlags
    {
        ClearTarget = 1,
        ClearDepth = 2,
    };

    // Window messages the renderer reacts to.
    enum WindowMessage
    {
        MessageFullscreenChanged = 514,
        MessageMinimizedChanged = 517,
        MessageWindowRestored = 519,
        MessageCursorChanged = 524,
    };

    // Image data older than this at a purge gives up its device memory.
    static constexpr int64_t PurgeAgeMs = 500;
    static constexpr int MaxTextureSide = 2048;

    // The window is borrowed and may be null.
    explicit Renderer(iRenderWindow* window);
    ~Renderer() override;

    virtual int init() = 0;
    virtual int restoreDevice() = 0;
    virtual void setTargetProjection(float width, float height) = 0;
    virtual void setScreenProjection() = 0;
    virtual void beginScene() = 0;
    // False when the device was found lost.
    virtual bool endScene() = 0;
    virtual void present() {}
    virtual void reset() = 0;
    virtual bool isDeviceLost() = 0;
    virtual bool checkDeviceLost() = 0;
    virtual void setDeviceLost() = 0;
    // Also makes (or drops) the screen graphics context drawing into it.
    virtual void setBackBufferTarget(std::shared_ptr<iRenderTarget> target);
    virtual void setBlendMode(int mode) = 0;
    virtual void setAlphaBlending(bool enabled) = 0;
    // Binds and selects the screen projection for the back buffer, the target's own otherwise.
    virtual void setRenderTarget(std::shared_ptr<iRenderTarget> target);
    // Stamps the data's last use with the renderer's time.
    virtual void setTexture(std::shared_ptr<ImageData> imageData);
    // Stamps the target's image data, when it is some, as used now.
    void noteUse(iRenderTarget* target);
    virtual void setPixelShader(std::shared_ptr<Shader> shader);
    virtual void clear(const Color& color, int flags) = 0;
    virtual void draw(const DrawEntry& entry) = 0;
    virtual std::shared_ptr<ImageData> createTextureData(const utf8string& name, int bufferMode, int width,
                                                         int height, bool clear) = 0;
    virtual std::shared_ptr<ImageData> createRenderTargetData(const utf8string& name, int width, int height,
                                                              bool withAlpha, bool clear) = 0;
    virtual std::shared_ptr<ImageData> captureBackBuffer() = 0;
    virtual std::shared_ptr<Shader> createShader() = 0;
    virtual void releaseDeviceImages();
    virtual void evictManagedResources() {}
    virtual void onQuadAdded(const DrawEntry&) {}
    virtual void updateHardwareCursor() {}

    // The text of a status code, "Unknown error." for codes without one.
    static const char* statusText(int status);

    // An image over new texture data (not cleared); empty when no data could be made.
    std::shared_ptr<Image> createImage(const utf8string& name, int bufferMode, int width, int height);
    // An image over new render-target data with alpha; empty when none could be made.
    std::shared_ptr<Image> createRenderTargetImage(const utf8string& name, int width, int height);
    // The first live registered data of that name, compared byte for byte.
    std::shared_ptr<ImageData> findImageData(const utf8string& name);
    static bool canCreateTexture(int width, int height);
    // Rounds a size to what the device accepts (square, powers of two).
    void adjustTextureSize(int& width, int& height) const;

    void registerImageData(const std::shared_ptr<ImageData>& imageData);
    // Also drops entries whose data is gone.
    void unregisterImageData(const ImageData* imageData);
    // Once per frame with the task manager's time: data unused for longer than PurgeAgeMs
    // releases its device objects.
    void purgeImageData(int64_t now);
    int getImageDataCount();
    void shutdown();

    void onMessage(const Message& message) override;

    // The window is about to go away: everything that lives on it is let go and the renderer
    // stops drawing. Whoever destroys the window calls this first.
    virtual void detachWindow() { m_window = nullptr; }

    bool isInitialized() const { return m_initialized; }
    bool hasSeparateAlphaBlend() const { return m_separateAlphaBlend; }
    void setSeparateAlphaBlend(bool on) { m_separateAlphaBlend = on; }
    bool getVsync() const { return m_vsync; }
    void setVsync(bool on) { m_vsync = on; }
    bool needsPow2Textures() const { return m_pow2Textures; }
    bool needsSquareTextures() const { return m_squareTextures; }
    void setTextureRules(bool pow2, bool square)
    {
        m_pow2Textures = pow2;
        m_squareTextures = square;
    }
    bool isWidescreenContent() const { return m_widescreenContent; }
    void setWidescreenContent(bool on) { m_widescreenContent = on; }
    bool hasZBuffer() const { return m_zBuffer; }
    void setZBuffer(bool on) { m_zBuffer = on; }
    bool getAlwaysPad() const { return m_alwaysPad; }
    void setAlwaysPad(bool on) { m_alwaysPad = on; }
    // What every screen frame starts from, drawn or not: the back buffer holds nothing
    // dependable after a present.
    const Color& getClearColor() const { return m_clearColor; }
    void setClearColor(const Color& color) { m_clearColor = color; }
    int getPixelShaderVersion() const { return m_pixelShaderVersion; }
    int getMaxTextureWidth() const { return m_maxTextureWidth; }
    int getMaxTextureHeight() const { return m_maxTextureHeight; }
    int getBatchVertexCount() const { return m_batchVertexCount; }
    void setBatchVertexCount(int count) { m_batchVertexCount = count; }
    int64_t getTime() const { return m_time; }

    const std::shared_ptr<iRenderTarget>& getBackBufferTarget() const { return m_backBufferTarget; }
    const std::shared_ptr<VertexBuffer>& getVertexBuffer() const { return m_vertexBuffer; }
    const std::shared_ptr<IndexBuffer>& getIndexBuffer() const { return m_indexBuffer; }
    const std::shared_ptr<Shader>& getCurrentShader() const { return m_currentShader; }
    const std::shared_ptr<iRenderTarget>& getCurrentTarget() const { return m_currentTarget; }
    const std::shared_ptr<ImageData>& getCurrentTexture() const { return m_currentTexture; }
    const std::shared_ptr<Graphics>& getScreenGraphics() const { return m_screenGraphics; }
    iRenderWindow* getWindow() const { return m_window; }

protected:
    // Live registered data, taken under the mutex.
    OvVector<std::shared_ptr<ImageData>> liveImageData();

    bool m_initialized = false;
    bool m_separateAlphaBlend = true;
    bool m_vsync = true;
    bool m_pow2Textures = false;
    bool m_squareTextures = false;
    bool m_widescreenContent = false;
    bool m_zBuffer = false;
    bool m_alwaysPad = false;
    Color m_clearColor = Color::Black;
    int m_pixelShaderVersion = 0;
    std::shared_ptr<iRenderTarget> m_backBufferTarget;
    std::shared_ptr<VertexBuffer> m_vertexBuffer;
    std::shared_ptr<IndexBuffer> m_indexBuffer;
    int m_maxTextureWidth = 2048;
    int m_maxTextureHeight = 2048;
    int m_batchVertexCount = 40000;
    std::shared_ptr<Shader> m_currentShader;
    std::shared_ptr<iRenderTarget> m_currentTarget;
    std::shared_ptr<ImageData> m_currentTexture;
    std::shared_ptr<Graphics> m_screenGraphics;

private:
    struct Entry
    {
        const ImageData* object = nullptr;
        std::weak_ptr<ImageData> ref;
    };
    OvVector<Entry> m_imageDataList;
    int64_t m_time = 0;
    std::unique_ptr<Mutex> m_mutex;
    iRenderWindow* m_window;
};

} // namespace Ovra
