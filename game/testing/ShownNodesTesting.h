// Test support: the nodes of a class drawn under a node, as a player would see them.
#pragma once

#include "scene/GameNode.h"
#include "scene/Sprite.h"

#include <vector>

namespace Cuv::Testing {

// The nodes of class T drawn anywhere under node: linked, not retired, visible, and not scaled
// or faded to nothing (a balloon on its way out shrinks and fades before it goes).
template <typename T> void collectShown(Ovra::GameNode* node, std::vector<T*>& shown)
{
    for (Ovra::GameNode* child = node->getFirstChild(); child; child = child->getSibling()) {
        auto* sprite = dynamic_cast<Ovra::Sprite*>(child);
        if (child->isObsolete() || !child->isVisible() ||
            (sprite && (sprite->getScaleX() == 0.0f || sprite->getScaleY() == 0.0f || sprite->getAlpha() == 0.0f)))
            continue;
        if (auto* found = dynamic_cast<T*>(child))
            shown.push_back(found);
        collectShown(child, shown);
    }
}

} // namespace Cuv::Testing
