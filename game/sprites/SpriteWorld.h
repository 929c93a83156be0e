// SpriteWorld: what the extended sprites ask of the level core above them (world/), which
// fills it in: the level being played, as its sprites see it, and where a Lua value names a
// place. Sprites sit below the level core so that its layers can be made of them.
#pragma once

#include "core/Point.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"
#include "sprites/SpriteExt.h"

#include <string>

namespace Ovra {
class LuaVar;
} // namespace Ovra

namespace Cuv {

// The level as its sprites see it: its values, its two layers, its story mode, its level
// animations and its index of resource names. The level core's Level answers each with its
// member of the same name.
class SpriteLevel
{
public:
    // ----- Values -------------------------------------------------------------------------
    // The value named key for the sprite, from the sprite's or the level's tables.
    virtual float calcValue(const Ovra::utf8string& key, float defaultValue, SpriteExt* sprite) = 0;
    virtual int calcValueI(const Ovra::utf8string& key, int defaultValue, SpriteExt* sprite) = 0;

    // ----- Layers -------------------------------------------------------------------------
    // The layer that holds the level's objects, which keep their depth order in it.
    virtual const Ovra::SmartPtr<SpriteExt>& getGameLayer() const = 0;
    // The layer over it that the view never scrolls: where overheads go by default.
    virtual const Ovra::SmartPtr<SpriteExt>& getGuiLayer() const = 0;

    // ----- Story mode and level animations ------------------------------------------------
    virtual bool inStoryMode() const = 0;
    // How bright sprites are drawn during story mode.
    virtual float getActiveStoryFadeAlpha() = 0;
    // The sound played at the start of each cycle of a level animation; empty for none.
    virtual Ovra::utf8string getAnimationSound(const Ovra::utf8string& animation) = 0;
    // The pause in ms between cycles of an animation.
    virtual int getAnimationHoldCycleDuration(const Ovra::utf8string& animation) = 0;
    // Whether an animation runs while the level is in story mode.
    virtual bool shouldPlayInStoryMode(const Ovra::utf8string& animation) = 0;

    // ----- Resource names -----------------------------------------------------------------
    // Whether the level's index holds the name ("name:section" with allowSection).
    virtual bool hasResource(const Ovra::utf8string& name, bool allowSection) const = 0;
    // Whether the index holds a name that continues the prefix with "_".
    virtual bool hasResourceContinuing(const Ovra::utf8string& prefix) const = 0;
    // An image name composed from animation parts, with the order the search left the parts
    // in; the level remembers them by section and part list until its index grows.
    struct ComposedName
    {
        Ovra::utf8string name;
        Ovra::OvVector<AnimationPart> parts;
    };
    virtual const ComposedName* findComposedName(const std::string& key) const = 0;
    virtual void rememberComposedName(const std::string& key, const ComposedName& composed) = 0;
    // Names of images drawn over another (a resource called name + "=layer"), and their full
    // resource names.
    virtual bool isLayeredResource(const Ovra::utf8string& name) const = 0;
    virtual Ovra::utf8string getLayeredResourceName(const Ovra::utf8string& name) const = 0;

protected:
    ~SpriteLevel() = default;
};

// The hooks the level core fills in (connectSpritesToWorld, world/WorldForSprites.h) when
// the program starts and whenever a level is made; tests may set their own. Empty, sprites
// act as between levels and take no value for a place.
struct SpriteWorld
{
    // The level being played; null between levels.
    SpriteLevel* (*currentLevel)() = nullptr;
    // Where the value, taken as a target of the level core (a point table, a sprite, an
    // object, a cell, a sprite's name...), lies in the world.
    Ovra::PointF (*placeOf)(const Ovra::LuaVar& value) = nullptr;
};

// The one process-wide set of hooks.
SpriteWorld& spriteWorld();

// The level being played through the hook; null between levels and without the hook.
SpriteLevel* currentSpriteLevel();

} // namespace Cuv
