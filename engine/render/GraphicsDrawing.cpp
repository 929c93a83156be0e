// Graphics drawing: preparing the work quad (trim, transform, texture, colour), clipping it
// and writing quads, fans, outlines, segments and clears into the batch.
#include "core/Assert.h"
#include "render/BatchBuffer.h"
#include "render/Graphics.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/Renderer.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace Ovra {

namespace {

constexpr uint32_t kImageMask = Vertex::MaskColor | Vertex::MaskTexture;
constexpr uint32_t kColorMask = Vertex::MaskColor;

bool positiveSize(const RectF& r)
{
    return r.width > 0.0f && r.height > 0.0f;
}

// Two floats worked side by side; loads and stores go through memcpy, as the pairs in
// vertices are only float-aligned.
using Pair = float __attribute__((vector_size(8)));

Pair loadPair(const float* at)
{
    Pair p;
    std::memcpy(&p, at, sizeof(p));
    return p;
}

void storePair(float* at, Pair p)
{
    std::memcpy(at, &p, sizeof(p));
}

using PairMask = int __attribute__((vector_size(8)));

// The pairs read and written as one: each is two floats side by side.
static_assert(offsetof(RectF, y) == offsetof(RectF, x) + sizeof(float));
static_assert(offsetof(RectF, height) == offsetof(RectF, width) + sizeof(float));
static_assert(offsetof(Vertex, y) == offsetof(Vertex, x) + sizeof(float));
static_assert(offsetof(Vertex, v) == offsetof(Vertex, u) + sizeof(float));
static_assert(offsetof(BatchVertex, y) == offsetof(BatchVertex, x) + sizeof(float));
static_assert(offsetof(BatchVertex, v) == offsetof(BatchVertex, u) + sizeof(float));

// Both lanes of a comparison hold.
bool both(PairMask m)
{
    return (m[0] & m[1]) != 0;
}

// RectF's containsRect and intersects for a rectangle at `at` of a positive `size`, which
// spares their checks of it on every sprite; the same arithmetic otherwise, x and y side by side.
bool holdsSized(const RectF& outer, Pair at, Pair size)
{
    const Pair outerSize = loadPair(&outer.width);
    const Pair d = at - loadPair(&outer.x);
    return both((outerSize > 0.0f) & (d >= 0.0f) & (outerSize >= size + d));
}

bool overlapsSized(const RectF& area, Pair at, Pair size)
{
    const Pair areaSize = loadPair(&area.width);
    const Pair d = at - loadPair(&area.x);
    return both((areaSize > 0.0f) & (size + d > 0.0f) & (d < areaSize));
}

BatchVertex toBatch(const Vertex& v)
{
    return BatchVertex{v.x, v.y, v.u, v.v, v.color.packed};
}

BatchVertex toBatch(float x, float y, uint32_t color)
{
    BatchVertex v;
    v.x = x;
    v.y = y;
    v.color = color;
    return v;
}

bool isTranslationOnly(const Matrix3x3& m)
{
    return m.m0 == 1.0f && m.m4 == 1.0f && m.m1 == 0.0f && m.m3 == 0.0f;
}

const RectF kUnitRect{0.0f, 0.0f, 1.0f, 1.0f};

// Exactly opaque white, which modulates nothing: the four channels compared as bits.
bool isWhite(const Color& c)
{
    static_assert(offsetof(Color, a) == 0 && offsetof(Color, b) == 12);
    constexpr uint64_t OnePair = 0x3F8000003F800000ull;
    uint64_t halves[2];
    std::memcpy(halves, &c.a, sizeof(halves));
    return halves[0] == OnePair && halves[1] == OnePair;
}

// A vertex colour times the effective colour, as Quad::modulateColor makes it.
uint32_t modulated(Color c, const Color& by)
{
    c.a *= by.a;
    c.r *= by.r;
    c.g *= by.g;
    c.b *= by.b;
    c.updatePacked();
    return c.packed;
}

} // namespace

void Graphics::prepareQuad(bool trimFrames)
{
    Matrix3x3 m;
    const bool transformed = applyLocalTransform(m);
    prepareQuad(trimFrames, m, transformed);
}

