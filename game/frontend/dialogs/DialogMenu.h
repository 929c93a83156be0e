// DialogMenu: the in-game menu of a shift. Resume, settings, help, and the calendar or a retry
// after a question; the answers are operations of the game scene.
#pragma once

#include "frontend/dialogs/CuvDialog.h"

namespace Ovra {
class Scene;
}

namespace Cuv {

class DialogMenu : public CuvDialog
{
public:
    using _Factory = CuvDialogFactory<DialogMenu>;

    explicit DialogMenu(Ovra::SceneManager* sceneManager = nullptr);

    // The standard show, then the five buttons bound (again on every show).
    void build() override;

    // The blueprints "settings" and "help" opened over the menu.
    void onSettings();
    void onHelp();
    // A question whose YES leaves for the calendar, or starts the level again.
    void onCalendar();
    void onRetry();

    // "DialogMenu" on "CuvDialog", no members of its own.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::Scene* currentScene() const;
    void openOver(const char* blueprint);
};

} // namespace Cuv
