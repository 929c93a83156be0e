// TheoraVideo: clips made by the test played on a fake clock: the picture's size and colours in
// each chroma layout, late pictures dropped, the sound track's user stream (with its fill run
// from another thread), pause and resume, the end of the file once per pass, files that do
// not play, a clip inside a zip archive, and the Lua class.
#include "media/TheoraVideo.h"

#include "core/DebugLog.h"
#include "lua/ObjectFactory.h"
#include "media/TheoraData.h"
#include "media/YuvTables.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/RecordingRenderer.h"
#include "testing/FakeClock.h"
#include "testing/PixelTesting.h"
#include "testing/SoundTesting.h"
#include "testing/VideoClips.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace Ovra {
namespace {

using Testing::ClipSpec;
using Testing::frameLuma;
using Testing::Yuv;

class TheoraVideoTest : public Testing::SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        TheoraVideo::registerLuaClass(m_state.get());
        sceneHost().renderer = [this] { return &m_renderer; };
        setDebugLogSink([this](const utf8string& entry) { m_log.push_back(entry.bytes()); });
    }
    void TearDown() override
    {
        m_videos.clear();
        setDebugLogSink({});
        sceneHost().renderer = nullptr;
        SoundFixture::TearDown();
    }

    // The clip written as a file of the test archive; fails the test when it cannot be made.
    std::string writeClip(const std::string& name, const ClipSpec& spec = ClipSpec())
    {
        const std::string bytes = Testing::makeTheoraClip(spec);
        EXPECT_FALSE(bytes.empty()) << name;
        m_folder.write(name, bytes);
        return name;
    }

    // A video of the file on the fake clock, also kept as the Lua global "video".
    TheoraVideo& makeVideo(const std::string& file, bool looped = false)
    {
        SmartPtr<TheoraVideo> video(new TheoraVideo(file));
        video->setClock(m_clock);
        video->setLooped(looped);
        m_state->getGlobal("video") = video->getLuaObject();
        m_videos.push_back(video);
        return *video;
    }

    // Plays from the start and moves the clock 1 ms on: a picture's time is a product of
    // doubles (3 x 0.1 is just past 0.3), so frames then tick just past it, not on it.
    void start(TheoraVideo& video)
    {
        video.play();
        m_clock.advance(1);
    }

    // Moves the clock and the video's sound as the kit would play it, then ticks the video as
    // the frame would.
    void step(TheoraVideo& video, int ms, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            m_clock.advance(static_cast<uint64_t>(ms));
            playSound(video, ms);
            video.tick(ms);
        }
    }

    // The recording kit plays nothing by itself: its stream position moves on by ms while the
    // channel plays, and it takes blocks so as to stay one ahead of what it has played.
    void playSound(TheoraVideo& video, int ms)
    {
        const TheoraData* player = video.getPlayer().get();
        if (!player || player->getChannel() < 0 || m_kit->channel(player->getChannel()).paused)
            return;
        const iAudioKit::Stream stream = player->getKitStream();
        const RecordingAudioKit::StreamState state = m_kit->stream(stream);
        const int64_t blockFrames = 8192 / state.userChannels;
        const int64_t played = int64_t(state.timeMs + ms) * state.userRate / 1000;
        int64_t& taken = m_takenFrames[stream];
        std::vector<int16_t> block(8192);
        while (taken <= played + blockFrames) {
            m_kit->fillUserStream(stream, block.data(), 16384);
            taken += blockFrames;
        }
        m_kit->setStreamPosition(stream, state.timeMs + ms);
    }

    // The pixel the video shows at (x, y); 0 without a picture.
    static uint32_t pixel(const TheoraVideo& video, int x, int y)
    {
        const std::shared_ptr<Image> image = video.getImage();
        const std::shared_ptr<ImageFrame> frame = image ? image->getFrame(0) : nullptr;
        if (!frame || !frame->getData() || !frame->getData()->lock(Lockable::LockRead))
            return 0;
        const std::shared_ptr<ImageData>& data = frame->getData();
        const uint32_t value = data->getPixels()[y * data->getPitch() / 4 + x];
        data->unlock();
        return value;
    }

    static uint32_t greyOf(int frame) { return yuvToArgb(yuvTables(), frameLuma(frame), 128, 128); }

    bool logged(const std::string& text) const
    {
        for (const std::string& entry : m_log)
            if (entry.find(text) != std::string::npos)
                return true;
        return false;
    }

    RecordingRenderer m_renderer;
    Testing::FakeClock m_clock;
    std::vector<SmartPtr<TheoraVideo>> m_videos;
    std::vector<std::string> m_log;
    std::map<iAudioKit::Stream, int64_t> m_takenFrames;
};

