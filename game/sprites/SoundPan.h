// The stereo pan of a sound played at a place on the screen, shared by every game sprite,
// object and character that makes a sound.
#pragma once

namespace Cuv {

// The screen x over the visible width in game units, held to [0, 1], spread over -0.85 to
// 0.85: sounds never come from one speaker alone. Without a window the sound is centred.
float calcSoundPan(float x);

} // namespace Cuv
