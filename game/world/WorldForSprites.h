// WorldForSprites: the level core's answers to what the extended sprites below it ask
// (sprites/SpriteWorld.h).
#pragma once

namespace Cuv {

// Fills in the sprites' hooks: the current level, and where a Lua value taken as a target
// lies. Runs when the program registers its classes and whenever a level is made, so that
// no sprite of a level asks before; running it again changes nothing.
void connectSpritesToWorld();

} // namespace Cuv
