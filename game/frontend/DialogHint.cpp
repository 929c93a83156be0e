// DialogHint: construction, its factory and the Lua class.
#include "frontend/DialogHint.h"

#include "app/Application.h"
#include "lua/LuaClass.h"

namespace Cuv {

Ovra::SmartPtr<Ovra::iRefCountImpl> DialogHint::_Factory::create(const Ovra::LuaVar& desc)
{
    Ovra::SceneManager* manager = m_sceneManager;
    if (!manager && Ovra::theApplication)
        manager = Ovra::theApplication->getSceneManager().get();
    Ovra::SmartPtr<DialogHint> dialog(new DialogHint(manager));
    dialog->setup(desc);
    return Ovra::SmartPtr<Ovra::iRefCountImpl>(dialog.get());
}

DialogHint::DialogHint(Ovra::SceneManager* sceneManager) : CuvDialog(sceneManager)
{
    setLuaClass("DialogHint");
}

DialogHint::~DialogHint() = default;

void DialogHint::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("CuvDialog", state))
        CuvDialog::registerLuaClass(state);
    Ovra::createLuaClass("DialogHint", state, "CuvDialog");
}

} // namespace Cuv
