// SoakReading: what a program start holds at the moment, as the soak reads it at a shift's
// start or end, and what its frames are drawn with.
#pragma once

#include "soak/SoakRecord.h"

#include <string>

namespace Ovra {
class LuaState;
}

namespace Cuv {

// Collects the Lua state fully first, so the count is what the state holds, not the garbage a
// collection of its own would have freed by chance; then the allocator's bytes in use, the Lua
// state's count, the pixels of every picture alive and the sound the running audio kit holds.
// The place, start and minute are the caller's.
SoakRecord::ShiftReading readWhatTheStartHolds(Ovra::LuaState& lua);

// OpenGL's renderer string for the context current on this thread ("softpipe", "llvmpipe
// (LLVM ...)"); empty without one.
std::string currentRenderer();

} // namespace Cuv
