// Sound: loading into the kit, the plain and the explicit play path with the integers each
// sends, volume -1, frequency clamps, looped plays and named loops, and a kit that never
// started.
#include "media/Sound.h"

#include "testing/SoundTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Ovra {
namespace {

// Checks Sound through the calls a recording kit collects as strings. The fixture starts a manager
// on that kit, makeSound loads a file into it, and the tests compare what each play sends.
// Switches on the kit such as initWorks, loadsWork and playsWork make one step fail on demand.
// Loops are followed through the manager, which files their channels under a name.
class SoundTest : public Testing::SoundFixture
{};

using Calls = std::vector<std::string>;

std::string call(const char* name, long long a)
{
    return std::string(name) + " " + std::to_string(a);
}

// Builds the text the recording kit keeps for a call, so that lists compare directly: setPan with
// 3 and 127 becomes "setPan 3 127".
std::string call(const char* name, long long a, long long b)
{
    return call(name, a) + " " + std::to_string(b);
}

TEST_F(SoundTest, EachPlayTakesThePlainOrTheExplicitPathWithItsIntegers)
{
    SoundManager& manager = startManager();
    // Makes the volume -1 row recognisable: 0.4 x 255 is 102, so the sound's own 0.5 takes no part
    // there.
    manager.setMusicVolume(0.4f);
    m_kit->sampleFrequency = 22050;
    struct Case
    {
        const char* what;
        float ownVolume, ownPan, ownPitch;
        float volume, pan, pitch;
        // -1 for the plain path.
        int kitVolume, kitPan, frequency;
    };
    // Results are cut, not rounded. In the row of multiplied factors, 0.5 x 0.5 x 255 is 63.75 and
    // gives 63, and 2 x 1.5 x 22050 gives 66150. The held pan is 2 x -0.75 = -1.5, taken as -1 and
    // sent as 0.
    const Case cases[] = {
        {"all neutral", 1, 0, 1, 1, 0, 1, -1, -1, -1},
        {"own pan 0 cancels any pan", 1, 0, 1, 1, 1, 1, -1, -1, -1},
        {"within 0.001 of neutral", 1, 1, 1, 1.0009f, 0.0009f, 0.9991f, -1, -1, -1},
        {"volume above 1 is held to 1", 1, 1, 1, 2, 0, 1, -1, -1, -1},
        {"pan 0 on the explicit path", 1, 1, 1, 0.5f, 0, 1, 127, 127, 22050},
        {"pan -1", 1, 1, 1, 1, -1, 1, 255, 0, 22050},
        {"pan 1", 1, 1, 1, 1, 1, 1, 255, 255, 22050},
        {"pan held to -1..1", 1, 2, 1, 1, -0.75f, 1, 255, 0, 22050},
        {"factors multiply", 0.5f, 0.5f, 2, 0.5f, 1, 1.5f, 63, 191, 66150},
        {"volume just off neutral", 1, 1, 1, 0.998f, 0, 1, 254, 127, 22050},
        {"volume -1 is the music volume", 0.5f, 1, 1, -1, 0, 1, 102, 127, 22050},
        {"frequency of 100 Hz or less", 1, 1, 1, 1, 0, 0.001f, 255, 127, 100},
        {"frequency above 705600 Hz", 1, 1, 1, 1, 0, 40, 255, 127, 705600},
        {"pitch NaN plays at the lowest frequency", 1, 1, 1, 1, 0, std::nanf(""), 255, 127, 100},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<Sound> sound = makeSound(c.ownVolume, c.ownPan, c.ownPitch);
        // Drops the calls made while loading, so that only those of the play are compared.
        m_kit->takeCalls();
        const int channel = sound->play(c.volume, c.pan, c.pitch, false);
        ASSERT_GE(channel, 0) << c.what;
        const auto sample = static_cast<long long>(m_kit->channel(channel).sample);
        Calls expected = {call("setSampleLooped", sample, 0)};
        if (c.kitVolume < 0) {
            expected.push_back(call("playSample", sample, 0));
        } else {
            // The explicit path starts the channel paused and releases it last, so nothing is
            // heard before volume, pan and frequency are set.
            expected.push_back(call("playSample", sample, 1));
            expected.push_back(call("setVolume", channel, c.kitVolume));
            expected.push_back(call("setPan", channel, c.kitPan));
            expected.push_back(call("setFrequency", channel, c.frequency));
            expected.push_back(call("setPaused", channel, 0));
        }
        EXPECT_EQ(m_kit->takeCalls(), expected) << c.what;
        EXPECT_FALSE(m_kit->channel(channel).paused) << c.what;
    }
    // Nothing looped, nothing registered.
    EXPECT_TRUE(manager.getLoops().empty());
}

TEST_F(SoundTest, RefusedChannelsGetNoSettingsAndLoopedOnesAreRecordedAnyway)
{
    SoundManager& manager = startManager();
    // An own volume of 0.5 leads to the explicit path, which would send settings if it got a
    // channel.
    const std::shared_ptr<Sound> sound = makeSound(0.5f);
    m_kit->playsWork = false;
    m_kit->takeCalls();
    EXPECT_EQ(sound->play(1, 0, 1, true), -1);
    const Calls calls = m_kit->takeCalls();
    // Nothing follows the refused playSample: no volume, pan, frequency or release.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].rfind("playSample", 0), 0u);
    ASSERT_EQ(manager.getLoops().count(""), 1u);
    EXPECT_EQ(manager.getLoops().at(""), std::set<int>{-1});
}

TEST_F(SoundTest, LoopedPlaysCollectUnderTheEmptyNameAndNamedLoopsReplaceThemselves)
{
    SoundManager& manager = startManager();
    const std::shared_ptr<Sound> sound = makeSound();
    const int first = sound->play(1, 0, 1, true);
    const int second = sound->play(1, 0, 1, true);
    EXPECT_TRUE(m_kit->isSampleLooped(m_kit->channel(first).sample));
    EXPECT_EQ(manager.getLoops().at(""), (std::set<int>{first, second}));

    sound->playNamedLoop("rain", 1, 0, 1);
    // The set is ordered, so its last element is the newest channel as long as the kit numbers
    // channels upwards. Named loops show up under the empty name as well.
    const int rain = *manager.getLoops().at("").rbegin();
    sound->playNamedLoop("rain", 1, 0, 1);
    EXPECT_TRUE(m_kit->channel(rain).stopped);
    const int rainAgain = *manager.getLoops().at("").rbegin();
    EXPECT_FALSE(m_kit->channel(rainAgain).stopped);
    sound->stopNamedLoop("rain");
    EXPECT_TRUE(m_kit->channel(rainAgain).stopped);
    m_kit->takeCalls();
    // A name that was not started sends nothing to the kit.
    sound->stopNamedLoop("snow");
    EXPECT_TRUE(m_kit->takeCalls().empty());

    // The loops of plain plays stop by the empty name.
    manager.stopLoop("");
    EXPECT_TRUE(m_kit->channel(first).stopped);
    EXPECT_TRUE(m_kit->channel(second).stopped);
    EXPECT_TRUE(manager.getLoops().empty());
}

TEST_F(SoundTest, LoadingReadsTheWholeFileAndFailuresLeaveNoSample)
{
    startManager();
    // The explicit length of 9 keeps the zero byte and what follows it; a plain C string would end
    // after RIFF.
    const std::shared_ptr<Sound> sound = makeSound(1, 0, 1, "sfx/bell.wav", std::string("RIFF\0WAVE", 9));
    ASSERT_TRUE(sound->hasSample());
    EXPECT_EQ(m_kit->callsNamed("loadSample"), Calls{"9"});
    EXPECT_EQ(m_kit->sampleData(1), std::string("RIFF\0WAVE", 9));

    Sound missing(1, 0, 1);
    EXPECT_EQ(missing.loadFromFile("sfx/none.wav"), -1);
    m_folder.write("empty.wav", "");
    Sound empty(1, 0, 1);
    EXPECT_EQ(empty.loadFromFile("empty.wav"), -1);
    // From here on even the file that loaded above must fail.
    m_kit->loadsWork = false;
    Sound refused(1, 0, 1);
    EXPECT_EQ(refused.loadFromFile("sfx/bell.wav"), -1);
    for (const Sound* failed : {&missing, &empty, &refused}) {
        EXPECT_FALSE(failed->hasSample());
        // play is not const, hence the cast. A sound without a sample answers -1 instead of
        // reaching for a channel.
        EXPECT_EQ(const_cast<Sound*>(failed)->play(1, 0, 1, false), -1);
    }
    // Only the first sound's sample is alive; the three failed loads left none behind.
    EXPECT_EQ(m_kit->liveSamples(), 1);
}

TEST_F(SoundTest, LengthIsTheKitsLengthOverItsRateAndTheSampleGoesWithTheSound)
{
    startManager();
    m_kit->sampleLength = 66150;
    std::shared_ptr<Sound> sound = makeSound();
    EXPECT_EQ(sound->getLength(), 1500);
    EXPECT_EQ(sound->getDefaultFrequency(), m_kit->sampleFrequency);
    // Long samples do not overflow.
    m_kit->sampleLength = 2000000000;
    // The length in samples times 1000 does not fit 32 bits. At 44100 per second the result is
    // 45351473.9, cut to whole milliseconds. This temporary sound frees its sample at the end of
    // the statement.
    EXPECT_EQ(makeSound()->getLength(), 45351473);
    m_kit->outputRate = 0;
    // A rate of 0 answers 0 instead of dividing by it.
    EXPECT_EQ(sound->getLength(), 0);

    EXPECT_EQ(m_kit->liveSamples(), 1);
    sound.reset();
    EXPECT_EQ(m_kit->liveSamples(), 0);
    // One from the temporary sound above, one from the reset.
    EXPECT_EQ(m_kit->callsNamed("freeSample").size(), 2u);
}

TEST_F(SoundTest, WithoutAStartedKitNothingLoadsOrPlays)
{
    // No manager at all: the file is not even read.
    Sound early(1, 0, 1);
    // 0 rather than the -1 of a missing file, which shows that the load left before looking for
    // it.
    EXPECT_EQ(early.loadFromFile("nowhere.wav"), 0);
    EXPECT_FALSE(early.hasSample());

    m_kit->initWorks = false;
    SoundManager& manager = startManager();
    EXPECT_FALSE(soundAvailable());
    const std::shared_ptr<Sound> sound = makeSound();
    EXPECT_FALSE(sound->hasSample());
    EXPECT_EQ(sound->play(1, 0, 1, true), -1);
    EXPECT_EQ(sound->getLength(), 0);
    sound->playNamedLoop("rain", 1, 0, 1);
    sound->stopNamedLoop("rain");
    EXPECT_FALSE(manager.switchMusic(makeStream("a.ogg")));
    EXPECT_FALSE(manager.pauseMusic(0));
    manager.playMusic(1000, 1, 700, makeStream("b.ogg"), 300);
    EXPECT_FALSE(manager.getCurrentStream());
    manager.setSoundVolume(0.5f);
    manager.run(16);
    manager.stopAllLoops();
    run("loopSound('DING') stopLoop('DING') stopAllLoops() setStreamVolumeTimed(0.5, 100)");
    // Covers the whole sequence above, the script functions included: not one call got through to
    // the kit.
    EXPECT_TRUE(m_kit->takeCalls().empty());
    // The volume is remembered even though it could not be applied.
    EXPECT_FLOAT_EQ(manager.getSoundVolume(), 0.5f);
}

TEST_F(SoundTest, ASampleNeverReachesAKitThatDidNotMakeIt)
{
    startManager();
    const std::shared_ptr<Sound> sound = makeSound();
    // Keeps the old kit alive after its manager is gone, so that its record can still be read at
    // the end.
    std::shared_ptr<RecordingAudioKit> first = m_kit;
    m_manager.reset();
    m_kit = std::make_shared<RecordingAudioKit>();
    startManager();
    // A kit is running again, but the sample belongs to the first one, so the play is turned down
    // before any call is made.
    EXPECT_EQ(sound->play(1, 0, 1, false), -1);
    EXPECT_EQ(sound->getLength(), 0);
    EXPECT_TRUE(m_kit->takeCalls().empty());
    EXPECT_TRUE(first->callsNamed("freeSample").empty());
}

} // namespace
} // namespace Ovra
