// SceneManager: owns every scene, knows the current one and carries out scene changes, one
// frame after they are asked for, directly or through a transition scene. It is the first
// task of a frame and hears the window's close request.
#pragma once

#include "core/OvVector.h"
#include "core/SmartPtr.h"
#include "core/iMessageListener.h"
#include "loop/iTask.h"
#include "modifiers/ModifierRoot.h"

#include <memory>

namespace Ovra {

class AnimTree;
class GameNode;
class LuaState;
class ModifierGroup;
class ObjectFactory;
class Scene;
class SceneTransition;

class SceneManager : public iTask, public iMessageListener
{
public:
    // Any of them may be absent: without a root or a tree the scenes neither draw nor animate.
    // The last manager made is the one scripts and the node tree reach.
    SceneManager(const SmartPtr<GameNode>& root, const std::shared_ptr<AnimTree>& animTree, LuaState* state,
                 ObjectFactory* factory);
    ~SceneManager() override;
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // A new scene from scenes[descName], registered under sceneName (descName when empty).
    Scene* createScene(const utf8string& descName, const utf8string& sceneName);
    // Names the scene, lists it, links it under "ScenesNode" and its root under the manager's.
    Scene* addScene(const SmartPtr<Scene>& scene, const utf8string& name);
    SmartPtr<Scene> getScene(const utf8string& name) const;
    // The current scene; while a transition runs, the scene it leads to.
    Scene* getCurrentScene() const;
    // The current scene itself, the transition while one runs.
    Scene* getCurrentSceneOrTransition() const { return m_currentScene.get(); }
    // Only stores the request; an empty scene or an unknown name clears it.
    void gotoScene(const SmartPtr<Scene>& scene);
    void gotoScene(const utf8string& name);
    const SmartPtr<Scene>& getPendingScene() const { return m_nextScene; }
    void setTransition(const SmartPtr<SceneTransition>& transition);
    // From scenes[descName]; null, changing nothing, when that is not a transition.
    SceneTransition* setTransition(const utf8string& descName);
    const SmartPtr<SceneTransition>& getTransition() const { return m_transition; }
    // Obsolete, out of the registry, and the script garbage collected at once.
    void removeScene(Scene* scene);
    const OvVector<SmartPtr<Scene>>& getScenes() const { return m_scenes; }

    void run(int elapsedMs) override;
    // The window's close request, which the current scene may take over.
    void onMessage(const Message& message) override;

    ObjectFactory* getObjectFactory() const { return m_objectFactory; }
    GameNode* getScenesNode() const { return m_scenesNode.get(); }
    const std::shared_ptr<ModifierRoot>& getModifierRoot() const { return m_modifierRoot; }

    // The manager scripts and the node tree reach; null when there is none.
    static SceneManager* active();

private:
    void switchScenes();
    void finishLeaving();
    void publishGlobals();
    void registerLuaFunctions();

    LuaState* m_luaState;
    ObjectFactory* m_objectFactory;
    OvVector<SmartPtr<Scene>> m_scenes;
    SmartPtr<Scene> m_previousScene;
    SmartPtr<Scene> m_currentScene;
    SmartPtr<Scene> m_nextScene;
    SmartPtr<GameNode> m_scenesNode;
    std::shared_ptr<ModifierRoot> m_modifierRoot;
    SmartPtr<SceneTransition> m_transition;
};

// A new group below the scene's modifier root, running while the scene's root does. Without
// a scene it hangs directly below the application's tree (so it runs at once); without a tree
// it is linked nowhere. Never empty.
std::shared_ptr<ModifierGroup> addAnimationGroup(Scene* scene, const utf8string& name);
// addAnimationGroup in the active manager's current scene.
std::shared_ptr<ModifierGroup> addSceneAnimationGroup(const utf8string& name);

} // namespace Ovra
