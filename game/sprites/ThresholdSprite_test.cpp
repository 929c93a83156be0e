// Tests of the threshold sprite on small images in memory: progress clamping and levels,
// the per-pixel rule with its toggles, masks and working images smaller than the source,
// the mask key's names, a new source, and the Lua class.
#include "sprites/ThresholdSprite.h"

#include "lua/LuaSharedHandle.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/RecordingRenderer.h"
#include "resources/Mask.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMask.h"
#include "resources/ResourceSection.h"
#include "scene/SceneHost.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/ImageFixtures.h"
#include "testing/ScopedResourceHost.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Pixels = std::vector<uint32_t>;

// The greys the rule cares about: black, the edges of 55 and 128, and white.
const std::vector<uint8_t> kGreys = {0, 1, 54, 55, 56, 127, 128, 200, 254, 255};

// GoogleTest builds a new fixture for each test, so the renderer and the images start afresh every
// time. The tests fill images in memory, let the sprite draw with a null argument, and read the
// working image back pixel by pixel.
class ThresholdSpriteTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // The base setup comes first, because the class registration below already uses m_state.
        ClassBridgeFixture::SetUp();
        ASSERT_EQ(renderer->init(), 0);
        ThresholdSprite::registerLuaClass(m_state.get());
        // The scene host outlives the fixture and the lambda captures this, so TearDown has to
        // take the function back before the fixture is destroyed.
        Ovra::sceneHost().renderer = [this] { return renderer.get(); };
    }
    void TearDown() override
    {
        // From here on nothing reaches the renderer through a fixture that is about to go.
        Ovra::sceneHost().renderer = nullptr;
        // The globals are emptied before the base teardown, so that the Lua state lets go of the
        // images, masks and sprites the tests put there. Setting a global that a test never used
        // to nil does no harm.
        m_state->getGlobal("source").setNil();
        m_state->getGlobal("mask").setNil();
        m_state->getGlobal("s").setNil();
        ClassBridgeFixture::TearDown();
    }

    // An opaque image whose pixel k has its own colour.
    std::shared_ptr<Ovra::Image> makeSource(int width, int height, uint32_t salt = 0)
    {
        auto image = std::make_shared<Ovra::Image>(1, renderer->createTextureData("source", 1, width, height, false));
        Pixels pixels(std::size_t(width) * height);
        // Without salt, pixel 0 becomes 0xFF010307 and pixel 1 becomes 0xFF02060E. The products
        // stay within the low 24 bits up to 253 pixels, far more than any image here has; beyond
        // that they would run into the alpha byte and the colours might repeat. A salt shifts all
        // colours, so two images of one size can be told apart.
        for (std::size_t k = 0; k < pixels.size(); ++k)
            pixels[k] = 0xFF000000u | (uint32_t(k + 1) * 0x00010307u + salt);
        writePixels(*image, width, height, pixels);
        return image;
    }
    // Writes frame 0 row by row from a vector that must hold at least width times height values.
    // The ASSERT inside ends only this helper: after a failed lock the calling test is marked as
    // failed but goes on.
    static void writePixels(Ovra::Image& image, int width, int height, const Pixels& pixels)
    {
        const std::shared_ptr<Ovra::ImageFrame> frame = image.getFrame(0);
        ASSERT_TRUE(image.lockPixels());
        // The vector is packed without gaps, while the address of each pixel is asked from the
        // frame, so the helper assumes nothing about how the frame lays out its rows.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                *frame->pixelAddress(x, y) = pixels[std::size_t(y) * width + x];
        image.unlockPixels();
    }
    // Reads frame 0 in the same row order that writePixels uses, with the size taken from the
    // frame itself. Without a frame or a lock the result is empty, which fails a comparison with
    // known pixels but would pass one between two images that both could not be read.
    static Pixels readPixels(const Ovra::Image& image)
    {
        const std::shared_ptr<Ovra::ImageFrame> frame = image.getFrame(0);
        Pixels pixels;
        // The frame is tested first, so the lock is never tried through a null pointer.
        if (!frame || !frame->getData()->lock(Ovra::Lockable::LockRead))
            return pixels;
        for (int y = 0; y < frame->getRect().height; ++y)
            for (int x = 0; x < frame->getRect().width; ++x)
                pixels.push_back(*frame->pixelAddress(x, y));
        frame->getData()->unlock();
        return pixels;
    }

    // A sprite set up from a description naming the image and the mask, as scripts do.
    SmartPtr<ThresholdSprite> make(std::shared_ptr<Ovra::Image> image, std::shared_ptr<Ovra::Mask> mask,
                                   float minProgress = 0.0f)
    {
        // The description is Lua source text and cannot carry a C++ pointer, so the image and the
        // mask travel as shared handles in globals that the text names.
        m_state->getGlobal("source") = Ovra::makeSharedHandle(m_state.get(), image);
        m_state->getGlobal("mask") = Ovra::makeSharedHandle(m_state.get(), mask);
        // minProgress goes in through the constructor, since scripts have no setter for it.
        SmartPtr<ThresholdSprite> sprite(new ThresholdSprite(minProgress));
        sprite->setup(eval("{ image = source, thresholdMask = mask }"));
        return sprite;
    }

    // The source with alpha 0 wherever shown is false.
    static Pixels expected(const Pixels& source, const std::vector<bool>& shown)
    {
        // Every pixel needs its own entry in shown, which is read without a bounds check. A hidden
        // 0xFF010307 becomes 0x00010307: the colour stays and only the alpha goes.
        Pixels result = source;
        for (std::size_t k = 0; k < result.size(); ++k)
            if (!shown[k])
                result[k] &= 0x00FFFFFFu;
        return result;
    }

    // Created together with the fixture, so it is there before SetUp hands it to the scene host.
    // The host receives a plain pointer; this member keeps the object alive.
    std::shared_ptr<Ovra::RecordingRenderer> renderer = std::make_shared<Ovra::RecordingRenderer>();
};

