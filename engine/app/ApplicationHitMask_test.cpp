// Hit masks: mask frames with a radius, frames' alpha against a threshold, the description
// keys, the Lua property and what the setup writes back.
#include "resources/iHitMask.h"

#include "app/Application.h"
#include "render/ImageFrame.h"
#include "render/PixelImageData.h"
#include "resources/Mask.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMask.h"
#include "resources/ResourceSection.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/ImageFixtures.h"

#include <gtest/gtest.h>

#include <png.h>

namespace Ovra {
namespace {

using Ovra::Testing::encodePng;

class ManagedApp : public Application
{
public:
    ManagedApp() : Application("script/Application.lua") {}
    using Application::createResourceManager;
};

// A visual with a hit mask, visible to scripts.
struct HitSprite : iRefCountImpl, LuaObject, iHitMask
{
    HitSprite() { setLuaClass("HitSprite"); }
    std::shared_ptr<ImageFrame> getHitMaskFrame() override { return frame; }
    static void registerLuaClass(LuaState* state)
    {
        if (!hasLuaClass("LuaObject", state))
            LuaObject::registerLuaClass(state);
        LuaVar cls = createLuaClass("HitSprite", state, "LuaObject");
        iHitMask::bindLuaMembers(cls);
    }
    std::shared_ptr<ImageFrame> frame;
};

class HitMaskTest : public Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // The application first: it takes over the program's Lua state, which the fixture
        // then points back at its own.
        m_app = std::make_unique<ManagedApp>();
        m_app->addArchive("test", m_folder.path(), false);
        theApplication = m_app.get();
        m_app->createResourceManager(LuaVar());
        ClassBridgeFixture::SetUp();
        // 10 x 60 grey mask with three set pixels: (5, 0), (5, 40) and (9, 59).
        std::vector<uint8_t> grey(10 * 60, 0);
        grey[5] = grey[40 * 10 + 5] = grey[59 * 10 + 9] = 255;
        m_folder.write("hit.png", encodePng(10, 60, PNG_COLOR_TYPE_GRAY, grey));
        m_mask = std::make_shared<Mask>(m_folder / "hit.png", Mask::BitMask);
        ASSERT_EQ(m_mask->load(0.5f), -1);
        HitSprite::registerLuaClass(m_state.get());
    }
    void TearDown() override
    {
        m_mask.reset();
        ClassBridgeFixture::TearDown();
        theApplication = nullptr;
        m_app.reset();
    }

    // A 4 x 2 frame whose pixels have the given alphas, row by row.
    static std::shared_ptr<ImageFrame> alphaFrame(const std::vector<uint8_t>& alphas)
    {
        struct Data : PixelImageData
        {
            Data() : PixelImageData(KindTexture, "alpha", 4, 2, 4, 2, nullptr) {}
            using PixelImageData::pixelMemory;
        };
        auto data = std::make_shared<Data>();
        for (size_t k = 0; k < alphas.size(); ++k)
            data->pixelMemory()[k] = uint32_t(alphas[k]) << 24 | 0x123456u;
        return std::make_shared<ImageFrame>(data, RectI{0, 0, 4, 2}, PointI{0, 0}, PointI{0, 0},
                                            PointI{0, 0});
    }

    testing::TempFolder m_folder;
    std::unique_ptr<ManagedApp> m_app;
    std::shared_ptr<Mask> m_mask;
};

TEST_F(HitMaskTest, MaskFramesAndRadius)
{
    HitSprite sprite;
    EXPECT_EQ(sprite.hitTest(5, 0), iHitMask::NoMask);
    sprite.setMask(m_mask);
    const struct
    {
        int frame, radius, x, y, expected;
    } cases[] = {
        {0, 0, 5, 0, iHitMask::Hit},
        {0, 0, 4, 0, iHitMask::Miss},
        {0, 1, 4, 1, iHitMask::Hit},
        {0, 0, 5, 40, iHitMask::Hit},
        {0, 0, 5, -1, iHitMask::Miss},
        {0, 1, 5, -1, iHitMask::Hit},
        {0, 0, 9, 59, iHitMask::Hit},
        {0, 2, 11, 59, iHitMask::Hit},
        {0, 0, 10, 59, iHitMask::Miss},
        {0, 0, -1, 0, iHitMask::Miss},
        {0, 0, 5, 60, iHitMask::Miss},
        {0, 3, 5, 63, iHitMask::Miss},
        // the one frame of a mask is frame 0; frame 1 lies below it and holds nothing
        {1, 0, 5, 0, iHitMask::Miss},
        {1, 0, 5, -20, iHitMask::Miss},
    };
    for (const auto& c : cases) {
        sprite.setMaskFrame(c.frame);
        sprite.setHitRadius(c.radius);
        EXPECT_EQ(sprite.hitTest(c.x, c.y), c.expected)
            << "frame " << c.frame << " radius " << c.radius << " at " << c.x << "," << c.y;
    }
    sprite.setMaskFrame(0);
    sprite.setHitRadius(0);
    EXPECT_TRUE(sprite.isHit(5.9f, 0.7f));
    EXPECT_FALSE(sprite.isHit(4.9f, 0.0f));
    EXPECT_TRUE(sprite.isHit(5.0f, -0.5f)); // toward zero, not down
    EXPECT_FALSE(sprite.isHit(1e30f, 0.0f));

    // A mask without data never hits and never reads out of range.
    sprite.setMask(std::make_shared<Mask>("missing.png", Mask::BitMask));
    EXPECT_EQ(sprite.hitTest(0, 0), iHitMask::Miss);
}

