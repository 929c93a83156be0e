// RecordingRenderer: a renderer that keeps what it is given.
#include "render/RecordingRenderer.h"

#include "render/BackBuffer.h"
#include "render/BatchBuffer.h"
#include "render/Shader.h"

namespace Ovra {

// Records the calls meant for a drawing device and keeps the images in main memory. init makes the
// batch buffers and the back buffer target; after that, draw entries are logged and also applied
// to the blend, shader and texture state. New image data is registered with the base class, so
// purging and releasing reach it as well. While the device is lost, draw ignores its entries until
// restoreDevice runs.
RecordingTargetData::RecordingTargetData(const utf8string& name, int width, int height, int textureWidth,
                                         int textureHeight, Renderer* renderer)
    : PixelImageData(KindRenderTarget, name, width, height, textureWidth, textureHeight, renderer)
{
    // The target is as large as its texture, which adjustTextureSize may have made larger than the
    // image.
    setTargetSize(textureWidth, textureHeight);
}

std::shared_ptr<Graphics> RecordingTargetData::createGraphics()
{
    return makeGraphics(sharedFromThisAs<RecordingTargetData>(), getRenderer());
}

RecordingRenderer::RecordingRenderer(iRenderWindow* window, int backBufferWidth, int backBufferHeight)
    : Renderer(window), m_backBufferWidth(backBufferWidth), m_backBufferHeight(backBufferHeight)
{}

int RecordingRenderer::init()
{
    m_vertexBuffer = std::make_shared<VertexBuffer>(m_batchVertexCount);
    // Six indices for every four vertices, enough for the two triangles of a quad.
    m_indexBuffer = std::make_shared<IndexBuffer>(m_batchVertexCount * 3 / 2);
    setBackBufferTarget(std::make_shared<BackBuffer>(m_backBufferWidth, m_backBufferHeight, this));
    m_initialized = true;
    return StatusNone;
}

int RecordingRenderer::restoreDevice()
{
    // Counted even when the device was not lost, as reset and window messages come here too.
    ++m_restoreCount;
    releaseDeviceImages();
    m_deviceLost = false;
    return StatusNone;
}

void RecordingRenderer::setTargetProjection(float width, float height)
{
    projections.push_back({false, width, height});
}

void RecordingRenderer::setScreenProjection()
{
    projections.push_back(
        {true, static_cast<float>(m_backBufferWidth), static_cast<float>(m_backBufferHeight)});
}

void RecordingRenderer::setBlendMode(int mode)
{
    // A mode outside the range is dropped and the previous one stays.
    if (mode >= BlendNormal && mode <= BlendBuffer)
        m_blendMode = mode;
}

void RecordingRenderer::clear(const Color& color, int flags)
{
    if (flags & ClearTarget)
        clears.push_back(color);
}

void RecordingRenderer::draw(const DrawEntry& entry)
{
    if (m_deviceLost)
        return;
    // Logged before the kind is looked at, so a clear entry shows up in draws as well as in
    // clears.
    draws.push_back(entry);
    if (entry.kind == DrawEntry::KindClear) {
        clear(entry.clearColor, ClearTarget);
        return;
    }
    setBlendMode(entry.blendMode);
    setAlphaBlending(entry.alphaBlending);
    setPixelShader(entry.shader);
    // Other kinds leave the current texture in place.
    if (entry.kind == DrawEntry::KindTriangles)
        setTexture(entry.texture);
}

std::shared_ptr<ImageData> RecordingRenderer::createTextureData(const utf8string& name, int, int width,
                                                                int height, bool clear)
{
    // canCreateTexture checks the upper limit alone, so negative sizes are refused here; zero is
    // let through.
    if (!canCreateTexture(width, height) || width < 0 || height < 0)
        return nullptr;
    int tw = width;
    int th = height;
    adjustTextureSize(tw, th);
    auto data = std::make_shared<PixelImageData>(ImageData::KindTexture, name, width, height, tw, th, this);
    if (clear)
        data->clearToTransparentWhite();
    registerImageData(data);
    return data;
}

std::shared_ptr<ImageData> RecordingRenderer::createRenderTargetData(const utf8string& name, int width,
                                                                     int height, bool withAlpha, bool clear)
{
    if (!canCreateTexture(width, height) || width < 0 || height < 0)
        return nullptr;
    int tw = width;
    int th = height;
    adjustTextureSize(tw, th);
    auto data = std::make_shared<RecordingTargetData>(name, width, height, tw, th, this);
    data->setHasAlpha(withAlpha);
    if (clear)
        data->clearToTransparentWhite();
    registerImageData(data);
    return data;
}

std::shared_ptr<ImageData> RecordingRenderer::captureBackBuffer()
{
    // No drawn content is copied, since nothing is rasterised. The texture gets the back buffer's
    // size as it is, without adjustTextureSize.
    auto data = std::make_shared<RecordingTargetData>("BackBuffer", m_backBufferWidth, m_backBufferHeight,
                                                      m_backBufferWidth, m_backBufferHeight, this);
    registerImageData(data);
    return data;
}

std::shared_ptr<Shader> RecordingRenderer::createShader()
{
    return std::make_shared<Shader>(this);
}

} // namespace Ovra
