// The scene registry, scene changes with and without a transition, the close request, and
// the animation groups of scenes.
#include "screens/SceneManager.h"

#include "core/MessageData.h"
#include "input/InputHandler.h"
#include "input/InputMessages.h"
#include "lua/LuaState.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierHost.h"
#include "scene/GameNode.h"
#include "scene/SceneHost.h"
#include "screens/SceneDescriptions.h"
#include "screens/SceneTransition.h"

namespace Ovra {

namespace {

// Keeps the registered scenes and changes between them in its task step. gotoScene only records a
// request; a later run has switchScenes make either the requested scene or a waiting transition
// current, and finishLeaving then settles the scene that was left. While a transition is current,
// getCurrentScene answers its target, so scripts and animation groups already work with the coming
// scene. Scene nodes hang below one node and their modifier roots below one root, both made here.
// The manager built last is the active one, which the host's animation hooks go through.
SceneManager* s_active = nullptr;

} // namespace

SceneManager* SceneManager::active()
{
    return s_active;
}

SceneManager::SceneManager(const SmartPtr<GameNode>& root, const std::shared_ptr<AnimTree>& animTree,
                           LuaState* state, ObjectFactory* factory)
    : iTask("SceneManager"), m_luaState(state), m_objectFactory(factory),
      m_scenesNode(new GameNode("ScenesNode")),
      m_modifierRoot(std::make_shared<ModifierRoot>("Scene Manager"))
{
    // Both attachments are optional: without a tree or a root node the manager still keeps scenes,
    // but their animations or nodes hang below nothing that drives them.
    if (animTree)
        animTree->add(m_modifierRoot);
    if (root)
        root->addChild(m_scenesNode);
    s_active = this;
    modifierHost().sceneAnimationGroup = addSceneAnimationGroup;
    // A script's sequence: an unnamed group in the current scene holding the named group its
    // steps go into. The script gets the outer group, which owns the whole sequence.
    sceneHost().beginAnimation = [](GameNode* /*node*/, const utf8string& name) -> LuaVar {
        SceneManager* manager = SceneManager::active();
        const std::shared_ptr<AnimTree> tree = modifierHost().animTree.lock();
        Scene* scene = manager ? manager->getCurrentScene() : nullptr;
        if (!tree || !scene)
            return LuaVar();
        // During a transition the current scene is the target, so the sequence belongs to the
        // scene being entered.
        const std::shared_ptr<ModifierGroup> group = addAnimationGroup(scene, utf8string());
        tree->beginAnimation(name, group);
        return group ? group->getLuaObject() : LuaVar();
    };
    sceneHost().removeDialogFromScene = [](SceneManager* manager, Dialog* dialog) {
        if (Scene* scene = manager->getCurrentSceneOrTransition())
            scene->removeDialog(dialog);
    };
    if (m_luaState && m_luaState->interpreter()) {
        // Scripts reach the parent node of the scenes through this global.
        m_luaState->getGlobal("scenesNode") = m_scenesNode->getLuaObject();
        registerLuaFunctions();
    }
}

SceneManager::~SceneManager()
{
    // The hooks are cleared only by the manager that is still active; an older one going away must
    // not cut off a newer one.
    if (s_active == this) {
        s_active = nullptr;
        modifierHost().sceneAnimationGroup = nullptr;
        sceneHost().beginAnimation = nullptr;
    }
    // The node tree and animation tree may hold references of their own, so both roots are marked
    // for the purges before the references here are dropped.
    m_scenesNode->setObsolete(true);
    m_modifierRoot->setDone(true);
    m_transition = SmartPtr<SceneTransition>();
    m_nextScene = SmartPtr<Scene>();
    m_currentScene = SmartPtr<Scene>();
    m_previousScene = SmartPtr<Scene>();
    m_scenes.clear();
    m_scenesNode = SmartPtr<GameNode>();
    m_modifierRoot.reset();
}

// ----- Registry ------------------------------------------------------------------------------

Scene* SceneManager::createScene(const utf8string& descName, const utf8string& sceneName)
{
    const SmartPtr<Scene> scene =
        createFromDescriptionTable(m_objectFactory, m_luaState, "scenes", descName).dynamicCast<Scene>();
    if (!scene)
        return nullptr;
    // Without a scene name the description's name serves: "menu" with an empty second name is
    // registered as "menu".
    return addScene(scene, sceneName.empty() ? descName : sceneName);
}

// The given name replaces whatever name the scene's description set, since getScene looks scenes
// up by it. The list, the node tree and the modifier tree each get the scene here.
Scene* SceneManager::addScene(const SmartPtr<Scene>& scene, const utf8string& name)
{
    if (!scene)
        return nullptr;
    if (scene->getName().bytes() != name.bytes())
        scene->setName(name);
    m_scenes.pushBack(scene);
    m_scenesNode->addChild(SmartPtr<GameNode>(scene.get()));
    if (scene->getModifierRoot())
        m_modifierRoot->add(scene->getModifierRoot());
    return scene.get();
}

SmartPtr<Scene> SceneManager::getScene(const utf8string& name) const
{
    for (const SmartPtr<Scene>& scene : m_scenes) {
        // With duplicate names the scene registered first wins.
        if (scene->getName().bytes() == name.bytes())
            return scene;
    }
    return SmartPtr<Scene>();
}

Scene* SceneManager::getCurrentScene() const
{
    if (auto* transition = dynamic_cast<SceneTransition*>(m_currentScene.get()))
        return transition->getTarget();
    return m_currentScene.get();
}

// Nothing changes until run picks the request up. A second call before then replaces the first,
// and an empty scene withdraws it.
void SceneManager::gotoScene(const SmartPtr<Scene>& scene)
{
    m_nextScene = scene;
}

void SceneManager::gotoScene(const utf8string& name)
{
    // An unknown name gives an empty scene and so also withdraws a pending request.
    gotoScene(getScene(name));
}

// The transition only waits here; it starts when the next requested scene is switched to. Null
// forgets the waiting one.
void SceneManager::setTransition(const SmartPtr<SceneTransition>& transition)
{
    m_transition = transition;
    if (!transition)
        return;
    m_scenesNode->addChild(SmartPtr<GameNode>(transition.get()));
    if (transition->getModifierRoot())
        m_modifierRoot->add(transition->getModifierRoot());
}

SceneTransition* SceneManager::setTransition(const utf8string& descName)
{
    const SmartPtr<SceneTransition> transition =
        createFromDescriptionTable(m_objectFactory, m_luaState, "scenes", descName)
            .dynamicCast<SceneTransition>();
    // An entry that does not make a transition leaves the one set before in place.
    if (!transition)
        return nullptr;
    setTransition(transition);
    return transition.get();
}

void SceneManager::removeScene(Scene* scene)
{
    if (!scene)
        return;
    // The list may hold the last reference, and the scene must outlive its own removal.
    const SmartPtr<Scene> keep(scene);
    scene->setObsolete(true);
    for (int i = 0; i < m_scenes.size(); ++i) {
        if (m_scenes[i].get() == scene) {
            m_scenes.eraseAt(i);
            break;
        }
    }
    // The tables of the scene and its dialogs go now, not at some later collection.
    if (m_luaState && m_luaState->interpreter())
        m_luaState->collectGarbage();
}

// ----- The run -------------------------------------------------------------------------------

void SceneManager::run(int /*elapsedMs*/)
{
    // The purge of the node tree clears the obsolete mark of what it unlinks, so a scene
    // that has left the tree that way counts as obsolete too.
    for (int i = 0; i < m_scenes.size();) {
        const Scene* scene = m_scenes[i].get();
        const bool gone = scene->isObsolete() || !scene->getParent();
        // An active scene stays listed even when it is gone, until a later run finds it
        // deactivated. After an erase the index stands still because the next entry has moved into
        // its place.
        if (gone && scene->getState() != Scene::StateActive)
            m_scenes.eraseAt(i);
        else
            ++i;
    }
    // The first scene has nothing to leave, so there is no finishLeaving.
    if (!m_currentScene) {
        if (m_nextScene)
            switchScenes();
        return;
    }
    // A request waits while the current scene is not active.
    if (m_currentScene->getState() == Scene::StateActive && m_nextScene) {
        switchScenes();
        finishLeaving();
    }
    if (m_transition && m_transition.get() == m_currentScene.get()) {
        // Linked last again on each run, so the transition stays in front of scenes added since.
        if (GameNode* parent = m_transition->getParent())
            GameNode::linkAsLastChild(m_transition.get(), parent);
    }
}

// Handles three cases. With no transition set, the requested scene becomes current. With one
// waiting, the transition becomes current and is started with the old and the new scene. With one
// already running, the request ends it and its scene becomes current. Going from A to B through T
// therefore takes two switches: A to T, then T to B, the second when B is requested while T is
// active.
void SceneManager::switchScenes()
{
    const bool transitionRunning = m_transition && m_transition.get() == m_currentScene.get();
    SmartPtr<Scene> target;
    bool finishedTransition = false;
    if (!m_transition || transitionRunning) {
        target = m_nextScene;
        if (m_transition) {
            m_transition->setObsolete(true);
            m_transition->getModifierRoot()->setDone(true);
            m_transition = SmartPtr<SceneTransition>();
            finishedTransition = true;
        }
    } else {
        target = SmartPtr<Scene>(m_transition.get());
        m_transition->start(m_currentScene, m_nextScene);
    }
    // Keeps the scene being left alive until finishLeaving, and must come before m_currentScene is
    // overwritten.
    m_previousScene = m_currentScene;
    m_currentScene = target;
    m_nextScene = SmartPtr<Scene>();
    // Published before any show or callback, so "onInitialize" and "onActivate" see the new
    // "scene"; so does "onDeactivate" of the scene being left.
    publishGlobals();
    if (!finishedTransition && m_currentScene)
        m_currentScene->show();
    if (m_previousScene)
        m_previousScene->deactivate();
    if (m_currentScene)
        m_currentScene->activate();
}

void SceneManager::finishLeaving()
{
    if (!m_previousScene)
        return;
    const int state = m_previousScene->getState();
    if (state == Scene::StateShown || state == Scene::StateActive) {
        InputHandler::cancelInputStates(m_previousScene.get());
        // When a transition has just started, the scene being left is not hidden, so it can still
        // be drawn under it. In the other cases it is hidden now, an ended transition included.
        const bool transitionStarted = m_transition && m_transition.get() == m_currentScene.get();
        if (!transitionStarted)
            m_previousScene->hide();
        m_previousScene = SmartPtr<Scene>();
    }
}

void SceneManager::publishGlobals()
{
    if (!m_luaState || !m_luaState->interpreter())
        return;
    // No scene is published as an empty value rather than leaving the old table in the global.
    auto tableOf = [](const Scene* scene) { return scene ? scene->getLuaObject() : LuaVar(); };
    if (auto* transition = dynamic_cast<SceneTransition*>(m_currentScene.get())) {
        m_luaState->getGlobal("scene") = tableOf(transition->getTarget());
        m_luaState->getGlobal("transition") = transition->getLuaObject();
    } else {
        m_luaState->getGlobal("scene") = tableOf(m_currentScene.get());
        m_luaState->getGlobal("transition") = LuaVar();
    }
}

void SceneManager::onMessage(const Message& message)
{
    if (message.getId() != MsgCloseRequested)
        return;
    auto* request = dynamic_cast<CancelMessage*>(message.getData().get());
    Scene* scene = getCurrentScene();
    // During a transition the target is asked. The request is only ever set to cancelled, so a
    // refusal made elsewhere is kept.
    if (request && scene && scene->onCloseRequest())
        request->cancelled = true;
}

// ----- Animation groups of scenes ------------------------------------------------------------

std::shared_ptr<ModifierGroup> addAnimationGroup(Scene* scene, const utf8string& name)
{
    if (scene && scene->getModifierRoot())
        return scene->getModifierRoot()->addGroup(name);
    // Before the first scene: below the tree itself, or nowhere without one.
    if (const std::shared_ptr<AnimTree> tree = modifierHost().animTree.lock())
        return tree->addGroup(name);
    // A loose group, so the caller still has something to add its steps to.
    auto group = std::make_shared<ModifierGroup>();
    group->setName(name);
    return group;
}

std::shared_ptr<ModifierGroup> addSceneAnimationGroup(const utf8string& name)
{
    // Without a manager or a current scene, null sends addAnimationGroup to its fallback.
    SceneManager* manager = SceneManager::active();
    return addAnimationGroup(manager ? manager->getCurrentScene() : nullptr, name);
}

} // namespace Ovra
