// RendererGL: the renderer on OpenGL 3.3 core: display-mode choice and letterbox, one batched
// vertex and index buffer, blend modes, textures and framebuffer render targets.
#pragma once

#include "core/Mutex.h"
#include "render/DisplayModes.h"
#include "render/FramePacer.h"
#include "render/Renderer.h"

#include <memory>
#include <thread>
#include <vector>

namespace Ovra {

class MessageSender;
class VertexBufferGL;
class IndexBufferGL;

class RendererGL : public Renderer
{
public:
    // Both are borrowed; either may be null.
    RendererGL(iRenderWindow* window, MessageSender* messageSender);
    ~RendererGL() override;

    int init() override;
    // GL has no lost device: this rebuilds the batch objects and the presentation and succeeds.
    int restoreDevice() override;
    void setTargetProjection(float width, float height) override;
    void setScreenProjection() override;
    void beginScene() override;
    bool endScene() override;
    // Swaps, keeps at most two frames in flight, then sends message 1794.
    void present() override;
    void reset() override { restoreDevice(); }
    bool isDeviceLost() override { return m_deviceLost; }
    bool checkDeviceLost() override { return m_deviceLost; }
    void setDeviceLost() override { m_deviceLost = true; }
    void setBlendMode(int mode) override;
    void setAlphaBlending(bool enabled) override;
    void setRenderTarget(std::shared_ptr<iRenderTarget> target) override;
    void setPixelShader(std::shared_ptr<Shader> shader) override;
    void clear(const Color& color, int flags) override;
    void draw(const DrawEntry& entry) override;
    std::shared_ptr<ImageData> createTextureData(const utf8string& name, int bufferMode, int width,
                                                 int height, bool clear) override;
    std::shared_ptr<ImageData> createRenderTargetData(const utf8string& name, int width, int height,
                                                      bool withAlpha, bool clear) override;
    std::shared_ptr<ImageData> captureBackBuffer() override;
    std::shared_ptr<Shader> createShader() override;
    void updateScreenProjection();
    // Frees every GL object and the context while the window still holds it.
    void detachWindow() override;
    bool hasContext() const { return m_hasContext; }

    const DisplayModeRecord& getChosenMode() const { return m_chosenMode; }
    // What the game is laid out in: the chosen mode with the drawable's size, which is the
    // display's only when the window system granted the whole of it.
    const DisplayModeRecord& getFrame() const { return m_frame; }
    const LetterboxTransform& getLetterbox() const { return m_letterbox; }
    // The back buffer's size: the window's drawable (the chosen mode's without a window).
    int getBackBufferWidth() const;
    int getBackBufferHeight() const;
    // GL draw calls made since the last present.
    int getDrawCallsThisFrame() const { return m_drawCalls; }
    int getDrawCallsLastFrame() const { return m_drawCallsLastFrame; }
    // Presented frames the driver has not finished yet.
    int getFramesInFlight() const { return m_framePacer.getFramesInFlight(); }
    const VertexBufferGL* getVertexBufferGL() const { return m_vertexBufferGL.get(); }

    // GL objects may be dropped on any thread; they are deleted on the drawing thread.
    void deleteTexture(unsigned texture);
    void deleteFramebuffer(unsigned framebuffer);
    // A texture binding changed behind the renderer's back.
    void forgetBoundTexture() { m_boundTexture = ~0u; }
    // Only the thread that owns the context may make GL calls.
    bool onDrawingThread() const { return std::this_thread::get_id() == m_drawingThread; }

    static void makeOrthoProjection(float width, float height, float originX, float originY, float out[16]);

private:
    int selectDisplayMode();
    bool createProgram();
    void setDefaultStates();
    void createBatchObjects();
    void releaseBatchObjects();
    void setTextureStages(bool textured);
    void applyProjection(const float matrix[16]);
    void bindFramebuffer(unsigned framebuffer, int width, int height);
    void fillLetterboxBars();
    void deletePending();
    void releaseContext();
    // The drawable is no longer the size the frame was laid out for.
    bool drawableResized() const;

    MessageSender* m_messageSender;
    bool m_hasContext = false;
    DisplayModeRecord m_chosenMode;
    DisplayModeRecord m_frame;
    LetterboxTransform m_letterbox;
    float m_screenProjection[16] = {};
    bool m_deviceLost = false;
    std::shared_ptr<VertexBufferGL> m_vertexBufferGL;
    std::shared_ptr<IndexBufferGL> m_indexBufferGL;

    // Cached states.
    unsigned m_srcBlend = 0;
    unsigned m_destBlend = 0;
    unsigned m_alphaBlendOp = 0;
    bool m_separateAlphaOn = false;
    bool m_untexturedStages = false;
    bool m_alphaBlendOn = true;
    unsigned m_boundTexture = ~0u;

    unsigned m_program = 0;
    unsigned m_vertexArray = 0;
    int m_projectionLocation = -1;
    int m_texturedLocation = -1;
    int m_drawCalls = 0;
    int m_drawCallsLastFrame = 0;

    std::unique_ptr<iFrameFences> m_frameFences;
    FramePacer m_framePacer;

    std::thread::id m_drawingThread;
    std::unique_ptr<Mutex> m_pendingMutex;
    std::vector<unsigned> m_pendingTextures;
    std::vector<unsigned> m_pendingFramebuffers;
};

} // namespace Ovra
