// Sprites and listener sprites over whole frames: trees built from descriptions by scripts,
// drawn into the recording renderer, and the input walk of the frame offering clicks to
// sprites that take input, as scripts switch it.
#include "input/InputHandler.h"
#include "input/InputMessages.h"
#include "input/iInputListener.h"
#include "lua/LuaClass.h"
#include "render/Image.h"
#include "render/RecordingRenderer.h"
#include "scene/SceneHost.h"
#include "scene/Sprite.h"
#include "testing/FrameRunner.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Log = std::vector<std::string>;

// A sprite that takes clicks inside its quad, as buttons and dialogs do.
class ClickSprite : public Sprite, public iInputListener
{
public:
    using _Factory = NodeFactory<ClickSprite>;

    ClickSprite() { setLuaClass("ClickSprite"); }
    void setup(const LuaVar& desc) override
    {
        Sprite::setup(desc);
        readInputSetup(desc);
    }
    bool isInputListener() const override { return true; }
    void resetInputState() override { log->push_back("reset " + getName().bytes()); }
    bool onMouseLeftDown(const MouseMessageData* data) override
    {
        if (!data || !isInside(data->x, data->y))
            return false;
        log->push_back(getName().bytes() + " clicked");
        return true;
    }

    static void registerLuaClass(LuaState* state)
    {
        if (!hasLuaClass("Sprite", state))
            Sprite::registerLuaClass(state);
        LuaVar cls = createLuaClass("ClickSprite", state, "Sprite");
        iInputListener::bindLuaMembers(cls);
    }

    static inline Log* log = nullptr;
};

class SpriteFrames : public Testing::FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        ClickSprite::log = &clicks;
        m_factory->registerFactory("ClickSprite", std::make_shared<ClickSprite::_Factory>());
        RecordingRenderer& renderer = m_runner->renderer();
        images["hero:actors"] =
            std::make_shared<Image>(2, renderer.createTextureData("hero", 1, 20, 40, false));
        images["crate:props"] =
            std::make_shared<Image>(1, renderer.createTextureData("crate", 1, 30, 30, false));
        sceneHost().findImage = [this](const utf8string& reference) -> std::shared_ptr<Image> {
            const auto it = images.find(reference.bytes());
            return it == images.end() ? nullptr : it->second;
        };
    }
    void TearDown() override
    {
        run("s = nil; a = nil; b = nil");
        sceneHost().findImage = nullptr;
        ClickSprite::log = nullptr;
        FrameFixture::TearDown();
    }

    // The last frame's draw calls of triangles (the frame's clear left out).
    std::vector<DrawEntry> quadDraws() const
    {
        std::vector<DrawEntry> draws;
        for (const DrawEntry& entry : m_runner->renderer().draws)
            if (entry.kind == DrawEntry::KindTriangles)
                draws.push_back(entry);
        return draws;
    }
    int quadsDrawn() const
    {
        int quads = 0;
        for (const DrawEntry& entry : quadDraws())
            quads += entry.vertexCount / 4;
        return quads;
    }
    void frame()
    {
        m_runner->renderer().draws.clear();
        m_runner->frame();
    }
    void click(float x, float y)
    {
        m_runner->input().onMessage(
            Message(MsgMouseLeftDown, std::make_shared<MouseMessageData>(x, y, MouseLeft, false)));
    }

    std::map<std::string, std::shared_ptr<Image>> images;
    Log clicks;
};

TEST_F(SpriteFrames, DescribedTreeDrawsAsScriptsChangeIt)
{
    run(R"(s = gameTree:newChild({ class = 'Sprite', name = 'hero', image = 'hero', section = 'actors',
                                  x = 100, y = 100, anchor = 'center',
                                  children = { { class = 'Sprite', name = 'twin', image = 'hero:actors', x = 30 } } }))");
    frame();
    ASSERT_EQ(quadDraws().size(), 1u) << "two sprites of one image: one draw call";
    EXPECT_EQ(quadsDrawn(), 2);
    EXPECT_EQ(eval("s.width").toNumber(), 20);
    EXPECT_EQ(eval("s.left").toNumber(), 90);

    // A script step that fades the hero out: its own quad goes, and its alpha passes to
    // the child, which goes too.
    run("s.onTick = function(self, ms) self.alpha = 0 end");
    frame();
    frame();
    EXPECT_EQ(quadsDrawn(), 0);

    run("s.onTick = nil; s.alpha = 1; s:child('twin').image = 'crate:props'");
    frame();
    EXPECT_EQ(quadDraws().size(), 2u) << "another image splits the run";
    run("s.visible = false");
    frame();
    EXPECT_EQ(quadsDrawn(), 0);
}

TEST_F(SpriteFrames, FrontSpriteTakesTheClickAndScriptsSwitchInputOff)
{
    run(R"(a = gameTree:newChild({ class = 'ClickSprite', name = 'back', width = 100, height = 100 })
           b = gameTree:newChild({ class = 'ClickSprite', name = 'front', x = 50, y = 50, width = 100, height = 100 }))");
    click(75, 75);
    click(25, 25);
    frame();
    EXPECT_EQ(clicks, (Log{"front clicked", "back clicked"}));

    clicks.clear();
    run("b.inputActive = false");
    EXPECT_EQ(clicks, (Log{"reset front"}));
    clicks.clear();
    click(75, 75);
    frame();
    EXPECT_EQ(clicks, (Log{"back clicked"}));

    // A modal sprite drawn on top shuts the others out, though the click misses it.
    clicks.clear();
    run("gameTree:newChild({ class = 'ClickSprite', name = 'dialog', x = 300, width = 10, height = 10, modal "
        "= true })");
    click(75, 75);
    frame();
    EXPECT_EQ(clicks, (Log{"reset back"}));
}

} // namespace
} // namespace Ovra
