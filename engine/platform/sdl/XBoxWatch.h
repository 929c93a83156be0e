// The box's window as the game's own X connection sees it go. The server puts every client's
// events in one order: the player's input the game was sent before the box's window went was
// meant for the box, and what it was sent after is the player's answer to the game, back.
#pragma once

#include <vector>

namespace Ovra {

// Made before the box program starts, for the game's X window the box is kept above (as
// findBoxOwner gives it), and kept until SDL has pumped the events that came with the box; it
// asks the server for the windows made meanwhile. Does nothing off SDL's x11 driver.
class XBoxWatch
{
public:
    explicit XBoxWatch(unsigned long owner);
    ~XBoxWatch();
    XBoxWatch(const XBoxWatch&) = delete;
    XBoxWatch& operator=(const XBoxWatch&) = delete;

    // Between looks at the box: takes, among the windows made since, the one kept above the
    // owner, and asks to hear of its unmap among the game's events.
    void look();
    // Once the box program has ended: the server's events for the game up to now, the box's
    // unmap among them, are read, in their order, for SDL to pump. Answers the box's window, else
    // (a look came too late to ask it) every window made on the root while the box was up, the
    // box's among them: the first of them to go is the box, or a window of another program
    // shown and gone with it. Empty off X.
    std::vector<unsigned long> finish();

private:
    void takeMadeWindows();

    struct Calls;
    Calls* m_calls = nullptr;
    void* m_display = nullptr;
    unsigned long m_root = 0;
    unsigned long m_owner = 0;
    long m_rootMask = 0;
    unsigned long m_box = 0;
    // Windows made on the root since the watch began.
    std::vector<unsigned long> m_made;
};

// After a box closed: a box takes the focus from the game's window while it is shown, and a
// full-screen game that heard of the loss only now would minimize itself as the player came
// back to it; and the clicks and keys the player made while the box was up were meant for the
// box, not for the game (one more SHARE each). The focus changes go, and so does the input SDL
// took before the box's window went: the first unmap or destroy of one of the box's windows,
// pumped here among the game's X events, tells where. The clicks, keys, wheel turns and text after
// it stay: the player made them with the box gone. Without the box's windows or their going, all
// input waiting in SDL's queue goes, and touches and controller buttons, which the server does not
// order, go always. Every other event (motion among them) stays, in order.
void forgetEventsTakenByBox(const std::vector<unsigned long>& boxWindows = {});

} // namespace Ovra
