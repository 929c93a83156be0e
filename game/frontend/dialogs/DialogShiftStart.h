// DialogShiftStart: the board announcing the restaurant's opening. It zooms in, holds and
// zooms out while the music ducks; rapid clicking cuts it short. Its destruction hands the
// shift back to the current level ("shiftStartEnd"), so nothing but the scene's dialog list
// may hold it.
#pragma once

#include "frontend/dialogs/CuvDialog.h"

namespace Cuv {

class DialogShiftStart : public CuvDialog
{
public:
    using _Factory = CuvDialogFactory<DialogShiftStart>;

    explicit DialogShiftStart(Ovra::SceneManager* sceneManager = nullptr);
    // Calls the current level's "shiftStartEnd".
    ~DialogShiftStart() override;

    // The standard show, then the board's animation and the music sequence.
    void build() override;
    // Counts presses flagged as double clicks; the third skips the board. Never handled, and
    // the script's mouse hooks are not called.
    bool onMouseLeftDown(const Ovra::MouseMessageData* data) override;
    // The board stands over the kitchen about to open and takes every click: one on something
    // of the room is refused there with the tray's shake, as under a tip's box, rather than
    // lost without a sign.
    bool onMouseLeftUp(const Ovra::MouseMessageData* data) override;
    // Removes the board from the current scene, once.
    void finish();

    int getSkipPressCount() const { return m_skipPressCount; }
    bool isClosed() const { return m_closed; }

    // "DialogShiftStart" on "CuvDialog".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    int m_skipPressCount = 0;
    bool m_closed = false;
    Ovra::SmartPtr<Ovra::Sprite> m_back;
    Ovra::SmartPtr<Ovra::Sprite> m_caption;
};

} // namespace Cuv
