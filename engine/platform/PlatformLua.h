// The platform's side of the Lua layer: the language name is the Lua global "language", and
// the Lua layer's message boxes are the platform's.
#pragma once

namespace Ovra {

// Makes getLanguage read the global "language" of the host's Lua state and gives the Lua
// layer the platform's message boxes. The application calls it at start-up.
void connectPlatformToLua();
// Undoes it.
void disconnectPlatformFromLua();

} // namespace Ovra
