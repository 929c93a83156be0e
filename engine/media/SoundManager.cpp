// SoundManager: starting the kit, volumes and silence, the loop registry, and the two music
// slots with their fades, crossfades and pauses.
#include "media/SoundManager.h"

#include "input/InputMessages.h"
#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"
#include "media/Sound.h"
#include "media/SoundStream.h"
#include "media/SoundUnits.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/SceneHost.h"
#include "window/GameWindow.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace Ovra {

namespace {

// Starts an audio kit, keeps its volume levels and drives music and loops through it. The
// constructor publishes the manager and its kit in globals that the playback methods test before
// they touch the kit, and the destructor withdraws them. A music request sets up fades and starts
// a kit stream; run() then moves the levels frame by frame, completes a pending pause and swaps
// the two slots when a crossfade ends. applyStreamVolume turns a stream's fade level into a kit
// volume, so fades and the music volume meet there. Loops are channel numbers kept by name, added
// and stopped from Lua.
constexpr int kMixRate = 44100;
constexpr int kChannels = 32;

// Set by the manager on the main thread; the kit is also read from the resource loading
// thread.
std::atomic<bool> g_available{false};
// Read and written without the mutex by current(), so it belongs to the main thread; only the kit
// pointer is handed out under the lock.
SoundManager* g_manager = nullptr;
std::mutex g_kitMutex;
std::shared_ptr<iAudioKit> g_kit;

} // namespace

bool soundAvailable()
{
    return g_available.load();
}

SoundManager* SoundManager::current()
{
    return g_available.load() ? g_manager : nullptr;
}

std::shared_ptr<iAudioKit> SoundManager::runningKit()
{
    // The lock keeps the copy of the pointer from racing with the constructor or destructor. The
    // caller's copy shares ownership, so the kit object outlives a manager that ends meanwhile.
    std::lock_guard<std::mutex> lock(g_kitMutex);
    return g_available.load() ? g_kit : nullptr;
}

SoundManager::SoundManager(LuaState* state, std::shared_ptr<iAudioKit> kit)
    : iTask("SoundManager"), m_kit(std::move(kit))
{
    const bool started = m_kit && m_kit->init(kMixRate, kChannels);
    {
        std::lock_guard<std::mutex> lock(g_kitMutex);
        g_manager = this;
        g_kit = started ? m_kit : nullptr;
        // Goes last, once the manager and kit are in place, because current() tests this flag
        // without the lock. It must also precede applyVolumes, which returns early while the flag
        // is down.
        g_available = started;
    }
    applyVolumes();
    registerLuaGlobals(state);
}

SoundManager::~SoundManager()
{
    // A manager that has been replaced by a later one leaves the globals to its successor.
    if (g_manager == this) {
        std::lock_guard<std::mutex> lock(g_kitMutex);
        g_available = false;
        g_manager = nullptr;
        g_kit.reset();
    }
    m_loops.clear();
    m_current.reset();
    m_incoming.reset();
}

void SoundManager::setSoundVolume(float volume)
{
    // Kept even when silenced or without a kit; applyVolumes sends the stored value on when sound
    // returns. At 0.5 the kit gets 0.5 x 255 = 127.5, cut to 127.
    m_soundVolume = clampSoundValue(volume, 0.0f, 1.0f);
    if (soundAvailable() && !m_silenced)
        m_kit->setEffectsMasterVolume(toKitLevel(m_soundVolume * 255.0));
}

void SoundManager::setMusicVolume(float volume)
{
    m_musicVolume = clampSoundValue(volume, 0.0f, 1.0f);
}

bool SoundManager::computeSilenced()
{
    const GameWindow* window = hostWindow();
    return !window || !window->isActive() || window->isMinimized();
}

void SoundManager::updateSilence()
{
    const bool silenced = computeSilenced();
    // Called every frame and by messages, so the kit hears about silence only when the state
    // changes.
    if (silenced == m_silenced)
        return;
    m_silenced = silenced;
    applyVolumes();
}

void SoundManager::onMessage(const Message& message)
{
    const int id = message.getId();
    if (id == MsgFullscreenChanged || id == MsgMinimizedChanged || id == MsgActivationChanged)
        updateSilence();
}

