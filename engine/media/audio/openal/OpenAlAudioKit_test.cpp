// The OpenAL kit under the sound classes, on OpenAL Soft's loopback device: the tests mix
// exactly the frames they listen to and pump the streams themselves, so nothing waits on a
// clock. Levels, pan, the master volume, volumes out of range from every path, music that
// loops and tells its position, pauses, user streams on the stream thread, a video's sound
// track, and a device that does not open.
#include "media/audio/openal/OpenAlAudioKit.h"

#include "files/PackageFormat.h"
#include "media/Sound.h"
#include "media/SoundManager.h"
#include "media/SoundNode.h"
#include "media/SoundStream.h"
#include "media/TheoraData.h"
#include "media/TheoraVideo.h"
#include "testing/FakeClock.h"
#include "testing/SoundFileFixtures.h"
#include "testing/SoundTesting.h"
#include "testing/SpawnArguments.h"
#include "testing/VideoClips.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

extern char** environ;

namespace Ovra {
namespace {

using Testing::measureLevels;
using Testing::SoundFormat;
using Testing::StereoLevels;
using Testing::ToneSpec;

constexpr int kRate = 44100;
// Mixed in steps of this many frames, the streams pumped before each, as the thread would.
constexpr int kStepFrames = 1024;
// The first frames after a start, where OpenAL ramps the gain in.
constexpr int kRamp = 512;
// Heard: a tone of peak 0.5 mixes to well above this; silence stays far below.
constexpr double kAudible = 0.05;
constexpr double kSilent = 1e-4;

class OpenAlKitTest : public Testing::SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        OpenAlAudioKit::Options options;
        options.loopback = true;
        options.streamThread = false;
        m_al = std::make_shared<OpenAlAudioKit>(options);
    }
    void TearDown() override
    {
        SoundFixture::TearDown();
        m_al.reset();
    }

    SoundManager& start()
    {
        SoundManager& manager = startManager(m_al);
        EXPECT_TRUE(soundAvailable()) << m_al->describe();
        return manager;
    }

    // ms of the output, as interleaved stereo floats.
    std::vector<float> mix(int ms)
    {
        const int frames = kRate * ms / 1000;
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        for (int done = 0; done < frames; done += kStepFrames) {
            m_al->pumpStreams();
            EXPECT_TRUE(m_al->render(out.data() + static_cast<size_t>(done) * 2,
                                     std::min(kStepFrames, frames - done)));
        }
        return out;
    }
    StereoLevels listen(int ms, int from = kRamp) { return measureLevels(mix(ms), from); }

    std::shared_ptr<Sound> loadSound(const std::string& path, float ownPan = 1)
    {
        auto sound = std::make_shared<Sound>(1.0f, ownPan, 1.0f);
        EXPECT_EQ(sound->loadFromFile(path), 0) << path;
        EXPECT_TRUE(sound->hasSample()) << path;
        return sound;
    }
    std::string writeTone(const std::string& path, const ToneSpec& spec)
    {
        const std::string bytes = Testing::makeToneFile(spec);
        EXPECT_FALSE(bytes.empty()) << path;
        m_folder.write(path, bytes);
        return bytes;
    }

    std::shared_ptr<OpenAlAudioKit> m_al;
};

TEST_F(OpenAlKitTest, SamplesOfEveryArchiveAndFormatLoadPlayAndKnowTheirLength)
{
    ToneSpec wav;
    ToneSpec low;
    low.rate = 22050;
    low.frames = 11025;
    ToneSpec ogg;
    ogg.format = SoundFormat::Ogg;
    ToneSpec flac;
    flac.format = SoundFormat::Flac;
    flac.frames = 4410;
    writeTone("ding.wav", wav);
    writeTone("low.wav", low);
    ASSERT_TRUE(
        testing::writeZip(m_folder / "sounds.zip", {{"zipped/ding.ogg", Testing::makeToneFile(ogg)}}));
    PackageBuilder package;
    package.addFile("packed/ding.flac", Testing::makeToneFile(flac));
    ASSERT_TRUE(package.writeTo(m_folder / "sounds.dat"));
    addArchive("zipped", m_folder / "sounds.zip", false);
    addArchive("packed", m_folder / "sounds.dat", false);
    start();

    struct Case
    {
        const char* path;
        int ms;
    };
    const Case cases[] = {
        {"ding.wav", 500}, {"low.wav", 500}, {"zipped/ding.ogg", 500}, {"packed/ding.flac", 100}};
    for (const Case& c : cases) {
        const std::shared_ptr<Sound> sound = loadSound(c.path);
        // Counted at the output rate, so a 22050 Hz file is as long as it sounds.
        EXPECT_EQ(sound->getLength(), c.ms) << c.path;
        const int channel = sound->play(1, 0, 1, false);
        EXPECT_GE(channel, 0) << c.path;
        EXPECT_GT(listen(50).both(), kAudible) << c.path;
        // Once it has ended, nothing more is heard.
        mix(c.ms);
        EXPECT_LT(listen(50, 0).both(), kSilent) << c.path;
    }
}

