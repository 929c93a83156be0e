// ResourceImage: an image resource. Its texture data is decoded from the file once,
// shared with other images of the same file, and laid out into the entry's frames.
#pragma once

#include "resources/ResourceObject.h"

#include <memory>

namespace Ovra {

class Image;
class ImageLoader;
class Renderer;

class ResourceImage : public ResourceObject
{
public:
    enum BufferMode
    {
        BufferNo = 0,
        BufferYes = 1,
        BufferSoftware = 2,
    };

    explicit ResourceImage(std::shared_ptr<Renderer> renderer);
    // An image without a list entry: frameCount empty frames stacked in one column.
    ResourceImage(const utf8string& file, std::shared_ptr<Renderer> renderer, int frameCount);
    ~ResourceImage() override;

    // Also the frame layout (Image keys), "buffer" and "hitMask".
    void readSetup(const LuaVar& table) override;
    // Creates the decoder, shared through the manager when there is one.
    void prepare(ResourceManager* manager) override;
    void load(ResourceManager* manager) override;
    void unload() override;
    bool isSameResource(const ResourceObject& other) const override;
    bool hasData() const override;
    // Adds " <w>x<h>" of the first frame when an image with frames is held.
    utf8string toString() const override;

    // The held image, else the one still alive elsewhere; never loads.
    std::shared_ptr<Image> lockResourceContent() const;

    int getBufferMode() const { return m_bufferMode; }
    const utf8string& getHitMaskName() const { return m_hitMask; }
    const std::shared_ptr<ImageLoader>& getDecoder() const { return m_decoder; }

    static void registerLuaClass(LuaState* state);

private:
    std::shared_ptr<Renderer> m_renderer;
    std::shared_ptr<Image> m_image;
    std::shared_ptr<Image> m_frameTemplate;
    std::weak_ptr<Image> m_weakImage;
    std::shared_ptr<ImageLoader> m_decoder;
    int m_bufferMode = BufferNo;
    utf8string m_hitMask;
};

} // namespace Ovra
