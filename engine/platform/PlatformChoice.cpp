// The one place that chooses between the SDL services and the headless ones.
#include "platform/PlatformServices.h"

#include "core/DebugLog.h"
#include "platform/headless/HeadlessPlatformServices.h"
#include "platform/sdl/SdlPlatformServices.h"

#include <cstdlib>
#include <string>
#include <strings.h>

namespace Ovra {

// Null, which getenv answers for an unset variable, is not headless. The whole text is compared,
// so a list such as "x11,dummy" is not headless here either.
bool isHeadlessVideoDriver(const char* driver)
{
    return driver && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0);
}

bool isVideoDriverRequested(const char* driver, const char* request)
{
    if (!driver || !request)
        return false;
    const std::string list = request;
    std::size_t start = 0;
    // The bound includes the list's size, so a trailing comma leaves one empty last piece: for
    // "x11," start reaches 4, the piece is empty and skipped, and start 5 ends the loop. Whole
    // pieces are compared, so "offscreenx" does not name "offscreen".
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string name = list.substr(start, end - start);
        if (!name.empty() && strcasecmp(name.c_str(), driver) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool isDisplayVideoDriver(const char* driver, const char* request)
{
    if (!driver || !driver[0])
        return false;
    return !isHeadlessVideoDriver(driver) || isVideoDriverRequested(driver, request);
}

std::shared_ptr<PlatformServices> choosePlatformServices()
{
    // Asked before SDL is tried, so a headless request never creates the SDL services.
    if (isHeadlessVideoDriver(std::getenv("SDL_VIDEODRIVER")))
        return std::make_shared<HeadlessPlatformServices>();
    // A null from create falls through to the headless services.
    if (std::shared_ptr<PlatformServices> sdl = SdlPlatformServices::create())
        return sdl;
    debugLog("Platform", "running headless: message boxes answer a preset");
    return std::make_shared<HeadlessPlatformServices>();
}

} // namespace Ovra
