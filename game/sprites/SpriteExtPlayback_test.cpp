// Tests of animation playback: frames, cycles and their ends, long ticks, reversed records and
// the level's cycle sound, endless records, holds, story mode, retained frames, fitted frame
// times, records that are not applied, scripts' requests and the overlays drawn over a picture.
#include "sprites/SpriteExt.h"

#include "media/ResourceSound.h"
#include "render/BatchBuffer.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceSection.h"
#include "testing/ImageFixtures.h"
#include "testing/LevelTesting.h"
#include "testing/SoundTesting.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Frames = std::vector<int>;
using Ovra::SmartPtr;
using Ovra::utf8string;

class SpriteExtPlaybackTest : public Ovra::Testing::SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        SpriteExt::registerLuaClass(m_state.get());
        Animation::registerLuaClass(m_state.get());
        renderer->init();
        m_resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        currentLevel = level;
        sprite = SmartPtr<SpriteExt>(new SpriteExt());
        sprite->setBaseAnimation("cust1");
        sprite->setDefaultSection("chars");
        m_state->getGlobal("s") = sprite->getLuaObject();
    }
    void TearDown() override
    {
        currentLevel = nullptr;
        sprite = nullptr;
        level = nullptr;
        SoundFixture::TearDown();
    }

    // An image of frames w x h pictures stacked in one column, known to the level and the
    // resource manager by name in the section "chars".
    std::shared_ptr<Ovra::Image> addImage(const std::string& name, int frames, int w = 8, int h = 8)
    {
        const std::string file = name + ".png";
        m_folder.write(file, Ovra::Testing::encodeBlankPng(w, h * frames, PNG_COLOR_TYPE_RGB_ALPHA));
        auto resource = std::make_shared<Ovra::ResourceImage>(file, renderer, frames);
        resource->setName(name);
        m_resources->obtainSection("chars")->add(resource);
        level->addResource("chars", name.c_str());
        return m_resources->getImage(name + ":chars");
    }
    // A sound the level can name as an animation's cycle sound.
    void addSound(const char* name)
    {
        m_folder.write("ding.wav", "RIFF");
        auto resource = std::make_shared<Ovra::ResourceSound>();
        resource->setName(name);
        resource->setFile("ding.wav");
        m_resources->obtainSection("sfx")->add(resource);
    }

    void play(const char* name, int cycles, int frameTime = 100, int whenFinished = Animation::Stay,
              bool reversed = false)
    {
        sprite->playNamedAnimation(name, cycles, whenFinished, frameTime, reversed);
    }
    // The frame shown after each of the ticks.
    Frames ticks(int count, int dt = 100)
    {
        Frames shown;
        for (int i = 0; i < count; ++i) {
            sprite->tick(dt);
            shown.push_back(sprite->getCurrentFrame());
        }
        return shown;
    }
    // The samples the kit started since the last call.
    int samplesPlayed()
    {
        int count = 0;
        for (const std::string& call : m_kit->takeCalls())
            count += call.rfind("playSample", 0) == 0;
        return count;
    }

    std::shared_ptr<Ovra::RecordingRenderer> renderer = std::make_shared<Ovra::RecordingRenderer>();
    SmartPtr<Testing::TestLevel> level;
    SmartPtr<SpriteExt> sprite;
};

