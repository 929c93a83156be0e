// The platform's side of the Lua layer: the global messageBox shows its boxes through
// the platform services, and the language name is the Lua global "language".
#pragma once

namespace Ovra {

// Fills the Lua host's message box and makes getLanguage read the global "language" of
// the host's Lua state. The application calls it at start-up.
void connectPlatformToLua();
// Undoes both.
void disconnectPlatformFromLua();

} // namespace Ovra
