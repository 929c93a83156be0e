// Tests of the sprite's description reader and writer, its factory, and its Lua class: the
// read-backs of properties, refused values and script events.
#include "scene/Sprite.h"

#include "core/DebugLog.h"
#include "lua/LuaSharedHandle.h"
#include "lua/ObjectFactory.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "render/Quad.h"
#include "render/RecordingRenderer.h"
#include "scene/SceneHost.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

// Gives each test a factory, three images and one text behind the scene host's hooks, and records
// the image references asked for and the debug log, so tests can check lookups and reports as well
// as the sprite.
class SpriteLuaTest : public Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because the factory below is built on its Lua state.
        ClassBridgeFixture::SetUp();
        renderer->init();
        factory = std::make_unique<ObjectFactory>(m_state.get());
        factory->registerFactory("GameNode", std::make_shared<GameNode::_Factory>());
        factory->registerFactory("Sprite", std::make_shared<Sprite::_Factory>());
        // The widths 10, 20 and 30 differ on purpose of the checks: a sprite's width alone tells
        // which of the three images it was given.
        images["walk:hero"] = makeImage(10, 8, 3);
        images["walk"] = makeImage(20, 4);
        images["tree:forest"] = makeImage(30, 40);
        SceneHost& host = sceneHost();
        host.findImage = [this](const utf8string& reference) -> std::shared_ptr<Image> {
            // Noted before the search, so references that find nothing are recorded too.
            asked.push_back(reference.bytes());
            const auto it = images.find(reference.bytes());
            return it == images.end() ? nullptr : it->second;
        };
        // Knows a single id; any other yields an empty text, which leaves a sprite without a
        // tooltip.
        host.getText = [](const utf8string& key) {
            return key.bytes() == "TIP_OPEN" ? utf8string("Open the door") : utf8string();
        };
        setDebugLogSink([this](const utf8string& entry) { logged.push_back(entry.bytes()); });
    }
    void TearDown() override
    {
        // The sink and the findImage hook capture this fixture and are reached through globals, so
        // they are removed before its members go.
        setDebugLogSink({});
        SceneHost& host = sceneHost();
        host.findImage = nullptr;
        host.getText = nullptr;
        // Sprites and factory are released while the Lua state they were made on still exists; the
        // base's TearDown comes last for that reason.
        sprites.clear();
        factory.reset();
        ClassBridgeFixture::TearDown();
    }

    std::shared_ptr<Image> makeImage(int w, int h, int frames = 1)
    {
        // The height given is that of one frame, and frames are stacked in the texture:
        // makeImage(10, 8, 3) makes a texture of 10 x 24.
        return std::make_shared<Image>(frames, renderer->createTextureData("image", 1, w, h * frames, false));
    }

    // A sprite made by the factory from the description, kept as the global name.
    Sprite* make(const char* name, const char* description)
    {
        // The description is a Lua expression. A failure is recorded without ending the test, so
        // callers have to check the returned pointer before using it.
        SmartPtr<Sprite> sprite = factory->createAs<Sprite>(eval(description));
        EXPECT_TRUE(sprite) << description;
        if (!sprite)
            return nullptr;
        m_state->getGlobal(name) = sprite->getLuaObject();
        // Keeps the sprite alive until TearDown, so the raw pointer stays valid even after a later
        // call puts another sprite under the same global name.
        sprites.push_back(sprite);
        return sprite.get();
    }

    bool loggedContaining(const std::string& text) const
    {
        // Searches everything logged since the last clear, so an older entry can satisfy a later
        // check; a test that expects the same text twice must clear the list in between.
        for (const std::string& entry : logged)
            if (entry.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>();
    std::unique_ptr<ObjectFactory> factory;
    std::map<std::string, std::shared_ptr<Image>> images;
    std::vector<std::string> asked;
    std::vector<std::string> logged;
    std::vector<SmartPtr<Sprite>> sprites;
};

TEST_F(SpriteLuaTest, FactoryMakesASpriteAtTheOriginWithoutImage)
{
    Sprite* sprite = make("s", "{class = 'Sprite'}");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->getLocation(), (PointF{0, 0}));
    EXPECT_FALSE(sprite->getImage());
    EXPECT_TRUE(sprite->getQuad()->isEmpty());
    EXPECT_TRUE(eval("s.setTooltipById ~= nil and s.getAlpha ~= nil").toBool());
}