TEST_F(ThresholdSpriteTest, SetupTakesTheSourceAndMakesAWorkingImage)
{
    const auto source = makeSource(3, 2);
    // The mask may be without bytes because this sprite is never drawn in the test.
    SmartPtr<ThresholdSprite> sprite = make(source, std::make_shared<Ovra::Mask>(3, 2, std::vector<uint8_t>{}));
    EXPECT_EQ(sprite->getSourceImage(), source);
    ASSERT_TRUE(sprite->getImage());
    // The working image has to be an object of its own, or drawing would overwrite the source it
    // reads from.
    EXPECT_NE(sprite->getImage(), source);
    EXPECT_EQ(sprite->getImage()->getFrame(0)->getData()->getName(), Ovra::utf8string("ThresholdSprite image"));
    EXPECT_EQ(sprite->getImage()->getFrame(0)->getRect().width, 3);
    EXPECT_EQ(sprite->getImage()->getFrame(0)->getRect().height, 2);
    EXPECT_FLOAT_EQ(sprite->getWidth(), 3.0f);
    EXPECT_TRUE(sprite->isDirty());
    EXPECT_EQ(sprite->getLastLevel(), ThresholdSprite::NoLevel);
    // Until it is drawn the working image shows nothing.
    EXPECT_EQ(readPixels(*sprite->getImage()), Pixels(6, 0));

    // A second setup keeps the source it took.
    sprite->setup(eval("{ image = source }"));
    EXPECT_EQ(sprite->getSourceImage(), source);

    // Without an image there is no source and no working image.
    SmartPtr<ThresholdSprite> bare(new ThresholdSprite());
    bare->setup(eval("{ x = 4 }"));
    EXPECT_FALSE(bare->getSourceImage());
    EXPECT_FALSE(bare->getImage());
    EXPECT_FALSE(bare->isDirty());
    // This sprite has never been drawn either. The plain number pins the value that stands for no
    // level, outside the levels 0 to 255.
    EXPECT_EQ(bare->getLastLevel(), -1);
    // With neither image present, a draw has to return without counting a regeneration.
    bare->draw(nullptr);
    EXPECT_EQ(bare->getRegenerationCount(), 0);
}