void Graphics::prepareQuad(bool trimFrames, const Matrix3x3& m, bool transformed)
{
    if (!m_quad) {
        m_workQuad.clear();
        return;
    }
    m_workQuad = *m_quad;

    const std::shared_ptr<ImageFrame>& frame = getImageFrame();
    if (trimFrames && frame) {
        const PointI size = frame->getSize();
        const PointI full = frame->getFullSize();
        if (frame->isTrimmed()) {
            const RectF b = m_workQuad.getBoundingRect();
            const float sx = static_cast<float>(size.x) / static_cast<float>(full.x);
            const float sy = static_cast<float>(size.y) / static_cast<float>(full.y);
            const PointI offset = frame->getOffset();
            const float ox =
                static_cast<float>(isFlippedHorizontal() ? full.x - offset.x - size.x : offset.x);
            const float oy = static_cast<float>(isFlippedVertical() ? full.y - offset.y - size.y : offset.y);
            if (m_workQuad.isAxisAligned()) {
                const float left = b.x + ox;
                const float top = b.y + oy;
                const float right = left + b.width * sx;
                const float bottom = top + b.height * sy;
                const float xs[4] = {left, right, right, left};
                const float ys[4] = {top, top, bottom, bottom};
                for (int i = 0; i < 4; ++i) {
                    Vertex& v = m_workQuad.cornerForWrite(i);
                    v.x = xs[i];
                    v.y = ys[i];
                }
            } else {
                for (int i = 0; i < 4; ++i) {
                    Vertex& v = m_workQuad.cornerForWrite(i);
                    v.x = (v.x - b.x) * sx + b.x + ox;
                    v.y = (v.y - b.y) * sy + b.y + oy;
                }
            }
            m_workQuad.markDirty();
        }
    }

    if (transformed) {
        if (isTranslationOnly(m))
            m_workQuad.translate(m.m2, m.m5);
        else
            m_workQuad.transform(m);
    }
}

int Graphics::classifyWorkQuad() const
{
    if (hasFlag(IgnoreClip))
        return ClipNone;
    return classifyClip(m_workQuad, *getClip());
}

void Graphics::fillEntry(GraphicsEntry& entry, int kind, int primitive,
                         const std::shared_ptr<ImageData>& texture, bool alphaBlending) const
{
    entry.kind = kind;
    entry.primitive = primitive;
    entry.texture = texture;
    entry.shader = currentShader();
    entry.blendMode = getBlendMode();
    entry.alphaBlending = alphaBlending;
}

GraphicsEntry* Graphics::extendableEntry(const std::shared_ptr<ImageData>& texture, bool alphaBlending)
{
    if (m_entryCount == 0)
        return nullptr;
    GraphicsEntry& last = m_entries[m_entryCount - 1];
    if (last.kind != DrawEntry::KindTriangles || last.primitive != DrawEntry::PrimitiveList ||
        last.texture != texture || last.alphaBlending != alphaBlending || last.blendMode != getBlendMode() ||
        last.shader != currentShader() || !last.vertexBuffer || !last.indexBuffer)
        return nullptr;
    // A nested frame may have written behind it.
    if (last.firstVertex + last.vertexCount != last.vertexBuffer->getCursor() ||
        last.firstIndex + last.indexCount != last.indexBuffer->getCursor())
        return nullptr;
    return &last;
}

void Graphics::extendEntry(GraphicsEntry& entry, int vertexCursor, int indexCursor)
{
    entry.vertexCount += 4;
    entry.indexCount += 6;
    entry.vertexBuffer->setCursor(vertexCursor + 4);
    entry.indexBuffer->setCursor(indexCursor + 6);
}

// Quads in the states of the entry before, and right behind it in the batch, join it instead
// of taking an entry of their own: the case of nearly every quad, so kept small for inlining.
Graphics::QuadRoom Graphics::quadEntry(const std::shared_ptr<ImageData>& texture, bool alphaBlending)
{
    if (GraphicsEntry* last = extendableEntry(texture, alphaBlending)) {
        VertexBuffer* vb = last->vertexBuffer;
        IndexBuffer* ib = last->indexBuffer;
        const int vertexCursor = vb->getCursor();
        const int indexCursor = ib->getCursor();
        // The batch may be full (the cursor rule of reserve); a buffer no longer mapped has no
        // room either.
        if (vertexCursor + 4 <= vb->getCount() && indexCursor + 6 < ib->getCount() &&
            vertexCursor + 4 <= MaxIndexedVertex + 1) {
            BatchVertex* vertices = vb->vertices();
            uint16_t* indices = ib->indices();
            if (vertices && indices) {
                extendEntry(*last, vertexCursor, indexCursor);
                return QuadRoom{last, vertices + vertexCursor, indices + indexCursor, vertexCursor};
            }
        }
    }
    return newQuadEntry(texture, alphaBlending);
}

