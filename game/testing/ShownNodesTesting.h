// Test support: the nodes of a class drawn under a node, as a player would see them, and the
// overheads (balloons, icons) shown with no owner left to hold them.
#pragma once

#include "scene/GameNode.h"
#include "scene/Sprite.h"
#include "sprites/SpriteExt.h"
#include "world/Level.h"

#include <map>
#include <utility>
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

// Each overhead held by a sprite under root, with the sprite that holds it.
inline std::map<const Ovra::GameNode*, SpriteExt*> overheadOwners(Ovra::GameNode* root)
{
    std::map<const Ovra::GameNode*, SpriteExt*> owners;
    Ovra::OvVector<SpriteExt*> sprites;
    Level::collectOfClass(root, sprites);
    for (SpriteExt* sprite : sprites)
        if (sprite->getOverhead())
            owners[sprite->getOverhead().get()] = sprite;
    return owners;
}

// Shown nodes that no sprite holds as its overhead, looked at again and again: how long each
// has gone without an owner, in the caller's own time (ms, frames).
class UnownedWatch
{
public:
    // The shown nodes not among owners, each with how long it has been so; one owned again, or
    // no longer shown, starts over.
    template <typename T>
    std::vector<std::pair<T*, int>> look(const std::vector<T*>& shown,
                                         const std::map<const Ovra::GameNode*, SpriteExt*>& owners, int now)
    {
        std::vector<std::pair<T*, int>> unowned;
        std::map<const Ovra::GameNode*, int> still;
        for (T* node : shown) {
            if (owners.count(node))
                continue;
            const auto before = m_since.find(node);
            const int since = before == m_since.end() ? now : before->second;
            still[node] = since;
            unowned.push_back({node, now - since});
        }
        m_since = std::move(still);
        return unowned;
    }

private:
    std::map<const Ovra::GameNode*, int> m_since;
};

} // namespace Cuv::Testing
