// DialogHint: the dialog that shows one hint. For now only the class, so the level can tell an
// open hint (a DialogHint named "DIALOG_HINT" in the current scene) from other dialogs.
#pragma once

#include "frontend/dialogs/CuvDialog.h"

namespace Cuv {

class DialogHint : public CuvDialog
{
public:
    // Makes hint dialogs for one scene manager; without one, for the application's.
    class _Factory : public Ovra::Factory
    {
    public:
        explicit _Factory(Ovra::SceneManager* sceneManager = nullptr) : m_sceneManager(sceneManager) {}
        void registerLuaClass(Ovra::LuaState* state) override { DialogHint::registerLuaClass(state); }
        Ovra::SmartPtr<Ovra::iRefCountImpl> create(const Ovra::LuaVar& desc) override;

    private:
        Ovra::SceneManager* m_sceneManager;
    };

    explicit DialogHint(Ovra::SceneManager* sceneManager = nullptr);
    ~DialogHint() override;

    // "DialogHint" on "CuvDialog".
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
