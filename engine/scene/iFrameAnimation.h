// iFrameAnimation: the frame animation a sprite's description starts, as the sprite holds it.
// It is a modifier of the animation tree, which lives above the node tree; the sprite only
// needs to stop it when a new frame time comes or the sprite is reset.
#pragma once

namespace Ovra {

class iFrameAnimation
{
public:
    virtual ~iFrameAnimation() = default;
    // Stops it where it stands, without its end frame; the tree's purge takes it out.
    virtual void cancelFrameAnimation() = 0;
};

} // namespace Ovra
