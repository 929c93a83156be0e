// Graphics drawing: preparing the work quad (trim, transform, texture, colour), clipping it
// and writing quads, fans, outlines, segments and clears into the batch.
#include "core/Assert.h"
#include "render/BatchBuffer.h"
#include "render/Graphics.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/Renderer.h"

#include <cmath>

namespace Ovra {

namespace {

constexpr uint32_t kImageMask = Vertex::MaskColor | Vertex::MaskTexture;
constexpr uint32_t kColorMask = Vertex::MaskColor;

bool positiveSize(const RectF& r)
{
    return r.width > 0.0f && r.height > 0.0f;
}

BatchVertex toBatch(const Vertex& v)
{
    return BatchVertex{v.x, v.y, 0.0f, v.color.packed, v.u, v.v};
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

} // namespace

void Graphics::prepareQuad(bool trimFrames)
{
    if (!m_sourceQuad) {
        m_workQuad.clear();
        return;
    }
    m_workQuad = *m_sourceQuad;

    const std::shared_ptr<ImageFrame>& frame = getImageFrame();
    if (trimFrames && frame) {
        const RectI& rect = frame->getRect();
        const PointI size = frame->getSize();
        const PointI full = frame->getFullSize();
        const bool trimmed =
            rect.width != full.x || rect.height != full.y || full.x != size.x || full.y != size.y;
        // A frame without an untrimmed size has nothing to scale by.
        if (trimmed && full.x > 0 && full.y > 0) {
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

    Matrix3x3 m;
    if (applyLocalTransform(m)) {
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

void Graphics::draw()
{
    switch (getDrawStyle()) {
    case DrawImage:
        drawImage();
        break;
    case DrawColor:
        drawColor();
        break;
    case DrawLines:
        drawLines();
        break;
    default:
        break;
    }
}

void Graphics::drawImage()
{
    const Color color = getEffectiveColor();
    if (color.a == 0.0f)
        return;
    const std::shared_ptr<ImageFrame>& frame = getImageFrame();
    if (!frame || !m_sourceQuad || !positiveSize(m_sourceQuad->getBoundingRect()))
        return;
    prepareQuad(true);
    if (!m_viewport.intersects(m_workQuad.getBoundingRect()))
        return;
    const int clip = classifyWorkQuad();
    if (clip == ClipHidden)
        return;

    // Texture wrapping (mirrored by the renderer) only reaches frames that fill their texture.
    const bool full = frame->coversFullWidth() && frame->coversFullHeight();
    const RectF frameRect{frame->getU(), frame->getV(), frame->getUSize(), frame->getVSize()};
    const RectF& tile = getTileRect();
    const bool flipH = isFlippedHorizontal();
    const bool flipV = isFlippedVertical();
    if (tile != RectF{0.0f, 0.0f, 1.0f, 1.0f}) {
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
    bool alphaBlending = false;
    if (color.a < 1.0f) {
        alphaBlending = true;
    } else {
        switch (getBlendMode()) {
        case Renderer::BlendNormal:
        case Renderer::BlendCopy:
            alphaBlending = data && data->hasAlpha();
            break;
        case Renderer::BlendCopyColor:
            alphaBlending = false;
            break;
        default:
            alphaBlending = hasFlag(UseAlpha);
            break;
        }
    }
    emitClipped(clip, kImageMask, data, alphaBlending);
}

void Graphics::drawColor()
{
    if (!m_sourceQuad || !positiveSize(m_sourceQuad->getBoundingRect()))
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
    if (!m_sourceQuad || !positiveSize(m_sourceQuad->getBoundingRect()))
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

void Graphics::emitQuad(const Quad& quad, const std::shared_ptr<ImageData>& texture, bool alphaBlending)
{
    if (!positiveSize(quad.getBoundingRect()))
        return;
    GraphicsEntry* entry = allocateEntry(4, 6);
    if (!entry || !entry->vertexBuffer || !entry->indexBuffer)
        return;
    fillEntry(*entry, DrawEntry::KindTriangles, DrawEntry::PrimitiveList, texture, alphaBlending);
    BatchVertex* out = entry->vertexBuffer->vertices() + entry->firstVertex;
    for (int i = 0; i < 4; ++i)
        out[i] = toBatch(quad.corner(i));
    m_renderer->onQuadAdded(*entry);
    if (m_renderer->isDeviceLost())
        return;
    const uint16_t f = static_cast<uint16_t>(entry->firstVertex);
    uint16_t* indices = entry->indexBuffer->indices() + entry->firstIndex;
    const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        indices[i] = static_cast<uint16_t>(f + order[i]);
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
