// ModifierRelinkNode: at one moment of a sequence, moves its client to another place in the
// node tree (under, or beside, a relative node), keeping its place on the screen by
// translation. With the maker the game uses.
#pragma once

#include "core/WeakRef.h"
#include "modifiers/Modifier.h"

namespace Ovra {

class ModifierRelinkNode : public Modifier
{
public:
    // Where the client goes relative to the relative node.
    enum LinkMode
    {
        Under = 0,      // its last child
        UnderFront = 1, // its first child
        After = 2,      // its next sibling, drawn in front of it
        Before = 3,     // the sibling directly before it, drawn behind it
    };

    // Under the relative node, keeping the screen position.
    explicit ModifierRelinkNode(GameNode* relative);

    // Relinks in the first update and passes the whole step on.
    int update(int dt) override { return updateInstant(dt); }
    // Relinks once, also when finished from outside before its first update. A client or
    // relative node that is gone only finishes it; a link the node tree refuses (the client
    // below itself or its descendants, beside a node without a parent) leaves the client
    // where and as it was.
    void finish() override;
    // The modifier's text, the mode and the relative node while it lives, and whether the
    // screen position is kept.
    utf8string toString() const override;

    LinkMode getLinkMode() const { return m_linkMode; }
    void setLinkMode(LinkMode mode) { m_linkMode = mode; }
    bool getKeepScreenPosition() const { return m_keepScreenPosition; }
    // Only the translation is corrected: a rotated or scaled new parent is not accounted for.
    void setKeepScreenPosition(bool keep) { m_keepScreenPosition = keep; }

private:
    LinkMode m_linkMode = Under;
    WeakRef<GameNode> m_relative;
    bool m_keepScreenPosition = true;
};

// Relinks the client as the last child of the target, keeping its screen position. Added to
// no tree.
std::shared_ptr<ModifierRelinkNode> makeModifierRelinkNode(const SmartPtr<GameNode>& client,
                                                           GameNode* target);

} // namespace Ovra
