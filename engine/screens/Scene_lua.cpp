// The scene's Lua class "Scene": its dialogs by name or by object.
#include "screens/Scene.h"

#include "lua/LuaClass.h"
#include "lua/LuaWrapper.h"
#include "lua/ObjectFactory.h"
#include "scene/SceneHost.h"

#include <functional>

namespace Ovra {

namespace {

// A name finds a dialog of this scene's list; an object counts when it is a dialog, listed
// or not; anything else is nothing.
SmartPtr<Dialog> resolveDialog(const Scene& scene, const LuaVar& value)
{
    if (value.isString())
        return scene.findDialog(value.toString());
    return SmartPtr<Dialog>(dynamic_cast<Dialog*>(value.toCppObject()));
}

template <typename R, typename... A, typename F> std::function<R(Scene*, A...)> onScene(F body)
{
    return withSelf<Scene, R, A...>(body);
}

LuaVar createDialogFrom(Scene& scene, const LuaVar& value)
{
    Dialog* dialog = nullptr;
    if (value.isString()) {
        dialog = scene.createDialog(value.toString());
    } else if (value.isTable()) {
        ObjectFactory* factory = hostObjectFactory();
        const SmartPtr<Dialog> made = factory ? factory->createAs<Dialog>(value) : SmartPtr<Dialog>();
        scene.addDialog(made);
        dialog = made.get();
    }
    return dialog ? dialog->getLuaObject() : LuaVar();
}

} // namespace

void Scene::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("Dialog", state))
        Dialog::registerLuaClass(state);
    LuaVar cls = createLuaClass("Scene", state, "Dialog");
    if (cls.isNil())
        return;
    bindMethod(cls, "createDialog", onScene<LuaVar, LuaVar>(&createDialogFrom));
    bindMethod(cls, "openDialog", onScene<void, LuaVar>([](Scene& scene, const LuaVar& value) {
                   scene.openDialog(resolveDialog(scene, value));
               }));
    bindMethod(cls, "closeDialog", onScene<void, LuaVar>([](Scene& scene, const LuaVar& value) {
                   if (const SmartPtr<Dialog> dialog = resolveDialog(scene, value))
                       dialog->close();
               }));
    bindMethod(cls, "removeDialog", onScene<void, LuaVar>([](Scene& scene, const LuaVar& value) {
                   scene.removeDialog(resolveDialog(scene, value).get());
               }));
}

} // namespace Ovra