Graphics::QuadRoom Graphics::newQuadEntry(const std::shared_ptr<ImageData>& texture, bool alphaBlending)
{
    // A full batch is flushed here, before the last entry is looked at again.
    if (!reserve(4, 6))
        return {};
    GraphicsEntry* entry = extendableEntry(texture, alphaBlending);
    int firstVertex = 0;
    int firstIndex = 0;
    if (entry) {
        firstVertex = entry->firstVertex + entry->vertexCount;
        firstIndex = entry->firstIndex + entry->indexCount;
        extendEntry(*entry, firstVertex, firstIndex);
    } else {
        entry = allocateEntry(4, 6);
        if (!entry || !entry->vertexBuffer || !entry->indexBuffer)
            return {};
        fillEntry(*entry, DrawEntry::KindTriangles, DrawEntry::PrimitiveList, texture, alphaBlending);
        firstVertex = entry->firstVertex;
        firstIndex = entry->firstIndex;
    }
    return QuadRoom{entry, entry->vertexBuffer->vertices() + firstVertex,
                    entry->indexBuffer->indices() + firstIndex, firstVertex};
}

void Graphics::draw()
{
    // Images first: nearly every draw is one.
    const int style = getDrawStyle();
    if (style == DrawImage)
        drawImage();
    else if (style == DrawColor)
        drawColor();
    else if (style == DrawLines)
        drawLines();
}

bool Graphics::imageAlphaBlending(const Color& color, const ImageData* data) const
{
    if (color.a < 1.0f)
        return true;
    switch (getBlendMode()) {
    case Renderer::BlendNormal:
    case Renderer::BlendCopy:
        return data && data->hasAlpha();
    case Renderer::BlendCopyColor:
        return false;
    default:
        return hasFlag(UseAlpha);
    }
}

bool Graphics::localMove(float& dx, float& dy)
{
    if (!m_transformStack.empty() && !hasFlag(IgnoreParentsTransform)) {
        Matrix3x3 m;
        if (applyLocalTransform(m) && !(m.m0 == 1.0f && m.m4 == 1.0f && m.m1 == 0.0f && m.m3 == 0.0f))
            return false;
        dx = m.m2;
        dy = m.m5;
        return true;
    }
    if (!localTranslation(dx, dy))
        return false;
    if (hasFlag(RoundPos)) {
        dx = std::ceil(dx - 0.5f);
        dy = std::ceil(dy - 0.5f);
    }
    return true;
}

// The sprite of nearly every frame: an upright quad that is at most moved, of an untrimmed
// frame, untiled, inside the clip rectangle. Its vertices go from the sprite's quad straight
// into the batch, computed as the work quad would compute them. False leaves the sprite to the
// general path.
bool Graphics::drawMovedImage(const Color& color, const ImageFrame& frame, float dx, float dy)
{
    const Quad& source = *m_quad;
    if (!source.isAxisAligned() || !hasUnitTile() || frame.isTrimmed())
        return false;
    // The moved bounds; drawImage has seen that their size is positive.
    const Pair move{dx, dy};
    const RectF& sourceBounds = source.getBoundingRect();
    const Pair at = loadPair(&sourceBounds.x) + move;
    const Pair size = loadPair(&sourceBounds.width);
    if (!hasFlag(IgnoreClip)) {
        const RectF* clip = getClip()->shape();
        if (!clip || !holdsSized(*clip, at, size))
            return false;
    }
    if (!overlapsSized(m_viewport, at, size))
        return true;

    const std::shared_ptr<ImageData>& data = frame.getData();
    const QuadRoom room = quadEntry(data, imageAlphaBlending(color, data.get()));
    if (!room.entry)
        return true;
    // Each vertex is written once and never read back: the batch may be driver memory that
    // is slow to read.
    const uint32_t flips = getFlipBits();
    const bool flipH = (flips & FlipHorizontal) != 0;
    const bool flipV = (flips & FlipVertical) != 0;
    const bool white = isWhite(color);
    BatchVertex* out = room.vertices;
    if (white && flips == 0) {
        // The usual sprite: the sums and products of the general loops below, each coordinate
        // pair worked as one, in half the instructions. A frame of the whole texture keeps its
        // coordinates as they are, as the general path does (a -0 stays -0).
        const bool full = frame.coversFullTexture();
        const Pair origin = full ? Pair{0.0f, 0.0f} : Pair{frame.getU(), frame.getV()};
        const Pair scale = full ? Pair{1.0f, 1.0f} : Pair{frame.getUSize(), frame.getVSize()};
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            const Vertex& v = source.corner(i);
            BatchVertex& o = out[i];
            storePair(&o.x, loadPair(&v.x) + move);
            storePair(&o.u, full ? loadPair(&v.u) : origin + scale * loadPair(&v.u));
            o.color = v.color.packed;
        }
    } else if (!flipH && !flipV && frame.coversFullTexture()) {
        for (int i = 0; i < 4; ++i) {
            const Vertex& v = source.corner(i);
            out[i] =
                BatchVertex{v.x + dx, v.y + dy, v.u, v.v, white ? v.color.packed : modulated(v.color, color)};
        }
    } else {
        const float fx = frame.getU();
        const float fy = frame.getV();
        const float fw = frame.getUSize();
        const float fh = frame.getVSize();
        for (int i = 0; i < 4; ++i) {
            const Vertex& v = source.corner(i);
            const float u = flipH ? 1.0f - v.u : v.u;
            const float w = flipV ? 1.0f - v.v : v.v;
            out[i] = BatchVertex{v.x + dx, v.y + dy, fx + fw * u, fy + fh * w,
                                 white ? v.color.packed : modulated(v.color, color)};
        }
    }
    m_renderer->onQuadAdded(*room.entry);
    if (!m_renderer->isDeviceLost())
        writeQuadIndices(room);
    return true;
}

