// TaskPurge ("PurgeTask"): after drawing, removes the nodes and modifiers that became
// obsolete during the frame and lets the renderer drop unused device objects.
#pragma once

#include "core/SmartPtr.h"
#include "loop/iTask.h"
#include "scene/GameNode.h"
#include "scene/TaskServices.h"

#include <memory>

namespace Ovra {

class TaskPurge : public iTask
{
public:
    // The renderer is not owned; it and the animation tree may be absent.
    TaskPurge(const SmartPtr<GameNode>& root, std::shared_ptr<iTaskAnimTree> animTree,
              iTaskRenderer* renderer);

    void run(int elapsedMs) override;

private:
    SmartPtr<GameNode> m_root;
    std::shared_ptr<iTaskAnimTree> m_animTree;
    iTaskRenderer* m_renderer;
};

} // namespace Ovra
