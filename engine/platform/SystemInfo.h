// Facts about the machine and the run: time stamps, versions, language and locale,
// computer name, operating system and processor. Each answers a fallback, never fails.
#pragma once

#include "core/utf8string.h"

#include <ctime>
#include <functional>
#include <optional>

namespace Ovra {

// The operating-system code that getOsName adds its value to.
constexpr int kOsCodeBase = 0x22000000;

// Processor feature flags of getCpuFeatures.
enum CpuFeature
{
    CpuMmx = 1,
    CpuSse = 2,
    CpuSse2 = 4,
    CpuAmd3DNowExt = 8,
    CpuAmd3DNow = 16,
    CpuTimeStampCounter = 32,
};

// The current UTC date and time as "yyyy-MM-dd HH-mm-ss".
utf8string getTimeStamp();
utf8string formatTimeStamp(std::time_t utcSeconds);

// The program file's version "major.minor.build.revision"; an ELF file carries no
// version resource, so this is empty.
utf8string getExecutableVersion();

// The language name: what the language source answers, "English" without one.
utf8string getLanguage();
// Installed by whoever owns the language setting (the application reads its Lua global
// "language"); nullopt when it is unset. An empty source restores "English".
using LanguageSource = std::function<std::optional<utf8string>()>;
void setLanguageSource(LanguageSource source);

// Always "en_US": the environment's locale (LC_ALL, LANG) does not change what the game shows
// or reports.
utf8string getLocaleCode();

// The host name, at most 255 characters; "UNKNOWN" when it cannot be read.
utf8string getComputerName();

// Writes the system's name (distribution and kernel release; "Unknown" when the kernel
// cannot be asked) and the kernel's build number when the outputs are given, and
// returns kOsCodeBase: none of the codes for particular Windows versions applies.
int getOsName(utf8string* name, int* build);

// CpuFeature flags; 0 without the x86 identification instruction.
int getCpuFeatures();

// The processor clock in MHz as the kernel reports it (its highest frequency, else the
// current one); 0 when unknown. Reads, never busy-waits.
int measureCpuSpeed();

// There is no DirectX here: 0, the code for "no D3D8".
int getDirectXVersion();

} // namespace Ovra