// The sprites here have no images at all: the stored progress and the dirty flag must work without
// them, and a draw serves only to clear the flag.
TEST_F(ThresholdSpriteTest, ProgressIsClampedAndOnlyAChangeDirties)
{
    struct Case
    {
        float set;
        float stored;
    };
    // The stored values 0, 0.25 and 1 are exact in a float, so they can be compared with
    // EXPECT_EQ. Not a number ends at 1, like everything too large.
    const Case cases[] = {{-0.5f, 0.0f}, {1.7f, 1.0f}, {NAN, 1.0f}, {0.25f, 0.25f}, {INFINITY, 1.0f}, {-INFINITY, 0.0f}};
    for (const Case& c : cases) {
        SmartPtr<ThresholdSprite> sprite(new ThresholdSprite());
        // No case stores 0.5, so starting from it makes every following setProgress a real change.
        sprite->setProgress(0.5f);
        sprite->draw(nullptr);
        ASSERT_FALSE(sprite->isDirty());
        sprite->setProgress(c.set);
        EXPECT_EQ(sprite->getProgress(), c.stored) << c.set;
        EXPECT_TRUE(sprite->isDirty()) << c.set;
        sprite->draw(nullptr);
        // The comparison has to use the clamped value. Setting 1.7 again must be seen as 1 against
        // the stored 1, and a comparison with the raw NAN would find a change every time.
        sprite->setProgress(c.set);
        EXPECT_FALSE(sprite->isDirty()) << "the same value again: " << c.set;
    }
}

