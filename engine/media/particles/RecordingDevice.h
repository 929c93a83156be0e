// RecordingDevice: a particle device without graphics that keeps what it is asked, for tests
// of the kit and of code that drives it. Like a real device it keeps a texture's picture by
// name while a texture of that name is alive.
#pragma once

#include "media/particles/iDevice.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ovra::Particles {

class RecordingDevice : public iDevice
{
public:
    // The picture of a texture name: the bitmap's pixels when it was made.
    struct Picture
    {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
    };
    struct Draw
    {
        std::shared_ptr<const Picture> picture; // null when drawn untextured
        int renderStateAlpha = -1;
        int blendSource = -1;
        int blendDestination = -1;
        std::vector<QuadVertex> vertices;    // 4 per quad, decoded from the buffer's bytes
        std::vector<uint8_t> firstQuadBytes; // the first quad's 112 bytes as the kit wrote them
        std::vector<uint16_t> indices;       // the index buffer's first 6 per quad
    };

    int setRenderState(int state, int value) override;
    int setBlendFunc(int source, int destination) override;
    int createVertexBuffer(std::unique_ptr<iVertexBuffer>& out, int count, int vertexSize, int usage,
                           int pool) override;
    int createIndexBuffer(std::unique_ptr<iIndexBuffer>& out, int count, int usage, int pool) override;
    int createTexture(const utf8string& name, std::unique_ptr<iTexture>& out, const Bitmap* bitmap,
                      int flags) override;
    bool isTextureMissing(const utf8string& name) override;
    int createBitmap(std::unique_ptr<Bitmap>& out, const uint32_t* pixels, int width, int height,
                     int format) override;
    int setTextureFilter(int filter) override;
    int setTexture(iTexture* texture) override;
    int drawQuads(iVertexBuffer* vertices, iIndexBuffer* indices, int quadCount, int flags) override;
    int flush() override;

    // Every call by name, in order ("setBlendFunc 4 1", "drawQuads 3", ...).
    std::vector<std::string> calls;
    std::vector<Draw> draws;
    // Pictures made from drawn pixels, by texture name, counted per name.
    std::map<std::string, int> picturesMade;
    int vertexBuffersMade = 0;
    int indexBuffersMade = 0;
    // How much is kept: long runs (fuzzing, benchmarks) keep the call lines or nothing.
    enum class Keep
    {
        Everything,
        Calls,
        Nothing,
    };
    Keep keep = Keep::Everything;

    // The picture alive under a name; null when none.
    std::shared_ptr<const Picture> picture(const std::string& name) const;

private:
    void note(const std::string& call)
    {
        if (keep != Keep::Nothing)
            calls.push_back(call);
    }

    std::map<std::string, std::weak_ptr<const Picture>> m_cache;
    std::shared_ptr<const Picture> m_texture;
    int m_renderStateAlpha = -1;
    int m_blendSource = -1;
    int m_blendDestination = -1;
};

} // namespace Ovra::Particles
