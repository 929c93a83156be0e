// WorldForSprites: the hooks the level core fills in for the extended sprites.
#include "world/WorldForSprites.h"

#include "lua/LuaVar.h"
#include "sprites/SpriteWorld.h"
#include "world/Level.h"
#include "world/Target.h"

namespace Cuv {

namespace {

SpriteLevel* currentLevelOfSprites()
{
    return currentLevel.get();
}

Ovra::PointF placeOfTarget(const Ovra::LuaVar& value)
{
    return Target::fromLua(value).getWorldPos();
}

} // namespace

void connectSpritesToWorld()
{
    SpriteWorld& world = spriteWorld();
    world.currentLevel = &currentLevelOfSprites;
    world.placeOf = &placeOfTarget;
}

} // namespace Cuv
