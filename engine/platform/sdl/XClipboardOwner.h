// Whether the program holding the X clipboard answers before SDL is asked for its text. SDL's
// x11 driver waits a second for an owner that does not answer, and then takes the clipboard over
// with an empty text of its own, so what the player had copied is gone from every program.
#pragma once

namespace Ovra {

class iClock;

// Within timeoutMs by the clock, whether a paste may go to SDL: true where nobody holds the
// clipboard, where the game holds it, where the owner answers a request for its types, and off
// SDL's x11 driver. False only for an owner that stayed silent: the paste then takes nothing
// and the clipboard stays with that owner. Asked on a connection of its own, so nothing of
// SDL's waits or reads the events meant for it.
bool x11ClipboardOwnerAnswers(int timeoutMs, iClock& clock);

// After the game set the clipboard through SDL: remembers the window SDL holds it with, which
// answers only while SDL reads its events, never while the game waits here.
void noteGameClipboardOwner();

} // namespace Ovra
