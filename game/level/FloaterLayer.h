// FloaterLayer: the layer of floating labels. A node added to it is pushed up or down until it
// no longer covers a sibling, so labels that pop up at one place stay readable.
#pragma once

#include "world/Layer.h"

namespace Cuv {

class FloaterLayer : public Layer
{
public:
    // A node stops after this many moves even when it still covers a sibling.
    static constexpr int kMaxSeparationSteps = 12;

    FloaterLayer();
    ~FloaterLayer() override;

    // Links the child as any extended sprite does, then moves it away from the first sibling
    // it overlaps, again and again. The child's tag keeps the way it goes (0 not yet moved,
    // 1 up, 2 down): a new child in the lower half of the screen goes up, else down, and
    // keeps that way on every later move.
    Ovra::GameNode* adoptChild(Ovra::GameNode* child) override;

private:
    // One move away from the first overlapping sibling in child order; false when none
    // overlaps.
    bool separate(Ovra::GameNode& node);
};

} // namespace Cuv
