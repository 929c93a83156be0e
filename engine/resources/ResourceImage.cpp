// ResourceImage: decoding into texture data and laying out the frames.
#include "resources/ResourceImage.h"

#include "lua/LuaVar.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/Renderer.h"
#include "resources/ImageLoader.h"
#include "resources/ResourceManager.h"

#include <cstdio>

namespace Ovra {

// Turns an image file into an Image, using the cheapest source left: the held image, one still
// alive with a user, texture data the renderer already has for the file, and only then the
// decoder. The frame layout lives in a template that readSetup fills and load copies, so entries
// of one file can share pixels and still differ in frames. A load that fails sets a status and
// leaves no image behind, which makes the next request try again.
ResourceImage::ResourceImage(std::shared_ptr<Renderer> renderer)
    : m_renderer(std::move(renderer)), m_frameTemplate(std::make_shared<Image>(1, nullptr))
{}

ResourceImage::ResourceImage(const utf8string& file, std::shared_ptr<Renderer> renderer, int frameCount)
    : m_renderer(std::move(renderer)), m_frameTemplate(std::make_shared<Image>(frameCount, nullptr))
{
    setFile(file);
}

ResourceImage::~ResourceImage() = default;

void ResourceImage::readSetup(const LuaVar& table)
{
    ResourceObject::readSetup(table);
    m_frameTemplate->readSetup(table);
    utf8string buffer;
    // Any other word leaves the mode as it was.
    if (table.readString("buffer", buffer)) {
        if (buffer == "no")
            m_bufferMode = BufferNo;
        else if (buffer == "yes")
            m_bufferMode = BufferYes;
        else if (buffer == "software")
            m_bufferMode = BufferSoftware;
    }
    table.readString("hitMask", m_hitMask);
}

// The path is resolved here, so the load folder must already be set. When the manager knows a live
// loader for the same source, that one replaces the new one and the file is decoded once. The cast
// relies on isSameSource matching only loaders of the same class.
void ResourceImage::prepare(ResourceManager* manager)
{
    if (m_decoder)
        return;
    m_decoder = std::make_shared<ImageLoader>(resolvePath(getFile()));
    if (manager)
        m_decoder = std::static_pointer_cast<ImageLoader>(manager->shareLoader(m_decoder));
}

void ResourceImage::load(ResourceManager* manager)
{
    if (!m_image)
        m_image = m_weakImage.lock();
    if (m_image) {
        setLoaded();
        return;
    }
    // A failed image holds nothing and is tried again on the next request; an earlier
    // failure must not hide a later success.
    setStatus(StatusNone);
    if (getFile().empty()) {
        setStatus(StatusEmptyFileName);
        return;
    }
    if (!m_renderer) {
        setStatus(StatusPrerequisites);
        return;
    }
    // The name used here is the one createTextureData gets below, so a second entry of the file
    // finds the data and skips decoding.
    std::shared_ptr<ImageData> data = m_renderer->findImageData(getFile());
    if (!data) {
        prepare(manager);
        int width = 0;
        int height = 0;
        // The size is checked before decoding, so an image too big for a texture costs no
        // decoding.
        if (!m_decoder->getSize(width, height)) {
            setStatus(StatusUnspecified);
            return;
        }
        if (!Renderer::canCreateTexture(width, height)) {
            setStatus(StatusTooBig);
            return;
        }
        if (!m_decoder->decode()) {
            setStatus(StatusUnspecified);
            return;
        }
        // A refusal does not pass by waiting (GL has no busy device): the renderer has no
        // context to hold the texture. The decoded pixels stay for the next request.
        data = m_renderer->createTextureData(getFile(), m_bufferMode, width, height, false);
        if (!data) {
            setStatus(StatusPrerequisites);
            return;
        }
        m_decoder->copyPixels(width, height, *data);
        // The texture has the pixels now. Other entries sharing the decoder keep it alive for
        // themselves.
        m_decoder.reset();
    }
    m_image = std::make_shared<Image>(*m_frameTemplate);
    m_image->setImageData(data);
    m_weakImage = m_image;
    setLoaded();
}

void ResourceImage::unload()
{
    ResourceObject::unload();
    // The held pointer goes first; otherwise the weak pointer could not have expired in the check
    // that follows.
    m_image.reset();
    if (m_weakImage.expired())
        m_decoder.reset();
}

bool ResourceImage::isSameResource(const ResourceObject& other) const
{
    return dynamic_cast<const ResourceImage*>(&other) != nullptr && ResourceObject::isSameResource(other);
}

bool ResourceImage::hasData() const
{
    return m_image != nullptr || !m_weakImage.expired();
}

std::shared_ptr<Image> ResourceImage::lockResourceContent() const
{
    return m_image ? m_image : m_weakImage.lock();
}

utf8string ResourceImage::toString() const
{
    utf8string text = ResourceObject::toString();
    if (m_image && m_image->getFrameCount() > 0) {
        const RectI& rect = m_image->getFrame(0)->getRect();
        char size[40];
        // Two numbers of at most 11 characters, the space, the x and the end mark need 25 bytes of
        // the 40.
        std::snprintf(size, sizeof size, " %dx%d", rect.width, rect.height);
        text += size;
    }
    return text;
}

void ResourceImage::registerLuaClass(LuaState* state)
{
    registerResourceClass(state, "ResourceImage");
}

} // namespace Ovra
