// TriggerSystem: the level's timetable of triggers (customer groups and scripted moments)
// fired into the level script at their level times. So far it holds no triggers.
#pragma once

#include "objects/SpriteExt.h"

namespace Cuv {

class TriggerSystem : public SpriteExt
{
public:
    using _Factory = Ovra::NodeFactory<TriggerSystem>;

    // Named "TRIGGERSYSTEM".
    TriggerSystem();
    ~TriggerSystem() override;

    // The level time of the last trigger; -1 when there is none.
    virtual int getLastFireTime() const;

    // "TriggerSystem" on "SpriteExt", with no members of its own.
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
