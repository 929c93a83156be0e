// iSoundEffect: a sound effect as the layers below the sound system play it (the number
// spinner's tick and end sounds). The sound system's Sound is one; tests use a fake.
#pragma once

namespace Ovra {

class iSoundEffect
{
public:
    virtual ~iSoundEffect() = default;
    // Plays the sound once (looped when asked) and answers its channel, -1 when nothing
    // plays. Volume and pitch are factors, pan runs from -1 (left) to 1 (right).
    virtual int play(float volume, float pan, float pitch, bool looped) = 0;
    // The length in milliseconds; 0 without sound.
    virtual int getLength() const = 0;
};

} // namespace Ovra
