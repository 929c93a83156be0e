// The animation tree: its purge, the named animations, completion and the builder.
#include "modifiers/AnimTree.h"

#include "core/DebugLog.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierHost.h"

#include <algorithm>

namespace Ovra {

namespace {

// The node as a client. One that nothing holds (a node on the stack) would die of the
// reference taken for the call, so it gives no client.
SmartPtr<GameNode> clientOf(GameNode* node)
{
    return node && !node->isUnreferenced() ? SmartPtr<GameNode>(node) : SmartPtr<GameNode>();
}

} // namespace

AnimTree::AnimTree() : ModifierRoot("Animation Tree")
{}

void AnimTree::purge()
{
    purge(this);
}

void AnimTree::purge(Modifier* entry)
{
    // What the unlinks below let go of lives until the walk is over.
    const ModifierWalkScope walk;
    // What is below goes first because unlinking moves the entry's continuations into its parent's
    // list. It also lets a group emptied by this walk be seen as ended by the check that follows,
    // and so leave in the same purge.
    purgeVisit(entry);
    if (!entry->getDoneFlag() && !entry->isDone())
        return;
    if (dynamic_cast<AnimTree*>(entry))
        return;
    entry->unlink();
}

void AnimTree::purgeVisit(Modifier* entry)
{
    if (entry->hasContents()) {
        if (auto* group = dynamic_cast<ModifierGroup*>(entry)) {
            // A member that is purged leaves the group's own list and may put its continuations
            // there, so the loop runs over a view that stays as it was.
            const ModifierListView members(group->getContents());
            for (int i = 0; i < members.size(); ++i)
                purge(members[i]);
        }
    }
    if (entry->getChildren().empty())
        return;
    const ModifierListView children(entry->getChildren());
    for (int i = 0; i < children.size(); ++i)
        purge(children[i]);
}

ModifierPtr AnimTree::findAnimation(const utf8string& name)
{
    return findChild(name);
}

void AnimTree::cancelAnimation(const ModifierPtr& m)
{
    if (m)
        m->setDone(true);
}

void AnimTree::cancelAnimationByName(const utf8string& name)
{
    cancelAnimation(findAnimation(name));
}

void AnimTree::cancelAllAnimationsNamed(const utf8string& name)
{
    // The search passes over done animations, so each turn finds the next one until none is left.
    while (ModifierPtr found = findAnimation(name)) {
        found->setDone(true);
        // A modifier that refuses to be done would be found again forever.
        if (!found->getDoneFlag())
            return;
    }
}

void AnimTree::pauseAnimation(const utf8string& name, bool paused)
{
    if (ModifierPtr found = findAnimation(name))
        found->setPaused(paused);
}

void AnimTree::completeAnimation(const ModifierPtr& m)
{
    if (!m)
        return;
    // Raised first, so that whatever was linked earlier carries an older number. If the counter
    // goes from 5 to 6, entries stamped 5 are finished, and those linked by their finish are
    // stamped 6 and left alone.
    nextFrame();
    completeAll(m.get());
}

void AnimTree::completeAnimations()
{
    nextFrame();
    completeAll(this);
}

void AnimTree::completeAll(Modifier* m)
{
    if (m->hasContents()) {
        if (auto* group = dynamic_cast<ModifierGroup*>(m))
            completeList(group->getContents());
    }
    if (!m->getChildren().empty())
        completeList(m->getChildren());
}

void AnimTree::completeList(const ModifierList& list)
{
    const ModifierListView entries(list);
    for (int i = 0; i < entries.size(); ++i) {
        Modifier* e = entries[i];
        // Ended and cancelled entries are not finished again, and neither is one stamped with the
        // number this completion raised.
        if (!e->isFinished() && !e->getDoneFlag() && e->getFrameKey() != m_frameCounter)
            e->finish();
        // Done for skipped entries as well, since pending continuations may hang below them. It
        // comes after the finish, so the children are read as the finish left them.
        completeAll(e);
    }
}

void AnimTree::beginAnimation(const utf8string& name, const ModifierPtr& group)
{
    if (!group) {
        debugLog("AnimTree", "beginAnimation \"" + name + "\" has no group to begin in");
        return;
    }
    m_sequenceTail = group->addGroup(name);
    m_simultaneousAnchor.reset();
}

void AnimTree::beginSimultaneous()
{
    m_simultaneousAnchor.reset();
    m_simultaneousLength = 0;
    m_inSimultaneous = true;
}

void AnimTree::endSimultaneous(GameNode* node)
{
    // Steps of 300 and 500 ms give a marker of 500 ms. A block without steps gives one of 0 ms,
    // which goes beside the tail for want of an anchor.
    auto marker = makeModifierDelay(m_simultaneousLength);
    marker->setName("endSimultaneousAnimation");
    marker->setClient(clientOf(node));
    if (m_simultaneousAnchor)
        m_simultaneousAnchor->also(marker);
    else if (m_sequenceTail)
        m_sequenceTail->also(marker);
    m_sequenceTail = marker;
    m_inSimultaneous = false;
    m_simultaneousAnchor.reset();
}

ModifierPtr AnimTree::addStep(GameNode* node, const ModifierPtr& m, int durationMs)
{
    if (!m)
        return ModifierPtr();
    // The first step of a block has no anchor yet, so it is added to the tail like a step outside
    // one. The later steps go beside the step before them.
    const bool besideAnchor = m_inSimultaneous && m_simultaneousAnchor;
    if (!besideAnchor && !m_sequenceTail) {
        // A step before any beginAnimation has nowhere to go.
        debugLog("AnimTree", "Animation step refused: no sequence begun; " + m->toString());
        return ModifierPtr();
    }
    // Set only after the check above, so a refused step keeps the client it had.
    m->setClient(clientOf(node));
    if (besideAnchor)
        m_simultaneousAnchor->also(m);
    else
        m_sequenceTail->add(m);
    if (m_inSimultaneous) {
        m_simultaneousAnchor = m;
        m_simultaneousLength = std::max(m_simultaneousLength, durationMs);
    }
    return m;
}

void completeAnimation(const ModifierPtr& m)
{
    if (!m)
        return;
    if (std::shared_ptr<AnimTree> tree = modifierHost().animTree.lock())
        tree->completeAnimation(m);
}

} // namespace Ovra
