// ShiftBoard: what the boards opening and closing a shift share: their two sprites and the
// zoom-in, hold and zoom-out they run in the current scene's animation root.
#pragma once

#include "core/SmartPtr.h"
#include "core/utf8string.h"

#include <functional>
#include <memory>

namespace Ovra {
class GameNode;
class Modifier;
class ModifierGroup;
class Sprite;
} // namespace Ovra

namespace Cuv {

class CuvDialog;

struct ShiftBoardParts
{
    // The board ("back") and the caption on it; either is null when the blueprint lacks it.
    Ovra::SmartPtr<Ovra::Sprite> back;
    Ovra::SmartPtr<Ovra::Sprite> caption;
    // The 300 ms delay everything of the animation hangs off.
    std::shared_ptr<Ovra::Modifier> opening;
};

// The board's day name (a label "title": "SHIFT_BOARD_DAY" with the current player's day as
// the calendar numbers it, the first or second of its episode) and goal (a label "goal":
// "SHIFT_BOARD_GOAL" with the current level's target and expert scores), each empty without
// its text, player or scored level; a board without them is left as it is.
void fillShiftBoardTexts(CuvDialog& board);

// Fills the board's texts, finds both sprites in the board, makes them invisible at double
// size and starts the board's animation in a new unnamed group of the current scene: the
// board zooms in after the opening delay, holds, zooms out and fades, then ended runs (with
// the board as its client); the caption follows captionDelay ms after the board and ends as
// the board's last child, in the same place on the screen.
ShiftBoardParts startShiftBoard(CuvDialog& board, const Ovra::utf8string& captionName, int captionDelay,
                                std::function<void()> ended);

// The Lua global "setStreamVolumeTimed"(volume, ms) of the sound manager, when it exists.
void setStreamVolumeTimed(float volume, int ms);

} // namespace Cuv