TEST_F(SpriteExtPlaybackTest, TwoCyclesShowEachFrameTwiceThenEndAsTheRecordSays)
{
    addImage("cust1_walk", 4);
    addImage("cust1_wave", 2);
    struct Case
    {
        int whenFinished;
        const char* defaultAnimation;
        int lastFrame;
        const char* currentAfter;
    };
    const Case cases[] = {
        {Animation::Stay, "wave", 3, "walk"},
        {Animation::Rewind, "wave", 0, "walk"},
        // The default animation takes over, from its first frame.
        {Animation::Default, "wave", 0, "wave"},
        // Unless it is the animation that just ended: its last frame stays.
        {Animation::Default, "walk", 0, "walk"},
    };
    for (const Case& c : cases) {
        sprite->getDefaultAnimation().setName(c.defaultAnimation);
        play("walk", 2, 100, c.whenFinished);
        ASSERT_EQ(sprite->getImageName(), utf8string("cust1_walk"));
        EXPECT_EQ(sprite->getCurrentFrame(), 0);
        const Frames shown = ticks(8);
        EXPECT_EQ(Frames(shown.begin(), shown.end() - 1), (Frames{1, 2, 3, 0, 1, 2, 3})) << c.whenFinished;
        EXPECT_EQ(shown.back(), c.lastFrame) << c.whenFinished << " " << c.defaultAnimation;
        EXPECT_EQ(sprite->getCurrentAnimation().getName(), utf8string(c.currentAfter));
        const bool defaultStarted = utf8string(c.currentAfter) == "wave";
        EXPECT_EQ(sprite->getCurrentAnimation().getCycles(), 0) << "the default record has no cycles";
        EXPECT_EQ(sprite->getImageName(), utf8string(defaultStarted ? "cust1_wave" : "cust1_walk"));
        EXPECT_EQ(ticks(3), Frames(3, c.lastFrame)) << "nothing plays after the end";
    }
}

TEST_F(SpriteExtPlaybackTest, LongTickStepsSeveralFramesAndKeepsTheRest)
{
    addImage("cust1_walk", 4);
    play("walk", -1, 100);
    EXPECT_EQ(ticks(1, 250), Frames{2});
    EXPECT_EQ(ticks(1, 49), Frames{2});
    EXPECT_EQ(ticks(1, 1), Frames{3}) << "50 ms were kept";
    // A tick across the end of a cycle carries on into the next one.
    EXPECT_EQ(ticks(1, 300), Frames{2});
}

