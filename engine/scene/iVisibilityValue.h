// iVisibilityValue: a node with a visibility value of its own between 0 and 1 (the game's
// rooms, whose walls and items fade). The visibility fade reaches such a node through it.
#pragma once

namespace Ovra {

class iVisibilityValue
{
public:
    virtual ~iVisibilityValue() = default;
    virtual float getVisibility() const = 0;
    virtual void setVisibility(float visibility) = 0;
};

} // namespace Ovra
