// Reading the machine's facts for the analytics.
#include "net/PlatformFacts.h"

#include "platform/SystemInfo.h"

#include <SDL2/SDL.h>
#include <unistd.h>

namespace Ovra {

namespace {

// The codes the system's processor information uses for the common architectures.
int processorType()
{
#if defined(__x86_64__)
    return 8664;
#elif defined(__i386__)
    return 586;
#else
    return 0;
#endif
}

int physicalMemoryMiB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<int>(
        (static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize)) >> 20);
}

void readScreen(PlatformFacts& facts)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        facts.screenWidth = mode.w;
        facts.screenHeight = mode.h;
        // Padded formats count their padding, as a 32-bit desktop does.
        facts.bitDepth = static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace

PlatformFacts readPlatformFacts()
{
    PlatformFacts facts;
    facts.computerName = getComputerName();
    facts.cpuSpeed = measureCpuSpeed();
    facts.cpuType = processorType();
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    facts.cpuCount = processors > 0 ? static_cast<int>(processors) : 1;
    facts.cpuCaps = getCpuFeatures();
    getOsName(&facts.osName, &facts.osBuild);
    facts.physicalMemoryMiB = physicalMemoryMiB();
    facts.directXVersion = getDirectXVersion();
    readScreen(facts);
    return facts;
}

} // namespace Ovra
