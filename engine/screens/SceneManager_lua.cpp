// The engine table's scene functions (getScene, createScene, setTransition, gotoScene) and
// qvf.anim.animation, the animation groups of scenes for scripts. They work on the active
// manager, so a script that outlives its manager reaches nothing.
#include "screens/SceneManager.h"

#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"
#include "lua/ObjectFactory.h"
#include "modifiers/ModifierGroup.h"
#include "screens/Scene.h"
#include "screens/SceneTransition.h"

#include <functional>

namespace Ovra {

namespace {

LuaVar tableOf(const LuaObject* object)
{
    return object ? object->getLuaObject() : LuaVar();
}

Scene* sceneOf(const LuaVar& value)
{
    return value.isTable() ? dynamic_cast<Scene*>(value.toCppObject()) : nullptr;
}

LuaVar luaGetScene(const utf8string& name)
{
    SceneManager* manager = SceneManager::active();
    return manager ? tableOf(manager->getScene(name).get()) : LuaVar();
}

// A table must make a scene: anything else is dropped and nothing is registered.
LuaVar luaCreateScene(const LuaVar& value)
{
    SceneManager* manager = SceneManager::active();
    if (!manager)
        return LuaVar();
    ObjectFactory* factory = manager->getObjectFactory();
    if (value.isString())
        return tableOf(manager->createScene(value.toString(), value.toString()));
    if (!value.isTable() || !factory)
        return LuaVar();
    const SmartPtr<Scene> scene = factory->createAs<Scene>(value);
    if (!scene)
        return LuaVar();
    return tableOf(manager->addScene(scene, scene->getName()));
}

LuaVar luaSetTransition(const utf8string& name)
{
    SceneManager* manager = SceneManager::active();
    return manager ? tableOf(manager->setTransition(name)) : LuaVar();
}

void luaGotoScene(const LuaVar& value)
{
    SceneManager* manager = SceneManager::active();
    if (!manager)
        return;
    if (value.isString()) {
        manager->gotoScene(value.toString());
    } else if (Scene* scene = sceneOf(value)) {
        manager->gotoScene(SmartPtr<Scene>(scene));
    }
}

// A scene, a name, or {scene, name}; without a scene the current one.
LuaVar luaAnimation(const LuaVar& value)
{
    Scene* scene = nullptr;
    utf8string name;
    if (value.toBool()) {
        scene = sceneOf(value);
        if (!scene && value.isTable())
            scene = sceneOf(value.getAt(1));
        if (value.isString())
            name = value.toString();
        else if (value.isTable() && value.getAt(2).isString())
            name = value.getAt(2).toString();
    }
    if (!scene) {
        SceneManager* manager = SceneManager::active();
        scene = manager ? manager->getCurrentScene() : nullptr;
    }
    return addAnimationGroup(scene, name)->getLuaObject();
}

} // namespace

void SceneManager::registerLuaFunctions()
{
    LuaVar engine = m_luaState->getEngineTable();
    pushWrapper(m_luaState, std::function<LuaVar(utf8string)>(&luaGetScene));
    engine["getScene"].popAssign();
    pushWrapper(m_luaState, std::function<LuaVar(LuaVar)>(&luaCreateScene));
    engine["createScene"].popAssign();
    pushWrapper(m_luaState, std::function<LuaVar(utf8string)>(&luaSetTransition));
    engine["setTransition"].popAssign();
    pushWrapper(m_luaState, std::function<void(LuaVar)>(&luaGotoScene));
    engine["gotoScene"].popAssign();

    LuaTableRef(engine, "anim").ensureTable();
    LuaVar anim = LuaTableRef(engine, "anim");
    pushWrapper(m_luaState, std::function<LuaVar(LuaVar)>(&luaAnimation));
    anim["animation"].popAssign();
}

} // namespace Ovra
