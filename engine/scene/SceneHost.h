// SceneHost: what the node tree needs from the layers above it. The application fills it in
// when it starts (the animation tree's part when it creates the tree) and empties it at
// shutdown; tests set what they use.
#pragma once

#include "core/utf8string.h"
#include "lua/LuaVar.h"

#include <functional>
#include <memory>

namespace Ovra {

class AnimTree;
class Dialog;
class GameNode;
class GameWindow;
class iFrameAnimation;
class Image;
class Modifier;
class ObjectFactory;
class Renderer;
class SceneManager;
class Sprite;

struct SceneHost
{
    // The animation tree's part, set exactly while the application has an animation tree;
    // the node's script methods that need the tree do nothing while it is empty.
    //
    // Tells the tree that a node is gone: every modifier whose client it is loses its
    // client and stops.
    std::function<void(GameNode* node)> removeModifiersOf;
    // Open and close a block of animation steps that run side by side.
    std::function<void()> beginSimultaneousAnimation;
    std::function<void(GameNode* node)> endSimultaneousAnimation;
    // Starts an endless frame animation of the sprite in the tree (backward 0 forward, 1
    // backward) and answers it, so the sprite can stop it.
    std::function<std::shared_ptr<iFrameAnimation>(Sprite* sprite, int frameTimeMs, int backward)>
        startFrameAnimation;
    // The builder of animation steps. The first is the script method's work once the node
    // is known: it reads the step's duration, has the node turn the step into modifiers
    // (addAnimationStep) and moves the sequence on to the last of them, or logs why the step
    // did nothing (index labels that line). The others are the keys every node reads, and
    // those keys followed by the drawing keys only sprites read; each answers the last
    // modifier it attached (a sprite's own when it attached one).
    std::function<void(GameNode& node, int index, const LuaVar& step)> addSequentialAnimation;
    std::function<std::shared_ptr<Modifier>(GameNode& node, AnimTree& animation, const LuaVar& step,
                                            int durationMs)>
        addNodeAnimationStep;
    std::function<std::shared_ptr<Modifier>(Sprite& sprite, AnimTree& animation, const LuaVar& step,
                                            int durationMs)>
        addSpriteAnimationStep;
    // Begins a sequence of animation steps for the node in the current scene under the
    // name; answers the sequence's group (its Lua table), nil without a current scene. Set
    // once there are scenes.
    std::function<LuaVar(GameNode* node, const utf8string& name)> beginAnimation;

    // Takes the dialog out of its manager's current scene (the transition while one runs).
    // Set once there are scenes.
    std::function<void(SceneManager* manager, Dialog* dialog)> removeDialogFromScene;

    // Makes nodes by class name from descriptions; null while there is none.
    std::function<ObjectFactory*()> objectFactory;

    // The application's renderer and game window; each answers null while it is absent.
    std::function<Renderer*()> renderer;
    std::function<GameWindow*()> window;
    // The image of a resource reference ("name:section"), loaded on demand; empty when the
    // resource manager has no such image or there is no resource manager.
    std::function<std::shared_ptr<Image>(const utf8string& reference)> findImage;
    // The game's text of a text id, empty when there is none; empty while there is no
    // application to ask.
    std::function<utf8string(const utf8string& key)> getText;
};

// The one process-wide host.
SceneHost& sceneHost();

// What the host answers, or null (an empty image) when that part is not filled in.
bool hostHasAnimTree();
ObjectFactory* hostObjectFactory();
Renderer* hostRenderer();
GameWindow* hostWindow();
std::shared_ptr<Image> hostImage(const utf8string& reference);

} // namespace Ovra
