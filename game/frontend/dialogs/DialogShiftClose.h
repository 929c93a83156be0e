// DialogShiftClose: the board announcing the restaurant's closing. It zooms in, holds and
// zooms out while the closing sound plays and the music is lowered, then removes itself.
#pragma once

#include "frontend/dialogs/CuvDialog.h"

namespace Cuv {

class DialogShiftClose : public CuvDialog
{
public:
    using _Factory = CuvDialogFactory<DialogShiftClose>;

    explicit DialogShiftClose(Ovra::SceneManager* sceneManager = nullptr);

    // The standard show, then the board's animation, the closing sound and the music.
    void build() override;

    // "DialogShiftClose" on "CuvDialog".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::SmartPtr<Ovra::Sprite> m_back;
    Ovra::SmartPtr<Ovra::Sprite> m_caption;
};

} // namespace Cuv
