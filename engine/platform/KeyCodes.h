// The engine's key codes (0 to 77) and the virtual-key numbers they stand for; the
// platform back ends map virtual keys to their own keyboards.
#pragma once

namespace Ovra {

constexpr int kEngineKeyCount = 78;

// The virtual key of an engine key; 0 for none and for codes out of range.
int engineKeyToVirtualKey(int engineKey);
// The engine key of a virtual key: 27 for the left Windows key, 0 for keys without a
// code (letters and digits of the main keyboard among them).
int virtualKeyToEngineKey(int virtualKey);

} // namespace Ovra
