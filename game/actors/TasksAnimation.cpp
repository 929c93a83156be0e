// TasksAnimation: the per-frame advance.
#include "actors/TasksAnimation.h"

#include "modifiers/AnimTree.h"

namespace Cuv {

TasksAnimation::TasksAnimation(const Ovra::utf8string& name) : ModifierGroup(name)
{}

TasksAnimation::~TasksAnimation() = default;

int TasksAnimation::advance(int dt, int frameKey)
{
    if (hasEnded())
        return dt;
    if (!(getStatus() & Started)) {
        start();
        setStatus(Started);
    }
    const int left = updateChildren(dt, frameKey);
    // No tree purges the animation: ended members leave its lists here.
    Ovra::AnimTree::purgeVisit(this);
    if (!hasContents())
        finish();
    return left;
}

} // namespace Cuv
