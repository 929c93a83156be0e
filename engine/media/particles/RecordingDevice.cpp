// RecordingDevice: device objects in main memory and the record of the calls.
#include "media/particles/RecordingDevice.h"

#include <algorithm>
#include <cstring>

namespace Ovra::Particles {

namespace {

// Stands in for a graphics device by keeping buffers as plain vectors and pictures as shared pixel
// copies. Calls are noted first and then carried out, so refused ones show up in the record too.
// State set by setRenderState, setBlendFunc and setTexture is held until drawQuads copies it, with
// the vertices, into a Draw. The cache holds pictures weakly: textures, the currently set texture
// and recorded draws are what keep them alive.
class MemoryVertexBuffer : public iVertexBuffer
{
public:
    explicit MemoryVertexBuffer(std::size_t bytes) : m_bytes(bytes) {}
    int write(const void* source, int offset, int count) override
    {
        // A kit writing past what it asked for is a fault the tests must see.
        if (offset < 0 || count < 0 ||
            static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > m_bytes.size())
            return -1;
        // The check adds as size_t, so two large ints cannot overflow. In a buffer of 112 bytes,
        // 28 bytes at offset 84 just fit, while at 85 they are refused.
        std::memcpy(m_bytes.data() + offset, source, static_cast<std::size_t>(count));
        return 0;
    }
    std::vector<uint8_t> m_bytes;
};

class MemoryIndexBuffer : public iIndexBuffer
{
public:
    explicit MemoryIndexBuffer(std::size_t count) : m_indices(count) {}
    int lock() override { return 1; }
    int unlock() override { return 1; }
    uint16_t* indices() override { return m_indices.data(); }
    std::vector<uint16_t> m_indices;
};

class PictureTexture : public iTexture
{
public:
    explicit PictureTexture(std::shared_ptr<const RecordingDevice::Picture> picture)
        : m_picture(std::move(picture))
    {}
    // A strong reference: letting go of the last holder makes the name count as missing again.
    std::shared_ptr<const RecordingDevice::Picture> m_picture;
};

} // namespace

int RecordingDevice::setRenderState(int state, int value)
{
    note("setRenderState " + std::to_string(state) + " " + std::to_string(value));
    // Only this state is copied into draws; others appear just in the call lines.
    if (state == RenderStateAlpha)
        m_renderStateAlpha = value;
    return 1;
}

int RecordingDevice::setBlendFunc(int source, int destination)
{
    note("setBlendFunc " + std::to_string(source) + " " + std::to_string(destination));
    m_blendSource = source;
    m_blendDestination = destination;
    return 1;
}

int RecordingDevice::createVertexBuffer(std::unique_ptr<iVertexBuffer>& out, int count, int vertexSize, int,
                                        int)
{
    note("createVertexBuffer " + std::to_string(count) + " " + std::to_string(vertexSize));
    // A refused request leaves out as it was and is not counted in vertexBuffersMade.
    if (count <= 0 || vertexSize <= 0)
        return 0;
    out = std::make_unique<MemoryVertexBuffer>(static_cast<std::size_t>(count) *
                                               static_cast<std::size_t>(vertexSize));
    ++vertexBuffersMade;
    return 1;
}

int RecordingDevice::createIndexBuffer(std::unique_ptr<iIndexBuffer>& out, int count, int, int)
{
    note("createIndexBuffer " + std::to_string(count));
    if (count <= 0)
        return 0;
    out = std::make_unique<MemoryIndexBuffer>(static_cast<std::size_t>(count));
    ++indexBuffersMade;
    return 1;
}

int RecordingDevice::createTexture(const utf8string& name, std::unique_ptr<iTexture>& out,
                                   const Bitmap* bitmap, int)
{
    note("createTexture " + name.bytes());
    if (!bitmap)
        return 0;
    // Looking up a new name adds an empty entry, which isTextureMissing and picture() treat as no
    // picture. The locked pointer keeps a found picture alive for the rest of the call.
    std::shared_ptr<const Picture> picture = m_cache[name.bytes()].lock();
    // A living picture wins: the bitmap's pixels are then ignored, even if they were drawn.
    if (!picture) {
        if (!bitmap->pixels())
            return 0; // the kit skipped drawing a picture nobody has
        auto made = std::make_shared<Picture>();
        made->width = bitmap->width();
        made->height = bitmap->height();
        // Copied because the bitmap only points at the caller's pixels, and createTextures reuses
        // that memory for its next recipe.
        made->pixels.assign(bitmap->pixels(),
                            bitmap->pixels() + std::size_t(bitmap->width()) * std::size_t(bitmap->height()));
        picture = made;
        m_cache[name.bytes()] = picture;
        ++picturesMade[name.bytes()];
    }
    out = std::make_unique<PictureTexture>(picture);
    return 1;
}

bool RecordingDevice::isTextureMissing(const utf8string& name)
{
    auto found = m_cache.find(name.bytes());
    // Entries stay after their picture is gone, so finding the name is not enough.
    return found == m_cache.end() || found->second.expired();
}

int RecordingDevice::createBitmap(std::unique_ptr<Bitmap>& out, const uint32_t* pixels, int width, int height,
                                  int format)
{
    note("createBitmap " + std::to_string(width) + " " + std::to_string(height) +
         (pixels ? " drawn" : " skipped"));
    out = std::make_unique<Bitmap>(pixels, width, height, format);
    return 1;
}

int RecordingDevice::setTextureFilter(int filter)
{
    note("setTextureFilter " + std::to_string(filter));
    return 1;
}

int RecordingDevice::setTexture(iTexture* texture)
{
    note(texture ? "setTexture" : "setTexture none");
    auto* known = dynamic_cast<PictureTexture*>(texture);
    // Null and textures of another class both end up as no picture. Holding the picture here keeps
    // it alive until the next setTexture, even if its texture is destroyed first.
    m_texture = known ? known->m_picture : nullptr;
    return 1;
}

int RecordingDevice::drawQuads(iVertexBuffer* vertices, iIndexBuffer* indices, int quadCount, int)
{
    note("drawQuads " + std::to_string(quadCount));
    // In the other modes this answers 1 without looking at the buffers.
    if (keep != Keep::Everything)
        return 1;
    auto* buffer = dynamic_cast<MemoryVertexBuffer*>(vertices);
    // Three quads need 3 * 4 * 28 = 336 bytes. The count is tested for zero and below before its
    // conversion, which would turn a negative into a huge size.
    if (!buffer || quadCount <= 0 || std::size_t(quadCount) * 4 * sizeof(QuadVertex) > buffer->m_bytes.size())
        return 0;
    Draw draw;
    draw.picture = m_texture;
    draw.renderStateAlpha = m_renderStateAlpha;
    draw.blendSource = m_blendSource;
    draw.blendDestination = m_blendDestination;
    draw.vertices.resize(std::size_t(quadCount) * 4);
    // A copy, so that later writes to the buffer leave recorded draws unchanged.
    std::memcpy(draw.vertices.data(), buffer->m_bytes.data(), draw.vertices.size() * sizeof(QuadVertex));
    // At least one quad is present after the check above, so these 112 bytes exist.
    draw.firstQuadBytes.assign(buffer->m_bytes.begin(), buffer->m_bytes.begin() + 4 * sizeof(QuadVertex));
    if (auto* index = dynamic_cast<MemoryIndexBuffer*>(indices)) {
        // An index buffer with fewer than 6 entries per quad gives what it has, rather than being
        // read past its end.
        const std::size_t n = std::min(index->m_indices.size(), std::size_t(quadCount) * 6);
        draw.indices.assign(index->m_indices.begin(),
                            index->m_indices.begin() + static_cast<std::ptrdiff_t>(n));
    }
    draws.push_back(std::move(draw));
    return 1;
}

int RecordingDevice::flush()
{
    note("flush");
    return 1;
}

std::shared_ptr<const RecordingDevice::Picture> RecordingDevice::picture(const std::string& name) const
{
    // find, unlike the [] in createTexture, adds no entry and works in a const method.
    auto found = m_cache.find(name);
    return found == m_cache.end() ? nullptr : found->second.lock();
}

} // namespace Ovra::Particles
