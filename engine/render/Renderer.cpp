// Renderer: the backend-neutral part of the drawing device.
#include "render/Renderer.h"

#include "core/ScopedLock.h"
#include "render/BatchBuffer.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/Shader.h"
#include "render/iRenderTarget.h"
#include "render/iRenderWindow.h"

#include <cstring>

namespace Ovra {

// Holds what the backends have in common: the current target, texture and shader, and a list of
// weak references to image data. Backends register new data; purgeImageData, releaseDeviceImages
// and shutdown turn the list into strong references and work on those, so data cannot vanish
// halfway. They hold m_mutex while calling liveImageData, which takes it again, so the mutex must
// let its owner lock it repeatedly. The blend names end with nullptr, so they can be walked
// without a count.
const char* const Renderer::BlendModeNames[] = {
    "blend", "additive", "additive_ignorealpha", "multiply", "copy", "copy_color", "buffer", nullptr,
};

Renderer::Renderer(iRenderWindow* window) : m_mutex(Mutex::create("Renderer")), m_window(window)
{}

Renderer::~Renderer()
{
    // Data that outlives the renderer must not reach back into it.
    OvVector<std::shared_ptr<ImageData>> live;
    // Declared after live, so it unlocks before the strong references go; data freed by them has
    // been detached by then.
    ScopedLock lock(*m_mutex);
    live = liveImageData();
    m_imageDataList.clear();
    for (const auto& data : live)
        data->detachRenderer();
}

const char* Renderer::statusText(int status)
{
    switch (status) {
    case StatusNone:
        return "None.";
    case StatusLibraryMissing:
        return "DirectX DLL not found.\nPlease make sure DirectX 9 or higher is installed.";
    case StatusNoWindow:
        return "No window handle.";
    case StatusNoCreateFunction:
        return "No DirectX create function.";
    case StatusReinitFailed:
        return "Re-initialization failed.";
    case StatusNoDeviceObject:
        return "Failed to create a DirectX object.";
    case StatusNoAdapters:
        return "Couldn't find any adapters.";
    case StatusNoDisplayMode:
        return "Getting the current adapter's display mode failed.";
    case StatusNoAcceleration:
        return "No adapter supports hardware acceleration.\nPlease make DirectX and hardware acceleration "
               "are "
               "enabled on your computer.";
    case StatusTextureTooSmall:
        return "No adapter supports the minimum required texture size (1024x1024).";
    case StatusNoFittingMode:
        return "No adapter can provide a fitting display mode.";
    case StatusNoAdapterId:
        return "Could not read the adapter ID.";
    case StatusCreateDeviceFailed:
        return "Failed to create a DirectX device.";
    case StatusNoDevice:
        return "The DirectX device was NULL.";
    default:
        return "Unknown error.";
    }
}

// Keeps the screen graphics paired with the target they were made from. The current target is left
// alone, so a new back buffer becomes current only through setRenderTarget.
void Renderer::setBackBufferTarget(std::shared_ptr<iRenderTarget> target)
{
    if (target) {
        m_backBufferTarget = std::move(target);
        m_screenGraphics = m_backBufferTarget->createGraphics();
    } else {
        m_backBufferTarget.reset();
        m_screenGraphics.reset();
    }
}

// Image data in use is stamped each time it is set, so the purge of unused data never takes
// a texture or a target that is drawn with every frame.
void Renderer::noteUse(iRenderTarget* target)
{
    if (auto* data = dynamic_cast<ImageData*>(target); data && data->getRenderer())
        data->setLastUsed(m_time);
}

void Renderer::setRenderTarget(std::shared_ptr<iRenderTarget> target)
{
    // Must come before the move, which leaves target empty.
    noteUse(target.get());
    m_currentTarget = std::move(target);
    // Compared before the null test, so null selects the screen projection while no back buffer
    // target is set; otherwise null leaves the projection unchanged.
    if (m_currentTarget == m_backBufferTarget)
        setScreenProjection();
    else if (m_currentTarget)
        setTargetProjection(static_cast<float>(m_currentTarget->getTargetWidth()),
                            static_cast<float>(m_currentTarget->getTargetHeight()));
}

void Renderer::setTexture(std::shared_ptr<ImageData> imageData)
{
    // m_time is taken from purgeImageData, not from a clock read here, so a stamp can be older
    // than the actual use by the time since that call.
    if (imageData && imageData->getRenderer())
        imageData->setLastUsed(m_time);
    m_currentTexture = std::move(imageData);
}

void Renderer::setPixelShader(std::shared_ptr<Shader> shader)
{
    m_currentShader = std::move(shader);
}

std::shared_ptr<Image> Renderer::createImage(const utf8string& name, int bufferMode, int width, int height)
{
    std::shared_ptr<ImageData> data = createTextureData(name, bufferMode, width, height, false);
    if (!data)
        return nullptr;
    return std::make_shared<Image>(1, data);
}

std::shared_ptr<Image> Renderer::createRenderTargetImage(const utf8string& name, int width, int height)
{
    std::shared_ptr<ImageData> data = createRenderTargetData(name, width, height, true, false);
    if (!data)
        return nullptr;
    return std::make_shared<Image>(1, data);
}

std::shared_ptr<ImageData> Renderer::findImageData(const utf8string& name)
{
    ScopedLock lock(*m_mutex);
    for (const Entry& entry : m_imageDataList) {
        std::shared_ptr<ImageData> data = entry.ref.lock();
        // Compared byte for byte, so case matters. The equal length keeps memcmp inside both
        // names.
        if (data && data->getName().byteLength() == name.byteLength() &&
            std::memcmp(data->getName().c_str(), name.c_str(), name.byteLength()) == 0)
            return data;
    }
    return nullptr;
}

bool Renderer::canCreateTexture(int width, int height)
{
    return width <= MaxTextureSide && height <= MaxTextureSide;
}

namespace {
int nextPowerOfTwo(int value)
{
    // 300 becomes 512, 256 stays 256, and values up to 1, negative ones included, give 1. The cap
    // at 1 << 30 keeps the shift from overflowing int.
    int p = 1;
    while (p < value && p < (1 << 30))
        p <<= 1;
    return p;
}
} // namespace

void Renderer::adjustTextureSize(int& width, int& height) const
{
    // For 300 x 100: square gives 300 x 300, square with powers of two 512 x 512, powers of two
    // alone 512 x 128.
    if (m_squareTextures) {
        int side = width > height ? width : height;
        if (m_pow2Textures)
            side = nextPowerOfTwo(side);
        width = height = side;
    } else if (m_pow2Textures) {
        width = nextPowerOfTwo(width);
        height = nextPowerOfTwo(height);
    }
}

void Renderer::registerImageData(const std::shared_ptr<ImageData>& imageData)
{
    if (!imageData)
        return;
    ScopedLock lock(*m_mutex);
    // The raw pointer is kept for comparison: when an object unregisters from its destructor, the
    // weak reference has already expired.
    m_imageDataList.pushBack({imageData.get(), imageData});
}

void Renderer::unregisterImageData(const ImageData* imageData)
{
    ScopedLock lock(*m_mutex);
    // Closes the gaps in one pass and keeps the order. With B removed from A, B, C, C moves into
    // B's slot and the tail is erased. Other expired entries are swept out as well.
    Entry* out = m_imageDataList.begin();
    for (Entry& entry : m_imageDataList) {
        if (entry.object == imageData || entry.ref.expired())
            continue;
        if (out != &entry)
            *out = std::move(entry);
        ++out;
    }
    m_imageDataList.erase(out, m_imageDataList.end());
}

OvVector<std::shared_ptr<ImageData>> Renderer::liveImageData()
{
    OvVector<std::shared_ptr<ImageData>> live;
    ScopedLock lock(*m_mutex);
    live.reserve(m_imageDataList.size());
    for (const Entry& entry : m_imageDataList) {
        if (std::shared_ptr<ImageData> data = entry.ref.lock())
            live.pushBack(std::move(data));
    }
    return live;
}

int Renderer::getImageDataCount()
{
    ScopedLock lock(*m_mutex);
    // Includes expired entries that no call of unregisterImageData has swept out yet.
    return m_imageDataList.size();
}

void Renderer::purgeImageData(int64_t now)
{
    // The strong references outlive the lock, so a destructor they trigger can unregister.
    OvVector<std::shared_ptr<ImageData>> live;
    ScopedLock lock(*m_mutex);
    m_time = now;
    live = liveImageData();
    for (const auto& data : live) {
        // Data used exactly PurgeAgeMs ago stays. Only the device objects are released; the data
        // object and its list entry remain.
        if (data->getLastUsed() < now - PurgeAgeMs)
            data->releaseDeviceObjects();
    }
}

void Renderer::releaseDeviceImages()
{
    OvVector<std::shared_ptr<ImageData>> live;
    ScopedLock lock(*m_mutex);
    live = liveImageData();
    for (const auto& data : live)
        data->releaseDeviceObjects();
}

void Renderer::shutdown()
{
    releaseDeviceImages();
    {
        // The block ends the strong references and the lock before the renderer lets go of its own
        // resources.
        OvVector<std::shared_ptr<ImageData>> live;
        ScopedLock lock(*m_mutex);
        live = liveImageData();
        for (const auto& data : live)
            data->releaseAll();
    }
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
    m_currentShader.reset();
    m_backBufferTarget.reset();
    m_screenGraphics.reset();
    m_currentTexture.reset();
    m_currentTarget.reset();
}

void Renderer::onMessage(const Message& message)
{
    switch (message.getId()) {
    case MessageFullscreenChanged:
    case MessageWindowRestored:
        restoreDevice();
        break;
    case MessageMinimizedChanged:
        // In windowed mode minimizing needs no restore; with no window object the message is
        // ignored.
        if (m_window && m_window->isFullscreen())
            restoreDevice();
        break;
    case MessageCursorChanged:
        updateHardwareCursor();
        break;
    default:
        break;
    }
}

} // namespace Ovra
