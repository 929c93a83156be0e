// The purge task.
#include "scene/TaskPurge.h"

#include "loop/TaskManager.h"

namespace Ovra {

// Each run purges the node tree, then the modifiers, then the renderer's image data; an absent
// object skips its own step, and the last step also needs a manager for the current time.
TaskPurge::TaskPurge(const SmartPtr<GameNode>& root, std::shared_ptr<iTaskAnimTree> animTree,
                     iTaskRenderer* renderer)
    : iTask("PurgeTask"), m_root(root), m_animTree(std::move(animTree)), m_renderer(renderer)
{}

void TaskPurge::run(int)
{
    if (m_root)
        GameNode::purgeObsolete(m_root.get());
    if (m_animTree)
        m_animTree->purge();
    if (m_renderer && getManager())
        m_renderer->purgeImageData(getManager()->getNow());
}

} // namespace Ovra