TEST_F(TheoraVideoTest, ThePictureCoversWholeChromaPairsOfThePictureArea)
{
    struct Case
    {
        int frameWidth, frameHeight, picX, picY, picWidth, picHeight;
        int width, height;
    };
    const Case cases[] = {
        {640, 368, 0, 0, 640, 360, 640, 360},
        // Odd offsets reach back to the even pixel before and one past the picture's end.
        {336, 16, 1, 0, 320, 16, 322, 16},
        {48, 32, 3, 5, 40, 20, 42, 22},
    };
    for (const Case& c : cases) {
        ClipSpec spec;
        spec.frameWidth = c.frameWidth;
        spec.frameHeight = c.frameHeight;
        spec.picX = c.picX;
        spec.picY = c.picY;
        spec.picWidth = c.picWidth;
        spec.picHeight = c.picHeight;
        spec.frames = 1;
        TheoraVideo& video = makeVideo(writeClip("size.ogv", spec));
        video.play();
        const TheoraData& player = *video.getPlayer();
        EXPECT_EQ(player.getPictureWidth(), c.width) << c.picWidth;
        EXPECT_EQ(player.getPictureHeight(), c.height) << c.picWidth;
        const std::shared_ptr<ImageData> data = video.getImage()->getFrame(0)->getData();
        EXPECT_EQ(data->getName().bytes(), "TheoraVideo1");
        EXPECT_EQ(data->getWidth(), c.width);
        EXPECT_EQ(data->getHeight(), c.height);
        EXPECT_FLOAT_EQ(video.getWidth(), float(c.width));
        EXPECT_FLOAT_EQ(video.getHeight(), float(c.height));
    }
}

TEST_F(TheoraVideoTest, PicturesTooLargeForATextureAreLeftOutAndTheSoundPlays)
{
    startManager();
    ClipSpec spec;
    spec.frameWidth = spec.picWidth = TheoraData::kMaxPictureSide + 16;
    spec.frameHeight = spec.picHeight = 16;
    spec.frames = 1;
    spec.soundChannels = 1;
    TheoraVideo& video = makeVideo(writeClip("wide.ogv", spec));
    video.play();
    EXPECT_FALSE(video.getPlayer()->hasTheora());
    EXPECT_TRUE(video.getPlayer()->hasVorbis());
    EXPECT_FALSE(video.getImage());
    EXPECT_TRUE(logged("4112 x 16"));
    EXPECT_TRUE(video.isPlaying());
}

TEST_F(TheoraVideoTest, PixelsShowTheClipColoursInEachChromaLayout)
{
    // Quadrants of a 48 x 32 frame: red, green, blue and grey; the picture starts at x = 1,
    // so image column 0 is frame column 0.
    const Yuv quadrants[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {126, 128, 128}};
    for (int layout : {Chroma420, Chroma422, Chroma444}) {
        ClipSpec spec;
        spec.frameWidth = 48;
        spec.frameHeight = 32;
        spec.picX = 1;
        spec.picWidth = 45;
        spec.pixelFormat = layout;
        spec.frames = 1;
        spec.colour = [&](int, int x, int y) { return quadrants[(y >= 16 ? 2 : 0) + (x >= 24 ? 1 : 0)]; };
        TheoraVideo& video = makeVideo(writeClip("colours.ogv", spec));
        video.play();
        step(video, 100);
        ASSERT_EQ(video.getPlayer()->getFramesShown(), 1) << layout;
        const struct
        {
            int x, y, quadrant;
        } points[] = {{6, 6, 0}, {40, 6, 1}, {6, 26, 2}, {40, 26, 3}, {0, 0, 0}, {45, 31, 3}};
        for (const auto& p : points) {
            const Yuv& c = quadrants[p.quadrant];
            EXPECT_TRUE(Testing::nearARGB(pixel(video, p.x, p.y), yuvToArgb(yuvTables(), c.y, c.cb, c.cr), 8))
                << "layout " << layout << " at " << p.x << "," << p.y;
        }
    }
}