TEST_F(ThresholdSpriteTest, LevelsRoundHalvesToEvenAndRegenerateOncePerLevel)
{
    struct Case
    {
        float fraction;
        int level;
    };
    // A level is the fraction times 255, rounded. 0.5 gives 127.5 and goes to the even 128; 0.502
    // gives about 128.01 and also 128. The last two pairs show the tie rule from both sides: 1.5
    // goes up to 2 and 2.5 down to 2, where rounding halves up would give 3.
    const Case cases[] = {{0.0f, 0}, {0.5f, 128}, {0.502f, 128}, {1.0f, 255}, {1.5f / 255.0f, 2}, {2.5f / 255.0f, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(ThresholdSprite::levelOf(c.fraction), c.level) << c.fraction;

    SmartPtr<ThresholdSprite> sprite = make(makeSource(2, 1), std::make_shared<Ovra::Mask>(2, 1, kGreys));
    // The progress is still 0, but no level has been drawn yet, so level 0 counts as new and the
    // pixels are made once.
    sprite->draw(nullptr);
    EXPECT_EQ(sprite->getLastLevel(), 0);
    EXPECT_EQ(sprite->getRegenerationCount(), 1);
    sprite->setProgress(0.5f);
    sprite->draw(nullptr);
    EXPECT_EQ(sprite->getLastLevel(), 128);
    EXPECT_EQ(sprite->getRegenerationCount(), 2);
    // The progress changes and sets the dirty flag, yet 0.5 and 0.502 share level 128. The draw
    // clears the flag and leaves the pixels and the count alone.
    sprite->setProgress(0.502f);
    EXPECT_TRUE(sprite->isDirty());
    sprite->draw(nullptr);
    EXPECT_FALSE(sprite->isDirty());
    EXPECT_EQ(sprite->getRegenerationCount(), 2);
    // Drawing without a change does nothing either.
    sprite->draw(nullptr);
    EXPECT_EQ(sprite->getRegenerationCount(), 2);
}

TEST_F(ThresholdSpriteTest, MaskGreysShowOrHideTheSourcePixels)
{
    // shownGreys lists the mask bytes as they are stored, before any inversion, whose source
    // pixels must stay visible; the other entries of kGreys must be hidden.
    struct Case
    {
        const char* what;
        float progress;
        float minProgress;
        bool inverse;
        bool canShowWhite;
        bool canShowBlack;
        std::vector<uint8_t> shownGreys;
    };
    // The inverse cases turn a grey into 255 minus itself before the level is applied. At level
    // 55, 200 counts as 55 and shows, 254 counts as 1 and shows, and 255 counts as 0, which is
    // black and stays hidden. At level 54 the 200 drops out. In the last case minProgress 0.5 is
    // level 128 and sets a lower limit: 127 is hidden, 128 shows.
    const Case cases[] = {
        {"progress 1 shows 1 to 255", 1.0f, 0.0f, false, true, false, {1, 54, 55, 56, 127, 128, 200, 254, 255}},
        {"progress 0 shows nothing", 0.0f, 0.0f, false, true, false, {}},
        {"level 128", 0.5f, 0.0f, false, true, false, {1, 54, 55, 56, 127, 128}},
        {"inverse at 55: 200 counts as 55", 55.0f / 255.0f, 0.0f, true, true, false, {200, 254}},
        {"inverse at 54", 54.0f / 255.0f, 0.0f, true, true, false, {254}},
        {"canShowWhite off", 1.0f, 0.0f, false, false, false, {1, 54, 55, 56, 127, 128, 200, 254}},
        {"canShowBlack on", 0.0f, 0.0f, false, true, true, {0}},
        {"minProgress 0.5", 1.0f, 0.5f, false, true, false, {128, 200, 254, 255}},
    };
    // The images are one row with one pixel for each grey, so source pixel k lies under mask byte
    // kGreys[k].
    const int width = static_cast<int>(kGreys.size());
    for (const Case& c : cases) {
        const auto source = makeSource(width, 1);
        SmartPtr<ThresholdSprite> sprite = make(source, std::make_shared<Ovra::Mask>(width, 1, kGreys), c.minProgress);
        // The toggles are set before the first draw because they do not cause a regeneration
        // themselves.
        sprite->setInverse(c.inverse);
        sprite->setCanShowWhite(c.canShowWhite);
        sprite->setCanShowBlack(c.canShowBlack);
        // In the cases with progress 0 this stores what the sprite already has. The draw still
        // makes the pixels, since the new source left the sprite dirty and without a level.
        sprite->setProgress(c.progress);
        sprite->draw(nullptr);
        // Turns the list of greys into one flag for each pixel, in the order of kGreys, as
        // expected() needs it.
        std::vector<bool> shown;
        for (uint8_t grey : kGreys)
            shown.push_back(std::find(c.shownGreys.begin(), c.shownGreys.end(), grey) != c.shownGreys.end());
        // Hidden pixels keep red, green and blue: only the alpha byte becomes 0.
        EXPECT_EQ(readPixels(*sprite->getImage()), expected(readPixels(*source), shown)) << c.what;
    }
}

TEST_F(ThresholdSpriteTest, TogglesWaitForTheNextLevelChange)
{
    const int width = static_cast<int>(kGreys.size());
    const auto source = makeSource(width, 1);
    SmartPtr<ThresholdSprite> sprite = make(source, std::make_shared<Ovra::Mask>(width, 1, kGreys));
    sprite->setProgress(1.0f);
    sprite->draw(nullptr);
    // A copy of the pixels, not a view, so it can still be compared after the working image has
    // been drawn again.
    const Pixels before = readPixels(*sprite->getImage());
    sprite->setInverse(true);
    sprite->setCanShowBlack(true);
    // The progress is still 1 and the level still 255, so this draw must not bring in the toggles
    // set just before.
    sprite->draw(nullptr);
    EXPECT_EQ(readPixels(*sprite->getImage()), before);
    // The level drops from 255 to 230, which makes the pixels anew, now with both toggles.
    sprite->setProgress(0.9f);
    sprite->draw(nullptr);
    EXPECT_NE(readPixels(*sprite->getImage()), before);
    // Inverted at level 230 (229.5 to even) with black allowed: the greys from 25 up show,
    // 255 among them as black; 0 and 1 count as 255 and 254, above the level.
    const std::vector<bool> shown = {false, false, true, true, true, true, true, true, true, true};
    EXPECT_EQ(readPixels(*sprite->getImage()), expected(readPixels(*source), shown));
}

TEST_F(ThresholdSpriteTest, OnlyTheAreaEveryBufferCoversIsTouched)
{
    // A 4 x 3 source under a 2 x 2 mask: the part the mask does not reach stays hidden, and
    // the mask is never read past its 4 bytes (the sanitizer run would tell).
    const auto source = makeSource(4, 3);
    SmartPtr<ThresholdSprite> sprite = make(source, std::make_shared<Ovra::Mask>(2, 2, std::vector<uint8_t>{9, 0, 255, 9}));
    sprite->setProgress(1.0f);
    sprite->draw(nullptr);
    // The flags run over the source, four to a row. Mask row 0 is 9 and 0, so only pixel 0 shows;
    // row 1 is 255 and 9, so pixels 4 and 5 show. Columns 2 and 3 and the whole last row lie
    // outside the mask. They are expected with the colours of the source and alpha 0, not as the
    // empty pixels of a fresh working image.
    const std::vector<bool> shown = {true, false, false, false, true, true, false, false, false, false, false, false};
    EXPECT_EQ(readPixels(*sprite->getImage()), expected(readPixels(*source), shown));

    // A working image smaller than the source: only its own 2 x 1 pixels are written.
    auto small = std::make_shared<Ovra::Image>(1, renderer->createTextureData("small", 1, 2, 1, false));
    // These values occur nowhere in the source, so a pixel the draw left out would be noticed.
    writePixels(*small, 2, 1, {0x12345678u, 0x9ABCDEF0u});
    SmartPtr<ThresholdSprite> narrow = make(source, std::make_shared<Ovra::Mask>(4, 3, std::vector<uint8_t>(12, 9)));
    // Replaces the working image that setup made, while the source stays. This has to happen
    // before the draw, which writes into the image set at that time.
    narrow->setImage(small);
    narrow->setProgress(1.0f);
    narrow->draw(nullptr);
    const Pixels all = readPixels(*source);
    // The source is cut, not scaled: the two pixels are the first two of its top row.
    EXPECT_EQ(readPixels(*small), (Pixels{all[0], all[1]}));

    // A bit mask is no grey map: nothing is regenerated from it.
    auto bits = std::make_shared<Ovra::Mask>("bits.png", Ovra::Mask::BitMask);
    SmartPtr<ThresholdSprite> bitSprite = make(source, bits);
    bitSprite->setProgress(1.0f);
    bitSprite->draw(nullptr);
    EXPECT_EQ(bitSprite->getRegenerationCount(), 0);
}

TEST_F(ThresholdSpriteTest, ANewThresholdImageIsTakenAtTheNextDraw)
{
    const auto first = makeSource(2, 2);
    // The mask is 3 x 3 so that it also covers the larger third image below. Its grey of 100 lies
    // under level 255 everywhere, so each draw should reproduce the whole source.
    SmartPtr<ThresholdSprite> sprite = make(first, std::make_shared<Ovra::Mask>(3, 3, std::vector<uint8_t>(9, 100)));
    sprite->setProgress(1.0f);
    sprite->draw(nullptr);
    const std::shared_ptr<Ovra::Image> working = sprite->getImage();
    EXPECT_EQ(sprite->getRegenerationCount(), 1);

    // The same image changes nothing.
    sprite->setThresholdImage(first);
    EXPECT_FALSE(sprite->isDirty());
    EXPECT_EQ(sprite->getLastLevel(), 255);

    // Another of the same size: the working image stays and is made from it at the next
    // draw, although the progress did not move.
    const auto second = makeSource(2, 2, 0x00400000u);
    // The level would be 255 again, and an unchanged level makes no new pixels. Forgetting the
    // last level is what lets the next draw regenerate.
    sprite->setThresholdImage(second);
    EXPECT_EQ(sprite->getSourceImage(), second);
    EXPECT_TRUE(sprite->isDirty());
    EXPECT_EQ(sprite->getLastLevel(), ThresholdSprite::NoLevel);
    sprite->draw(nullptr);
    // The size did not change, so anyone holding the old working image sees the new pixels through
    // the same object.
    EXPECT_EQ(sprite->getImage(), working);
    EXPECT_EQ(sprite->getRegenerationCount(), 2);
    EXPECT_EQ(readPixels(*working), readPixels(*second));

    // Another size gets a working image of its own size.
    const auto third = makeSource(3, 3);
    sprite->setThresholdImage(third);
    // The exchange happens in setThresholdImage itself, before any draw. The old working image
    // lives on through the local pointer, so the two addresses cannot coincide.
    ASSERT_NE(sprite->getImage(), working);
    EXPECT_EQ(sprite->getImage()->getFrame(0)->getRect().width, 3);
    sprite->draw(nullptr);
    EXPECT_EQ(readPixels(*sprite->getImage()), readPixels(*third));
}

// Masks named by resource: "wipe" stands in two sections with different contents.
class ThresholdMaskNameTest : public ThresholdSpriteTest
{
protected:
    // Answers the question for the current resource manager with the one this fixture owns, and
    // with null until SetUp has set the pointer.
    struct ManagerHost : Ovra::ScopedResourceHost
    {
        Ovra::ResourceManager* getCurrentResourceManager() const override { return manager; }
        Ovra::ResourceManager* manager = nullptr;
    };

    void SetUp() override
    {
        ThresholdSpriteTest::SetUp();
        host.manager = &manager;
        // Both files hold a single pixel whose grey is the first letter of the section, 109 for
        // masks and 111 for other, under the same id wipe. Only the section tells the two
        // resources apart.
        for (const char* section : {"masks", "other"}) {
            const std::string file = std::string("wipe_") + section + ".png";
            folder.write(file, Ovra::Testing::encodePng(1, 1, 0, {uint8_t(section[0])}));
            auto resource = std::make_shared<Ovra::ResourceMask>();
            resource->readSetup(eval(("{ id = 'wipe', alphaMask = '" + file + "' }").c_str()));
            // The description gives a bare file name, so the resource needs the temporary folder
            // as its work directory before its mask is asked for.
            resource->setWorkDir(folder.path());
            manager.obtainSection(section)->add(resource);
        }
    }
    void TearDown() override
    {
        // The Lua globals let go of their objects first; the manager is stopped after that.
        ThresholdSpriteTest::TearDown();
        manager.stop();
    }

    Ovra::testing::TempFolder folder;
    // Declared before the manager and therefore destroyed after it, which is why the pointer is
    // filled in SetUp and not at construction.
    ManagerHost host;
    Ovra::ResourceManager manager{nullptr};
};

TEST_F(ThresholdMaskNameTest, TheSectionJoinsANameWithoutAColon)
{
    struct Case
    {
        const char* keys;
        const char* lookedUp;
    };
    // A section is appended only to a name that has no colon: wipe with section other becomes
    // wipe:other, while wipe:other ignores the section masks. An unknown section gives no mask at
    // all instead of falling back to a wipe from elsewhere.
    const Case cases[] = {
        {"thresholdMask = 'wipe', section = 'other'", "wipe:other"},
        {"thresholdMask = 'wipe:other', section = 'masks'", "wipe:other"},
        {"thresholdMask = 'wipe:masks'", "wipe:masks"},
        {"thresholdMask = 'wipe'", "wipe"},
        {"thresholdMask = 'wipe', section = 'nowhere'", nullptr},
    };
    for (const Case& c : cases) {
        SmartPtr<ThresholdSprite> sprite(new ThresholdSprite());
        sprite->setup(eval((std::string("{ ") + c.keys + " }").c_str()));
        if (c.lookedUp) {
            // Without this check two null pointers would compare as equal and the case would pass
            // without any mask.
            ASSERT_TRUE(manager.getMask(c.lookedUp)) << c.keys;
            EXPECT_EQ(sprite->getThresholdMask(), manager.getMask(c.lookedUp)) << c.keys;
        } else {
            EXPECT_FALSE(sprite->getThresholdMask()) << c.keys;
        }
    }
    // If both names led to one mask, the cases above could not tell a right section from a wrong
    // one.
    EXPECT_NE(manager.getMask("wipe:masks"), manager.getMask("wipe:other"));

    // Another kind of object, or a value of another type, keeps the mask it has.
    SmartPtr<ThresholdSprite> sprite(new ThresholdSprite());
    sprite->setup(eval("{ thresholdMask = 'wipe:masks' }"));
    const auto kept = sprite->getThresholdMask();
    m_state->getGlobal("source") = Ovra::makeSharedHandle(m_state.get(), makeSource(1, 1));
    // The global holds a shared handle like that of a mask, but to an image, so the type of the
    // object has to be checked and not just the presence of a handle.
    sprite->setup(eval("{ thresholdMask = source }"));
    EXPECT_EQ(sprite->getThresholdMask(), kept);
    sprite->setup(eval("{ thresholdMask = 12 }"));
    EXPECT_EQ(sprite->getThresholdMask(), kept);
}

TEST_F(ThresholdSpriteTest, ScriptsMakeItByNameAndDriveIt)
{
    Ovra::ObjectFactory factory(m_state.get());
    factory.registerFactory("ThresholdSprite", std::make_shared<ThresholdSprite::_Factory>());
    m_state->getGlobal("source") = Ovra::makeSharedHandle(m_state.get(), makeSource(2, 1));
    m_state->getGlobal("mask") =
        Ovra::makeSharedHandle(m_state.get(), std::make_shared<Ovra::Mask>(2, 1, std::vector<uint8_t>{255, 0}));
    // The factory picks the maker by the class key, and the same table then serves as the
    // description with the image and the mask.
    SmartPtr<ThresholdSprite> sprite =
        factory.createAs<ThresholdSprite>(eval("{ class = 'ThresholdSprite', image = source, thresholdMask = mask }"));
    ASSERT_TRUE(sprite);
    m_state->getGlobal("s") = sprite->getLuaObject();
    EXPECT_TRUE(eval("getClass('ThresholdSprite').__parent == getClass('Sprite')").toBool());
    EXPECT_TRUE(eval("s.progress == 0 and s.inverse == false and s.minProgress == 0").toBool());
    // The progress of 2 passes through the same clamp as a call from C++ and arrives as 1.
    run("s.progress = 2; s.inverse = true; s.canShowWhite = false; s.canShowBlack = true");
    EXPECT_EQ(sprite->getProgress(), 1.0f);
    EXPECT_TRUE(sprite->isInverse());
    EXPECT_FALSE(sprite->canShowWhite());
    EXPECT_TRUE(sprite->canShowBlack());
    EXPECT_TRUE(eval("s.progress == 1 and s.inverse == true").toBool());
    // The toggles have no getters; minProgress has no setter.
    EXPECT_TRUE(eval("s.canShowWhite == nil and s.canShowBlack == nil").toBool());
    run("s.minProgress = 0.5");
    EXPECT_EQ(sprite->getMinProgress(), 0.0f);
    // The table is let go while the sprite and the factory still exist; both end with this scope,
    // before TearDown runs.
    m_state->getGlobal("s").setNil();
}

} // namespace
} // namespace Cuv
