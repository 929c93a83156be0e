// The manifest components of the scenes: "SceneManager" and "activateScene".
#include "app/Application.h"

#include "loop/TaskManager.h"
#include "lua/LuaState.h"
#include "lua/ObjectFactory.h"
#include "modifiers/AnimTree.h"
#include "scene/GameNode.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "screens/SceneTransition.h"
#include "screens/TransitionHost.h"

namespace Ovra {

// Below the game tree's root and the animation tree, so those entries come first.
void Application::createSceneManager(const LuaVar& /*description*/)
{
    releaseSceneManager();
    m_sceneManager = std::make_shared<SceneManager>(SmartPtr<GameNode>(m_gameTree.get()), m_animTree,
                                                    m_luaState.get(), m_objectFactory.get());
    // A transition's waiting frames sleep on the clock the frame loop runs on.
    transitionHost().clock = &getClock();
    if (!m_objectFactory)
        return;
    SceneManager* manager = m_sceneManager.get();
    m_objectFactory->registerFactory("Dialog", std::make_shared<Dialog::_Factory>(manager));
    m_objectFactory->registerFactory("Scene", std::make_shared<Scene::_Factory>(manager));
    m_objectFactory->registerFactory("SceneTransition", std::make_shared<SceneTransition::_Factory>(manager));
}

void Application::activateSceneEntry(const LuaVar& description)
{
    const LuaVar name = description["scene"];
    if (!m_sceneManager || !name.isString())
        return;
    const utf8string scene = name.toString();
    if (!m_sceneManager->getScene(scene))
        m_sceneManager->createScene(scene, utf8string());
    m_sceneManager->gotoScene(scene);
}

void Application::releaseSceneManager()
{
    if (!m_sceneManager)
        return;
    if (transitionHost().clock == &getClock())
        transitionHost().clock = nullptr;
    removeListener(m_sceneManager.get());
    if (m_taskManager)
        m_taskManager->removeTask(m_sceneManager);
    m_sceneManager.reset();
}

} // namespace Ovra
