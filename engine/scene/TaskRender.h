// TaskRender ("RenderTask"): clears the screen context to the renderer's clear colour, draws
// the node tree into it scaled to the window's pixels per game unit, and presents, each frame.
#pragma once

#include "core/Interface.h"
#include "core/SmartPtr.h"
#include "loop/iTask.h"
#include "scene/GameNode.h"
#include "scene/TaskServices.h"

namespace Ovra {

class TaskRender : public iTask, public BaseObject
{
public:
    // The renderer and the window are not owned; either may be null.
    TaskRender(const SmartPtr<GameNode>& root, iTaskRenderer* renderer, iTaskWindow* window);

    void run(int elapsedMs) override;

private:
    SmartPtr<GameNode> m_root;
    iTaskRenderer* m_renderer;
    iTaskWindow* m_window;
};

} // namespace Ovra
