// The process-wide host record of the modifiers.
#include "modifiers/ModifierHost.h"

#include "modifiers/AnimTree.h"
#include "modifiers/ModifierGroup.h"

namespace Ovra {

// Keeps one host record, made on first use, and makes scene groups from the first source
// available: the host's sceneAnimationGroup function, then the tree if it still lives, then a bare
// named group.
ModifierHost& modifierHost()
{
    static ModifierHost host;
    return host;
}

std::shared_ptr<ModifierGroup> newSceneAnimationGroup(const utf8string& name)
{
    const ModifierHost& host = modifierHost();
    if (host.sceneAnimationGroup)
        return host.sceneAnimationGroup(name);
    if (const std::shared_ptr<AnimTree> tree = host.animTree.lock())
        return tree->addGroup(name);
    auto group = std::make_shared<ModifierGroup>();
    group->setName(name);
    return group;
}

} // namespace Ovra