TEST_F(SpriteLuaTest, ImageNamesTakeTheSectionOnlyWithoutAColon)
{
    struct Case
    {
        const char* description;
        const char* asked;
        float width;
    };
    // Covers a section added to a plain name, one ignored because the name has a colon, none at
    // all, one of the wrong type, and a reference that is not found, which leaves the width at 0.
    const Case cases[] = {
        {"{class = 'Sprite', image = 'walk', section = 'hero'}", "walk:hero", 10},
        {"{class = 'Sprite', image = 'tree:forest', section = 'hero'}", "tree:forest", 30},
        {"{class = 'Sprite', image = 'walk'}", "walk", 20},
        {"{class = 'Sprite', image = 'walk', section = 5}", "walk", 20},
        {"{class = 'Sprite', image = 'nothing', section = 'hero'}", "nothing:hero", 0},
    };
    for (const Case& c : cases) {
        asked.clear();
        Sprite* sprite = make("s", c.description);
        ASSERT_TRUE(sprite);
        // Comparing the whole list also shows that there was exactly one lookup, with no second
        // try under another name.
        EXPECT_EQ(asked, (std::vector<std::string>{c.asked})) << c.description;
        EXPECT_FLOAT_EQ(sprite->getWidth(), c.width) << c.description;
    }
}

TEST_F(SpriteLuaTest, DescriptionKeysApplyInOrder)
{
    // The image makes the sprite 10 x 8, then the height key turns that into 10 x 50, which puts
    // the centred anchor at y = 25. The frame number 2.7 is cut to 2.
    Sprite* sprite = make("s", R"({class = 'Sprite', image = 'walk:hero', currentFrame = 2.7,
        command = 'open', tooltip = 'TIP_OPEN', height = 50, anchor = 'center', alpha = 0.5})");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->getCurrentFrame(), 2);
    EXPECT_EQ(sprite->getImageFrame(), images["walk:hero"]->getFrame(2));
    EXPECT_EQ(sprite->getCommand(), utf8string("open"));
    // The key is a text id; the property is the text.
    EXPECT_EQ(sprite->getTooltip(), utf8string("Open the door"));
    EXPECT_EQ(eval("s.tooltip").toString(), utf8string("Open the door"));
    // The size keys come after the image; the anchor, read before them, follows the new size.
    EXPECT_EQ(sprite->getSize(), (PointF{10, 50}));
    EXPECT_FLOAT_EQ(sprite->getAnchor().y, 25);
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 0.5f);

    // The command is a number and the frame index a string here; both have the wrong type for
    // their key, so the command stays empty and the index 0.
    Sprite* other = make("t", R"({class = 'Sprite', tooltip = 'NO_SUCH_TEXT', autoSize = false,
        image = 'walk', command = 5, currentFrame = '1'})");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->hasTooltip());
    EXPECT_FALSE(other->isAutoSize());
    // autoSize is read after the image, so the image still sized the sprite.
    EXPECT_FLOAT_EQ(other->getWidth(), 20);
    EXPECT_TRUE(other->getCommand().empty());
    EXPECT_EQ(other->getCurrentFrame(), 0);

    // Read as a description, not through the properties: "color" leaves alpha alone, and a
    // value of another type is ignored without a word.
    logged.clear();
    Sprite* tinted = make("v", "{class = 'Sprite', color = {a = 0.5, r = 0}, image = 5, width = 'wide'}");
    ASSERT_TRUE(tinted);
    // The channels are alpha, red, green, blue: red went to 0 while alpha stayed 1 despite a =
    // 0.5.
    EXPECT_EQ(tinted->getColor(), Color(1, 0, 1, 1));
    EXPECT_FALSE(tinted->getImage());
    // The message is put together only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(logged.empty()) << logged.front();

    // The rectangle reaches from (2, 3) to (10, 7); the listed corner then moves to (0, 0), so the
    // bounding rectangle grows to (0, 0, 10, 7).
    Sprite* shaped = make("u", "{class = 'Sprite', shape = {x = 2, y = 3, w = 8, h = 4, {x = 0, y = 0}}}");
    ASSERT_TRUE(shaped);
    EXPECT_EQ(shaped->getQuad()->getBoundingRect(), (RectF{0, 0, 10, 7}));
}

