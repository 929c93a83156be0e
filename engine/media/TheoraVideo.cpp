// TheoraVideo: starting, pausing and stopping playback, the per-frame tick with the end of
// the file, the description key and the Lua class.
#include "media/TheoraVideo.h"

#include "core/DebugLog.h"
#include "lua/LuaClass.h"
#include "lua/LuaVar.h"
#include "media/TheoraData.h"
#include "scene/SceneHost.h"

namespace Ovra {

TheoraVideo::TheoraVideo(const utf8string& fileName) : Video(fileName)
{
    setLuaClass("TheoraVideo");
}

TheoraVideo::~TheoraVideo() = default;

bool TheoraVideo::start()
{
    m_player = std::make_shared<TheoraData>(*m_clock);
    // Handed over before open, which keeps this image if its size matches the new picture and
    // otherwise creates another.
    m_player->setImage(m_lastImage);
    // On failure the unopened player stays in place: its update does nothing and it reports no
    // streams, so the next tick takes the end path and stops.
    if (!m_player->open(getFileName(), hostRenderer())) {
        debugLog("Video", "Cannot open the video file \"" + getFileName() + "\".");
        return false;
    }
    if (!m_player->hasTheora() && !m_player->hasVorbis())
        debugLog("Video",
                 "The video file \"" + getFileName() + "\" holds neither a Theora nor a Vorbis stream.");
    setImage(m_player->getImage());
    // A playback without a picture leaves the earlier image remembered.
    if (getImage())
        m_lastImage = getImage();
    return true;
}

void TheoraVideo::play()
{
    if (!m_player)
        start();
    setSuspended(false);
    m_player->update();
    // Resuming after update also releases a channel that update has just started in the paused
    // state.
    if (m_player->isPaused())
        m_player->setPaused(false);
}

void TheoraVideo::pause()
{
    if (!m_player)
        return;
    m_player->setPaused(true);
    setSuspended(true);
}

void TheoraVideo::stop()
{
    m_player.reset();
    setImage(nullptr);
}

bool TheoraVideo::isPlaying() const
{
    return m_player && !m_player->isPaused();
}

bool TheoraVideo::isPaused() const
{
    return m_player && m_player->isPaused();
}

bool TheoraVideo::announceEnd()
{
    // Holding the old player keeps its address from being reused, so a restart inside the callback
    // cannot compare equal.
    const std::shared_ptr<TheoraData> ended = m_player;
    callHook("onEndReached");
    send(Message(MsgVideoEnded, std::make_shared<VideoMessageData>(WeakRef<Video>(this))));
    return m_player == ended;
}

void TheoraVideo::tick(int /*elapsedMs*/)
{
    if (!m_player)
        return;
    // Set first, because update passes the volume to the kit as its last step.
    m_player->setVolume(getVolume());
    m_player->update();
    const TheoraData& player = *m_player;
    // Both tracks must finish: with pictures done and sound still playing, the video goes on.
    if ((player.hasTheora() && !player.isVideoEnded()) || (player.hasVorbis() && !player.isAudioEnded())) {
        setImage(player.getImage());
        return;
    }
    // Only a file that played can play again: one that did not open, or holds nothing to
    // play, would end again at every frame.
    const bool played = player.hasTheora() || player.hasVorbis();
    // The callback may release the player, so the reference above must not be used from here on.
    if (!announceEnd())
        return;
    if (isLooped() && played) {
        start();
        m_player->update();
        m_player->setPaused(false);
    } else {
        stop();
    }
}

void TheoraVideo::setup(const LuaVar& desc)
{
    Sprite::setup(desc);
    utf8string file;
    if (desc.isTable() && desc.readString("file", file))
        open(file);
}

void TheoraVideo::registerLuaClass(LuaState* state)
{
    // The parent class has to exist before the class derived from it.
    if (!hasLuaClass("Video", state))
        Video::registerLuaClass(state);
    createLuaClass("TheoraVideo", state, "Video");
}

} // namespace Ovra