TEST_F(OpenAlKitTest, VolumeScalesTheLevelAndPanPutsItLeftOrRight)
{
    writeTone("ding.wav", {});
    start();
    const std::shared_ptr<Sound> sound = loadSound("ding.wav");
    struct Case
    {
        const char* what;
        float volume, pan;
        // Of the level at full volume, centred (or -1); the side heard alone (-1 left, 1 right).
        double share;
        int loneSide;
    };
    const Case cases[] = {
        {"full volume", 1, 0, 1.0, 0},
        {"half volume", 0.5f, 0, 127.0 / 255, 0},
        {"pan -1", 1, -1, -1, -1},
        {"pan 1", 1, 1, -1, 1},
    };
    double full = 0;
    for (const Case& c : cases) {
        const int channel = sound->play(c.volume, c.pan, 1, false);
        ASSERT_GE(channel, 0) << c.what;
        const StereoLevels levels = listen(100);
        m_al->stopChannel(channel);
        if (full == 0)
            full = levels.both();
        if (c.share > 0) {
            EXPECT_NEAR(levels.both() / full, c.share, 0.02) << c.what;
            EXPECT_NEAR(levels.left, levels.right, 0.01 * full) << c.what;
        }
        if (c.loneSide < 0) {
            EXPECT_GT(levels.left, kAudible) << c.what;
            EXPECT_LT(levels.right, 0.02 * levels.left) << c.what;
        } else if (c.loneSide > 0) {
            EXPECT_GT(levels.right, kAudible) << c.what;
            EXPECT_LT(levels.left, 0.02 * levels.right) << c.what;
        }
    }
}

// What the kit holds for its samples is counted in 16-bit frames of the sample's own rate and
// channels, and falls back when a sample is freed.
TEST_F(OpenAlKitTest, SampleBytesCountWhatTheKitHoldsUntilFreed)
{
    ToneSpec stereo;
    stereo.channels = 2;
    stereo.rate = 22050;
    stereo.frames = 11025;
    writeTone("ding.wav", {});
    writeTone("stereo.wav", stereo);
    start();
    EXPECT_EQ(m_al->sampleBytes(), 0);
    std::shared_ptr<Sound> mono = loadSound("ding.wav");
    EXPECT_EQ(m_al->sampleBytes(), 22050 * 2);
    const std::shared_ptr<Sound> both = loadSound("stereo.wav");
    EXPECT_EQ(m_al->sampleBytes(), 22050 * 2 + 11025 * 2 * 2);
    mono.reset();
    EXPECT_EQ(m_al->sampleBytes(), 11025 * 2 * 2);
}

TEST_F(OpenAlKitTest, AStereoSampleIgnoresPan)
{
    ToneSpec stereo;
    stereo.channels = 2;
    stereo.secondLevel = 0;
    writeTone("stereo.wav", stereo);
    start();
    const std::shared_ptr<Sound> sound = loadSound("stereo.wav");
    ASSERT_GE(sound->play(1, 1, 1, false), 0);
    const StereoLevels levels = listen(100);
    EXPECT_GT(levels.left, kAudible);
    EXPECT_LT(levels.right, kSilent);
}