void SoundManager::applyVolumes()
{
    if (!soundAvailable())
        return;
    if (!m_silenced) {
        // Passes the stored value back through the setter, which reaches the kit because
        // m_silenced is already false here. Each stream likewise gets its present level, which
        // fades have kept moving during the silence.
        setSoundVolume(m_soundVolume);
        for (const std::shared_ptr<SoundStream>* slot : {&m_current, &m_incoming})
            if (*slot)
                applyStreamVolume(*slot, (*slot)->getFadeLevel());
        return;
    }
    // Silence stops nothing: everything plays on at volume 0.
    m_kit->setEffectsMasterVolume(0);
    for (const std::shared_ptr<SoundStream>* slot : {&m_current, &m_incoming})
        if (*slot && (*slot)->hasKitStream())
            m_kit->setVolumeAbsolute((*slot)->getChannel(), 0);
}

void SoundManager::applyStreamVolume(const std::shared_ptr<SoundStream>& stream, float level)
{
    level = clampSoundValue(level, 0.0f, 1.0f);
    // Recorded before the kit stream is checked, so a fade also advances and ends for music that
    // is silenced or could not be opened; run() waits for that end.
    stream->setFadeLevel(level);
    if (!stream->hasKitStream())
        return;
    const float value = m_silenced ? 0.0f : level * stream->getVolume() * m_musicVolume;
    // Absolute: music ignores the effects volume.
    m_kit->setVolumeAbsolute(stream->getChannel(), toKitLevel(value * 255.0));
}

void SoundManager::playMusic(int fadeOutMs, float volume, int fadeInMs,
                             const std::shared_ptr<SoundStream>& stream, int startDelayMs)
{
    if (!soundAvailable())
        return;
    // With an empty current slot the volume, fade times and delay go unused: the stream starts at
    // the level it already has.
    if (!m_current) {
        switchMusic(stream);
        return;
    }
    if (!m_crossfading && stream && stream->playsSameFileAs(*m_current)) {
        m_current->setFade(m_current->getFadeLevel(), volume, fadeOutMs);
        // Resumes the music when it was paused; otherwise it plays on.
        switchMusic(nullptr);
        return;
    }
    // A third piece of music cuts the running crossfade short: the outgoing one stops, the
    // incoming one becomes current and fades out from the level it had reached. The current slot
    // can be empty after this swap, when the last request had no stream.
    if (m_crossfading)
        finishCrossfade();
    m_crossfading = true;
    m_incoming = stream;
    m_startDelay = startDelayMs;
    if (m_current)
        m_current->setFade(m_current->getFadeLevel(), 0.0f, fadeOutMs);
    if (m_incoming)
        m_incoming->setFade(0.0f, volume, fadeInMs);
    // The fades are set first because startStream sends the stream's level to the kit: the
    // incoming music must already stand at 0 when it begins to play.
    startStream(m_current, m_incoming);
}

bool SoundManager::switchMusic(const std::shared_ptr<SoundStream>& stream)
{
    if (!soundAvailable())
        return false;
    // Passing the current stream itself changes nothing; a null stream is the way to restart or
    // resume it.
    if (stream == m_current)
        return true;
    if (m_crossfading) {
        stopStream(m_current);
        stopStream(m_incoming);
        // Cleared before startStream, which would otherwise treat the new stream as the incoming
        // half of a crossfade and leave the current slot as it is.
        m_crossfading = false;
    }
    if (stream)
        return startStream(m_current, stream);
    // Restarts or resumes the current music.
    return startStream(nullptr, m_current);
}

bool SoundManager::startStream(const std::shared_ptr<SoundStream>& old,
                               const std::shared_ptr<SoundStream>& slot)
{
    if (!soundAvailable())
        return false;
    if (old == slot)
        return true;
    // Any start ends a pause, and also drops one that was still waiting for its fade.
    m_paused = false;
    m_pausePending = false;
    if (!slot)
        return false;
    if (slot != m_current) {
        // In a crossfade the current music plays on and the slot's own old kit stream is closed,
        // to be opened anew below. Otherwise the new stream takes over the current slot.
        if (m_crossfading && m_current) {
            // The incoming music starts fresh.
            stopStream(slot);
        } else {
            stopStream(m_current);
            m_current = slot;
        }
    }
    if (!slot->hasKitStream()) {
        if (!slot->getFile())
            return slot->getChannel() >= 0;
        // A file the kit cannot open leaves the stream without a kit stream: the next start
        // tries again.
        const iAudioKit::Stream opened = m_kit->openStream(slot->getFile());
        if (opened == 0)
            return false;
        slot->setKitStream(m_kit, opened);
    }
    // A position is used for one start only. After a pause at 4321 ms the kit is set to 4321
    // before playing, and the 0 stored here keeps a later start from jumping there again.
    if (slot->getSavedPosition() != 0) {
        if (m_resumeFromSavedPosition)
            m_kit->setStreamTime(slot->getKitStream(), slot->getSavedPosition());
        slot->setSavedPosition(0);
    }
    slot->setChannel(m_kit->playStream(slot->getKitStream()));
    // Follows playStream because the volume is set on the channel that call returns.
    applyStreamVolume(slot, slot->getFadeLevel());
    return slot->getChannel() >= 0;
}

