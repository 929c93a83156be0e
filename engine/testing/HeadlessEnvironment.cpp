// Every test program runs headless, started by ctest or by hand: SDL's offscreen video driver,
// OpenAL Soft's null output and the C locale, unless the caller chose otherwise. (ctest's
// environment list does not reach the tests whole: test discovery splits it.)
#include <cstdlib>

namespace {

// Before main, so before SDL or OpenAL read their settings.
const bool g_headless = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("LC_ALL", "C", 0);
    return true;
}();

} // namespace