TEST_F(OpenAlKitTest, PitchIsTheFrequencyOverTheSamplesOwnRate)
{
    ToneSpec low;
    low.rate = 22050;
    low.frames = 11025;
    writeTone("low.wav", low);
    start();
    const std::shared_ptr<Sound> sound = loadSound("low.wav");
    EXPECT_EQ(sound->getDefaultFrequency(), 22050);
    // At twice its own rate the half second is over in a quarter.
    const int fast = sound->play(1, 0, 2, false);
    ASSERT_GE(fast, 0);
    mix(300);
    EXPECT_LT(listen(50, 0).both(), kSilent);
    const int plain = sound->play(1, 0, 1, false);
    ASSERT_GE(plain, 0);
    mix(300);
    EXPECT_GT(listen(50, 0).both(), kAudible);
}

TEST_F(OpenAlKitTest, TheMasterVolumeScalesSamplesButNotMusic)
{
    writeTone("ding.wav", {});
    ToneSpec music;
    music.format = SoundFormat::Ogg;
    music.frames = kRate;
    writeTone("music.ogg", music);
    SoundManager& manager = start();
    const std::shared_ptr<Sound> sound = loadSound("ding.wav");

    int channel = sound->play(1, 0, 1, true);
    const double sampleFull = listen(100).both();
    manager.setSoundVolume(0.5f);
    const double sampleHalf = listen(100).both();
    m_al->stopChannel(channel);
    EXPECT_NEAR(sampleHalf / sampleFull, 127.0 / 255, 0.02);

    manager.setSoundVolume(1);
    ASSERT_TRUE(manager.switchMusic(makeStream("music.ogg")));
    const double musicFull = listen(200).both();
    manager.setSoundVolume(0.5f);
    const double musicAfter = listen(200).both();
    EXPECT_GT(musicFull, kAudible);
    EXPECT_NEAR(musicAfter / musicFull, 1.0, 0.02);
    // And the music volume does reach it.
    manager.setMusicVolume(0.5f);
    manager.run(16);
    EXPECT_NEAR(listen(200).both() / musicFull, 127.0 / 255, 0.03);
}

TEST_F(OpenAlKitTest, MusicOfZipsAndPackagesStreamsLoopsAndTellsItsPosition)
{
    // One second of music at half the output rate.
    ToneSpec music;
    music.format = SoundFormat::Ogg;
    music.rate = 22050;
    music.frames = 22050;
    ASSERT_TRUE(
        testing::writeZip(m_folder / "music.zip", {{"music/zipped.ogg", Testing::makeToneFile(music)}}));
    PackageBuilder package;
    package.addFile("music/packed.ogg", Testing::makeToneFile(music));
    ASSERT_TRUE(package.writeTo(m_folder / "music.dat"));
    addArchive("zipped", m_folder / "music.zip", false);
    addArchive("packed", m_folder / "music.dat", false);
    SoundManager& manager = start();

    for (const char* path : {"music/zipped.ogg", "music/packed.ogg"}) {
        const std::shared_ptr<SoundStream> stream = makeStream(path);
        ASSERT_TRUE(manager.switchMusic(stream)) << path;
        const iAudioKit::Stream kitStream = stream->getKitStream();
        EXPECT_GE(stream->getChannel(), 0) << path;
        EXPECT_EQ(m_al->getStreamTime(kitStream), 0) << path;
        mix(250);
        EXPECT_NEAR(m_al->getStreamTime(kitStream), 250, 15) << path;
        // Past its end it starts over without a gap.
        for (int step = 0; step < 10; ++step)
            EXPECT_GT(listen(100, 0).both(), kAudible) << path << " at " << 250 + step * 100 << " ms";
        EXPECT_NEAR(m_al->getStreamTime(kitStream), 250, 15) << path;

        // Moved while it plays.
        EXPECT_TRUE(m_al->setStreamTime(kitStream, 600));
        mix(100);
        EXPECT_NEAR(m_al->getStreamTime(kitStream), 700, 15) << path;
        // Played again, it goes on on its channel.
        EXPECT_EQ(m_al->playStream(kitStream), stream->getChannel()) << path;
        mix(100);
        EXPECT_NEAR(m_al->getStreamTime(kitStream), 800, 15) << path;
    }
}