bool SoundManager::stopStream(const std::shared_ptr<SoundStream>& stream)
{
    if (!soundAvailable() || !stream || !stream->hasKitStream())
        return false;
    const iAudioKit::Stream kitStream = stream->getKitStream();
    // If the kit refuses either step the stream keeps its handle and channel, so a later stop can
    // try again.
    if (!m_kit->stopStream(kitStream) || !m_kit->closeStream(kitStream))
        return false;
    stream->forgetKitStream();
    stream->setChannel(-1);
    return true;
}

void SoundManager::finishCrossfade()
{
    // With the same stream in both slots there is nothing to hand over, and stopping it would end
    // the music that should go on. m_crossfading is left to the callers: playMusic starts the next
    // crossfade with it, run() and pauseMusic clear it.
    if (!soundAvailable() || m_current == m_incoming)
        return;
    stopStream(m_current);
    // The finished outgoing music waits in the incoming slot until it is replaced.
    std::swap(m_current, m_incoming);
}

bool SoundManager::pauseMusic(int fadeMs)
{
    if (!soundAvailable() || !m_current || m_paused || m_pausePending)
        return false;
    if (fadeMs != 0) {
        // run() completes the pause when the fade ends.
        m_pausePending = true;
        m_current->setFade(m_current->getFadeLevel(), 0.0f, fadeMs);
        if (m_crossfading) {
            if (m_incoming)
                m_incoming->setFade(m_incoming->getFadeLevel(), 0.0f, fadeMs);
            // Without this fadeStep would hold the incoming music at its level until the delay ran
            // out, instead of fading it with the rest.
            m_startDelay = 0;
        }
        return false;
    }
    if (!m_current->hasKitStream()) {
        m_pausePending = false;
        return false;
    }
    if (m_crossfading) {
        // The incoming music becomes the one paused.
        m_kit->stopStream(m_current->getKitStream());
        finishCrossfade();
        m_crossfading = false;
    }
    // Tested again because the swap above may have brought in an empty slot or music the kit never
    // opened.
    if (!m_current || !m_current->hasKitStream()) {
        m_pausePending = false;
        return false;
    }
    // The kit stream stays open; startStream resumes from the saved position.
    const iAudioKit::Stream kitStream = m_current->getKitStream();
    m_current->setSavedPosition(m_kit->getStreamTime(kitStream));
    const bool stopped = m_kit->stopStream(kitStream);
    m_pausePending = false;
    if (!stopped)
        return false;
    m_paused = true;
    return true;
}

void SoundManager::fadeActiveStream(int ms, float from, float to)
{
    if (!soundAvailable())
        return;
    const std::shared_ptr<SoundStream>& active = m_crossfading ? m_incoming : m_current;
    if (active)
        active->setFade(from, to, ms);
}

void SoundManager::setStreamVolumeTimed(float volume, int ms)
{
    if (!soundAvailable() || !m_current)
        return;
    // The start level comes from the current music even in a crossfade, where the incoming music
    // is the one that fades. With the current at 0.75 and a volume of 0.5, the incoming music
    // jumps to 0.75 and falls to 0.5.
    fadeActiveStream(ms, m_current->getFadeLevel(), volume);
}