TEST_F(SpriteExtPlaybackTest, CycleSoundPlaysWhereEachCycleStarts)
{
    addImage("cust1_walk", 4);
    addSound("DING");
    level->sounds["walk"] = "DING";
    startManager();
    struct Case
    {
        bool reversed;
        int startFrame;
        Frames frames;
    };
    const Case cases[] = {
        {false, 0, {1, 2, 3, 0, 1, 2}},
        // A reversed record starts on its last frame, and so does each of its cycles.
        {true, 3, {2, 1, 0, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        play("walk", -1, 100, Animation::Stay, c.reversed);
        EXPECT_EQ(sprite->getCurrentFrame(), c.startFrame);
        samplesPlayed();
        Frames shown;
        std::vector<int> sounds;
        for (int i = 0; i < 6; ++i) {
            shown.push_back(ticks(1)[0]);
            sounds.push_back(samplesPlayed());
        }
        EXPECT_EQ(shown, c.frames) << c.reversed;
        // Leaving the start frame begins a cycle: the first step and the fifth.
        EXPECT_EQ(sounds, (std::vector<int>{1, 0, 0, 0, 1, 0})) << c.reversed;
    }

    // No level, no sound; a name without a sound resource plays nothing either.
    level->sounds["walk"] = "NOWHERE";
    play("walk", -1);
    ticks(5);
    EXPECT_EQ(samplesPlayed(), 0);
}

TEST_F(SpriteExtPlaybackTest, EndlessRecordsNeverFinishAndOnlyOneFrameStops)
{
    addImage("cust1_walk", 4);
    addImage("cust1_still", 1);
    play("walk", -1, 100);
    ticks(40);
    EXPECT_EQ(sprite->getCurrentAnimation().getCycles(), -1);
    EXPECT_TRUE(sprite->isInfiniteAnimation());
    sprite->finishCycleAnimation();
    EXPECT_EQ(sprite->getCurrentAnimation().getCycles(), -1) << "an endless animation is not finished";
    EXPECT_EQ(ticks(1), Frames{1});

    play("still", -1, 100);
    EXPECT_FALSE(sprite->isInfiniteAnimation());
    sprite->finishCycleAnimation();
    EXPECT_EQ(sprite->getCurrentAnimation().getCycles(), 0);
    run("assert(not s.isPlayingAnimation)");
}

TEST_F(SpriteExtPlaybackTest, LevelHoldPausesBeforeTheFirstStepAndBetweenCycles)
{
    addImage("cust1_walk", 2);
    level->holds["walk"] = 150;
    play("walk", -1, 100);
    // 150 ms of hold: two ticks of 100 pass without a step (the second ends it below 1).
    EXPECT_EQ(ticks(6), (Frames{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(ticks(2), (Frames{1, 0}));
}

TEST_F(SpriteExtPlaybackTest, StoryModeStopsWhatTheLevelSaysMustNotRunInIt)
{
    addImage("cust1_walk", 4);
    addImage("cust1_talk", 4);
    level->stillInStory.insert("walk");
    level->setStoryCounter(1);
    play("walk", -1);
    EXPECT_EQ(sprite->getCurrentAnimation().getPlayDuringStory(), 0);
    EXPECT_EQ(ticks(3), (Frames{0, 0, 0}));
    play("talk", -1);
    EXPECT_EQ(sprite->getCurrentAnimation().getPlayDuringStory(), 1);
    EXPECT_EQ(ticks(3), (Frames{1, 2, 3}));

    // A record that decided for itself keeps its answer; out of story mode everything runs.
    run("s:playAnimation{ 'talk', -1, 100, playDuringStory = false }");
    EXPECT_EQ(ticks(2), (Frames{0, 0}));
    level->setStoryCounter(0);
    EXPECT_EQ(ticks(2), (Frames{1, 2}));
    currentLevel = nullptr;
    EXPECT_EQ(ticks(1), Frames{3});
}

TEST_F(SpriteExtPlaybackTest, RetainedFrameCarriesOverClampedToTheNewImage)
{
    addImage("cust1_walk", 6);
    addImage("cust1_run", 3);
    struct Case
    {
        int from;
        bool retain;
        int expected;
    };
    const Case cases[] = {{5, true, 2}, {1, true, 1}, {0, true, 0}, {5, false, 0}};
    for (const Case& c : cases) {
        sprite->setRetainFrame(false);
        play("walk", -1, 100);
        ticks(c.from);
        ASSERT_EQ(sprite->getCurrentFrame(), c.from);
        sprite->setRetainFrame(c.retain);
        play("run", -1, 100);
        EXPECT_EQ(sprite->getImageName(), utf8string("cust1_run"));
        EXPECT_EQ(sprite->getCurrentFrame(), c.expected) << c.from << " " << c.retain;
    }
    // Reversed records start on their last frame unless the frame is retained.
    sprite->setRetainFrame(false);
    play("walk", -1, 100, Animation::Stay, true);
    EXPECT_EQ(sprite->getCurrentFrame(), 5);
}

TEST_F(SpriteExtPlaybackTest, FrameTimeFitsAllCyclesIntoTheDuration)
{
    addImage("cust1_walk", 4);
    level->values["walkDuration"] = 2400.0f;
    struct Case
    {
        int cycles;
        const char* request;
        int frameTime;
    };
    const Case cases[] = {
        {3, "s:matchFrameTimeTo(1200)", 100},
        {-1, "s:matchFrameTimeTo(1200)", 300},
        {0, "s:matchFrameTimeTo(1200.9)", 300},
        {2, "s:matchFrameTimeTo('walkDuration')", 300},
        // An unknown value name gives 0 ms; anything else is ignored.
        {1, "s:matchFrameTimeTo('nothing')", 0},
        {1, "s:matchFrameTimeTo(true)", 100},
    };
    for (const Case& c : cases) {
        play("walk", c.cycles, 100);
        run(c.request);
        EXPECT_EQ(sprite->getCurrentAnimation().getFrameTime(), c.frameTime) << c.request;
    }
    run("s.currentFrameTime = 40");
    EXPECT_EQ(eval("s.currentFrameTime").toNumber(), 40);
}

TEST_F(SpriteExtPlaybackTest, RecordsThatCannotPlayLeaveThePictureAsItWas)
{
    addImage("cust1_walk", 4);
    play("walk", -1, 100);
    ticks(2);

    // Without any frame time the record is dropped and the walk goes on.
    sprite->getDefaultAnimation().setFrameTime(0);
    play("walk", 1, Animation::noFrameTime);
    EXPECT_EQ(sprite->getCurrentAnimation().getCycles(), -1);
    EXPECT_EQ(ticks(1), Frames{3});

    // A name that does not resolve is remembered, but the picture stays as it is.
    play("jump", 3, 100);
    EXPECT_EQ(sprite->getCurrentAnimation().getName(), utf8string("jump"));
    EXPECT_EQ(sprite->getImageName(), utf8string("cust1_walk"));
    EXPECT_EQ(sprite->getCurrentFrame(), 3);
    run("assert(s.currentAnimation == 'jump' and s.isCyclingAnimation)");

    // A still picture needs no frame time.
    play("walk", 0, Animation::noFrameTime);
    EXPECT_EQ(sprite->getCurrentFrame(), 0);
    EXPECT_EQ(sprite->getCurrentAnimation().getFrameTime(), 0);

    // Without a base there is no picture at all.
    sprite->setBaseAnimation("");
    play("walk", -1, 100);
    EXPECT_FALSE(sprite->getImage());
}

TEST_F(SpriteExtPlaybackTest, FrameTimeComesFromTheRecordOrTheDefault)
{
    addImage("cust1_walk", 4);
    sprite->getDefaultAnimation().setFrameTime(70);
    struct Case
    {
        int frameTime;
        int used;
    };
    for (const Case& c : {Case{40, 40}, Case{Animation::noFrameTime, 70}, Case{0, 70}, Case{-5, 70}}) {
        play("walk", -1, c.frameTime);
        EXPECT_EQ(sprite->getCurrentAnimation().getFrameTime(), c.used) << c.frameTime;
    }
}

TEST_F(SpriteExtPlaybackTest, ScriptsPlayByNameOrDescription)
{
    addImage("cust1_walk", 4);
    addImage("cust1_wave", 2);
    addImage("cust1", 1);
    // A plain name shows the first frame and stands still.
    run("s:playAnimation('walk')");
    EXPECT_EQ(sprite->getImageName(), utf8string("cust1_walk"));
    EXPECT_EQ(ticks(3), (Frames{0, 0, 0}));
    run("assert(not s.isPlayingAnimation)");

    run("s:playAnimation{ animation = 'walk', cycles = -1, frameTime = 50 }");
    EXPECT_EQ(ticks(2), (Frames{2, 0}));
    run("assert(s.isPlayingAnimation and s.isInfiniteAnimation and not s.isCyclingAnimation)");
    // The positional form, with its end.
    run("s:playAnimation{ 'walk', 2, 100, 'rewind' }");
    EXPECT_EQ(sprite->getCurrentAnimation().getWhenFinished(), Animation::Rewind);
    EXPECT_EQ(ticks(8).back(), 0);
    run("assert(not s.isPlayingAnimation)");
    // A record object plays as its description would, and keeps its own count.
    const auto record = std::make_shared<Animation>(utf8string("walk"), 2, 100, Animation::Rewind, true);
    m_state->getGlobal("r") = record->getLuaObject();
    run("s:playAnimation(r)");
    EXPECT_TRUE(sprite->getCurrentAnimation().isReversed());
    EXPECT_EQ(sprite->getCurrentFrame(), 3);
    EXPECT_EQ(ticks(8).back(), 3);
    EXPECT_EQ(record->getCycles(), 2);
    run("r = nil");
    // "idle" is the base alone; other values change nothing.
    run("s:playAnimation('idle')");
    EXPECT_EQ(sprite->getImageName(), utf8string("cust1"));
    run("s:playAnimation(5) s:playAnimation(nil)");
    EXPECT_EQ(sprite->getImageName(), utf8string("cust1"));

    run("s.defaultAnimation = 'wave' s.defaultCycles = -1 s.defaultFrameTime = 30 s:playDefaultAnimation()");
    EXPECT_EQ(sprite->getImageName(), utf8string("cust1_wave"));
    EXPECT_EQ(ticks(1, 30), Frames{1});
    run("s:finishCycleAnimation()");
    EXPECT_EQ(eval("s.isPlayingAnimation").toBool(), true) << "an endless animation goes on";
}

TEST_F(SpriteExtPlaybackTest, OverlaysAreDrawnOverThePictureCentredOnItsBottomEdge)
{
    addImage("cust1_walk", 2, 20, 30);
    // The level knows the tray picture as one drawn over the walk: "cust1_walk_tray=layer".
    const auto tray = addImage("cust1_walk_tray=layer", 2, 10, 6);
    ASSERT_TRUE(level->isLayeredResource("cust1_walk_tray"));
    sprite->setAppearance("tray", "tray", 512);
    sprite->setLocation(100.0f, 200.0f);
    play("walk", -1, 100);
    EXPECT_EQ(sprite->getImageName(), utf8string("cust1_walk")) << "the tray part was peeled off";
    ticks(1);

    const std::shared_ptr<Ovra::Graphics>& graphics = renderer->getScreenGraphics();
    ASSERT_TRUE(graphics->beginFrame());
    sprite->draw(graphics.get());
    ASSERT_EQ(graphics->getEntryCount(), 2);
    const Ovra::GraphicsEntry& picture = graphics->getEntry(0);
    const Ovra::GraphicsEntry& overlay = graphics->getEntry(1);
    EXPECT_EQ(overlay.texture, tray->getFrame(1)->getData()) << "the overlay's frame of the shown frame";
    const Ovra::BatchVertex* p = picture.vertexBuffer->vertices() + picture.firstVertex;
    const Ovra::BatchVertex* o = overlay.vertexBuffer->vertices() + overlay.firstVertex;
    EXPECT_FLOAT_EQ(p[0].x, 100.0f);
    EXPECT_FLOAT_EQ(p[0].y, 200.0f);
    // (20 - 10) / 2 across, 30 - 6 down: centred, standing on the picture's bottom edge.
    EXPECT_FLOAT_EQ(o[0].x, 105.0f);
    EXPECT_FLOAT_EQ(o[0].y, 224.0f);
    EXPECT_FLOAT_EQ(o[2].x, 115.0f);
    EXPECT_FLOAT_EQ(o[2].y, 230.0f);
    graphics->endFrame();

    // A new animation starts without them.
    sprite->removeAppearance("tray");
    ASSERT_TRUE(graphics->beginFrame());
    sprite->draw(graphics.get());
    EXPECT_EQ(graphics->getEntryCount(), 1);
    graphics->endFrame();
}

TEST_F(SpriteExtPlaybackTest, AdditionalScaleScalesThePictureAndItsOverlaysAlike)
{
    addImage("cust1_walk", 1, 20, 30);
    addImage("cust1_walk_tray=layer", 1, 10, 6);
    sprite->setAppearance("tray", "tray", 512);
    play("walk", 0);
    sprite->setAdditionalScale(2.0f);
    const std::shared_ptr<Ovra::Graphics>& graphics = renderer->getScreenGraphics();
    ASSERT_TRUE(graphics->beginFrame());
    sprite->draw(graphics.get());
    ASSERT_EQ(graphics->getEntryCount(), 2);
    const Ovra::GraphicsEntry& picture = graphics->getEntry(0);
    const Ovra::GraphicsEntry& overlay = graphics->getEntry(1);
    const Ovra::BatchVertex* p = picture.vertexBuffer->vertices() + picture.firstVertex;
    const Ovra::BatchVertex* o = overlay.vertexBuffer->vertices() + overlay.firstVertex;
    EXPECT_FLOAT_EQ(p[2].x, 40.0f);
    EXPECT_FLOAT_EQ(p[2].y, 60.0f);
    EXPECT_FLOAT_EQ(o[0].x, 10.0f);
    EXPECT_FLOAT_EQ(o[0].y, 48.0f);
    EXPECT_FLOAT_EQ(o[2].x, 30.0f);
    EXPECT_FLOAT_EQ(o[2].y, 60.0f);
    graphics->endFrame();
}

} // namespace
} // namespace Cuv
