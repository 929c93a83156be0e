// TaskTickUpdate ("UpdateTask"): advances the node tree, then the animation tree.
#pragma once

#include "core/SmartPtr.h"
#include "loop/iTask.h"
#include "scene/GameNode.h"
#include "scene/TaskServices.h"

#include <memory>

namespace Ovra {

class TaskTickUpdate : public iTask
{
public:
    TaskTickUpdate(const SmartPtr<GameNode>& root, std::shared_ptr<iTaskAnimTree> animTree);

    void run(int elapsedMs) override;

private:
    SmartPtr<GameNode> m_root;
    std::shared_ptr<iTaskAnimTree> m_animTree;
};

} // namespace Ovra
