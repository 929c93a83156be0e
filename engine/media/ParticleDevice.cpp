// ParticleDevice: the kit's buffers, bitmaps and textures, and its quads turned into batch
// entries of the Graphics an effect draws with.
#include "media/ParticleDevice.h"

#include "render/BatchBuffer.h"
#include "render/Graphics.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/Renderer.h"

#include <cstring>
#include <new>

namespace Ovra {

namespace {

// The kit's factor pairs and the blend modes they draw as; any other pair blends normally.
struct BlendPair
{
    // Source and destination are compared as a pair, so the same two factors the other way round
    // do not match.
    int source;
    int destination;
    int mode;
};
constexpr BlendPair kBlendPairs[] = {
    {Particles::BlendOne, Particles::BlendOne, Renderer::BlendAdditiveIgnoreAlpha},
    {Particles::BlendOne, Particles::BlendZero, Renderer::BlendCopy},
    {Particles::BlendDestColour, Particles::BlendZero, Renderer::BlendMultiply},
    {Particles::BlendSourceAlpha, Particles::BlendOne, Renderer::BlendAdditive},
};

// The distance between two vertices in the kit's buffers, and the only vertex size drawQuads
// accepts.
constexpr int kQuadVertexBytes = static_cast<int>(sizeof(Particles::QuadVertex));

// A kit colour times the drawing colour's bytes (x / 256 per channel), in the engine's order.
uint32_t modulate(uint32_t kit, uint32_t colour)
{
    // The two colours store their channels differently: the kit has red in the low byte and blue
    // in bits 16 to 23, the engine the reverse, while alpha and green lie alike. Dividing by 256
    // loses a little: 255 times 255 gives 254.
    const uint32_t a = ((kit >> 24) * (colour >> 24)) >> 8;
    const uint32_t r = ((kit & 0xFFu) * ((colour >> 16) & 0xFFu)) >> 8;
    const uint32_t g = (((kit >> 8) & 0xFFu) * ((colour >> 8) & 0xFFu)) >> 8;
    const uint32_t b = (((kit >> 16) & 0xFFu) * (colour & 0xFFu)) >> 8;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace

// ----- Device objects -----------------------------------------------------------------------

ParticleDevice::ParticleVertexBuffer::ParticleVertexBuffer(int count, int vertexSize)
    : m_bytes(new unsigned char[static_cast<size_t>(count) * static_cast<size_t>(vertexSize)]()),
      m_byteSize(count * vertexSize), m_vertexSize(vertexSize)
{}

int ParticleDevice::ParticleVertexBuffer::write(const void* source, int offset, int count)
{
    // The count is compared with the room left, so offset plus count is never formed and cannot
    // overflow. In a buffer of 112 bytes a write of 29 bytes at offset 84 is skipped, as only 28
    // remain. The result is 0 either way.
    if (!source || offset < 0 || count < 0 || count > m_byteSize - offset)
        return 0;
    std::memcpy(m_bytes.get() + offset, source, static_cast<size_t>(count));
    return 0;
}

// The indices start at zero and only serve the kit: drawQuads writes its own into the batch.
ParticleDevice::ParticleIndexBuffer::ParticleIndexBuffer(int count) : m_indices(new uint16_t[count]())
{}

// ----- Device -------------------------------------------------------------------------------

ParticleDevice::ParticleDevice(const std::shared_ptr<Renderer>& renderer) : m_renderer(renderer)
{}

ParticleDevice::~ParticleDevice() = default;

// Only the alpha state has a counterpart here; it sets the flag that drawQuads consults for the
// blend modes without a rule of their own. Other states, and calls while no Graphics is set, are
// accepted without effect.
int ParticleDevice::setRenderState(int state, int value)
{
    if (m_graphics && state == Particles::RenderStateAlpha)
        m_graphics->setFlag(GraphicsSettings::UseAlpha, value != 0);
    return 1;
}

int ParticleDevice::blendModeOf(int source, int destination)
{
    for (const BlendPair& pair : kBlendPairs)
        if (pair.source == source && pair.destination == destination)
            return pair.mode;
    return Renderer::BlendNormal;
}

// Translates the factors at once and stores the mode in the Graphics, where drawQuads reads it
// back for the batch entry.
int ParticleDevice::setBlendFunc(int source, int destination)
{
    if (m_graphics)
        m_graphics->setBlendMode(blendModeOf(source, destination));
    return 1;
}

// Returns 1 for success and 0 for failure, and leaves out untouched on failure. The limits also
// keep the byte size within an int: 1,048,576 vertices of 256 bytes are 268,435,456 bytes.
int ParticleDevice::createVertexBuffer(std::unique_ptr<Particles::iVertexBuffer>& out, int count,
                                       int vertexSize, int /*usage*/, int /*pool*/)
{
    // The kit asks for at most 65,536 vertices of 28 bytes; more is a fault, not a draw.
    if (count <= 0 || vertexSize <= 0 || count > (1 << 20) || vertexSize > 256)
        return 0;
    // Running out of memory becomes a plain failure result, so the exception does not travel
    // through the kit.
    try {
        out = std::make_unique<ParticleVertexBuffer>(count, vertexSize);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int ParticleDevice::createIndexBuffer(std::unique_ptr<Particles::iIndexBuffer>& out, int count, int /*usage*/,
                                      int /*pool*/)
{
    // A count of zero is refused as well, so a buffer that was created always holds at least one
    // index.
    if (count <= 0 || count > (1 << 20))
        return 0;
    try {
        out = std::make_unique<ParticleIndexBuffer>(count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// The cache holds weak references: image data lives as long as some texture uses it, and the
// returned pointer keeps it alive for the caller. An entry whose data has gone is removed when it
// is next asked for.
std::shared_ptr<ImageData> ParticleDevice::cachedImageData(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    const auto found = m_cache.find(name);
    if (found == m_cache.end())
        return nullptr;
    std::shared_ptr<ImageData> data = found->second.lock();
    if (!data)
        m_cache.erase(found);
    return data;
}

bool ParticleDevice::isTextureMissing(const utf8string& name)
{
    // A name counts as missing both when it was never made and when the last user of its data has
    // gone.
    return cachedImageData(name.bytes()) == nullptr;
}

// The bitmap goes to texel (1, 1) of data two texels wider and taller; the border repeats the
// bitmap's edge texels, so filtering at the frame's edge never pulls in anything else.
std::shared_ptr<ImageData> ParticleDevice::makeImageData(const utf8string& name,
                                                         const Particles::Bitmap& bitmap)
{
    // The renderer is held weakly and may be gone; without it no texture data can be made.
    const std::shared_ptr<Renderer> renderer = m_renderer.lock();
    if (!renderer)
        return nullptr;
    const int width = bitmap.width();
    const int height = bitmap.height();
    std::shared_ptr<ImageData> data = renderer->createTextureData(name, 1, width + 2, height + 2, false);
    if (!data || !data->lock(Lockable::LockWrite))
        return nullptr;
    auto* base = reinterpret_cast<unsigned char*>(data->getPixels());
    if (!base) {
        // The lock has succeeded by now, so this way out has to release it as well.
        data->unlock();
        return nullptr;
    }
    const uint32_t* pixels = bitmap.pixels();
    for (int y = 0; y < height + 2; ++y) {
        // Maps a target row to a bitmap row and repeats the first and last. For a height of 4,
        // rows 0 to 5 read 0, 0, 1, 2, 3, 3.
        const int sourceY = y == 0 ? 0 : (y > height ? height - 1 : y - 1);
        const uint32_t* source = pixels + static_cast<size_t>(sourceY) * static_cast<size_t>(width);
        // The pitch counts bytes and may exceed the width of the row, so the step is made on the
        // byte pointer before the cast to texels.
        auto* row = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(data->getPitch()) * y);
        // The texels left and right of the row repeat its ends; in the first and last rows this
        // fills the corners too.
        row[0] = toEngineColour(source[0]);
        for (int x = 0; x < width; ++x)
            row[x + 1] = toEngineColour(source[x]);
        row[width + 1] = toEngineColour(source[width - 1]);
    }
    // The data enters the cache only after it is filled and unlocked, so a lookup from another
    // thread cannot find it half written.
    data->unlock();
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_cache[name.bytes()] = data;
    return data;
}

// Looks for data of that name first and builds it from the bitmap only when there is none. The
// bitmap must have a size even if the cached data is used.
int ParticleDevice::createTexture(const utf8string& name, std::unique_ptr<Particles::iTexture>& out,
                                  const Particles::Bitmap* bitmap, int /*flags*/)
{
    if (!bitmap || bitmap->width() <= 0 || bitmap->height() <= 0)
        return 0;
    std::shared_ptr<ImageData> data = cachedImageData(name.bytes());
    if (!data) {
        // Null pixels ask for a picture by name; without one the kit draws the pixels and asks again.
        if (!bitmap->pixels())
            return 0;
        data = makeImageData(name, *bitmap);
        if (!data)
            return 0;
    }
    // The frame covers exactly the bitmap at (1, 1), whatever size the cached data was made for.
    const int width = data->getWidth() - 2;
    // Takes the border off again: data 18 texels wide and high gives a frame of 16 by 16.
    const int height = data->getHeight() - 2;
    if (width <= 0 || height <= 0)
        return 0;
    try {
        // The frame shares ownership of the data, and this is what keeps the weak cache entry
        // valid while the texture exists.
        auto frame = std::make_shared<ImageFrame>(data, RectI{1, 1, width, height}, PointI{0, 0},
                                                  PointI{width, height}, PointI{width, height});
        out = std::make_unique<ParticleImageData>(std::move(frame));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int ParticleDevice::createBitmap(std::unique_ptr<Particles::Bitmap>& out, const uint32_t* pixels, int width,
                                 int height, int format)
{
    out = std::make_unique<Particles::Bitmap>(pixels, width, height, format);
    return 1;
}

int ParticleDevice::setTextureFilter(int /*filter*/)
{
    return 1;
}

// Remembers the frame for drawQuads as well as setting it on the Graphics. A null texture, or one
// of another class, clears it and switches to plain colour.
int ParticleDevice::setTexture(Particles::iTexture* texture)
{
    if (!m_graphics)
        return 0;
    if (auto* own = dynamic_cast<ParticleImageData*>(texture))
        m_texture = own->getFrame();
    else
        m_texture.reset();
    m_graphics->setImageFrame(m_texture);
    // The colour draw style is the Graphics' untextured flag.
    m_graphics->setDrawStyle(m_texture ? GraphicsSettings::DrawImage : GraphicsSettings::DrawColor);
    return 1;
}

// Writes the kit's quads as triangles into one batch entry. Returns 1 also when there is nothing
// to show, and 0 when the quads cannot be taken: no Graphics, an unsuitable buffer or no room in
// the batch.
int ParticleDevice::drawQuads(Particles::iVertexBuffer* vertices, Particles::iIndexBuffer* /*indices*/,
                              int quadCount, int /*flags*/)
{
    Graphics* g = m_graphics;
    if (!g)
        return 0;
    const Color colour = g->getEffectiveColor();
    // Fully transparent or empty draws end here, before any space in the batch is taken.
    if (quadCount <= 0 || colour.a == 0.0f)
        return 1;
    // Without a texture only the plain colour style has something to draw.
    if (!m_texture && g->getDrawStyle() != GraphicsSettings::DrawColor)
        return 1;
    // The size check divides instead of multiplying the quad count, so a huge count cannot
    // overflow. One quad takes 112 bytes, so a buffer of 280 bytes allows 2.
    const auto* buffer = dynamic_cast<const ParticleVertexBuffer*>(vertices);
    // Only what the buffer holds is read, as 28-byte kit vertices.
    if (!buffer || buffer->vertexSize() != kQuadVertexBytes ||
        quadCount > buffer->byteSize() / (4 * kQuadVertexBytes))
        return 0;
    // Each quad needs four corners and, as two triangles, six indices: ten quads take 40 vertices
    // and 60 indices.
    GraphicsEntry* entry = g->allocateEntry(4 * quadCount, 6 * quadCount);
    if (!entry || !entry->vertexBuffer || !entry->indexBuffer)
        return 0;
    Renderer* renderer = g->getRenderer();
    if (renderer && renderer->isDeviceLost())
        return 1;

    bool alphaBlending = false;
    // A drawing colour that is not fully opaque needs blending whatever the texture or mode.
    if (colour.a < 1.0f) {
        alphaBlending = true;
    } else {
        switch (g->getBlendMode()) {
        case Renderer::BlendNormal:
        case Renderer::BlendCopy:
            // With an opaque drawing colour these modes blend only if the texture has alpha;
            // without a texture the result is false.
            alphaBlending = m_texture && m_texture->getData() && m_texture->getData()->hasAlpha();
            break;
        case Renderer::BlendCopyColor:
            alphaBlending = false;
            break;
        default:
            // The remaining modes, the additive ones and multiply among them, follow the flag that
            // setRenderState sets.
            alphaBlending = g->hasFlag(GraphicsSettings::UseAlpha);
            break;
        }
    }

    // These defaults pass the kit's coordinates through when there is no texture. With one they
    // place the kit's 0 to 1 inside the frame: a frame starting at 0.25 and 0.5 wide turns a u of
    // 1 into 0.75.
    float us = 0.0f;
    float vs = 0.0f;
    float du = 1.0f;
    float dv = 1.0f;
    std::shared_ptr<ImageData> image;
    if (m_texture && m_texture->getData()) {
        us = m_texture->getU();
        vs = m_texture->getV();
        du = m_texture->getUSize();
        dv = m_texture->getVSize();
        image = m_texture->getData();
    }
    entry->kind = DrawEntry::KindTriangles;
    entry->primitive = DrawEntry::PrimitiveList;
    entry->texture = std::move(image);
    entry->shader = g->currentShader();
    entry->blendMode = g->getBlendMode();
    entry->alphaBlending = alphaBlending;

    uint16_t* index = entry->indexBuffer->indices() + entry->firstIndex;
    for (int k = 0; k < quadCount; ++k) {
        // Indices count from the start of the batch's vertex buffer, not of this entry. With a
        // first vertex of 8, the second quad starts at 12 and gets 12, 13, 14 and 12, 14, 15.
        const auto b = static_cast<uint16_t>(entry->firstVertex + 4 * k);
        *index++ = b;
        *index++ = static_cast<uint16_t>(b + 1);
        *index++ = static_cast<uint16_t>(b + 2);
        *index++ = b;
        *index++ = static_cast<uint16_t>(b + 2);
        *index++ = static_cast<uint16_t>(b + 3);
    }

    Matrix3x3 m;
    // The result tells whether there is a transform to apply; if not, the kit's positions go into
    // the batch as they are.
    const bool transformed = g->applyLocalTransform(m);
    // White gets its own path because modulate would turn a full channel of 255 into 254; this way
    // the kit's colours stay exact and are only reordered.
    const bool white = colour == Color::White;
    const uint32_t packed = colour.packed;
    BatchVertex* out = entry->vertexBuffer->vertices() + entry->firstVertex;
    const unsigned char* in = buffer->bytes();
    const int count = 4 * quadCount;
    for (int i = 0; i < count; ++i, in += kQuadVertexBytes, ++out) {
        Particles::QuadVertex v;
        // The buffer is raw bytes, so each vertex is copied out instead of being read through a
        // cast pointer, which would break the aliasing rules.
        std::memcpy(&v, in, sizeof v);
        float x = v.x;
        float y = v.y;
        if (transformed)
            m.transformPoint(x, y);
        out->x = x;
        out->y = y;
        out->color = white ? toEngineColour(v.colour) : modulate(v.colour, packed);
        out->u = us + du * v.u;
        out->v = vs + dv * v.v;
    }
    if (renderer)
        renderer->onQuadAdded(*entry);
    return 1;
}

int ParticleDevice::flush()
{
    // Nothing is held back in the device: drawQuads has already put its quads into the batch.
    return 1;
}

} // namespace Ovra
