// AnimTree: the root of all running modifiers and the frame counter that the update hands
// down and that linking stamps on each new entry, so nothing linked during a frame runs
// before the next one.
#pragma once

#include "modifiers/ModifierRoot.h"

namespace Ovra {

class AnimTree : public ModifierRoot
{
public:
    AnimTree();

    int getFrameCounter() const { return m_frameCounter; }
    // Raised before every update and every completion; answers the new frame number.
    int nextFrame() { return ++m_frameCounter; }

private:
    int m_frameCounter = 0;
};

} // namespace Ovra
