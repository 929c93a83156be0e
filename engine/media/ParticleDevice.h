// ParticleDevice: the particle kit's graphics device over the engine's renderer. The kit's
// quads go into the batches of the Graphics an effect is drawing with, its bitmaps become
// textures shared by name while any frame of them is alive.
#pragma once

#include "core/Interface.h"
#include "media/particles/iDevice.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Ovra {

class Graphics;
class ImageData;
class ImageFrame;
class Renderer;

class ParticleDevice : public BaseObject, public Particles::iDevice
{
public:
    // The kit's vertices as bytes; the device reads them as QuadVertex records.
    class ParticleVertexBuffer : public Particles::iVertexBuffer
    {
    public:
        ParticleVertexBuffer(int count, int vertexSize);
        // Refuses (0) a write that would reach outside the buffer.
        int write(const void* source, int offset, int count) override;
        const unsigned char* bytes() const { return m_bytes.get(); }
        int byteSize() const { return m_byteSize; }
        int vertexSize() const { return m_vertexSize; }

    private:
        std::unique_ptr<unsigned char[]> m_bytes;
        int m_byteSize;
        int m_vertexSize;
    };

    class ParticleIndexBuffer : public Particles::iIndexBuffer
    {
    public:
        explicit ParticleIndexBuffer(int count);
        int lock() override { return 1; }
        int unlock() override { return 1; }
        uint16_t* indices() override { return m_indices.get(); }

    private:
        std::unique_ptr<uint16_t[]> m_indices;
    };

    // A texture handed to the kit: a frame over the shared image data.
    class ParticleImageData : public Particles::iTexture
    {
    public:
        explicit ParticleImageData(std::shared_ptr<ImageFrame> frame) : m_frame(std::move(frame)) {}
        const std::shared_ptr<ImageFrame>& getFrame() const { return m_frame; }

    private:
        std::shared_ptr<ImageFrame> m_frame;
    };

    // Textures are made with the renderer while it lives; without one none can be made.
    explicit ParticleDevice(const std::shared_ptr<Renderer>& renderer);
    ~ParticleDevice() override;
    ParticleDevice(const ParticleDevice&) = delete;
    ParticleDevice& operator=(const ParticleDevice&) = delete;

    // The Graphics the kit's drawing calls go to; set by an effect around its emitter's render
    // and cleared (null) afterwards. Without one the kit's draws do nothing.
    void setGraphics(Graphics* graphics) { m_graphics = graphics; }
    Graphics* getGraphics() const { return m_graphics; }
    // The frame the kit selected last; empty when none.
    const std::shared_ptr<ImageFrame>& getTexture() const { return m_texture; }

    int setRenderState(int state, int value) override;
    int setBlendFunc(int source, int destination) override;
    int createVertexBuffer(std::unique_ptr<Particles::iVertexBuffer>& out, int count, int vertexSize,
                           int usage, int pool) override;
    int createIndexBuffer(std::unique_ptr<Particles::iIndexBuffer>& out, int count, int usage,
                          int pool) override;
    int createTexture(const utf8string& name, std::unique_ptr<Particles::iTexture>& out,
                      const Particles::Bitmap* bitmap, int flags) override;
    bool isTextureMissing(const utf8string& name) override;
    int createBitmap(std::unique_ptr<Particles::Bitmap>& out, const uint32_t* pixels, int width, int height,
                     int format) override;
    int setTextureFilter(int filter) override;
    int setTexture(Particles::iTexture* texture) override;
    int drawQuads(Particles::iVertexBuffer* vertices, Particles::iIndexBuffer* indices, int quadCount,
                  int flags) override;
    int flush() override;

    // The engine blend mode of one of the kit's (source, destination) factor pairs.
    static int blendModeOf(int source, int destination);
    // A kit pixel or vertex colour (0xAABBGGRR) in the engine's order (0xAARRGGBB).
    static uint32_t toEngineColour(uint32_t kit)
    {
        return (kit & 0xFF00FF00u) | ((kit & 0x000000FFu) << 16) | ((kit >> 16) & 0x000000FFu);
    }

private:
    // The live image data cached under name; empty when there is none.
    std::shared_ptr<ImageData> cachedImageData(const std::string& name);
    // New image data of the bitmap with its one-texel border; empty when the renderer refuses.
    std::shared_ptr<ImageData> makeImageData(const utf8string& name, const Particles::Bitmap& bitmap);

    std::weak_ptr<Renderer> m_renderer;
    Graphics* m_graphics = nullptr;
    std::shared_ptr<ImageFrame> m_texture;
    // Libraries load (and make textures) on the resource loader's thread while effects look
    // textures up on the main thread.
    std::mutex m_cacheMutex;
    std::unordered_map<std::string, std::weak_ptr<ImageData>> m_cache;
};

} // namespace Ovra