TEST_F(OpenAlKitTest, PausedMusicAndSamplesFallSilentAndResumeWhereTheyWere)
{
    ToneSpec music;
    music.format = SoundFormat::Ogg;
    music.frames = 2 * kRate;
    writeTone("music.ogg", music);
    writeTone("ding.wav", {});
    SoundManager& manager = start();
    const std::shared_ptr<SoundStream> stream = makeStream("music.ogg");
    ASSERT_TRUE(manager.switchMusic(stream));
    mix(400);
    ASSERT_TRUE(manager.pauseMusic(0));
    EXPECT_NEAR(stream->getSavedPosition(), 400, 15);
    EXPECT_LT(listen(100, 0).both(), kSilent);
    // Resumed from where it paused, not from its start.
    ASSERT_TRUE(manager.switchMusic(nullptr));
    EXPECT_GT(listen(100).both(), kAudible);
    EXPECT_NEAR(m_al->getStreamTime(stream->getKitStream()), 500, 15);
    manager.pauseMusic(0);

    const std::shared_ptr<Sound> sound = loadSound("ding.wav");
    const int channel = sound->play(1, 0, 1, true);
    ASSERT_GE(channel, 0);
    EXPECT_GT(listen(50).both(), kAudible);
    EXPECT_TRUE(m_al->setPaused(channel, true));
    EXPECT_LT(listen(50, 0).both(), kSilent);
    EXPECT_TRUE(m_al->setPaused(channel, false));
    EXPECT_GT(listen(50).both(), kAudible);
}

TEST_F(OpenAlKitTest, ChannelsAreReusedAndAnIdOfAnEndedSoundReachesNothing)
{
    ToneSpec shortTone;
    shortTone.frames = 441;
    writeTone("tick.wav", shortTone);
    writeTone("ding.wav", {});
    start();
    const std::shared_ptr<Sound> tick = loadSound("tick.wav");
    const std::shared_ptr<Sound> ding = loadSound("ding.wav");
    const int ended = tick->play(1, 0, 1, false);
    ASSERT_GE(ended, 0);
    mix(50);
    // The ended sound's source plays the next one under another id.
    const int next = ding->play(1, 0, 1, true);
    ASSERT_GE(next, 0);
    EXPECT_NE(next, ended);
    EXPECT_FALSE(m_al->stopChannel(ended));
    EXPECT_FALSE(m_al->setVolume(ended, 0));
    EXPECT_GT(listen(50).both(), kAudible);

    // Every channel busy: the next play is refused.
    std::set<int> channels = {next};
    for (int i = 1; i < 32; ++i)
        channels.insert(ding->play(1, 0, 1, true));
    EXPECT_EQ(channels.size(), 32u);
    EXPECT_EQ(ding->play(1, 0, 1, true), -1);
    for (int channel : channels)
        EXPECT_TRUE(m_al->stopChannel(channel));
    EXPECT_GE(ding->play(1, 0, 1, false), 0);
}

TEST_F(OpenAlKitTest, FilesTheDecodersCannotReadAreRefused)
{
    m_folder.write("noise.wav", "RIFF but not a sound at all");
    m_folder.write("noise.ogg", "OggS but not a sound at all");
    SoundManager& manager = start();
    auto sound = std::make_shared<Sound>(1.0f, 0.0f, 1.0f);
    EXPECT_EQ(sound->loadFromFile("noise.wav"), -1);
    EXPECT_EQ(sound->play(1, 0, 1, false), -1);
    const std::shared_ptr<SoundStream> stream = makeStream("noise.ogg");
    EXPECT_FALSE(manager.switchMusic(stream));
    EXPECT_FALSE(stream->hasKitStream());
}

