// iDrawContext: what the draw walk does to a graphics context: it hands the context to each
// node's draw and keeps the clip, transform, colour and shader stacks around subtrees.
#pragma once

#include "core/Color.h"
#include "core/Fans.h"
#include "core/Matrix3x3.h"

#include <memory>

namespace Ovra {

class Graphics;
class Shader;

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
    // Colour entries multiply into the top one; shaders pass to the subtree. A context that
    // only records may ignore them.
    virtual void pushAlpha(float) {}
    virtual void pushRGB(float, float, float) {}
    virtual void pushColor(const Color&) {}
    virtual void popColor() {}
    virtual void pushShader(const std::shared_ptr<Shader>&) {}
    virtual void popShader() {}

    // A frame of the screen context: begin answers false when the target is not ready, end
    // false when nothing could be carried out.
    virtual bool beginFrame() = 0;
    virtual bool endFrame() = 0;
    // Fills the whole target with the colour, whatever the clip and transform; a context that
    // only records may ignore it.
    virtual void clear(const Color&) {}
};

} // namespace Ovra
