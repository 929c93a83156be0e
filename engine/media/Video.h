// Video: the sprite that shows a playing video. It keeps the file name, volume and loop flag
// and announces the end of the video through a message sender of its own; a player such as
// TheoraVideo supplies the playback.
#pragma once

#include "core/MessageData.h"
#include "core/MessageSender.h"
#include "core/WeakRef.h"
#include "scene/Sprite.h"

#include <memory>

namespace Ovra {

class SoundStream;
class Video;

// Sent through the video's own sender when its file has ended; the data is a VideoMessageData.
constexpr int32_t MsgVideoEnded = 1793;
// The video that ended, while it lives.
using VideoMessageData = TemplateMessageData<WeakRef<Video>>;

class Video : public Sprite, public MessageSender
{
public:
    explicit Video(const utf8string& fileName);
    ~Video() override;
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    // Only names the file the next start plays; true when the name is not empty.
    virtual bool open(const utf8string& fileName);
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;
    virtual void setVolume(float volume) { m_volume = volume; }
    virtual void setLooped(bool looped) { m_looped = looped; }

    // The "paused" property: pausing or playing.
    void setPaused(bool paused);
    // Visible or hidden; with the flag also playing or pausing.
    void show(bool play);
    void hide(bool pause);

    const utf8string& getFileName() const { return m_fileName; }
    float getVolume() const { return m_volume; }
    bool isLooped() const { return m_looped; }
    // Kept for scripts; no player reads it.
    const std::shared_ptr<SoundStream>& getCustomStream() const { return m_customStream; }
    void setCustomStream(std::shared_ptr<SoundStream> stream) { m_customStream = std::move(stream); }

    static void registerLuaClass(LuaState* state);

private:
    utf8string m_fileName;
    float m_volume = 1.0f;
    bool m_looped = false;
    std::shared_ptr<SoundStream> m_customStream;
};

} // namespace Ovra