TEST_F(OpenAlKitTest, TheStreamThreadFeedsAUserStreamBlockByBlock)
{
    // Started with its thread, the way the game runs it.
    OpenAlAudioKit::Options options;
    options.loopback = true;
    m_al = std::make_shared<OpenAlAudioKit>(options);
    ASSERT_TRUE(m_al->init(kRate, 32)) << m_al->describe();

    const std::vector<short> tone = Testing::makeTone(22050, 22050, 0.5f);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::set<int> sizes;
    size_t next = 0;
    const iAudioKit::Stream stream = m_al->createUserStream(1, 22050, 16384, [&](void* buffer, int bytes) {
        std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
        sizes.insert(bytes);
        short* out = static_cast<short*>(buffer);
        for (int i = 0; i < bytes / 2; ++i, next = (next + 1) % tone.size())
            out[i] = tone[next];
    });
    ASSERT_NE(stream, 0u);
    ASSERT_GE(m_al->playStream(stream), 0);
    // The thread queues its first blocks at once; wait for that, and only for that, however long
    // a busy machine keeps the thread from it.
    while (m_al->getQueuedBuffers(stream) < 4)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(m_al->getQueuedBuffers(stream), 4);

    std::vector<float> out(2 * 4410);
    ASSERT_TRUE(m_al->render(out.data(), 4410));
    EXPECT_GT(measureLevels(out, kRamp).both(), kAudible);
    EXPECT_NEAR(m_al->getStreamTime(stream), 100, 5);
    EXPECT_FALSE(m_al->setStreamTime(stream, 0));
    EXPECT_TRUE(m_al->closeStream(stream));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    EXPECT_EQ(sizes, std::set<int>{16384});
}

TEST_F(OpenAlKitTest, AVideoSoundTrackIsHeardOnceItsFirstPictureShows)
{
    start();
    Testing::ClipSpec spec;
    spec.frames = 10;
    spec.soundChannels = 1;
    spec.soundRate = 22050;
    m_folder.write("intro.ogv", Testing::makeTheoraClip(spec));
    Testing::FakeClock clock;
    SmartPtr<TheoraVideo> video(new TheoraVideo("intro.ogv"));
    video->setClock(clock);
    video->play();
    ASSERT_TRUE(video->getPlayer()->hasVorbis());
    // Nothing plays before the first picture.
    EXPECT_LT(listen(100).both(), kSilent);

    // The first picture starts the stream: its blocks of 16384 bytes carry the tone at once.
    clock.advance(100);
    video->tick(100);
    EXPECT_GT(listen(300).both(), kAudible);
    // The clock follows what was played, not what the kit has taken ahead of it.
    video->tick(0);
    EXPECT_NEAR(video->getPlayer()->getTime(), 0.4, 0.03);

    video->pause();
    EXPECT_LT(listen(300, 4096).both(), kSilent);
}

// Why the kit holds every gain itself: what OpenAL Soft does with gains out of range. A NaN,
// negative or -inf gain is refused and the source keeps the gain it had; +inf and huge gains
// are taken as they are.
TEST_F(OpenAlKitTest, OpenAlRefusesANaNOrNegativeGainAndKeepsTheOldOne)
{
    start();
    ALuint source = 0;
    alGenSources(1, &source);
    ASSERT_EQ(alGetError(), AL_NO_ERROR);
    struct Case
    {
        float gain;
        ALenum error;
        float kept;
    };
    const Case cases[] = {{std::nanf(""), AL_INVALID_VALUE, 0.5f}, {-std::nanf(""), AL_INVALID_VALUE, 0.5f},
                          {-INFINITY, AL_INVALID_VALUE, 0.5f},     {-7, AL_INVALID_VALUE, 0.5f},
                          {INFINITY, AL_NO_ERROR, INFINITY},       {1e30f, AL_NO_ERROR, 1e30f}};
    for (const Case& c : cases) {
        alSourcef(source, AL_GAIN, 0.5f);
        alSourcef(source, AL_GAIN, c.gain);
        EXPECT_EQ(alGetError(), c.error) << c.gain;
        float gain = 0;
        alGetSourcef(source, AL_GAIN, &gain);
        EXPECT_EQ(gain, c.kept) << c.gain;
    }
    alDeleteSources(1, &source);
}

