// The tray drawn for real under SDL's offscreen driver: each piece of its composed art shows
// its own colour where it belongs.
#include "kitchen/Tray.h"

#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "scene/SceneHost.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/ImageFixtures.h"
#include "testing/OffscreenRenderFixture.h"
#include "testing/ScopedResourceHost.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

// Opaque throughout, as alpha is fixed at 255; the height is free so the art can fill the whole
// height of the target.
std::string solidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {r, g, b, 255});
    return Ovra::Testing::encodePng(width, height, PNG_COLOR_TYPE_RGB_ALPHA, rgba);
}

class TrayGLTest : public Ovra::Testing::OffscreenRenderFixture
{
protected:
    // The composed tray is 220 wide, so a target of 240 leaves 20 columns to its right that must
    // stay empty.
    TrayGLTest() : OffscreenRenderFixture(240, 16) {}

    void SetUp() override
    {
        OffscreenRenderFixture::SetUp();
        // The Lua state is made known and given the class library before Tray registers its class
        // in it; the test can construct a tray only after this.
        Ovra::luaHost().luaState = m_state.get();
        Ovra::Testing::loadClassLibrary(*m_state);
        Tray::registerLuaClass(m_state.get());
        // The lambda looks the renderer up at each call and refers to this fixture, so TearDown()
        // clears it.
        Ovra::sceneHost().renderer = [this] { return renderer.get(); };
        m_host = std::make_unique<Ovra::ScopedResourceManagerHost>();
        m_host->addArchive("test", m_folder.path(), false);
        m_resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        m_host->resources = m_resources.get();
        addArt("TRAY_LEFT", "left.png", solidPng(20, 16, 255, 0, 0));
        addArt("TRAY_MIDDLE", "middle.png", solidPng(60, 16, 0, 255, 0));
        addArt("TRAY_RIGHT", "right.png", solidPng(20, 16, 0, 0, 255));
    }
    void TearDown() override
    {
        // The scene goes first, and the tray with it, while its images, the renderer and the Lua
        // state still exist. The Lua state is withdrawn last, after the base fixture has finished.
        root.reset();
        m_resources.reset();
        m_host.reset();
        Ovra::sceneHost().renderer = nullptr;
        OffscreenRenderFixture::TearDown();
        Ovra::luaHost().luaState = nullptr;
    }
    // Puts the image in a section other than the one the display tests use; the tray asks for its
    // art by the same three names.
    void addArt(const char* name, const char* file, const std::string& png)
    {
        m_folder.write(file, png);
        auto image = std::make_shared<Ovra::ResourceImage>(renderer);
        image->setName(name);
        image->setFile(file);
        m_resources->obtainSection("gamescene")->add(image);
    }

    std::shared_ptr<Ovra::LuaState> m_state = std::make_shared<Ovra::LuaState>();
    Ovra::testing::TempFolder m_folder;
    std::unique_ptr<Ovra::ScopedResourceManagerHost> m_host;
    std::unique_ptr<Ovra::ResourceManager> m_resources;
};

TEST_F(TrayGLTest, EachPieceShowsWhereItBelongs)
{
    Ovra::SmartPtr<Tray> tray(new Tray());
    // Setting the size is enough to compose the art: this tray has no "ICONS" child and setup()
    // was not called.
    tray->setMaxSize(3);
    ASSERT_TRUE(tray->getImage());
    root->addChild(tray);
    // The points to be read are named when rendering, and at() then reads those same points. They
    // fall in the left piece (0 to 19), the three middles (20 to 199), the right piece (200 to
    // 219) and beyond it.
    render({{5, 8}, {25, 8}, {110, 8}, {195, 8}, {215, 8}, {230, 8}});
    // The mask drops the alpha byte, so only the colour is compared.
    EXPECT_EQ(at(5, 8) & 0xFFFFFFu, 0xFF0000u);
    for (int x : {25, 110, 195})
        EXPECT_EQ(at(x, 8) & 0xFFFFFFu, 0x00FF00u) << x;
    EXPECT_EQ(at(215, 8) & 0xFFFFFFu, 0x0000FFu);
    // Beyond the right end nothing is drawn.
    EXPECT_EQ(at(230, 8) & 0xFFFFFFu, 0u);
}

} // namespace
} // namespace Cuv
