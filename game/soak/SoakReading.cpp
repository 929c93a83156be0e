// SoakReading: the counts a reading is made of.
#include "soak/SoakReading.h"

#include "lua/LuaState.h"
#include "media/SoundManager.h"
#include "media/audio/iAudioKit.h"
#include "render/ImageData.h"

#include <SDL2/SDL_video.h>
#include <epoxy/gl.h>
#include <lua.hpp>

namespace Cuv {

// The collection must come before both the Lua and the heap counts, since the blocks it frees
// would otherwise show in each.
SoakRecord::ShiftReading readWhatTheStartHolds(Ovra::LuaState& lua)
{
    lua.collectGarbage();
    SoakRecord::ShiftReading reading;
    // Lua gives this count in whole kilobytes already, so it is not divided as the byte counts
    // are.
    reading.luaKb = lua_gc(lua.interpreter(), LUA_GCCOUNT, 0);
    reading.heapKb = heapInUseKilobytes();
    reading.imageKb = static_cast<long>(Ovra::ImageData::liveBytes() / 1024);
    const std::shared_ptr<Ovra::iAudioKit> kit = Ovra::SoundManager::runningKit();
    reading.soundKb = kit ? static_cast<long>(kit->sampleBytes() / 1024) : 0;
    return reading;
}

std::string currentRenderer()
{
    // OpenGL calls need a current context.
    if (!SDL_GL_GetCurrentContext())
        return {};
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString returns null on an error, and a std::string cannot be built from null.
    return name ? name : "";
}

} // namespace Cuv