TEST_F(HitMaskTest, FrameAlphaDecidesOnceTheThresholdIsOn)
{
    SmartPtr<HitSprite> sprite(new HitSprite);
    sprite->frame = alphaFrame({0, 255, 100, 140, 0, 0, 0, 0});
    EXPECT_EQ(sprite->hitTest(1, 0), iHitMask::NoMask);

    lua_pushvalue(L(), LUA_GLOBALSINDEX);
    LuaVar globals(m_state.get());
    globals.popFromStack();
    globals["sprite"] = sprite->getLuaObject();
    run("sprite.hitMaskThreshold = 0.5");
    EXPECT_FLOAT_EQ(sprite->getHitMaskThreshold(), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(eval("sprite.hitMaskThreshold").toNumber()), 0.5f);
    EXPECT_EQ(sprite->hitTest(1, 0), iHitMask::Hit);
    EXPECT_EQ(sprite->hitTest(2, 0), iHitMask::Miss); // 100 < 128
    EXPECT_EQ(sprite->hitTest(3, 0), iHitMask::Hit);  // 140 >= 128
    EXPECT_EQ(sprite->hitTest(0, 0), iHitMask::Miss);
    sprite->setHitRadius(1);
    EXPECT_EQ(sprite->hitTest(0, 1), iHitMask::Hit);

    sprite->frame.reset();
    EXPECT_EQ(sprite->hitTest(1, 0), iHitMask::NoMask);
    run("sprite = nil");
}

TEST_F(HitMaskTest, SetupReadsTheMaskThresholdAndFrame)
{
    ResourceManager& manager = *m_app->getResourceManager();
    auto inSection = std::make_shared<ResourceMask>();
    LuaVar entry = eval("{ id = 'hit', bitMask = 'hit.png' }");
    inSection->readSetup(entry);
    manager.obtainSection("menu")->add(inSection);

    HitSprite sprite;
    sprite.readHitMaskSetup(
        eval("{ hitmask = 'hit', section = 'menu', hitMaskThreshold = 0.25, frame = 2.7 }"));
    ASSERT_TRUE(sprite.getMask());
    EXPECT_EQ(sprite.getMask(), manager.getMask("hit:menu"));
    EXPECT_FLOAT_EQ(sprite.getHitMaskThreshold(), 0.25f);
    EXPECT_EQ(sprite.getMaskFrame(), 2);

    // Without 'section' the plain name is looked up everywhere; an unknown one empties.
    sprite.readHitMaskSetup(eval("{ hitMask = 'hit', hitmaskThreshold = 0.75 }"));
    EXPECT_EQ(sprite.getMask(), manager.getMask("hit"));
    EXPECT_EQ(sprite.getMaskFrame(), 0);
    EXPECT_FLOAT_EQ(sprite.getHitMaskThreshold(), 0.75f);
    sprite.readHitMaskSetup(eval("{ hitmask = 'hit', section = 'elsewhere' }"));
    EXPECT_FALSE(sprite.getMask());

    // A mask object is shared; a null object empties; other values change nothing. Only an
    // object the engine handed to scripts converts back, so the mask is announced as one.
    m_state->addLiveObject(m_mask.get());
    lua_pushlightuserdata(L(), static_cast<Interface*>(m_mask.get()));
    LuaVar maskValue(m_state.get(), -1);
    LuaVar desc = LuaVar::newTable(m_state.get());
    desc["hitmask"] = maskValue;
    sprite.readHitMaskSetup(desc);
    EXPECT_EQ(sprite.getMask(), m_mask);
    sprite.readHitMaskSetup(eval("{ hitmask = 7, frame = '3' }"));
    EXPECT_EQ(sprite.getMask(), m_mask);
    EXPECT_EQ(sprite.getMaskFrame(), 0);
    m_state->removeLiveObject(m_mask.get());
    lua_pushlightuserdata(L(), nullptr);
    desc["hitmask"] = LuaVar(m_state.get(), -1);
    sprite.readHitMaskSetup(desc);
    EXPECT_FALSE(sprite.getMask());

    // Only a threshold that is on is written back, and nothing else.
    LuaVar written = LuaVar::newTable(m_state.get());
    sprite.resetHitMask();
    sprite.writeHitMaskSetup(written);
    EXPECT_EQ(written.countEntries(), 0);
    sprite.setHitMaskThreshold(0.0f);
    sprite.setMask(m_mask);
    sprite.writeHitMaskSetup(written);
    EXPECT_EQ(written.countEntries(), 1);
    EXPECT_EQ(LuaVar(written["hitMaskThreshold"]).toNumber(), 0.0);
}

} // namespace
} // namespace Ovra
