// The game's message boxes, each shown by the box program (ovra-messagebox) in a process the
// game starts and ends itself: the game keeps hearing quit signals while a box is up, and the
// box holds none of the game's descriptors (the saves' lock, the single-instance socket) and
// dies with the game.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Ovra {

struct BoxButton
{
    int id = 0;
    bool enterKey = false;
    bool escapeKey = false;
    std::string label;
};

// The answer of a box closed without a button, or closed by a quit signal.
constexpr int kBoxClosed = -1;

// Shows the box, kept above the X window owner (0 for none), and waits for it, running
// whileShown between looks. A quit signal, or one that came before, closes it at once: the
// answer is then kBoxClosed and the caller goes on to end as a quit does. Answers the pressed
// button's id or kBoxClosed; nothing when the box could not be shown.
std::optional<int> runBoxProgram(unsigned long owner, const std::string& title, const std::string& message,
                                 const std::vector<BoxButton>& buttons,
                                 const std::function<void()>& whileShown);

// The X window of the game's that a box belongs to: the one with the keyboard, else the
// mouse, else the first SDL window; 0 when there is none.
unsigned long findBoxOwner();

// The box program beside the game's own executable, else the one the build made; empty when
// neither is there.
std::string findBoxProgram();
// Tests run a box program of their own in its place (one that is missing, fails or dies);
// empty for the game's own.
void setBoxProgramOverride(const std::string& path);

} // namespace Ovra