TEST_F(TheoraVideoTest, PicturesShowWhenDueAndLateOnesAreDropped)
{
    TheoraVideo& video = makeVideo(writeClip("count.ogv"));
    video.play();
    // Picture i is due at (i + 1) / 10 s.
    EXPECT_EQ(video.getPlayer()->getFramesShown(), 0);
    step(video, 99);
    EXPECT_EQ(video.getPlayer()->getFramesShown(), 0);
    step(video, 1);
    EXPECT_EQ(video.getPlayer()->getFramesShown(), 1);
    EXPECT_TRUE(Testing::nearARGB(pixel(video, 8, 8), greyOf(0), 3));

    // Picture 1 was decoded when picture 0 showed. 250 ms later it shows, late, and picture 2,
    // already past, is dropped: the next one shown is picture 3.
    step(video, 250);
    EXPECT_EQ(video.getPlayer()->getFramesShown(), 2);
    EXPECT_TRUE(Testing::nearARGB(pixel(video, 8, 8), greyOf(1), 3));
    step(video, 49);
    EXPECT_EQ(video.getPlayer()->getFramesShown(), 2);
    step(video, 1);
    EXPECT_EQ(video.getPlayer()->getFramesShown(), 3);
    EXPECT_TRUE(Testing::nearARGB(pixel(video, 8, 8), greyOf(3), 3));
}

TEST_F(TheoraVideoTest, TheSoundTrackOpensAMonoOrStereoUserStream)
{
    SoundManager& manager = startManager();
    manager.setSoundVolume(0.5f);
    struct Case
    {
        int channels, rate;
        const char* stream;
    };
    const Case cases[] = {{1, 22050, "1 22050 16384"}, {2, 44100, "2 44100 16384"}};
    for (const Case& c : cases) {
        m_kit->takeCalls();
        ClipSpec spec;
        spec.soundChannels = c.channels;
        spec.soundRate = c.rate;
        TheoraVideo& video = makeVideo(writeClip("sound.ogv", spec));
        video.setVolume(0.8f);
        start(video);
        EXPECT_EQ(m_kit->callsNamed("createUserStream"), std::vector<std::string>{c.stream});
        const TheoraData& player = *video.getPlayer();
        ASSERT_TRUE(player.hasVorbis());
        // The stream plays from the first picture on.
        EXPECT_TRUE(m_kit->callsNamed("playStream").empty());
        EXPECT_EQ(player.getChannel(), -1);
        step(video, 100);
        ASSERT_GE(player.getChannel(), 0);
        const RecordingAudioKit::StreamState stream = m_kit->stream(player.getKitStream());
        EXPECT_TRUE(stream.playing);
        EXPECT_EQ(stream.channel, player.getChannel());
        // The video's volume times the effects volume, ignoring the effects master.
        EXPECT_EQ(m_kit->channel(player.getChannel()).absoluteVolume, 102);

        const iAudioKit::Stream kitStream = player.getKitStream();
        video.stop();
        EXPECT_TRUE(m_kit->stream(kitStream).closed);
    }
}

TEST_F(TheoraVideoTest, WithoutSoundTheTrackIsLeftOutAndTheTimerClocksThePictures)
{
    ClipSpec spec;
    spec.soundChannels = 2;
    TheoraVideo& video = makeVideo(writeClip("silent.ogv", spec));
    start(video);
    EXPECT_FALSE(video.getPlayer()->hasVorbis());
    EXPECT_TRUE(m_kit->calls().empty());
    step(video, 100, 4);
    EXPECT_EQ(video.getPlayer()->getFramesShown(), 4);

    // A kit that refuses the stream leaves it silent too.
    startManager();
    m_kit->streamsOpen = false;
    TheoraVideo& refused = makeVideo("silent.ogv");
    refused.play();
    EXPECT_FALSE(refused.getPlayer()->hasVorbis());
    EXPECT_EQ(refused.getPlayer()->getChannel(), -1);
}

