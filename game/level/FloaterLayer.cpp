// FloaterLayer: the separation of a new child from its siblings.
#include "level/FloaterLayer.h"

#include "core/CornerRect.h"
#include "scene/SceneHost.h"
#include "window/GameWindow.h"

namespace Cuv {

namespace {

enum FloaterDirection
{
    NotMoved = 0,
    MovedUp = 1,
    MovedDown = 2,
};

// The bounds of the node and its live descendants in the layer's space, as x, y, width,
// height; nothing to measure gives negative sizes.
Ovra::RectF boundsIn(const Ovra::GameNode& node, const Ovra::GameNode& layer)
{
    const Ovra::CornerRect corners = node.getSubtreeBounds(&layer, true);
    return {corners.minX, corners.minY, corners.maxX - corners.minX, corners.maxY - corners.minY};
}

// Strict on every side: touching labels do not overlap. A sibling without area never counts;
// a new node of zero height still does when the sibling's box holds its top edge.
bool overlaps(const Ovra::RectF& sibling, const Ovra::RectF& node)
{
    if (sibling.width <= 0 || sibling.height <= 0 || node.width < 0 || node.height < 0)
        return false;
    return node.x + node.width > sibling.x && node.y + node.height > sibling.y &&
           node.x < sibling.x + sibling.width && node.y < sibling.y + sibling.height;
}

// Half the visible height in game units; 0 without a window, so any node below the top edge
// goes up.
float halfVisibleHeight()
{
    const Ovra::GameWindow* window = Ovra::hostWindow();
    return window ? window->getUnitHeight() / 2.0f : 0.0f;
}

} // namespace

FloaterLayer::FloaterLayer() = default;

FloaterLayer::~FloaterLayer() = default;

Ovra::GameNode* FloaterLayer::adoptChild(Ovra::GameNode* child)
{
    Ovra::GameNode* linked = Layer::adoptChild(child);
    if (!linked)
        return linked;
    for (int step = 0; step < kMaxSeparationSteps; ++step)
        if (!separate(*linked))
            break;
    return linked;
}

bool FloaterLayer::separate(Ovra::GameNode& node)
{
    for (Ovra::GameNode* sibling = getFirstChild(); sibling; sibling = sibling->getSibling()) {
        if (sibling == &node)
            continue;
        const Ovra::RectF other = boundsIn(*sibling, *this);
        const Ovra::RectF own = boundsIn(node, *this);
        if (!overlaps(other, own))
            continue;
        int direction = node.getTag();
        if (direction == NotMoved)
            direction = node.screenY() > halfVisibleHeight() ? MovedUp : MovedDown;
        // How far the node's top lies below the sibling's: up, the node's bottom goes to the
        // sibling's top; down, its top goes to the sibling's bottom.
        const float below = own.y - other.y;
        if (direction == MovedUp) {
            node.setTag(MovedUp);
            node.setY(node.getY() - (own.height + below));
        } else {
            node.setTag(MovedDown);
            node.setY(node.getY() - below + other.height);
        }
        return true;
    }
    return false;
}

} // namespace Cuv
