// The link button: its address, its image from a file, and the opening when it fires.
#include "widgets/ButtonURL.h"

#include "lua/LuaClass.h"
#include "lua/ObjectFactory.h"
#include "platform/SystemServices.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "scene/SceneHost.h"
#include "window/GameWindow.h"

namespace Ovra {

namespace {

// Read here, kept from the class library's copy.
const char* const UrlKeys[] = {"url|URL", "url", "URL", "file", "frames"};

} // namespace

ButtonURL::ButtonURL()
{
    setLuaClass("ButtonURL");
}

void ButtonURL::reset()
{
    Button::reset();
    m_url.clear();
}

void ButtonURL::setup(const LuaVar& desc)
{
    {
        const OwnSetupKeys own(*this, UrlKeys);
        Button::setup(desc);
    }
    if (!desc.isTable())
        return;
    const LuaVar url = desc.getFirstOf("url|URL");
    if (url.isString())
        m_url = url.toString();
    utf8string file;
    if (desc.readString("file", file)) {
        int frames = DefaultFileFrames;
        desc.readInt("frames", frames);
        loadImageFile(file, frames);
    }
}

bool ButtonURL::loadImageFile(const utf8string& file, int frames)
{
    // The "Image" factory makes image resources for the application's renderer.
    ObjectFactory* factory = hostObjectFactory();
    ResourceManager* manager = currentResourceManager();
    LuaState* state = getLuaObject().getState();
    if (!factory || !manager || !state || frames < 1)
        return false;
    LuaVar entry = LuaVar::newTable(state);
    entry["file"] = file;
    entry["frames"] = frames;
    const auto resource =
        std::dynamic_pointer_cast<ResourceImage>(factory->createSharedByName("Image", entry));
    if (!resource || !manager->ensureLoaded(resource))
        return false;
    std::shared_ptr<Image> image = resource->lockResourceContent();
    if (!image)
        return false;
    setImage(std::move(image));
    return true;
}

void ButtonURL::writeSetup(LuaVar& desc)
{
    Button::writeSetup(desc);
    if (desc.isTable() && !m_url.empty())
        desc["URL"] = m_url;
}

void ButtonURL::writeSetup(LuaVar& desc) const
{
    const_cast<ButtonURL*>(this)->writeSetup(desc);
}

void ButtonURL::fire()
{
    // An address the platform refuses (a file, another scheme, nothing at all) opens nothing
    // and leaves the window as it is; the refusal is logged there.
    shellOpen(hostWindow(), m_url, utf8string(), utf8string());
    Button::fire();
}

void ButtonURL::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("Button", state))
        Button::registerLuaClass(state);
    createLuaClass("ButtonURL", state, "Button");
}

} // namespace Ovra