// Frame numbers, frame times and the sizes a sprite's text shows come from scripts: NaN reads
// 0 and what lies past the int range its nearest end, fractions are cut off.
TEST_F(SpriteLuaTest, ScriptNumbersBecomeWholeNumbersBySaturating)
{
    struct Case
    {
        const char* number;
        int whole;
    };
    const Case cases[] = {
        {"0/0", 0},         {"1/0", INT_MAX},  {"-1/0", INT_MIN}, {"2^31", INT_MAX},
        {"-2^31", INT_MIN}, {"2^53", INT_MAX}, {"-1", -1},        {"0.5", 0},
    };
    for (const Case& c : cases) {
        const std::string number = c.number;
        Sprite* made = make("s", ("{class = 'Sprite', currentFrame = " + number + "}").c_str());
        ASSERT_TRUE(made);
        EXPECT_EQ(made->getCurrentFrame(), c.whole) << c.number;
        // Moves the index away from the value the description set; otherwise a property write that
        // did nothing would pass the next check.
        run("s.frame = 7");
        run(("s.frame = " + number).c_str());
        EXPECT_EQ(made->getCurrentFrame(), c.whole) << c.number;
        if (c.whole == INT_MAX) {
            // Sizes are floats and may lie beyond the int range; the text has to show the
            // saturated 2147483647. The height gives the text a second side to match.
            run(("s.width = " + number + "; s.height = 2").c_str());
            EXPECT_NE(made->toString().bytes().find("2147483647x2 "), std::string::npos)
                << c.number << ": " << made->toString();
        }
    }
}

TEST_F(SpriteLuaTest, WriterGivesWhatDiffersAndReadsBack)
{
    Sprite* sprite = make("s", R"({class = 'Sprite', image = 'walk:hero', currentFrame = 1, command = 'go',
        autoSize = false, anchor = 'center'})");
    ASSERT_TRUE(sprite);
    // Set as a plain text, not by id, because the writer stores the text itself.
    sprite->setTooltip("Plain text");
    LuaVar desc = LuaVar::newTable(m_state.get());
    sprite->writeSetup(desc);
    m_state->getGlobal("d") = desc;
    EXPECT_EQ(eval("d.currentFrame").toNumber(), 1);
    EXPECT_EQ(eval("d.command").toString(), utf8string("go"));
    EXPECT_FALSE(eval("d.autoSize").toBool());
    // A missing key would also read as false, so the check above needs this one to show that
    // autoSize was really written.
    EXPECT_TRUE(eval("d.autoSize ~= nil").toBool());
    EXPECT_EQ(eval("d.tooltip").toString(), utf8string("Plain text"));
    EXPECT_EQ(eval("d.anchor").toString(), utf8string("center"));
    EXPECT_EQ(sharedFromHandle<Image>(eval("d.image")), images["walk:hero"]);

    // The image object in a description is taken as it is.
    run("d.class = 'Sprite'; d.tooltip = nil");
    Sprite* copy = make("c", "d");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getImage(), images["walk:hero"]);
    EXPECT_EQ(copy->getCurrentFrame(), 1);

    // A new sprite writes nothing of its own; through the settings' writer too.
    Sprite plain;
    LuaVar empty = LuaVar::newTable(m_state.get());
    // Called through the const settings base, the virtual call must still arrive at the sprite's
    // writer. The linkPivot key checked below shows that the settings' own part was written as
    // well.
    static_cast<const GraphicsSettings&>(plain).writeSetup(empty);
    m_state->getGlobal("e") = empty;
    EXPECT_TRUE(eval("e.image == nil and e.command == nil and e.autoSize == nil and e.linkPivot").toBool());
}

