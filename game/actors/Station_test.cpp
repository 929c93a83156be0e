// Tests of the station on its own: the work-start sound on the recording audio kit and the
// faulty-selection blink stepped in a scene. The station with its characters is tested with
// the actors, its announcements to the level's event with the game level.
#include "actors/Station.h"

#include "media/ResourceSound.h"
#include "modifiers/ModifierGroup.h"
#include "resources/ResourceSection.h"
#include "testing/SceneTestSupport.h"
#include "testing/SoundTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// ----- The work-start sound on the recording audio kit ----------------------------------------

class StationSoundTest : public Ovra::Testing::SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        Station::registerLuaClass(m_state.get());
        ASSERT_TRUE(m_window->initialize("station", 1024, 768, 1024, 768, 1024, 768));
        m_resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        addNamedSound("BELL", "sfx");
        startManager();
    }
};

TEST_F(StationSoundTest, WorkStartsWithOrWithoutItsSound)
{
    const char* const descs[] = {"{ }", "{ workStartSound = '' }", "{ workStartSound = 'BELL:sfx' }"};
    for (const char* desc : descs) {
        SmartPtr<Station> station(new Station());
        station->setup(eval(desc));
        EXPECT_TRUE(station->onWorkStart(nullptr)) << desc;
    }
    EXPECT_EQ(played(), (std::vector<std::string>{"BELL"}));
}

// ----- The faulty-selection blink, stepped in a scene -----------------------------------------

class StationBlinkTest : public Ovra::Testing::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        m_runner->setStep(10);
        run("sc = qvf.createScene({ class = 'Scene', name = 'sc' }); qvf.gotoScene(sc)");
        m_runner->frame();
        Station::registerLuaClass(m_state.get());
        station = SmartPtr<Station>(new Station());
        m_runner->root().adoptChild(station.get());
    }
    void TearDown() override
    {
        station = nullptr;
        run("sc = nil");
        SceneFixture::TearDown();
    }
    // Green (and blue) go from 1 at White to 0 at Red.
    float green() const { return station->getColor().g; }

    SmartPtr<Station> station;
};

TEST_F(StationBlinkTest, BlinksRedAndBackThreeTimesAndEndsWhite)
{
    station->blinkFaultySelection();
    ASSERT_TRUE(station->getBlinkGroup());
    // 120 ms to red, 120 ms back, three times. The change to White that follows the sound
    // runs beside the first fade and holds the station white over it, so the first red shows
    // only when that change ends.
    const struct
    {
        int at;
        float green;
    } samples[] = {{60, 0.96f}, {120, 1.0f}, {140, 0.17f}, {180, 0.5f}, {240, 1.0f}, {300, 0.5f},
                   {360, 0.0f}, {480, 1.0f}, {600, 0.0f}, {660, 0.5f}, {720, 1.0f}};
    int now = 0;
    for (const auto& sample : samples) {
        m_runner->runFor(sample.at - now);
        now = sample.at;
        EXPECT_NEAR(green(), sample.green, 0.02f) << sample.at;
        EXPECT_NEAR(station->getColor().r, 1.0f, 1e-6f) << sample.at;
    }
    m_runner->runFor(200);
    EXPECT_EQ(station->getColor().g, 1.0f);
    EXPECT_EQ(station->getColor().b, 1.0f);
}

TEST_F(StationBlinkTest, ASecondBlinkEndsTheFirstAtOnce)
{
    station->setAlpha(0.5f);
    station->blinkFaultySelection();
    m_runner->runFor(200);
    EXPECT_LT(green(), 0.9f);
    const std::shared_ptr<Ovra::ModifierGroup> first = station->getBlinkGroup();
    station->blinkFaultySelection();
    EXPECT_NE(station->getBlinkGroup(), first);
    EXPECT_TRUE(first->getDoneFlag());
    EXPECT_FALSE(first->hasContents());
    // Starts from White.
    EXPECT_EQ(green(), 1.0f);
    m_runner->runFor(180);
    EXPECT_NEAR(green(), 0.5f, 0.02f);
    station->stopFaultySelectionBlink();
    EXPECT_EQ(station->getBlinkGroup(), nullptr);
    EXPECT_EQ(green(), 1.0f);
    EXPECT_EQ(station->getColor().a, 0.5f);
    m_runner->runFor(200);
    EXPECT_EQ(green(), 1.0f);
}

} // namespace
} // namespace Cuv
