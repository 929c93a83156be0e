// The render task.
#include "scene/TaskRender.h"

#include "scene/iDrawContext.h"

namespace Ovra {

TaskRender::TaskRender(const SmartPtr<GameNode>& root, iTaskRenderer* renderer, iTaskWindow* window)
    : iTask("RenderTask"), m_root(root), m_renderer(renderer), m_window(window)
{}

void TaskRender::run(int)
{
    if (!m_renderer || (m_window && m_window->isSessionInactive()))
        return;
    if (m_renderer->isDeviceLost() && m_renderer->restoreDevice() != 0)
        return;
    iDrawContext* context = m_renderer->getScreenContext();
    if (!context || !context->beginFrame())
        return;
    // A frame is cleared and presented even when the tree draws nothing: the back buffer
    // holds nothing dependable after a present, and a window never presented shows garbage.
    context->clear(m_renderer->getClearColor());
    const float scale = m_window ? m_window->getPixelsPerUnit() : 1.0f;
    const bool scaled = scale != 1.0f;
    if (scaled)
        context->pushTransform(Matrix3x3(scale, scale, 1.0f));
    if (m_root)
        GameNode::drawNodeTree(m_root.get(), *context);
    if (scaled)
        context->popTransform();
    if (context->endFrame())
        m_renderer->present();
}

} // namespace Ovra