// However wrong a volume is, every way one reaches a channel hands OpenAL a gain of 0..1: a
// sound's own play, the effects and music volumes the settings hand over, a sound node, and a
// script's fade of the music. OpenAL Soft refuses a NaN, negative or -inf source gain
// (AL_INVALID_VALUE) and keeps the gain the source had, so a sound meant to fall silent would
// play on at full level; this test would hear it.
TEST_F(OpenAlKitTest, VolumesOutOfRangeFromEveryPathReachOpenAlAsGainsOfZeroToOne)
{
    writeTone("ding.wav", {});
    ToneSpec music;
    music.format = SoundFormat::Ogg;
    music.frames = kRate;
    writeTone("music.ogg", music);
    SoundManager& manager = start();
    const std::shared_ptr<Sound> sound = loadSound("ding.wav");
    SmartPtr<SoundNode> node(new SoundNode(sound));

    struct Value
    {
        const char* lua;
        float volume;
        double share; // of the level at volume 1
    };
    const Value values[] = {
        {"0/0", std::nanf(""), 0},
        {"-(0/0)", -std::nanf(""), 0},
        {"1/0", INFINITY, 1},
        {"-1/0", -INFINITY, 0},
        {"-7", -7, 0},
        {"1e308", static_cast<float>(1e308), 1},
        {"2", 2, 1},
        {"0.5", 0.5f, 127.0 / 255},
    };
    int channel = -1;
    struct Path
    {
        const char* what;
        std::function<void(const Value&)> set;
        int listenMs;
    };
    const Path paths[] = {
        {"a sound's play",
         [&](const Value& v) {
             m_al->stopChannel(channel);
             channel = sound->play(v.volume, 0, 1, true);
         },
         100},
        {"the effects volume",
         [&](const Value& v) {
             if (channel < 0)
                 channel = sound->play(1, 0, 1, true);
             manager.setSoundVolume(v.volume);
         },
         100},
        {"a sound node",
         [&](const Value& v) {
             if (node->getChannel() < 0)
                 node->play(1, 0, 1, true);
             node->setVolume(v.volume);
         },
         100},
        {"the music volume",
         [&](const Value& v) {
             manager.setMusicVolume(v.volume);
             manager.run(16);
         },
         200},
        {"a script's fade of the music",
         [&](const Value& v) {
             run((std::string("setStreamVolumeTimed(") + v.lua + ", 0)").c_str());
             manager.run(16);
         },
         200},
    };
    const Value full{"1", 1, 1};
    for (const Path& path : paths) {
        if (std::string(path.what).find("music") != std::string::npos && !manager.getCurrentStream()) {
            ASSERT_TRUE(manager.switchMusic(makeStream("music.ogg")));
        }
        path.set(full);
        const double reference = listen(path.listenMs).both();
        ASSERT_GT(reference, kAudible) << path.what;
        for (const Value& v : values) {
            alGetError();
            path.set(v);
            EXPECT_EQ(alGetError(), AL_NO_ERROR) << path.what << ", " << v.lua;
            // A new gain takes hold from the next block OpenAL mixes.
            mix(50);
            EXPECT_NEAR(listen(path.listenMs).both() / reference, v.share, 0.03)
                << path.what << ", " << v.lua;
        }
        path.set(full);
        m_al->stopChannel(channel);
        channel = -1;
        node->stop(true);
    }
}

TEST_F(OpenAlKitTest, TheKitHoldsItsOwnLevelsToItsRange)
{
    writeTone("ding.wav", {});
    start();
    const std::shared_ptr<Sound> sound = loadSound("ding.wav");
    const int channel = sound->play(1, 0, 1, true);
    const double full = listen(100).both();
    struct Case
    {
        int level;
        double share;
    };
    const Case cases[] = {{INT_MIN, 0}, {-1, 0}, {256, 1}, {INT_MAX, 1}, {255, 1}, {0, 0}};
    for (const Case& c : cases) {
        alGetError();
        EXPECT_TRUE(m_al->setVolume(channel, c.level));
        m_al->setEffectsMasterVolume(c.level);
        EXPECT_EQ(alGetError(), AL_NO_ERROR) << c.level;
        mix(50);
        EXPECT_NEAR(listen(100).both() / full, c.share, 0.02) << c.level;
    }
}