void SoundManager::run(int frameMs)
{
    if (!soundAvailable())
        return;
    updateSilence();
    if (m_current) {
        fadeStep(frameMs, m_current, false);
        fadeStep(frameMs, m_incoming, true);
    }
    // The levels can be compared exactly because fadeStep ends on the target itself. Pauses and
    // crossfades alike wait for the current music's fade.
    if (!m_current || m_current->getFadeLevel() != m_current->getFadeTarget())
        return;
    if (m_pausePending) {
        // Cleared first, since pauseMusic refuses while a pause is pending. In a crossfade that
        // call also makes the swap and clears m_crossfading, so the test below is then passed
        // over.
        m_pausePending = false;
        pauseMusic(0);
    }
    if (m_crossfading && m_incoming && m_incoming->getFadeLevel() == m_incoming->getFadeTarget()) {
        finishCrossfade();
        m_crossfading = false;
    }
}

void SoundManager::fadeStep(int frameMs, const std::shared_ptr<SoundStream>& stream, bool incoming)
{
    if (!stream)
        return;
    if (incoming && m_crossfading && m_startDelay != 0) {
        // The incoming music waits silent at its level, then starts over from its beginning.
        // A delay that ends exactly on a frame rewinds too.
        m_startDelay -= frameMs;
        if (m_startDelay <= 0) {
            if (m_resumeFromSavedPosition && stream->hasKitStream())
                m_kit->setStreamTime(stream->getKitStream(), 0);
            m_startDelay = 0;
        }
        applyStreamVolume(stream, stream->getFadeLevel());
        return;
    }
    const float level = stream->getFadeLevel();
    const float target = stream->getFadeTarget();
    // The fade step is per millisecond. From 1 to 0 over 1024 ms it is 1/1024, so a frame of 128
    // ms moves the level by 0.125; min and max below stop it from passing the target.
    const float step = stream->getFadeStep() * static_cast<float>(frameMs);
    float next = level;
    if (target > level)
        next = std::min(level + step, target);
    else if (target < level)
        next = std::max(level - step, target);
    applyStreamVolume(stream, next);
}

void SoundManager::setLoopsPaused(bool paused)
{
    if (!soundAvailable())
        return;
    for (const auto& [name, channels] : m_loops)
        for (int channel : channels)
            m_kit->setPaused(channel, paused);
}

void SoundManager::registerLoop(const utf8string& name, int channel)
{
    m_loops[name].insert(channel);
}

void SoundManager::loopSound(const utf8string& name)
{
    if (!soundAvailable())
        return;
    ResourceManager* resources = currentResourceManager();
    const std::shared_ptr<Sound> sound = resources ? resources->getSound(name) : nullptr;
    if (!sound)
        return;
    // Sound::play registers a looped channel under the empty name itself, so the channel ends up
    // under two names. Stopping it by this name leaves its number under the empty one.
    registerLoop(name, sound->play(1.0f, 0.0f, 1.0f, true));
}

void SoundManager::stopLoop(const utf8string& name)
{
    if (!soundAvailable())
        return;
    const auto found = m_loops.find(name);
    if (found == m_loops.end())
        return;
    for (int channel : found->second)
        m_kit->stopChannel(channel);
    m_loops.erase(found);
}

void SoundManager::stopAllLoops()
{
    if (!soundAvailable())
        return;
    for (const auto& [name, channels] : m_loops)
        for (int channel : channels)
            m_kit->stopChannel(channel);
    m_loops.clear();
}

// Plain globals without a self; each reaches whichever manager runs when it is called, so a
// script that outlives the manager calls into nothing.
void SoundManager::registerLuaGlobals(LuaState* state)
{
    if (!state || !state->interpreter())
        return;
    // Each wrapper is pushed and then taken by the popAssign after it, so the pairs must stay
    // together and in this order.
    LuaVar globals = state->getGlobals();
    pushWrapper(state, std::function<void(utf8string)>([](const utf8string& name) {
                    if (SoundManager* manager = current())
                        manager->loopSound(name);
                }));
    globals["loopSound"].popAssign();
    pushWrapper(state, std::function<void(utf8string)>([](const utf8string& name) {
                    if (SoundManager* manager = current())
                        manager->stopLoop(name);
                }));
    globals["stopLoop"].popAssign();
    pushWrapper(state, std::function<void()>([] {
                    if (SoundManager* manager = current())
                        manager->stopAllLoops();
                }));
    globals["stopAllLoops"].popAssign();
    pushWrapper(state, std::function<void(float, int)>([](float volume, int ms) {
                    if (SoundManager* manager = current())
                        manager->setStreamVolumeTimed(volume, ms);
                }));
    globals["setStreamVolumeTimed"].popAssign();
}

} // namespace Ovra
