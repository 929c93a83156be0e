// iDrawContext: what the draw walk does to a graphics context: it hands the context to each
// node's draw and keeps the clip and transform stacks around subtrees.
#pragma once

#include "core/Fans.h"
#include "core/Matrix3x3.h"

namespace Ovra {

class Graphics;

class iDrawContext
{
public:
    virtual ~iDrawContext() = default;

    // The context handed to GameNode::draw; may be null for a context that only records.
    virtual Graphics* getGraphics() = 0;

    // The shape, under the current transform, intersected with the clip in force.
    virtual void pushClip(const ClipShape& shape) = 0;
    virtual void popClip() = 0;
    // The current transform times the matrix.
    virtual void pushTransform(const Matrix3x3& matrix) = 0;
    virtual void popTransform() = 0;

    // A frame of the screen context: begin answers false when the target is not ready, end
    // false when nothing could be carried out.
    virtual bool beginFrame() = 0;
    virtual bool endFrame() = 0;
};

} // namespace Ovra
