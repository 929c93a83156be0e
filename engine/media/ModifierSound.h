// ModifierSound: plays a sound at a point of a sequence, looped or not, and lasts either one
// update (what follows runs while the sound plays) or as long as the sound. With the maker the
// game uses.
#pragma once

#include "modifiers/Modifier.h"

#include <memory>

namespace Ovra {

class Sound;
class SoundNode;

class ModifierSound : public Modifier
{
public:
    // Bits of the flags.
    enum SoundFlags
    {
        Loop = 1,       // played looped
        WaitForEnd = 2, // the modifier lasts as long as the sound
    };

    // The sound by resource reference ("name" or "name:section"), looked up now; a name the
    // resource manager does not know leaves no sound.
    ModifierSound(const utf8string& soundName, float volume, float pan, float pitch, int flags);
    ModifierSound(float volume, float pan, float pitch, int flags, std::shared_ptr<Sound> sound);

    // Starts the sound, then: without a sound, finishes silently; with flags exactly Loop |
    // WaitForEnd, runs until stopped from outside; without WaitForEnd, finishes and passes
    // the step on; else runs while the sound's time lasts and passes on what is left.
    int update(int dt) override;
    // Once: also when finished from outside before its first update, the sound is started.
    // A looped sound is not stopped here: the sound manager's loop functions stop it.
    void finish() override;
    // The modifier's text, then, unless it is done, "Sound: <" and the sound's short text (or
    // "NULL") and ">".
    utf8string toString() const override;

    // The length in ms of the sound the node plays; 0 without a sound or sound system.
    static int soundNodeLength(const SoundNode* node);

    const std::shared_ptr<Sound>& getSound() const { return m_sound; }
    int getSoundFlags() const { return m_soundFlags; }
    bool isStarted() const { return m_started; }
    int getTimeLeft() const { return m_timeLeft; }

private:
    // Starts the sound the first time: plays it and takes its length as the time left.
    void play();

    std::shared_ptr<Sound> m_sound;
    float m_volume;
    float m_pitch;
    float m_pan;
    int m_soundFlags;
    bool m_started = false;
    int m_timeLeft = 0;
};

// The sound "name:section" (just "name" for an empty section; looked up now) with the factors and flags;
// flags 0 plays once and ends in the same update. Added to no tree.
std::shared_ptr<ModifierSound> makeModifierSound(const utf8string& name, const utf8string& section,
                                                 float volume, float pan, float pitch, int flags);
// The same for a sound already looked up.
std::shared_ptr<ModifierSound> makeModifierSound(std::shared_ptr<Sound> sound, float volume, float pan,
                                                 float pitch, int flags);

} // namespace Ovra