void Graphics::drawImage()
{
    // With no colour pushed the own colour is the effective one: read in place, not copied.
    const Color& color = m_colorStack.empty() ? getColor() : (m_mixedColor = getEffectiveColor());
    if (color.a == 0.0f)
        return;
    const std::shared_ptr<ImageFrame>& frame = getImageFrame();
    if (!frame || !m_quad || !positiveSize(m_quad->getBoundingRect()))
        return;
    float dx = 0.0f;
    float dy = 0.0f;
    if (localMove(dx, dy) && drawMovedImage(color, *frame, dx, dy))
        return;
    Matrix3x3 m;
    const bool transformed = localTransform(m);
    prepareQuad(true, m, transformed);
    if (!m_viewport.intersects(m_workQuad.getBoundingRect()))
        return;
    const int clip = classifyWorkQuad();
    if (clip == ClipHidden)
        return;

    // Texture wrapping (mirrored by the renderer) only reaches frames that fill their texture.
    const bool full = frame->coversFullTexture();
    const RectF frameRect{frame->getU(), frame->getV(), frame->getUSize(), frame->getVSize()};
    const RectF& tile = getTileRect();
    const bool flipH = isFlippedHorizontal();
    const bool flipV = isFlippedVertical();
    if (tile != kUnitRect) {
        if (full)
            m_workQuad.setTextureRect(tile, flipH, flipV);
        else
            m_workQuad.setTextureRect(RectF{frameRect.x + tile.x * frameRect.width,
                                            frameRect.y + tile.y * frameRect.height,
                                            tile.width * frameRect.width, tile.height * frameRect.height},
                                      flipH, flipV);
    } else if (!full || flipH || flipV) {
        m_workQuad.setTextureRect(frameRect, flipH, flipV);
    }

    m_workQuad.modulateColor(color);
    const std::shared_ptr<ImageData>& data = frame->getData();
    emitClipped(clip, kImageMask, data, imageAlphaBlending(color, data.get()));
}

void Graphics::drawColor()
{
    if (!m_quad || !positiveSize(m_quad->getBoundingRect()))
        return;
    prepareQuad(false);
    const int clip = classifyWorkQuad();
    if (clip == ClipHidden)
        return;
    m_workQuad.modulateColor(getEffectiveColor());
    emitClipped(clip, kColorMask, nullptr, true);
}

void Graphics::drawLines()
{
    if (!m_quad || !positiveSize(m_quad->getBoundingRect()))
        return;
    prepareQuad(false);
    m_workQuad.insetForLines();
    GraphicsEntry* entry = allocateEntry(5, 0);
    if (!entry || !entry->vertexBuffer)
        return;
    // Outlines blend like a fresh entry would, never with what the entry was used for before.
    fillEntry(*entry, DrawEntry::KindLines, DrawEntry::PrimitiveStrip, nullptr, true);
    const uint32_t color = getEffectiveColor().packed;
    BatchVertex* out = entry->vertexBuffer->vertices() + entry->firstVertex;
    for (int i = 0; i < 5; ++i) {
        const Vertex& v = m_workQuad.corner(i % 4);
        out[i] = toBatch(v.x, v.y, color);
    }
}

