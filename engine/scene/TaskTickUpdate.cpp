// The update task.
#include "scene/TaskTickUpdate.h"

namespace Ovra {

// Lets the node tree move before the modifiers run on it; a missing or suspended root does not
// hold the animation tree back.
TaskTickUpdate::TaskTickUpdate(const SmartPtr<GameNode>& root, std::shared_ptr<iTaskAnimTree> animTree)
    : iTask("UpdateTask"), m_root(root), m_animTree(std::move(animTree))
{}

void TaskTickUpdate::run(int elapsedMs)
{
    if (m_root && !m_root->isSuspended())
        GameNode::updateNodeTree(m_root.get(), elapsedMs);
    if (m_animTree && !m_animTree->isPaused()) {
        // A paused tree is not asked for a new frame number.
        const int frame = m_animTree->nextFrame();
        m_animTree->updateFrame(elapsedMs, frame);
    }
}

} // namespace Ovra
