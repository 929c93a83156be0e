// The platform's side of the Lua layer: the language name is the Lua global "language".
// (The global messageBox reaches the platform's message boxes by itself.)
#pragma once

namespace Ovra {

// Makes getLanguage read the global "language" of the host's Lua state. The application
// calls it at start-up.
void connectPlatformToLua();
// Undoes it.
void disconnectPlatformFromLua();

} // namespace Ovra
