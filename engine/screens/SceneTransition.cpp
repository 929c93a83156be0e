// The base of the scene transitions: its source and target, its keys, clearing the source
// away, unloading, and its Lua class.
#include "screens/SceneTransition.h"

#include "core/DebugLog.h"
#include "lua/LuaClass.h"
#include "render/Image.h"
#include "screens/SceneManager.h"
#include "screens/TransitionHost.h"

namespace Ovra {

// Holds both ends of a scene change by weak reference, so either scene may die while the
// transition runs. start stores the scenes, build silences the source's input, and finish turns
// the end into an ordinary request to the manager. clearSourceAway and unloadIfAsked are steps for
// derived classes, which decide when to call them.
SmartPtr<iRefCountImpl> SceneTransition::_Factory::create(const LuaVar& desc)
{
    SmartPtr<SceneTransition> transition(new SceneTransition(m_sceneManager));
    transition->setup(desc);
    return SmartPtr<iRefCountImpl>(transition.get());
}

SceneTransition::SceneTransition(SceneManager* sceneManager) : Scene(sceneManager)
{
    setName("TransitionScene");
    getModifierRoot()->setName("TransitionScene");
    setLuaClass("SceneTransition");
}

void SceneTransition::setup(const LuaVar& desc)
{
    Scene::setup(desc);
    if (!desc.isTable())
        return;
    desc.readBool("wait", m_wait);
    desc.readBool("unload", m_unload);
}

void SceneTransition::build()
{
    Scene* source = getSource();
    if (source && source->selfInputActive) {
        source->selfInputActive = false;
        source->resetInputState();
    }
}

void SceneTransition::start(const SmartPtr<Scene>& source, const SmartPtr<Scene>& target)
{
    m_source = WeakRef<Scene>(source);
    m_target = WeakRef<Scene>(target);
    m_targetName = target ? target->getName() : utf8string();
    // Tells a transition started without a target from one whose target has died, since the weak
    // reference is empty in both cases.
    m_hadTarget = static_cast<bool>(target);
}

void SceneTransition::finish()
{
    const SmartPtr<Scene> target = m_target.lock();
    if (!target && m_hadTarget)
        debugLog("Scene transition", "Error: the scene \"" + m_targetName +
                                         "\" was destroyed before the transition to it ended; the "
                                         "transition stays until another scene is asked for");
    if (SceneManager* manager = getSceneManager())
        manager->gotoScene(target);
}

void SceneTransition::clearSourceAway()
{
    // The strong reference keeps the source alive through all the steps, even if hiding it takes
    // it out of the registry.
    const SmartPtr<Scene> source = m_source.lock();
    if (!source)
        return;
    GameNode::destroyChildren(source.get());
    source->setImage(std::shared_ptr<Image>());
    source->hide();
    source->markClearedAway();
}

void SceneTransition::unloadIfAsked()
{
    if (m_unload)
        transitionUnloadResources();
}

Scene* SceneTransition::getTarget() const
{
    // The temporary strong reference ends with this statement, so the raw pointer is valid just as
    // long as something else owns the scene.
    return m_target.lock().get();
}

Scene* SceneTransition::getSource() const
{
    return m_source.lock().get();
}

void SceneTransition::registerLuaClass(LuaState* state)
{
    // The parent class must exist before a class is created below it.
    if (!hasLuaClass("Scene", state))
        Scene::registerLuaClass(state);
    createLuaClass("SceneTransition", state, "Scene");
}

} // namespace Ovra