TEST_F(SpriteLuaTest, PropertiesReadBackWhatWasSet)
{
    Sprite* sprite = make("s", "{class = 'Sprite', width = 100, height = 50}");
    ASSERT_TRUE(sprite);
    run("s.rotation = 90");
    EXPECT_NEAR(eval("s.rotation").toNumber(), 90.0, 1e-4);
    EXPECT_NEAR(eval("s:getRotation()").toNumber(), 90.0, 1e-4);
    run("s:setBlendMode('additive')");
    EXPECT_EQ(eval("s.blendMode").toString(), utf8string("additive"));
    run("s.blendMode = 'no such mode'");
    EXPECT_EQ(eval("s:getBlendMode()").toString(), utf8string("additive"));
    run("s.drawStyle = 'lines'");
    EXPECT_EQ(eval("s.drawStyle").toString(), utf8string("lines"));

    // Mixes both forms a pair can take: x comes from the first list entry, y from its name.
    run("s.skew = {0.5, y = 0.25}");
    EXPECT_FLOAT_EQ(sprite->getSkewX(), 0.5f);
    EXPECT_FLOAT_EQ(sprite->getSkewY(), 0.25f);
    run("s.skew = 3");
    EXPECT_FLOAT_EQ(sprite->getSkewX(), 0.5f) << "a number other than 0 changes nothing";
    EXPECT_TRUE(loggedContaining("Parameter 2 is wrong."));
    run("s.skew = 0");
    EXPECT_EQ(eval("s.skew.x + s.skew.y").toNumber(), 0);

    // The number sets both axes to 2, then the table replaces y alone, giving (2, 3).
    run("s.scale = 2; s.scale = {y = 3}");
    EXPECT_EQ(sprite->getScale(), (PointF{2, 3}));
    EXPECT_EQ(eval("s.scale.y").toNumber(), 3);

    run("s.color = 'red'; s.color = {a = 0.5}");
    EXPECT_EQ(sprite->getColor(), Color(0.5f, 1, 0, 0));
    EXPECT_EQ(eval("s.color.g").toNumber(), 0);
    EXPECT_EQ(eval("s.color.r"), LuaVar(m_state.get())) << "channels at 1 are left out";

    run("s.anchor = 'center'");
    EXPECT_EQ(eval("s.anchor.type").toString(), utf8string("center"));
    EXPECT_EQ(eval("s.anchor.x").toNumber(), 50);
    run("s:setFlipHorizontal(1)");
    EXPECT_TRUE(eval("s:isFlipHorizontal()").toBool());
    // The 0.5 expected next is the alpha left by the colour assignment above; the string is
    // refused and does not reach the setting.
    run("s.alpha = 'half'");
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 0.5f);
    run("s.width = 40");
    EXPECT_EQ(eval("s.width").toNumber(), 40);
    // The anchor is still centred and x is 0, so the new width of 40 puts the left edge at 0 - 40
    // / 2 = -20.
    EXPECT_EQ(eval("s.left").toNumber(), -20);
    // The keys y and h are missing and read as 0.
    run("s.clipRect = {x = 1, w = 2}");
    EXPECT_EQ(*sprite->getClipShape()->shape(), (RectF{1, 0, 2, 0}));
    run("s:setClipRect(5)");
    EXPECT_TRUE(loggedContaining("Expected table."));
}

