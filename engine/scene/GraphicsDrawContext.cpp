// GraphicsDrawContext: each operation passes to the graphics context when there is one.
#include "scene/GraphicsDrawContext.h"

#include "render/Graphics.h"

namespace Ovra {

// Forwards the draw walk's state changes, frame calls and clears to one shared Graphics held in
// m_graphics. Without one, the push and pop calls do nothing and the frame calls answer false.
// This class keeps no stack of its own, so a push and its pop must reach the same Graphics;
// swapping it through setGraphics between the two would send the pop to another object.
GraphicsDrawContext::GraphicsDrawContext(std::shared_ptr<Graphics> graphics) : m_graphics(std::move(graphics))
{}

void GraphicsDrawContext::pushClip(const ClipShape& shape)
{
    if (m_graphics)
        m_graphics->pushClip(shape);
}

void GraphicsDrawContext::popClip()
{
    if (m_graphics)
        m_graphics->popClip();
}

void GraphicsDrawContext::pushTransform(const Matrix3x3& matrix)
{
    if (m_graphics)
        m_graphics->pushTransform(matrix);
}

void GraphicsDrawContext::popTransform()
{
    if (m_graphics)
        m_graphics->popTransform();
}

void GraphicsDrawContext::pushAlpha(float alpha)
{
    if (m_graphics)
        m_graphics->pushAlpha(alpha);
}

void GraphicsDrawContext::pushRGB(float red, float green, float blue)
{
    if (m_graphics)
        m_graphics->pushRGB(red, green, blue);
}

void GraphicsDrawContext::pushColor(const Color& color)
{
    if (m_graphics)
        m_graphics->pushColor(color);
}

void GraphicsDrawContext::popColor()
{
    if (m_graphics)
        m_graphics->popColor();
}

void GraphicsDrawContext::pushShader(const std::shared_ptr<Shader>& shader)
{
    if (m_graphics)
        m_graphics->pushShader(shader);
}

void GraphicsDrawContext::popShader()
{
    if (m_graphics)
        m_graphics->popShader();
}

bool GraphicsDrawContext::beginFrame()
{
    // False covers both having no graphics context and a beginFrame that the context refused; the
    // caller cannot tell them apart.
    return m_graphics && m_graphics->beginFrame();
}

bool GraphicsDrawContext::endFrame()
{
    return m_graphics && m_graphics->endFrame();
}

void GraphicsDrawContext::clear(const Color& color)
{
    if (!m_graphics)
        return;
    // Nodes load their own settings before they draw, so the context's may be changed here.
    m_graphics->reset();
    // clear() takes no color argument, so the color is set on the context first, and after reset()
    // so that the reset cannot undo it.
    m_graphics->setColor32(color);
    m_graphics->clear();
}

} // namespace Ovra