TEST_F(TheoraVideoTest, TheStreamThreadTakesTheSoundWhileTheFramesPlay)
{
    startManager();
    ClipSpec spec;
    spec.frames = 20;
    spec.soundChannels = 1;
    spec.soundRate = 8000;
    Testing::SharedFakeClock clock;
    TheoraVideo& video = makeVideo(writeClip("thread.ogv", spec));
    video.setClock(clock);
    video.play();
    const iAudioKit::Stream stream = video.getPlayer()->getKitStream();
    ASSERT_NE(stream, 0u);

    std::atomic<bool> running{true};
    std::atomic<int> fills{0};
    std::atomic<int> soundBlocks{0};
    // The kit's stream thread, playing as fast as it can: while the stream plays it takes a
    // block (1.024 s here) and reports the one before it played.
    std::thread feeder([&] {
        std::vector<int16_t> block(8192);
        int taken = 0;
        while (running.load()) {
            if (m_kit->stream(stream).playing && m_kit->fillUserStream(stream, block.data(), 16384)) {
                m_kit->setStreamPosition(stream, 1024 * taken++);
                for (int16_t sample : block)
                    if (sample != 0) {
                        ++soundBlocks;
                        break;
                    }
            }
            ++fills;
        }
    });
    // At least one turn of the feeder between two frames; the sound races ahead, the pictures
    // follow it, and the video soon ends.
    for (int frame = 0; frame < 400 && video.getPlayer(); ++frame) {
        const int seen = fills.load();
        clock.advance(20);
        video.tick(20);
        while (fills.load() <= seen)
            std::this_thread::yield();
    }
    running = false;
    feeder.join();
    EXPECT_FALSE(video.getPlayer());
    // The whole track came through: two seconds are two blocks, the last one padded.
    EXPECT_EQ(soundBlocks.load(), 2);
}

TEST_F(TheoraVideoTest, APauseOfFiveSecondsResumesOnTheSamePicture)
{
    startManager();
    for (int channels : {0, 1}) {
        ClipSpec spec;
        spec.frames = 8;
        spec.soundChannels = channels;
        TheoraVideo& video = makeVideo(writeClip("pause.ogv", spec));
        start(video);
        step(video, 100, 2);
        ASSERT_EQ(video.getPlayer()->getFramesShown(), 2) << channels;
        const int channel = video.getPlayer()->getChannel();
        EXPECT_EQ(channel >= 0, channels > 0);

        video.pause();
        EXPECT_TRUE(video.isPaused());
        EXPECT_TRUE(video.isSuspended());
        if (channel >= 0) {
            EXPECT_TRUE(m_kit->channel(channel).paused);
        }
        m_clock.advance(5000);
        video.play();
        EXPECT_FALSE(video.isSuspended());
        if (channel >= 0) {
            EXPECT_FALSE(m_kit->channel(channel).paused);
        }
        step(video, 10);
        EXPECT_EQ(video.getPlayer()->getFramesShown(), 2) << channels;
        EXPECT_TRUE(Testing::nearARGB(pixel(video, 8, 8), greyOf(1), 3)) << channels;
        step(video, 90);
        EXPECT_EQ(video.getPlayer()->getFramesShown(), 3) << channels;
        EXPECT_TRUE(Testing::nearARGB(pixel(video, 8, 8), greyOf(2), 3)) << channels;
    }
}

TEST_F(TheoraVideoTest, ALoopedVideoEndsOncePerPassAndReusesItsImage)
{
    TheoraVideo& video = makeVideo(writeClip("loop.ogv"), true);
    run("ends = 0 function video:onEndReached() ends = ends + 1 assert(self == video) end");
    MessageRecorder recorder(video);
    start(video);
    const std::shared_ptr<Image> image = video.getImage();
    // Four pictures of 100 ms; the end comes at the tick after the last one.
    step(video, 100, 4);
    EXPECT_EQ(eval("ends").toNumber(), 0);
    step(video, 10);
    EXPECT_EQ(eval("ends").toNumber(), 1);
    ASSERT_EQ(recorder.ids(), std::vector<int>{MsgVideoEnded});
    const auto* data = recorder.messages[0].getDataAs<VideoMessageData>();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->value.get(), &video);
    EXPECT_TRUE(video.isPlaying());
    EXPECT_EQ(video.getImage(), image);

    // The second pass ends a little over 400 ms after the restart, the third would 400 ms later.
    step(video, 10, 30);
    EXPECT_EQ(eval("ends").toNumber(), 1);
    step(video, 10, 30);
    EXPECT_EQ(eval("ends").toNumber(), 2);
    EXPECT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(video.getImage(), image);
}

