// PlatformFacts: what the analytics report about the machine, read once at start.
#pragma once

#include "core/utf8string.h"

namespace Ovra {

struct PlatformFacts
{
    utf8string computerName;
    int cpuSpeed = 0; // MHz
    int cpuType = 0;  // the system's processor type code
    int cpuCount = 0;
    int cpuCaps = 0; // CpuFeature flags
    utf8string osName;
    int osBuild = 0;
    int physicalMemoryMiB = 0;
    int directXVersion = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    int bitDepth = 0;
};

// Reads the facts from the system; the screen's from the primary display, 0 without one.
PlatformFacts readPlatformFacts();

} // namespace Ovra
