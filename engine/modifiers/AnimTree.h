// AnimTree: the root of all running modifiers. Every frame the update task advances it and
// the purge task takes out what ended; it finds, pauses, cancels and completes named
// animations anywhere below it, and holds the state of the builder that node animation steps
// use (the current sequence and its simultaneous blocks).
#pragma once

#include "modifiers/ModifierRoot.h"
#include "scene/TaskServices.h"

namespace Ovra {

class AnimTree : public ModifierRoot, public iTaskAnimTree
{
public:
    AnimTree();

    // The frame counter: raised before every update and every completion, and stamped on
    // each modifier linked, so nothing linked during a frame runs before the next one.
    int getFrameCounter() const { return m_frameCounter; }
    int nextFrame() override { return ++m_frameCounter; }

    // What the update and purge tasks drive. Paused, the tree runs no modifier at all.
    bool isPaused() const override { return Modifier::isPaused(); }
    void updateFrame(int elapsedMs, int frame) override { updateChildren(elapsedMs, frame); }
    void purge() override;

    // Post-order: everything below the entry first (a group's members, then the
    // continuations, each over a copy of its list), then the entry itself when it was
    // cancelled or ended: its continuations take its place in its parent's list. A tree is
    // never taken out.
    static void purge(Modifier* entry);
    // The first half of purge: what is below the entry.
    static void purgeVisit(Modifier* entry);

    // Named animations: roots and groups below the tree found by their exact name.
    //
    // The first one depth first in list order that is not done; empty when there is none.
    ModifierPtr findAnimation(const utf8string& name);
    // Stops it (and a group's members) at once, without end values; its continuations start
    // at its next turn, and the frame's purge unlinks it. An empty modifier is ignored.
    static void cancelAnimation(const ModifierPtr& m);
    void cancelAnimationByName(const utf8string& name);
    // A cancelled animation no longer answers the search, so this reaches every one.
    void cancelAllAnimationsNamed(const utf8string& name);
    void pauseAnimation(const utf8string& name, bool paused);
    // Finishes what is pending inside the modifier (not the modifier itself), so end values
    // are written at once. What a finish links meanwhile carries the new frame number and is
    // left to run from the next update, so a chain that relinks itself cannot loop.
    void completeAnimation(const ModifierPtr& m);
    // The same for everything below the tree.
    void completeAnimations();

    // The animation builder.
    //
    // A new sequence: a group of that name added to the given group becomes the tail the
    // following steps attach to.
    void beginAnimation(const utf8string& name, const ModifierPtr& group);
    // Opens a block whose steps run side by side.
    void beginSimultaneous();
    // Closes the block with a marker beside its steps that lasts as long as its longest
    // step; the marker becomes the tail, so later steps start when the block has run.
    void endSimultaneous(GameNode* node);
    // Attaches a step working on the node: inside a block beside the block's steps, outside
    // one to the tail, which stays. Answers the step; null, with a log line, when there is no
    // sequence to attach it to (no beginAnimation before it).
    ModifierPtr addStep(GameNode* node, const ModifierPtr& m, int durationMs);
    // Where the next steps attach.
    const ModifierPtr& getSequenceTail() const { return m_sequenceTail; }
    void setSequenceTail(const ModifierPtr& tail) { m_sequenceTail = tail; }

    // The Lua class "AnimTree" below "ModifierRoot", and the engine table's functions.
    static void registerLuaClass(LuaState* state);
    // qvf.pauseAnimation, cancelAnimation, completeAnimation, completeAnimations and
    // qvf.anim.get, working on the application's tree; the tables are made when missing.
    static void registerLuaFunctions(LuaState* state);

private:
    void completeAll(Modifier* m);
    void completeList(const ModifierList& list);

    int m_frameCounter = 0;
    bool m_inSimultaneous = false;
    ModifierPtr m_sequenceTail;
    ModifierPtr m_simultaneousAnchor;
    int m_simultaneousLength = 0;
};

// completeAnimation on the application's tree; nothing without a tree or a modifier.
void completeAnimation(const ModifierPtr& m);

// Makes the tree the application's: modifiers not linked below it reach it, the node tree
// tells it of nodes that go and reaches its builder, sprites start their frame animations in
// it, and scripts find it as qvf.animTree.
// The tree is given itself as its tree. disconnectAnimTree undoes it for that tree.
void connectAnimTree(const std::shared_ptr<AnimTree>& tree);
void disconnectAnimTree(const std::shared_ptr<AnimTree>& tree);

} // namespace Ovra
