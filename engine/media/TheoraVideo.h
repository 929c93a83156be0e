// TheoraVideo: the video player for Ogg files with a Theora picture stream and an optional
// Vorbis sound track. Each frame it decodes what is due and shows the picture in the image
// "TheoraVideo1"; at the end of the file it calls the script's "onEndReached", sends its end
// message and plays again when looped.
#pragma once

#include "core/Clock.h"
#include "media/Video.h"

#include <memory>

namespace Ovra {

class TheoraData;

class TheoraVideo : public Video
{
public:
    using _Factory = NodeFactory<TheoraVideo>;

    explicit TheoraVideo(const utf8string& fileName = utf8string());
    ~TheoraVideo() override;

    // Starts from the beginning of the file when stopped, then runs (resuming a pause) and
    // decodes what is due at once.
    void play() override;
    // Freezes the clock and the sound; the tree stops ticking the node.
    void pause() override;
    // Releases the playback and shows no image.
    void stop() override;
    bool isPlaying() const override;
    bool isPaused() const override;

    // Decodes what is due and shows it; at the end of the file, the end callback and message,
    // then a restart when looped. A file that did not open or holds neither stream ends once
    // and stops, looped or not.
    void tick(int elapsedMs) override;
    // The sprite's keys, then "file": the file the next start plays.
    void setup(const LuaVar& desc) override;

    // A new playback of the file from its start; false (with a log line) when the file does not
    // open.
    bool start();

    // The clock the pictures are timed by; the program's steady clock unless a test injects one.
    void setClock(iClock& clock) { m_clock = &clock; }
    const std::shared_ptr<TheoraData>& getPlayer() const { return m_player; }

    static void registerLuaClass(LuaState* state);

private:
    // Calls the script's callback and sends the end message; false when they stopped or
    // restarted the video themselves.
    bool announceEnd();

    iClock* m_clock = &steadyClock();
    std::shared_ptr<TheoraData> m_player;
    // What the last playback showed, offered to the next so a restart reuses its texture.
    std::shared_ptr<Image> m_lastImage;
};

} // namespace Ovra
