// Layer: one of the level's drawing layers, a plain extended sprite holding a group of the
// level's nodes (the restaurant, the HUD, the floaters...); the level keeps them by index.
#pragma once

#include "sprites/SpriteExt.h"

namespace Cuv {

class Layer : public SpriteExt
{
public:
    Layer();
    ~Layer() override;
};

} // namespace Cuv
