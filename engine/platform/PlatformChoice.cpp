// The one place that chooses between the SDL services and the headless ones.
#include "platform/PlatformServices.h"

#include "core/DebugLog.h"
#include "platform/headless/HeadlessPlatformServices.h"
#include "platform/sdl/SdlPlatformServices.h"

#include <cstdlib>
#include <strings.h>

namespace Ovra {

bool isHeadlessVideoDriver(const char* driver)
{
    return driver && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0);
}

std::shared_ptr<PlatformServices> choosePlatformServices()
{
    if (isHeadlessVideoDriver(std::getenv("SDL_VIDEODRIVER")))
        return std::make_shared<HeadlessPlatformServices>();
    if (std::shared_ptr<PlatformServices> sdl = SdlPlatformServices::create())
        return sdl;
    debugLog("Platform", "running headless: message boxes answer a preset");
    return std::make_shared<HeadlessPlatformServices>();
}

} // namespace Ovra
