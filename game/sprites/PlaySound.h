// playSound: the one-shot sound effect game code plays by resource name.
#pragma once

#include "core/utf8string.h"

namespace Cuv {

// Plays the sound resource once with the volume, pan and pitch factors of Sound::play.
// Without a resource manager, a sound manager or the sound itself nothing plays.
void playSound(const Ovra::utf8string& name, float volume, float pan, float pitch);

} // namespace Cuv
