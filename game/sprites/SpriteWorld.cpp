// SpriteWorld: the process-wide hooks of the extended sprites into the level core.
#include "sprites/SpriteWorld.h"

namespace Cuv {

namespace {

// Constant-initialized: ready before any static constructor could ask.
constinit SpriteWorld theSpriteWorld;

} // namespace

SpriteWorld& spriteWorld()
{
    return theSpriteWorld;
}

SpriteLevel* currentSpriteLevel()
{
    return theSpriteWorld.currentLevel ? theSpriteWorld.currentLevel() : nullptr;
}

} // namespace Cuv
