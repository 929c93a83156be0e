// Character: the walking actor of a level, an object that goes to stations and queues. The
// level's hero is one. Walking, states and emotions are still to come.
#pragma once

#include "objects/Object.h"

namespace Cuv {

class Character : public Object
{
public:
    Character();
    Character(const Character& other);
    ~Character() override;
};

} // namespace Cuv