TEST_F(TheoraVideoTest, AVideoThatIsNotLoopedStopsAtItsEnd)
{
    TheoraVideo& video = makeVideo(writeClip("once.ogv"));
    MessageRecorder recorder(video);
    start(video);
    step(video, 100, 4);
    EXPECT_TRUE(video.isPlaying());
    EXPECT_EQ(video.getPlayer()->getFramesShown(), 4);
    step(video, 100);
    EXPECT_FALSE(video.isPlaying());
    EXPECT_FALSE(video.getPlayer());
    EXPECT_FALSE(video.getImage());
    EXPECT_EQ(recorder.messages.size(), 1u);
}

TEST_F(TheoraVideoTest, AFileThatDoesNotPlayEndsOnceAndStopsEvenWhenLooped)
{
    m_folder.write("garbage.ogv", std::string(10000, 'x'));
    for (const char* file : {"missing.ogv", "garbage.ogv"}) {
        m_log.clear();
        TheoraVideo& video = makeVideo(file, true);
        run("ends = 0 function video:onEndReached() ends = ends + 1 end");
        MessageRecorder recorder(video);
        video.play();
        step(video, 20, 10);
        EXPECT_EQ(eval("ends").toNumber(), 1) << file;
        EXPECT_EQ(recorder.messages.size(), 1u) << file;
        EXPECT_FALSE(video.isPlaying()) << file;
        EXPECT_FALSE(video.getImage()) << file;
        EXPECT_TRUE(logged(file)) << file;
    }
}

TEST_F(TheoraVideoTest, AClipPlaysFromAZipArchive)
{
    ClipSpec spec;
    spec.soundChannels = 1;
    testing::writeZip(m_folder / "videos.zip", {{"video/intro.ogv", Testing::makeTheoraClip(spec)}});
    addArchive("videos", m_folder / "videos.zip", false);
    startManager();
    TheoraVideo& video = makeVideo("video/intro.ogv");
    video.play();
    EXPECT_TRUE(video.getPlayer()->hasTheora());
    EXPECT_TRUE(video.getPlayer()->hasVorbis());
    step(video, 100);
    EXPECT_EQ(video.getPlayer()->getFramesShown(), 1);
}

TEST_F(TheoraVideoTest, TheLuaClassOpensShowsHidesAndPauses)
{
    writeClip("lua.ogv");
    TheoraVideo& video = makeVideo("lua.ogv");
    EXPECT_FALSE(eval("video:open('')").toBool());
    EXPECT_EQ(eval("video.fileName").toString().bytes(), "");
    EXPECT_TRUE(eval("video:open('lua.ogv')").toBool());
    EXPECT_FALSE(video.getPlayer());

    // Shown without playing; hidden and paused.
    video.setVisible(false);
    run("video:show(false)");
    EXPECT_TRUE(video.isVisible());
    EXPECT_FALSE(eval("video.playing").toBool());
    run("video:show(true)");
    EXPECT_TRUE(eval("video.playing").toBool());
    run("video:hide(true)");
    EXPECT_FALSE(video.isVisible());
    EXPECT_TRUE(eval("video.paused").toBool());
    EXPECT_FALSE(eval("video.playing").toBool());

    // "paused" set to false on a stopped video starts it.
    run("video:Stop()");
    EXPECT_FALSE(eval("video.paused").toBool());
    EXPECT_FALSE(video.getPlayer());
    run("video.paused = false");
    EXPECT_TRUE(eval("video.playing").toBool());

    run("video.volume = 0.25 video.looped = true video.customStream = 'NO_SUCH_MUSIC'");
    EXPECT_DOUBLE_EQ(eval("video.volume").toNumber(), 0.25);
    EXPECT_TRUE(video.isLooped());
    EXPECT_FALSE(video.getCustomStream());
    run("video.playing = false video.fileName = 'other.ogv'");
    EXPECT_TRUE(video.isPlaying());
    EXPECT_EQ(video.getFileName().bytes(), "lua.ogv");
}

TEST_F(TheoraVideoTest, TheFactoryMakesAVideoOfTheDescribedFile)
{
    ObjectFactory factory(m_state.get());
    factory.registerFactory("TheoraVideo", std::make_shared<TheoraVideo::_Factory>());
    SmartPtr<TheoraVideo> video = factory.createAs<TheoraVideo>(
        eval("{class = 'TheoraVideo', file = 'intro.ogv', looped = true, x = 5}"));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->getFileName().bytes(), "intro.ogv");
    EXPECT_TRUE(video->isLooped());
    EXPECT_FLOAT_EQ(video->getX(), 5.0f);
    EXPECT_FALSE(video->isPlaying());
}

} // namespace
} // namespace Ovra