TEST_F(SpriteLuaTest, ImagesAndFramesFromScripts)
{
    make("a", "{class = 'Sprite', image = 'walk:hero'}");
    Sprite* b = make("b", "{class = 'Sprite'}");
    ASSERT_TRUE(b);
    run("b.image = a.image");
    EXPECT_EQ(b->getImage(), images["walk:hero"]);
    EXPECT_TRUE(eval("a.image == b.image").toBool());
    EXPECT_EQ(eval("b.frameCount").toNumber(), 3);
    run("b:showLastFrame()");
    EXPECT_EQ(b->getCurrentFrame(), 2);
    // Each eval makes a handle of its own, so this compares two handles and not one with itself.
    EXPECT_EQ(eval("b.imageFrame"), eval("b.imageFrame")) << "handles of one frame are equal";

    run("b.image = 5");
    EXPECT_EQ(b->getImage(), images["walk:hero"]) << "a value of another kind changes nothing";
    EXPECT_TRUE(loggedContaining("Missing image."));
    // The value is the sprite itself: an engine object, hence accepted, but of another kind, hence
    // read as no image. The 5 above is no engine object and is refused.
    run("b.image = a");
    EXPECT_FALSE(b->getImage()) << "an engine object that is no image clears it";
    run("b.image = 'tree:forest'");
    EXPECT_EQ(b->getImage(), images["tree:forest"]);
    run("b.image = nil");
    EXPECT_FALSE(b->getImage());
    EXPECT_TRUE(eval("b.image == nil").toBool());
    run("b:showLastFrame()");
    EXPECT_EQ(b->getCurrentFrame(), 0) << "one frame without an image";
    run("b.frameCount = 4");
    EXPECT_TRUE(loggedContaining("Invalid call."));
}

TEST_F(SpriteLuaTest, RelocateTooltipAndEvents)
{
    Sprite* sprite = make("s", "{class = 'Sprite', width = 100, height = 50}");
    ASSERT_TRUE(sprite);
    // From (0, 0), the anchor of a 100 x 50 sprite moves by (50, 25) to its centre, and the
    // position moves along so that the picture stays in place.
    run("s:relocateAnchor('center')");
    EXPECT_EQ(sprite->getLocation(), (PointF{50, 25}));
    run("s:relocateAnchor(nil)");
    EXPECT_EQ(sprite->getLocation(), (PointF{50, 25}));
    run("s:setTooltipById('TIP_OPEN')");
    EXPECT_EQ(eval("s:getTooltip()").toString(), utf8string("Open the door"));
    run("s.tooltip = ''");
    EXPECT_FALSE(sprite->hasTooltip());

    // The handler notes both arguments, so the checks can tell that the sprite's own table came
    // first and its target second.
    run("s.target = 'the target'; function s:onClick(target) clicked = {self == s, target} end");
    sprite->fireEvent("onClick");
    EXPECT_TRUE(eval("clicked[1]").toBool());
    EXPECT_EQ(eval("clicked[2]").toString(), utf8string("the target"));
    sprite->fireEvent("valueChanged"); // nothing defined: nothing happens
    // The entry exists but is a number and cannot be called. The event must pass over it; there is
    // nothing to compare, so reaching the end is the check.
    run("s.onScroll = 5");
    sprite->fireEvent("onScroll");
}

TEST_F(SpriteLuaTest, CallsWithoutASpriteChangeNothing)
{
    Sprite* sprite = make("s", "{class = 'Sprite', width = 10, height = 10}");
    ASSERT_TRUE(sprite);
    // Called without the colon, the function gets 0.5 in the place of self and no value, so alpha
    // must stay at 1.
    run("local set = s.setAlpha; set(0.5)");
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 1.0f);
    EXPECT_TRUE(loggedContaining("'self' was not provided."));
    // The next call should log the same text, so the entry from the first one has to go.
    logged.clear();
    // A self is given this time, but a plain table is no sprite, so it counts as missing and the
    // width stays 10.
    run("local set = s.setWidth; set({}, 5)");
    EXPECT_FLOAT_EQ(sprite->getWidth(), 10);
    EXPECT_TRUE(loggedContaining("'self' was not provided."));
}

} // namespace
} // namespace Ovra
