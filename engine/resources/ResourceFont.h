// ResourceFont: the font resource. Loading reads a font description, loads its atlas and
// layer images as private image resources beside it, and builds the bitmap font.
#pragma once

#include "resources/ResourceObject.h"

#include <memory>

namespace Ovra {

class BitmapFont;
class Image;
class PropertyNode;
class Renderer;

class ResourceFont : public ResourceObject
{
public:
    explicit ResourceFont(std::shared_ptr<Renderer> renderer);
    ~ResourceFont() override;

    // Takes back a font that is still alive before reading the description again.
    void load(ResourceManager* manager) override;
    // Lets go of the font; users that still hold it keep it alive.
    void unload() override;
    bool isSameResource(const ResourceObject& other) const override;
    bool hasData() const override;
    // The common text and whether the font is held.
    utf8string toString() const override;

    // The held font, else the one still alive elsewhere; never loads.
    std::shared_ptr<BitmapFont> lockResourceContent() const;

    static void registerLuaClass(LuaState* state);

private:
    // Builds the font from the description's "font" node; false when it cannot.
    bool buildFont(const PropertyNode& fontNode, ResourceManager* manager);
    // The image named by the node's "file", relative to the description's folder; empty when
    // the node names none or it does not load.
    std::shared_ptr<Image> loadSubImage(const PropertyNode& node, ResourceManager* manager) const;

    std::shared_ptr<Renderer> m_renderer;
    std::shared_ptr<BitmapFont> m_font;
    std::weak_ptr<BitmapFont> m_weakFont;
};

} // namespace Ovra