TEST_F(OpenAlKitTest, ADeviceThatDoesNotOpenLeavesTheGameSilent)
{
    writeTone("ding.wav", {});
    writeTone("music.ogg", {});
    OpenAlAudioKit::Options options;
    options.deviceName = "no such device";
    m_al = std::make_shared<OpenAlAudioKit>(options);
    SoundManager& manager = startManager(m_al);
    EXPECT_FALSE(soundAvailable());
    EXPECT_FALSE(m_al->describe().empty());

    auto sound = std::make_shared<Sound>(1.0f, 0.0f, 1.0f);
    EXPECT_EQ(sound->loadFromFile("ding.wav"), 0);
    EXPECT_FALSE(sound->hasSample());
    EXPECT_EQ(sound->play(1, 0, 1, false), -1);
    EXPECT_EQ(sound->getLength(), 0);
    const std::shared_ptr<SoundStream> stream = makeStream("music.ogg");
    EXPECT_FALSE(manager.switchMusic(stream));
    manager.playMusic(1000, 1, 700, stream, 300);
    EXPECT_FALSE(manager.getCurrentStream());
    EXPECT_FALSE(manager.pauseMusic(0));
    manager.run(16);

    // The kit itself refuses everything.
    EXPECT_EQ(m_al->getOutputRate(), 0);
    EXPECT_EQ(m_al->loadSample(reinterpret_cast<const uint8_t*>("RIFF"), 4), 0u);
    EXPECT_EQ(m_al->playSample(1, false), -1);
    EXPECT_EQ(m_al->openStream(stream->getFile()), 0u);
    EXPECT_EQ(m_al->createUserStream(1, 22050, 16384, [](void*, int) {}), 0u);
    EXPECT_FALSE(m_al->render(nullptr, 0));
}


// The program ending through exit() or quick_exit() with a kit alive (Xlib's exit on a lost
// display, a library's): OpenAL's own exit handlers close what the stream thread is using, so
// the thread must have ended before them. Each case runs in a fresh copy of this program, which
// ends as the case says while its stream thread feeds a user stream; a handler registered before
// the kit started, so run after the kit's own, checks that the thread has ended.
constexpr const char* ExitCaseVariable = "OVRA_AUDIO_EXIT_CASE";

std::atomic<bool> g_streamThreadEnded{false};

// Made on the stream thread by its first fill; gone when that thread ends.
struct StreamThreadEndMark
{
    ~StreamThreadEndMark() { g_streamThreadEnded = true; }
    void touch() {}
};

void exitWithStreamThreadVerdict()
{
    std::_Exit(g_streamThreadEnded ? 0 : 3);
}

int runExitCase(const std::string& how)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("GTEST_", 0) != 0)
            env.emplace_back(*e);
    env.push_back(std::string(ExitCaseVariable) + "=" + how);
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=OpenAlKitExit.DISABLED_EndsWithTheKitAlive",
                                     "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv = Ovra::testing::spawnArray(args);
    std::vector<char*> envp = Ovra::testing::spawnArray(env);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(OpenAlKitExit, ExitAndQuickExitStopTheStreamThreadFirst)
{
    // 0: the thread had ended; 3: it was still running; 4: no device.
    for (const char* how : {"exit", "quick_exit"})
        EXPECT_EQ(runExitCase(how), 0) << how;
}

// Run only by the case above, in a copy of this program.
TEST(OpenAlKitExit, DISABLED_EndsWithTheKitAlive)
{
    const char* how = std::getenv(ExitCaseVariable);
    ASSERT_NE(how, nullptr) << "run by ExitAndQuickExitStopTheStreamThreadFirst";
    const bool quick = std::string(how) == "quick_exit";
    if (quick)
        std::at_quick_exit(&exitWithStreamThreadVerdict);
    else
        std::atexit(&exitWithStreamThreadVerdict);
    // Never destroyed: the program ends around it.
    auto* kit = new OpenAlAudioKit();
    if (!kit->init(kRate, 4))
        std::_Exit(4);
    std::atomic<int> fills{0};
    const iAudioKit::Stream stream = kit->createUserStream(1, kRate, 4096, [&fills](void* buffer, int bytes) {
        static thread_local StreamThreadEndMark mark;
        mark.touch();
        std::memset(buffer, 0, static_cast<size_t>(bytes));
        ++fills;
    });
    ASSERT_GE(kit->playStream(stream), 0);
    while (fills == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (quick)
        std::quick_exit(0);
    std::exit(0);
}

} // namespace
} // namespace Ovra
