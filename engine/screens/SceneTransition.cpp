// The base of the scene transitions: its source and target, its keys and its Lua class.
#include "screens/SceneTransition.h"

#include "lua/LuaClass.h"
#include "screens/SceneManager.h"

namespace Ovra {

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
}

void SceneTransition::finish()
{
    if (SceneManager* manager = getSceneManager())
        manager->gotoScene(m_target.lock());
}

Scene* SceneTransition::getTarget() const
{
    return m_target.lock().get();
}

Scene* SceneTransition::getSource() const
{
    return m_source.lock().get();
}

void SceneTransition::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("Scene", state))
        Scene::registerLuaClass(state);
    createLuaClass("SceneTransition", state, "Scene");
}

} // namespace Ovra