void Graphics::fillRect(const RectF& rect)
{
    m_workQuad.setRect(rect);
    Matrix3x3 m;
    if (applyLocalTransform(m))
        m_workQuad.transform(m);
    if (!positiveSize(m_workQuad.getBoundingRect()))
        return;
    const int clip = classifyWorkQuad();
    if (clip == ClipHidden)
        return;
    m_workQuad.setColor(getEffectiveColor());
    emitClipped(clip, kColorMask, nullptr, true);
}

void Graphics::drawLine(float x0, float y0, float x1, float y1)
{
    Matrix3x3 m;
    if (applyLocalTransform(m)) {
        m.transformPoint(x0, y0);
        m.transformPoint(x1, y1);
    }
    GraphicsEntry* entry = allocateEntry(2, 0);
    if (!entry || !entry->vertexBuffer)
        return;
    fillEntry(*entry, DrawEntry::KindLines, DrawEntry::PrimitiveList, nullptr, true);
    const uint32_t color = getEffectiveColor().packed;
    BatchVertex* out = entry->vertexBuffer->vertices() + entry->firstVertex;
    out[0] = toBatch(x0, y0, color);
    out[1] = toBatch(x1, y1, color);
}

void Graphics::clear()
{
    GraphicsEntry* entry = allocateEntry(0, 0);
    if (!entry)
        return;
    fillEntry(*entry, DrawEntry::KindClear, DrawEntry::PrimitiveList, nullptr, true);
    entry->clearColor = getEffectiveColor();
}

void Graphics::emitClipped(int clip, uint32_t mask, const std::shared_ptr<ImageData>& texture,
                           bool alphaBlending)
{
    if (clip == ClipPartial) {
        clipFans(m_workQuad, *getClip(), m_clipped, mask);
        if (const Quad* quad = m_clipped.shape())
            emitQuad(*quad, texture, alphaBlending);
        else
            emitFans(m_clipped, texture, alphaBlending);
    } else {
        emitQuad(m_workQuad, texture, alphaBlending);
    }
}

void Graphics::writeQuadIndices(const QuadRoom& room)
{
    const uint16_t f = static_cast<uint16_t>(room.firstVertex);
    uint16_t* indices = room.indices;
    indices[0] = f;
    indices[1] = static_cast<uint16_t>(f + 1);
    indices[2] = static_cast<uint16_t>(f + 2);
    indices[3] = f;
    indices[4] = static_cast<uint16_t>(f + 2);
    indices[5] = static_cast<uint16_t>(f + 3);
}

void Graphics::emitQuad(const Quad& quad, const std::shared_ptr<ImageData>& texture, bool alphaBlending)
{
    if (!positiveSize(quad.getBoundingRect()))
        return;
    const QuadRoom room = quadEntry(texture, alphaBlending);
    if (!room.entry)
        return;
    for (int i = 0; i < 4; ++i)
        room.vertices[i] = toBatch(quad.corner(i));
    m_renderer->onQuadAdded(*room.entry);
    if (!m_renderer->isDeviceLost())
        writeQuadIndices(room);
}

void Graphics::emitFans(const QuadFans& clipped, const std::shared_ptr<ImageData>& texture,
                        bool alphaBlending)
{
    int triangles = 0;
    for (const OvVector<Vertex>& fan : clipped.fans())
        triangles += std::max(fan.size() - 2, 0);
    if (triangles == 0)
        return;
    GraphicsEntry* entry = allocateEntry(triangles + 2 * clipped.fans().size(), 3 * triangles);
    if (!entry || !entry->vertexBuffer || !entry->indexBuffer)
        return;
    fillEntry(*entry, DrawEntry::KindTriangles, DrawEntry::PrimitiveList, texture, alphaBlending);
    if (!m_renderer->isDeviceLost()) {
        BatchVertex* vertices = entry->vertexBuffer->vertices();
        uint16_t* indices = entry->indexBuffer->indices() + entry->firstIndex;
        int base = entry->firstVertex;
        for (const OvVector<Vertex>& fan : clipped.fans()) {
            if (fan.size() < 3)
                continue;
            for (int i = 0; i < fan.size(); ++i)
                vertices[base + i] = toBatch(fan[i]);
            for (int k = 1; k + 1 < fan.size(); ++k) {
                *indices++ = static_cast<uint16_t>(base);
                *indices++ = static_cast<uint16_t>(base + k);
                *indices++ = static_cast<uint16_t>(base + k + 1);
            }
            base += fan.size();
        }
    }
    m_renderer->onQuadAdded(*entry);
}

} // namespace Ovra
