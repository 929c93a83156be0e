// LevelTriggers: the level's timetable of triggers as the level core sees it: a sprite hung
// under the system layer, whose last fire time bounds the shift. The game level's
// TriggerSystem is the one there is; the level holds it through this base so that the level
// core needs nothing above it.
#pragma once

#include "sprites/SpriteExt.h"

namespace Cuv {

class LevelTriggers : public SpriteExt
{
public:
    // The level time of the last trigger; -1 when there is none.
    virtual int getLastFireTime() const = 0;
    // Whether some trigger of the timetable is still to fire; none by default.
    virtual bool hasPendingTriggers() const { return false; }
};

} // namespace Cuv
