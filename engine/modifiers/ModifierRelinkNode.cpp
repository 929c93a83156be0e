// The relink modifier.
#include "modifiers/ModifierRelinkNode.h"

#include "scene/GameNode.h"

namespace Ovra {

namespace {

// Indexed by the value of LinkMode, so the order here must follow the enum's.
const char* const LinkModeNames[] = {"under", "under (front)", "after", "before"};

// Whether the node tree takes the link; what it refuses it reports itself.
bool linkIsSound(const GameNode* client, const GameNode* relative, const GameNode* newParent)
{
    // There is no new parent when the client is to go beside a node without one. The client has to
    // be compared with the relative node as well: beside itself, the new parent would be its own
    // parent, which the ancestor test lets through.
    return newParent && client != relative && !client->isSelfOrAncestorOf(newParent);
}

} // namespace

ModifierRelinkNode::ModifierRelinkNode(GameNode* relative) : m_relative(relative)
{}

void ModifierRelinkNode::finish()
{
    // Makes the relink happen once. The base finish() comes before the checks below, so a missing
    // client or relative node still leaves the modifier finished.
    if (isFinished())
        return;
    Modifier::finish();
    const SmartPtr<GameNode> client = getClient();
    const SmartPtr<GameNode> relative = m_relative.lock();
    if (!client || !relative)
        return;
    GameNode* newParent =
        m_linkMode == Under || m_linkMode == UnderFront ? relative.get() : relative->getParent();
    // A refused link must not move the client either.
    if (m_keepScreenPosition && linkIsSound(client.get(), relative.get(), newParent)) {
        // Both screen locations are read before anything is written, and before the link changes
        // the parent. A client at (150, 120) going below a parent at (100, 100) gets the location
        // (50, 20).
        const PointF own = client->getScreenLocation();
        const PointF parent = newParent->getScreenLocation();
        client->setX(own.x - parent.x);
        client->setY(own.y - parent.y);
    }
    // Runs for an unsound link too: the tree is still asked, so that it can refuse and report it.
    switch (m_linkMode) {
    case Under:
        GameNode::linkAsLastChild(client.get(), relative.get());
        break;
    case UnderFront:
        GameNode::insertAsFirstChild(client.get(), relative.get());
        break;
    case After:
        GameNode::moveInFrontOf(client.get(), relative.get());
        break;
    case Before:
        GameNode::moveBehind(client.get(), relative.get());
        break;
    }
}

utf8string ModifierRelinkNode::toString() const
{
    utf8string text = Modifier::toString();
    // The mode is named only together with a living relative node; once that is gone, neither
    // appears.
    if (const SmartPtr<GameNode> relative = m_relative.lock())
        text += utf8string(LinkModeNames[m_linkMode]) + " <" + relative->toShortString() + "> ";
    if (m_keepScreenPosition)
        text += "Maintain position [Deprecated]; ";
    return text;
}

std::shared_ptr<ModifierRelinkNode> makeModifierRelinkNode(const SmartPtr<GameNode>& client, GameNode* target)
{
    auto modifier = std::make_shared<ModifierRelinkNode>(target);
    modifier->setClient(client);
    return modifier;
}

} // namespace Ovra
