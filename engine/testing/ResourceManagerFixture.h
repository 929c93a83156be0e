// ResourceManagerFixture: a Lua state for entries, archives of a temporary folder holding a
// 4 x 4 image "bg.png" and a sound "ding.wav", a renderer without a device, and a resource
// manager whose section queue the test may fill.
#pragma once

#include "render/RecordingRenderer.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "testing/ImageFixtures.h"
#include "testing/LuaTesting.h"
#include "testing/ScopedResourceHost.h"
#include "testing/TempFolder.h"

#include <png.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Ovra::Testing {

// Opens the queue to the test; nothing in the engine queues sections.
class QueueingManager : public ResourceManager
{
public:
    using ResourceManager::queueSection;
    using ResourceManager::ResourceManager;
};

class ResourceManagerFixture : public LuaFixture
{
protected:
    void SetUp() override
    {
        m_app = std::make_unique<ScopedResourceHost>();
        m_app->addArchive("test", m_folder.path(), false);
        LuaFixture::SetUp();
        m_renderer = std::make_shared<RecordingRenderer>();
        m_manager = std::make_unique<QueueingManager>(m_state.get());
        std::vector<uint8_t> rgba(4 * 4 * 4, 200);
        m_folder.write("bg.png", encodePng(4, 4, PNG_COLOR_TYPE_RGB_ALPHA, rgba));
        m_folder.write("ding.wav", "RIFF");
    }
    void TearDown() override
    {
        m_manager.reset();
        m_renderer.reset();
        LuaFixture::TearDown();
        m_app.reset();
    }

    template <typename T> void setup(T& resource, const char* entry) { resource.readSetup(eval(entry)); }
    std::shared_ptr<ResourceImage> addImage(const char* section, const char* name, const char* file)
    {
        auto image = std::make_shared<ResourceImage>(m_renderer);
        image->setName(name);
        image->setFile(file);
        m_manager->obtainSection(section)->add(image);
        return image;
    }
    template <typename T> std::shared_ptr<T> add(const char* section, const char* name, const char* file)
    {
        auto resource = std::make_shared<T>();
        resource->setName(name);
        resource->setFile(file);
        m_manager->obtainSection(section)->add(resource);
        return resource;
    }

    Ovra::testing::TempFolder m_folder;
    std::unique_ptr<ScopedResourceHost> m_app;
    std::shared_ptr<RecordingRenderer> m_renderer;
    std::unique_ptr<QueueingManager> m_manager;
};

} // namespace Ovra::Testing
