// ResourceFont: reading the description, the atlas and layer images, and the layers.
#include "resources/ResourceFont.h"

#include "core/FileNames.h"
#include "core/Formatting.h"
#include "files/PropertyStore.h"
#include "render/BitmapFont.h"
#include "render/Image.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceImage.h"

namespace Ovra {

namespace {

// Builds a bitmap font from a description file: load() reads the file, buildFont() makes the atlas
// and the layers, and loadSubImage() fetches each picture from beside the description. The
// finished font is held twice, by a strong pointer that unload() drops and a weak one that stays.
// While someone else still uses the font, the resource can therefore hand it out or take it back
// without reading any file.
float floatOf(const PropertyNode& node, const char* name)
{
    // A missing value counts as 0, so an optional setting such as the padding can be left out.
    const PropertyValuePtr value = node.getValue(name);
    return value ? static_cast<float>(parseDouble(value->getValue())) : 0.0f;
}

// The layer's own atlas positions, under the characters they belong to.
void readPositions(const PropertyVector& chars, FontLayer& layer)
{
    for (const PropertyPtr& entry : chars.getChildren()) {
        const auto* node = dynamic_cast<const PropertyNode*>(entry.get());
        const PropertyValuePtr character = node ? node->getValue("c") : nullptr;
        if (!character)
            continue;
        // Code 0 means no usable character; such an entry is skipped rather than stored under 0.
        const uint32_t code = BitmapFont::readCharacter(character->getValue());
        if (code != 0)
            layer.positions[code] = PointF{floatOf(*node, "sx"), floatOf(*node, "sy")};
    }
}

} // namespace

ResourceFont::ResourceFont(std::shared_ptr<Renderer> renderer) : m_renderer(std::move(renderer))
{}

ResourceFont::~ResourceFont()
{
    m_weakFont.reset();
    m_font.reset();
}

void ResourceFont::load(ResourceManager* manager)
{
    // After unload() the font may live on with its users; taking it back avoids a second copy and
    // a new read.
    if (!m_font)
        m_font = m_weakFont.lock();
    if (!m_font) {
        // An earlier failure must not outlive a later success.
        setStatus(StatusNone);
        const utf8string path = resolvePath(getFile());
        PropertyStore store(path);
        std::shared_ptr<PropertyNode> fontNode;
        // Through the application's archives, like every data file; plain files without one.
        if (store.load(path, resourceArchives()))
            fontNode = store.getNode("font");
        // A file that does not load leaves fontNode null, so it ends in the same status as a
        // missing font node or layer list.
        if (!fontNode || !buildFont(*fontNode, manager))
            setStatus(StatusSubResource);
    }
    // Set after a failure too; the status, not the loaded mark, tells whether there is a font.
    setLoaded();
}

bool ResourceFont::buildFont(const PropertyNode& fontNode, ResourceManager* manager)
{
    // Without a layer list the font could never draw; it is refused like a broken file.
    const std::shared_ptr<PropertyVector> layers = fontNode.getVector("layers");
    if (!layers)
        return false;

    std::shared_ptr<Image> atlas;
    // The atlas is optional: without an image node, or when its picture fails, the font is built
    // with a null one.
    if (const std::shared_ptr<PropertyNode> imageNode = fontNode.getNode("image"))
        atlas = loadSubImage(*imageNode, manager);
    auto font = std::make_shared<BitmapFont>(fontNode, atlas);

    for (const PropertyPtr& entry : layers->getChildren()) {
        const auto* node = dynamic_cast<const PropertyNode*>(entry.get());
        if (node == nullptr)
            continue;
        auto layer = std::make_shared<FontLayer>();
        // May be null; the layer is added all the same, so one bad picture does not refuse the
        // font.
        layer->image = loadSubImage(*node, manager);
        if (const PropertyValuePtr color = node->getValue("color"))
            layer->color.setPacked(static_cast<uint32_t>(stringToInt(color->getValue())));
        layer->padding = floatOf(*node, "padding");
        if (const std::shared_ptr<PropertyVector> chars = node->getVector("chars"))
            readPositions(*chars, *layer);
        font->addLayer(std::move(layer));
    }

    // Assigned once the font has all its layers, so a half-built one is never visible here.
    m_font = font;
    m_weakFont = font;
    return true;
}

std::shared_ptr<Image> ResourceFont::loadSubImage(const PropertyNode& node, ResourceManager* manager) const
{
    const PropertyValuePtr file = node.getValue("file");
    if (!file)
        return nullptr;
    // File names are relative to the description: folder "fonts" and file "a.png" give
    // "fonts/a.png".
    utf8string folder = getFolderPart(getFile());
    if (!folder.empty())
        folder += "/";
    // Private to the font: the manager never lists it, so it goes with the font.
    auto image = std::make_shared<ResourceImage>(folder + file->getValue(), m_renderer, 1);
    // The picture must be looked up from the same places as the font's own file, so both folders
    // are set before load().
    image->setWorkDir(getWorkDir());
    image->setLoadFolder(getLoadFolder());
    image->load(manager);
    image->setLoadFolder(utf8string());
    if (image->getStatus() != StatusNone)
        return nullptr;
    // The local resource ends here; the returned pointer is what keeps the picture for the font.
    return image->lockResourceContent();
}

void ResourceFont::unload()
{
    // m_weakFont is left alone so that a later load() can find a font still in use.
    ResourceObject::unload();
    m_font.reset();
}

bool ResourceFont::isSameResource(const ResourceObject& other) const
{
    // Fonts without a file name are never the same, or all unnamed ones would be shared as one.
    return dynamic_cast<const ResourceFont*>(&other) != nullptr && !getFile().empty() &&
           ResourceObject::isSameResource(other);
}

bool ResourceFont::hasData() const
{
    return m_font != nullptr || !m_weakFont.expired();
}

std::shared_ptr<BitmapFont> ResourceFont::lockResourceContent() const
{
    return m_font ? m_font : m_weakFont.lock();
}

utf8string ResourceFont::toString() const
{
    // Reports the strong pointer alone, so an unloaded font still in use elsewhere prints NULL
    // although hasData() is true.
    return ResourceObject::toString() + (m_font ? " Object: not 0; " : " Object: NULL; ");
}

void ResourceFont::registerLuaClass(LuaState* state)
{
    registerResourceClass(state, "ResourceFont");
}

} // namespace Ovra
