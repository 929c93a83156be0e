// Graphics: the context's settings, stacks, frames, entry reservation and submission.
#include "render/Graphics.h"

#include "core/Assert.h"
#include "render/BatchBuffer.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/Renderer.h"
#include "render/Shader.h"
#include "render/iRenderTarget.h"
#include "render/iRenderWindow.h"

#include <algorithm>
#include <cmath>

namespace Ovra {

namespace {

// Contexts between beginFrame and endFrame, innermost last; they share the locked buffers.
OvVector<Graphics*>& activeContexts()
{
    static OvVector<Graphics*> contexts;
    return contexts;
}

constexpr int kLockDiscard = Lockable::LockWrite | Lockable::LockDiscard;
constexpr int kLockAppend = Lockable::LockWrite;

} // namespace

Graphics::Graphics(std::shared_ptr<iRenderTarget> target, Renderer* renderer)
    : m_target(std::move(target)), m_renderer(renderer)
{
    m_clipStack.pushBack(std::make_shared<ClipShape>());
    m_entries.reserve(InitialEntries);
    for (int i = 0; i < InitialEntries; ++i)
        m_entries.pushBack(GraphicsEntry());
}

Graphics::~Graphics()
{
    activeContexts().removeValue(this);
}

void Graphics::copyFrom(const GraphicsSettings& other)
{
    GraphicsSettings::copyFrom(other);
    m_x = other.getTransformX();
    m_y = other.getTransformY();
}

void Graphics::reset()
{
    GraphicsSettings::reset();
    m_x = 0.0f;
    m_y = 0.0f;
}

void Graphics::setPosition(float x, float y)
{
    if (x != m_x || y != m_y) {
        m_x = x;
        m_y = y;
        setMatrixDirty();
    }
}

bool Graphics::localTransform(Matrix3x3& m)
{
    if (!m_transformStack.empty() && !hasFlag(IgnoreParentsTransform))
        return applyLocalTransform(m);
    // From the identity: the own matrix and anchor alone.
    const bool own = GraphicsSettings::applyLocalTransform(m, true);
    if (hasFlag(RoundPos)) {
        m.m2 = std::ceil(m.m2 - 0.5f);
        m.m5 = std::ceil(m.m5 - 0.5f);
    }
    return own || m != Matrix3x3::Identity;
}

bool Graphics::applyLocalTransform(Matrix3x3& m)
{
    bool changed = false;
    bool identity = m == Matrix3x3::Identity;
    if (!m_transformStack.empty() && !hasFlag(IgnoreParentsTransform)) {
        const Matrix3x3& top = m_transformStack.back();
        changed = m != top;
        m = top;
        identity = false;
    }
    if (GraphicsSettings::applyLocalTransform(m, identity))
        changed = true;
    if (hasFlag(RoundPos)) {
        m.m2 = std::ceil(m.m2 - 0.5f);
        m.m5 = std::ceil(m.m5 - 0.5f);
    }
    return changed || m != Matrix3x3::Identity;
}

// Defined before its two callers, which inline it: it runs for every sprite drawn.
inline void Graphics::takeSprite(GraphicsSettings& settings)
{
    // A clean matrix needs no build, so the virtual call is spared (an override builds only
    // when dirty too). One just built was built at the owner's position, which is not asked
    // again; a clean one may be stale, if its owner moved without marking it.
    if (settings.isMatrixDirty()) {
        settings.updateMatrix();
        if (!settings.isMatrixDirty()) {
            const PointF at = builtPosition(settings);
            m_x = at.x;
            m_y = at.y;
            takeOver(settings, m_x, m_y, true);
            return;
        }
    }
    m_x = settings.getTransformX();
    m_y = settings.getTransformY();
    takeOver(settings, m_x, m_y);
}

void Graphics::setSprite(GraphicsSettings& settings, const std::shared_ptr<Quad>& quad)
{
    takeSprite(settings);
    if (m_sourceQuad != quad)
        m_sourceQuad = quad;
    m_quad = m_sourceQuad.get();
    m_ownQuad = false;
}

void Graphics::drawSprite(GraphicsSettings& settings, const Quad& quad)
{
    takeSprite(settings);
    // Lent for this draw only: the context's own quad comes back even if the draw throws.
    struct Lend
    {
        const Quad*& slot;
        const Quad* held;
        ~Lend() { slot = held; }
    } lend{m_quad, m_quad};
    m_quad = &quad;
    draw();
}

void Graphics::setQuadRect(const RectF& rect)
{
    if (m_ownQuad && m_sourceQuad) {
        m_sourceQuad->setRect(rect);
    } else {
        m_sourceQuad = std::make_shared<Quad>(rect);
        m_ownQuad = true;
    }
    m_quad = m_sourceQuad.get();
}

void Graphics::resetQuadToFrame(std::shared_ptr<ImageFrame> frame)
{
    RectF rect;
    if (frame) {
        rect.width = static_cast<float>(frame->getFullSize().x);
        rect.height = static_cast<float>(frame->getFullSize().y);
    }
    setImageFrame(std::move(frame));
    setQuadRect(rect);
}

Color Graphics::getEffectiveColor() const
{
    const Color& own = getColor();
    if (m_colorStack.empty())
        return own;
    const Color& top = m_colorStack.back();
    Color c(own.a * top.a, own.r * top.r, own.g * top.g, own.b * top.b);
    if (hasFlag(IgnoreParentsAlpha)) {
        c.a = own.a;
        c.updatePacked();
    }
    if (hasFlag(IgnoreParentsColor)) {
        c.r = own.r;
        c.g = own.g;
        c.b = own.b;
        c.updatePacked();
    }
    return c;
}

void Graphics::pushClipRect(const RectF& rect)
{
    m_clipAdded.setRect(rect);
    pushAddedClip();
}

void Graphics::pushClip(const ClipShape& shape)
{
    m_clipAdded = shape;
    pushAddedClip();
}

void Graphics::pushAddedClip()
{
    if (!m_transformStack.empty())
        m_clipAdded.transform(m_transformStack.back());
    if (m_clipDepth == m_clipStack.size())
        m_clipStack.pushBack(std::make_shared<ClipShape>());
    ClipShape& entry = *m_clipStack[m_clipDepth];
    // The base entry never trims what is pushed on it.
    if (m_clipDepth > 1)
        ClipShape::intersect(*m_clipStack[m_clipDepth - 1], m_clipAdded, entry);
    else
        entry = m_clipAdded;
    ++m_clipDepth;
}

void Graphics::popClip()
{
    OVRA_ASSERT_OR_RETURN(m_clipDepth > 1, "the clip stack keeps its base entry");
    --m_clipDepth;
}

void Graphics::pushTransform(const Matrix3x3& m)
{
    if (m_transformStack.empty())
        m_transformStack.pushBack(m);
    else
        m_transformStack.pushBack(m_transformStack.back() * m);
}

void Graphics::pushTranslate(float dx, float dy)
{
    Matrix3x3 m;
    m.m2 = dx;
    m.m5 = dy;
    pushTransform(m);
}

void Graphics::popTransform()
{
    OVRA_ASSERT_OR_RETURN(!m_transformStack.empty(), "popping an empty transform stack");
    m_transformStack.popBack();
}

void Graphics::pushAlpha(float a)
{
    if (m_colorStack.empty()) {
        m_colorStack.pushBack(Color(a, 1.0f, 1.0f, 1.0f));
        return;
    }
    const Color t = m_colorStack.back();
    m_colorStack.pushBack(Color(t.a * a, t.r, t.g, t.b));
}

void Graphics::pushRGB(float r, float g, float b)
{
    if (m_colorStack.empty()) {
        m_colorStack.pushBack(Color(1.0f, r, g, b));
        return;
    }
    const Color t = m_colorStack.back();
    m_colorStack.pushBack(Color(t.a, t.r * r, t.g * g, t.b * b));
}

void Graphics::pushColor(const Color& color)
{
    if (m_colorStack.empty()) {
        m_colorStack.pushBack(color);
        return;
    }
    const Color t = m_colorStack.back();
    m_colorStack.pushBack(Color(t.a * color.a, t.r * color.r, t.g * color.g, t.b * color.b));
}

void Graphics::popColor()
{
    OVRA_ASSERT_OR_RETURN(!m_colorStack.empty(), "popping an empty colour stack");
    m_colorStack.popBack();
}

void Graphics::pushShader(std::shared_ptr<Shader> shader)
{
    m_shaderStack.pushBack(std::move(shader));
}

void Graphics::popShader()
{
    OVRA_ASSERT_OR_RETURN(!m_shaderStack.empty(), "popping an empty shader stack");
    m_shaderStack.popBack();
}

void Graphics::lockBuffers(int flags)
{
    VertexBuffer* vb = m_renderer->getVertexBuffer().get();
    IndexBuffer* ib = m_renderer->getIndexBuffer().get();
    if (!vb || !vb->lock(flags))
        m_renderer->setDeviceLost();
    if (!ib || !ib->lock(flags))
        m_renderer->setDeviceLost();
}

bool Graphics::beginFrame()
{
    m_inFrame = true;
    if (!m_renderer)
        return false;
    OvVector<Graphics*>& active = activeContexts();
    if (active.empty()) {
        VertexBuffer* vb = m_renderer->getVertexBuffer().get();
        IndexBuffer* ib = m_renderer->getIndexBuffer().get();
        if (!vb || !vb->lock(kLockDiscard)) {
            m_renderer->setDeviceLost();
            return false;
        }
        if (!ib || !ib->lock(kLockDiscard)) {
            m_renderer->setDeviceLost();
            if (!vb->unlock())
                m_renderer->setDeviceLost();
            return false;
        }
    }
    m_entryCount = 0;
    m_drawnInFrame = false;
    active.pushBack(this);

    int width = 0;
    int height = 0;
    if (auto* data = dynamic_cast<ImageData*>(m_target.get())) {
        width = data->getWidth();
        height = data->getHeight();
    } else if (m_target) {
        width = m_target->getTargetWidth();
        height = m_target->getTargetHeight();
    }
    if (iRenderWindow* window = m_renderer->getWindow()) {
        width = std::max(width, window->getGameWidth());
        height = std::max(height, window->getGameHeight());
    }
    m_viewport = RectF{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    RectF base = m_viewport;
    base.inflate(BaseClipMargin, BaseClipMargin);
    m_clipStack[0]->setRect(base);
    return true;
}

bool Graphics::drawEntries(bool& lost)
{
    bool result = false;
    if (m_entryCount > 0 && m_target && m_target->hasSurface()) {
        m_renderer->setRenderTarget(m_target);
        m_renderer->beginScene();
        m_target->onBeginDraw();
        submit();
        result = m_renderer->endScene();
        if (result)
            m_target->onEndDraw();
        lost = !result;
    }
    // The slots are reused next frame; until then they must not keep textures or shaders alive.
    for (int i = 0; i < m_entryCount; ++i) {
        m_entries[i].texture.reset();
        m_entries[i].shader.reset();
    }
    m_entryCount = 0;
    return result;
}

bool Graphics::endFrame()
{
    m_inFrame = false;
    OvVector<Graphics*>& active = activeContexts();
    // A frame that failed to begin holds no locks and is not listed.
    if (!active.contains(this)) {
        m_entryCount = 0;
        return false;
    }
    VertexBuffer* vb = m_renderer->getVertexBuffer().get();
    IndexBuffer* ib = m_renderer->getIndexBuffer().get();
    if (!vb || !vb->unlock())
        m_renderer->setDeviceLost();
    if (!ib || !ib->unlock())
        m_renderer->setDeviceLost();

    bool lost = false;
    const bool drawn = drawEntries(lost);
    // What a flush drew of this frame counts too, unless the end found the device lost.
    const bool result = drawn || (m_drawnInFrame && !lost);
    m_drawnInFrame = false;

    active.removeValue(this);
    if (!active.empty()) {
        lockBuffers(lost ? kLockDiscard : kLockAppend);
        return result;
    }
    m_renderer->setRenderTarget(m_renderer->getBackBufferTarget());
    return result;
}

bool Graphics::flushBatch()
{
    OvVector<Graphics*>& active = activeContexts();
    if (!m_renderer || !active.contains(this))
        return false;
    VertexBuffer* vb = m_renderer->getVertexBuffer().get();
    IndexBuffer* ib = m_renderer->getIndexBuffer().get();
    if (!vb || !ib)
        return false;
    if (!vb->unlock())
        m_renderer->setDeviceLost();
    if (!ib->unlock())
        m_renderer->setDeviceLost();
    // Outer contexts first: their entries were written before the inner ones began, and all
    // of them lie in the batch about to be refilled. The flushing context's target is bound
    // last, and its drawing goes on there.
    for (Graphics* context : active) {
        bool lost = false;
        if (context->drawEntries(lost))
            context->m_drawnInFrame = true;
    }
    if (!vb->lock(kLockDiscard) || !ib->lock(kLockDiscard)) {
        m_renderer->setDeviceLost();
        return false;
    }
    return true;
}

bool Graphics::reserve(int vertexCount, int indexCount)
{
    VertexBuffer* vb = m_renderer ? m_renderer->getVertexBuffer().get() : nullptr;
    IndexBuffer* ib = m_renderer ? m_renderer->getIndexBuffer().get() : nullptr;
    if ((vertexCount > 0 && (!vb || !vb->isLocked())) || (indexCount > 0 && (!ib || !ib->isLocked())))
        return false;
    // The cursor rule: vertices up to the count, indices short of it (one stays free); and,
    // indices being 16 bits, no indexed vertex past the last one they reach.
    auto fits = [&](int vertexCursor, int indexCursor) {
        return (!vb || vertexCursor + vertexCount <= vb->getCount()) &&
               (!ib || indexCount == 0 || indexCursor + indexCount < ib->getCount()) &&
               (indexCount == 0 || !vb || vertexCursor + vertexCount <= MaxIndexedVertex + 1);
    };
    if (fits(vb ? vb->getCursor() : 0, ib ? ib->getCursor() : 0))
        return true;
    // A full batch is drawn and filling goes on in an empty one; what not even an empty batch
    // holds is dropped.
    return fits(0, 0) && flushBatch() && fits(vb->getCursor(), ib->getCursor());
}

GraphicsEntry* Graphics::allocateEntry(int vertexCount, int indexCount)
{
    // A full batch flushed here empties the list, so room is made after the reservation.
    const bool reserved = reserve(vertexCount, indexCount);
    // The list doubles as it grows: a frame of many entries copies it a few times only.
    if (m_entryCount >= m_entries.size())
        m_entries.pushBack(GraphicsEntry());
    GraphicsEntry& entry = m_entries[m_entryCount];
    if (!reserved) {
        entry.firstVertex = entry.vertexCount = entry.firstIndex = entry.indexCount = 0;
        entry.vertexBuffer = nullptr;
        entry.indexBuffer = nullptr;
        return nullptr;
    }
    VertexBuffer* vb = m_renderer ? m_renderer->getVertexBuffer().get() : nullptr;
    IndexBuffer* ib = m_renderer ? m_renderer->getIndexBuffer().get() : nullptr;
    entry.vertexBuffer = vb;
    entry.firstVertex = vb ? vb->getCursor() : 0;
    entry.vertexCount = vertexCount;
    if (vb)
        vb->setCursor(vb->getCursor() + vertexCount);
    if (indexCount > 0) {
        entry.indexBuffer = ib;
        entry.firstIndex = ib->getCursor();
        entry.indexCount = indexCount;
        ib->setCursor(ib->getCursor() + indexCount);
    } else {
        entry.indexBuffer = nullptr;
        entry.firstIndex = 0;
        entry.indexCount = 0;
    }
    ++m_entryCount;
    return &entry;
}

void Graphics::submit()
{
    int j = 0;
    while (j < m_entryCount) {
        const GraphicsEntry& first = m_entries[j];
        DrawEntry merged = first;
        int k = j + 1;
        for (; k < m_entryCount; ++k) {
            const GraphicsEntry& next = m_entries[k];
            if (next.vertexBuffer != first.vertexBuffer || next.indexBuffer != first.indexBuffer ||
                next.kind != first.kind)
                break;
            if (first.kind == DrawEntry::KindClear) {
                if (next.clearColor != first.clearColor)
                    break;
            } else if (next.texture != first.texture || next.blendMode != first.blendMode ||
                       next.alphaBlending != first.alphaBlending || next.shader != first.shader ||
                       first.primitive != DrawEntry::PrimitiveList ||
                       next.primitive != DrawEntry::PrimitiveList) {
                break;
            }
            // A nested frame may have written between two entries; only ranges that follow
            // on from each other can be drawn as one.
            if (next.firstVertex != merged.firstVertex + merged.vertexCount ||
                next.firstIndex != merged.firstIndex + merged.indexCount)
                break;
            merged.vertexCount += next.vertexCount;
            merged.indexCount += next.indexCount;
        }
        m_renderer->draw(merged);
        j = k;
    }
}

} // namespace Ovra
