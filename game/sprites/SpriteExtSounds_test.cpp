// Tests of the extended sprite's sounds on the recording audio kit: the pan from the sprite's
// place on the screen, the argument forms of playSample and loopSample, the one looped sample
// a sprite keeps, and the free playSound.
#include "sprites/PlaySound.h"
#include "sprites/SpriteExt.h"

#include "media/ResourceSound.h"
#include "resources/ResourceSection.h"
#include "testing/SoundTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Ovra::utf8string;

class SpriteExtSoundsTest : public Ovra::Testing::SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        SpriteExt::registerLuaClass(m_state.get());
        ASSERT_TRUE(m_window->initialize("sounds", 1024, 768, 1024, 768, 1024, 768));
        m_resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        addSound("BELL");
        addSound("HUM");
        startManager();
        sprite = SmartPtr<SpriteExt>(new SpriteExt(512.0f, 300.0f));
        m_state->getGlobal("s") = sprite->getLuaObject();
    }
    void TearDown() override
    {
        run("s = nil");
        sprite = nullptr;
        SoundFixture::TearDown();
    }

    // A sound resource in the section "sfx" whose sample bytes are its name.
    void addSound(const std::string& name)
    {
        m_folder.write(name + ".wav", "RIFF" + name);
        auto resource = std::make_shared<Ovra::ResourceSound>();
        resource->setName(name);
        resource->setFile(name + ".wav");
        m_resources->obtainSection("sfx")->add(resource);
    }

    // What the kit was last asked to play: the sound's name, and the volume and pan it was
    // set to (-1 for what was left at the sample's defaults).
    struct Played
    {
        std::string name;
        int volume = -1;
        int pan = -1;
    };
    Played lastPlayed() const
    {
        Played played;
        int channel = 0;
        while (m_kit->channel(channel + 1).sample != 0)
            ++channel;
        const Ovra::RecordingAudioKit::Channel state = m_kit->channel(channel);
        if (state.sample == 0)
            return played;
        played.name = m_kit->sampleData(state.sample).substr(4);
        played.volume = state.volume;
        played.pan = state.pan;
        return played;
    }
    // The names of the sounds whose channels still play.
    std::vector<std::string> playing() const
    {
        std::vector<std::string> names;
        for (int channel = 0; m_kit->channel(channel).sample != 0; ++channel) {
            const Ovra::RecordingAudioKit::Channel state = m_kit->channel(channel);
            if (!state.stopped)
                names.push_back(m_kit->sampleData(state.sample).substr(4));
        }
        return names;
    }

    SmartPtr<SpriteExt> sprite;
};

TEST_F(SpriteExtSoundsTest, PanFollowsTheSpriteAcrossTheScreenUnlessGiven)
{
    struct Case
    {
        float x;
        const char* call;
        int pan;
    };
    // The kit's pan is trunc(pan x 127.5 + 127.5); the middle plays with the sample's defaults.
    const Case cases[] = {
        {0.0f, "s:playSample('BELL')", 19},         // -0.85
        {512.0f, "s:playSample('BELL')", -1},       // 0
        {1024.0f, "s:playSample({ 'BELL' })", 235}, // 0.85
        {-300.0f, "s:playSample({ sound = 'BELL' })", 19},
        {0.0f, "s:playSample({ 'BELL', pan = 0.5 })", 191},
        {900.0f, "s:playSample({ 'BELL', 1, 0.5 })", 191},
        {0.0f, "s:playSample({ 'BELL', pan = 'left', [3] = 0.5 })", 191},
    };
    for (const Case& c : cases) {
        sprite->setX(c.x);
        run(c.call);
        const Played played = lastPlayed();
        EXPECT_EQ(played.name, "BELL") << c.call;
        EXPECT_EQ(played.pan, c.pan) << c.x << " " << c.call;
    }
}

TEST_F(SpriteExtSoundsTest, VolumeComesFromVolOrVolumeElseTheSecondElement)
{
    struct Case
    {
        const char* call;
        int volume;
    };
    // Each with pan 0.5, so the volume is always set on the channel: trunc(volume x 255).
    const Case cases[] = {
        {"s:playSample({ 'BELL', vol = 0.3, pan = 0.5 })", 76},
        {"s:playSample({ 'BELL', volume = 0.3, pan = 0.5 })", 76},
        {"s:playSample({ 'BELL', vol = 0.6, volume = 0.3, pan = 0.5 })", 153},
        // The first of the two that is there decides; a text hides the number after it.
        {"s:playSample({ 'BELL', vol = 'loud', volume = 0.3, pan = 0.5 })", 255},
        {"s:playSample({ 'BELL', vol = 'loud', volume = 0.3, [2] = 0.6, pan = 0.5 })", 153},
        {"s:playSample({ 'BELL', 0.2, 0.5 })", 51},
        {"s:playSample({ 'BELL', pan = 0.5 })", 255},
    };
    for (const Case& c : cases) {
        run(c.call);
        EXPECT_EQ(lastPlayed().volume, c.volume) << c.call;
    }
}

TEST_F(SpriteExtSoundsTest, NothingPlaysWithoutAKnownName)
{
    for (const char* call : {"s:playSample()", "s:playSample('')", "s:playSample({})", "s:playSample({ 3 })",
                             "s:playSample('NOPE')", "s:loopSample({ sound = 4 })", "s:loopSample('NOPE')"}) {
        run(call);
        EXPECT_TRUE(m_kit->callsNamed("playSample").empty()) << call;
    }
    EXPECT_EQ(sprite->getLoopedSample(), utf8string());
}

TEST_F(SpriteExtSoundsTest, SpriteLoopsOneSampleAtATime)
{
    run("s:loopSample('BELL')");
    EXPECT_EQ(playing(), std::vector<std::string>{"BELL"});
    EXPECT_TRUE(m_kit->isSampleLooped(m_kit->channel(0).sample));
    run("s:loopSample({ 'HUM', vol = 0.5 })");
    EXPECT_EQ(playing(), std::vector<std::string>{"HUM"});
    EXPECT_EQ(sprite->getLoopedSample(), utf8string("HUM"));
    EXPECT_EQ(lastPlayed().volume, 127);
    run("s:stopLoopSample()");
    EXPECT_TRUE(playing().empty());
    EXPECT_EQ(sprite->getLoopedSample(), utf8string());

    m_kit->takeCalls();
    run("s:stopLoopSample()");
    EXPECT_TRUE(m_kit->calls().empty()) << "nothing loops, nothing to stop";
}

TEST_F(SpriteExtSoundsTest, DestroyedSpriteStopsItsLoop)
{
    sprite->loopSample("HUM", 1.0f, 0.0f, 1.0f);
    playSound("BELL", 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(playing(), (std::vector<std::string>{"HUM", "BELL"}));
    run("s = nil");
    sprite = nullptr;
    EXPECT_EQ(playing(), std::vector<std::string>{"BELL"}) << "the one-shot sound plays on";
}

TEST_F(SpriteExtSoundsTest, WithoutSoundManagerNothingPlaysAndNothingIsKept)
{
    m_manager.reset();
    playSound("BELL", 1.0f, 0.0f, 1.0f);
    sprite->loopSample("HUM", 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(m_kit->callsNamed("playSample").empty());
    EXPECT_EQ(sprite->getLoopedSample(), utf8string());
}

} // namespace
} // namespace Cuv
