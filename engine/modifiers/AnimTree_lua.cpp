// The animation tree's Lua class, the engine table's animation functions, and the tree's
// place as the application's.
#include "modifiers/AnimTree.h"

#include "lua/LuaClass.h"
#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"
#include "modifiers/AnimationSteps.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierHost.h"
#include "scene/SceneHost.h"

namespace Ovra {

namespace {

// The modifier a script value is the table of; empty for anything else.
ModifierPtr modifierOf(const LuaVar& value)
{
    if (!value.isTable())
        return ModifierPtr();
    // A table that stands for some other kind of object fails the cast and gives an empty pointer.
    auto* m = dynamic_cast<Modifier*>(value.toCppObject());
    return m ? m->sharedFromThisAs<Modifier>() : ModifierPtr();
}

std::shared_ptr<AnimTree> applicationTree()
{
    return modifierHost().animTree.lock();
}

void pauseByName(const utf8string& name, bool paused)
{
    if (std::shared_ptr<AnimTree> tree = applicationTree())
        tree->pauseAnimation(name, paused);
}

// A modifier, or the name of one; any other value does nothing.
void cancelByValue(const LuaVar& value)
{
    // The modifier is tried first and is cancelled directly, without needing the application's
    // tree. Only a name has to be searched for in that tree.
    if (ModifierPtr m = modifierOf(value)) {
        AnimTree::cancelAnimation(m);
    } else if (value.isString()) {
        if (std::shared_ptr<AnimTree> tree = applicationTree())
            tree->cancelAnimationByName(value.toString());
    }
}

void completeByValue(const LuaVar& value)
{
    if (ModifierPtr m = modifierOf(value)) {
        // This is the free function, which passes the modifier on to the application's tree and
        // does nothing when there is none.
        completeAnimation(m);
    } else if (value.isString()) {
        // An unknown name gives an empty modifier, on which the tree returns before raising its
        // frame counter.
        if (std::shared_ptr<AnimTree> tree = applicationTree())
            tree->completeAnimation(tree->findAnimation(value.toString()));
    }
}

void completeEverything()
{
    if (std::shared_ptr<AnimTree> tree = applicationTree())
        tree->completeAnimations();
}

LuaVar findByName(const utf8string& name)
{
    std::shared_ptr<AnimTree> tree = applicationTree();
    // A missing tree and an unknown name look the same to the script: both answer nil.
    ModifierPtr found = tree ? tree->findAnimation(name) : ModifierPtr();
    return found ? found->getLuaObject() : LuaVar();
}

} // namespace

void AnimTree::registerLuaClass(LuaState* state)
{
    // The base class has to exist before a class can be derived from it by name.
    if (!hasLuaClass("ModifierRoot", state))
        ModifierRoot::registerLuaClass(state);
    LuaVar cls = createLuaClass("AnimTree", state, "ModifierRoot");
    if (cls.isNil())
        return;
    bindToString(cls);
    registerLuaFunctions(state);
}

void AnimTree::registerLuaFunctions(LuaState* state)
{
    if (!state || !state->interpreter())
        return;
    LuaVar engine = state->getEngineTable();
    // Each push leaves a function that the following popAssign stores in the named field, so the
    // two have to stay paired and in this order.
    pushWrapper(state, std::function<void(utf8string, bool)>(&pauseByName));
    engine["pauseAnimation"].popAssign();
    pushWrapper(state, std::function<void(LuaVar)>(&cancelByValue));
    engine["cancelAnimation"].popAssign();
    pushWrapper(state, std::function<void(LuaVar)>(&completeByValue));
    engine["completeAnimation"].popAssign();
    pushWrapper(state, std::function<void()>(&completeEverything));
    engine["completeAnimations"].popAssign();

    // The table must be there before it is fetched below, as "get" is stored in it.
    LuaTableRef(engine, "anim").ensureTable();
    LuaVar anim = LuaTableRef(engine, "anim");
    pushWrapper(state, std::function<LuaVar(utf8string)>(&findByName));
    anim["get"].popAssign();
}

void connectAnimTree(const std::shared_ptr<AnimTree>& tree)
{
    if (!tree)
        return;
    // The tree is the root, so it has no parent from which to learn its tree.
    tree->setAnimTree(tree);
    modifierHost().animTree = tree;
    // The scene's hooks outlive this call. Holding the tree weakly, they do not keep it alive, and
    // once it is gone they do nothing.
    const std::weak_ptr<AnimTree> weak = tree;
    SceneHost& scene = sceneHost();
    scene.removeModifiersOf = [weak](GameNode* node) {
        if (std::shared_ptr<AnimTree> t = weak.lock())
            t->onNodeRemoved(node);
    };
    scene.beginSimultaneousAnimation = [weak] {
        if (std::shared_ptr<AnimTree> t = weak.lock())
            t->beginSimultaneous();
    };
    scene.endSimultaneousAnimation = [weak](GameNode* node) {
        if (std::shared_ptr<AnimTree> t = weak.lock())
            t->endSimultaneous(node);
    };
    // These three are plain functions and capture no tree. The sequential one looks up the
    // application's tree on each call, which is why the host's pointer is set above.
    scene.addSequentialAnimation = &addSequentialAnimationStep;
    scene.addNodeAnimationStep = &addNodeAnimationStep;
    scene.addSpriteAnimationStep = &addSpriteAnimationStep;
    connectFrameAnimations(tree);
    LuaState* state = tree->getLuaObject().getState();
    if (state && state->interpreter())
        state->getEngineTable()["animTree"] = tree->getLuaObject();
}

void disconnectAnimTree(const std::shared_ptr<AnimTree>& tree)
{
    // Only the connected tree may clear the hooks. If tree B was connected after tree A,
    // disconnecting A returns here and leaves B's hooks in place.
    if (!tree || modifierHost().animTree.lock() != tree)
        return;
    modifierHost().animTree.reset();
    SceneHost& scene = sceneHost();
    scene.removeModifiersOf = nullptr;
    scene.beginSimultaneousAnimation = nullptr;
    scene.endSimultaneousAnimation = nullptr;
    scene.addSequentialAnimation = nullptr;
    scene.addNodeAnimationStep = nullptr;
    scene.addSpriteAnimationStep = nullptr;
    disconnectFrameAnimations();
    LuaState* state = tree->getLuaObject().getState();
    if (state && state->interpreter()) {
        LuaVar engine = state->getEngineTable();
        // The script's entry is cleared only while it still names this tree; a value that has
        // since replaced it is kept.
        if (LuaVar(engine["animTree"]) == tree->getLuaObject())
            LuaTableRef(engine, "animTree").setNil();
    }
}

} // namespace Ovra
