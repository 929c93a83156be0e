// SoundManager: the component that starts the audio kit and owns what plays through it: the
// effects and music volumes, the registry of looping channels by name, music in two slots
// with timed fades and crossfades, and the silence while the game window is inactive or
// minimised. It is a task run once per frame and a listener of the application's messages.
#pragma once

#include "core/iMessageListener.h"
#include "core/utf8string.h"
#include "loop/iTask.h"
#include "media/audio/iAudioKit.h"

#include <map>
#include <memory>
#include <set>

namespace Ovra {

class LuaState;
class SoundStream;

// Whether a sound manager started its kit and still lives. Every sound operation tests it
// first and does nothing without it.
bool soundAvailable();

class SoundManager : public iTask, public iMessageListener
{
public:
    // Starts the kit (mixing 44100 Hz over 32 channels); a kit that does not start leaves the
    // game silent, without a message. Then applies the volumes and registers the Lua globals
    // loopSound, stopLoop, stopAllLoops and setStreamVolumeTimed.
    SoundManager(LuaState* state, std::shared_ptr<iAudioKit> kit);
    // Sound is unavailable from here on; the loops are forgotten and both music slots let go.
    ~SoundManager() override;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The living manager and its kit while sound is available; null otherwise. The kit may be
    // asked for from the resource loading thread.
    static SoundManager* current();
    static std::shared_ptr<iAudioKit> runningKit();

    // Both held to 0..1. The effects volume reaches the kit's master volume at once unless
    // silenced; the music volume reaches the music at its next frame.
    void setSoundVolume(float volume);
    void setMusicVolume(float volume);
    virtual float getSoundVolume() const { return m_soundVolume; }
    virtual float getMusicVolume() const { return m_musicVolume; }

    // Switches the music. Without music playing the stream starts at once; the same file as
    // the current music fades the current music to volume over fadeOutMs; anything else
    // crossfades: the current music fades out over fadeOutMs while the new one waits
    // startDelayMs silent, starts from its beginning and fades in to volume over fadeInMs.
    void playMusic(int fadeOutMs, float volume, int fadeInMs, const std::shared_ptr<SoundStream>& stream,
                   int startDelayMs);
    // Switches at once to the stream; without one, resumes the current music.
    bool switchMusic(const std::shared_ptr<SoundStream>& stream);
    // Fades the music out over fadeMs and pauses it when the fade ends (answers false then),
    // or pauses it at once for 0 (true when it paused). False while a pause is pending or done.
    bool pauseMusic(int fadeMs);
    // Fades the incoming music while crossfading, else the current music.
    void fadeActiveStream(int ms, float from, float to);
    // Fades the active music from the current music's level to volume over ms.
    void setStreamVolumeTimed(float volume, int ms);
    // Pauses or resumes every registered loop.
    void setLoopsPaused(bool paused);

    // The Lua globals: loopSound plays the sound resource of that reference looped and
    // registers its channel under it; stopLoop stops and forgets the channels of a name
    // (the empty name holds the looped plays of Sound::play); stopAllLoops all of them.
    void loopSound(const utf8string& name);
    void stopLoop(const utf8string& name);
    void stopAllLoops();
    // Adds a channel to the loops under name.
    void registerLoop(const utf8string& name, int channel);

    void run(int frameMs) override;
    // Messages 514, 517 and 518 (display, minimised, activation) silence or restore sound.
    void onMessage(const Message& message) override;

    bool isSilenced() const { return m_silenced; }
    bool isCrossfading() const { return m_crossfading; }
    bool isPaused() const { return m_paused; }
    bool isPausePending() const { return m_pausePending; }
    int getStartDelay() const { return m_startDelay; }
    const std::shared_ptr<SoundStream>& getCurrentStream() const { return m_current; }
    const std::shared_ptr<SoundStream>& getIncomingStream() const { return m_incoming; }
    const std::map<utf8string, std::set<int>>& getLoops() const { return m_loops; }

private:
    // Silenced without an application or window, or while the window is inactive or minimised.
    static bool computeSilenced();
    void updateSilence();
    void applyVolumes();
    void applyStreamVolume(const std::shared_ptr<SoundStream>& stream, float level);
    void fadeStep(int frameMs, const std::shared_ptr<SoundStream>& stream, bool incoming);
    bool startStream(const std::shared_ptr<SoundStream>& old, const std::shared_ptr<SoundStream>& slot);
    bool stopStream(const std::shared_ptr<SoundStream>& stream);
    void finishCrossfade();
    void registerLuaGlobals(LuaState* state);

    std::shared_ptr<iAudioKit> m_kit;
    bool m_silenced = false;
    float m_soundVolume = 1.0f;
    float m_musicVolume = 1.0f;
    std::shared_ptr<SoundStream> m_current;
    std::shared_ptr<SoundStream> m_incoming;
    bool m_crossfading = false;
    int m_startDelay = 0;
    bool m_pausePending = false;
    bool m_paused = false;
    // Also governs the rewind of the incoming music when its start delay ends; nothing
    // clears it.
    bool m_resumeFromSavedPosition = true;
    std::map<utf8string, std::set<int>> m_loops;
};

} // namespace Ovra
