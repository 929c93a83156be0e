// Machine facts from the C library, uname, /etc/os-release, /proc and /sys.
#include "platform/SystemInfo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace Ovra {

namespace {

// The mutex and the source below are function-local statics, built on first use, so
// setLanguageSource can be called even while another file's globals are being initialised.
std::mutex& languageLock()
{
    static std::mutex lock;
    return lock;
}

// Touch the returned reference only while holding languageLock; it stays empty until a source is
// installed.
LanguageSource& languageSource()
{
    static LanguageSource source;
    return source;
}

// PRETTY_NAME of /etc/os-release without its quotes; empty when absent.
std::string distributionName()
{
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        // rfind limited to position 0 is a prefix test; the prefix is 12 characters long, hence
        // substr(12) below.
        if (line.rfind("PRETTY_NAME=", 0) != 0)
            continue;
        std::string value = line.substr(12);
        // The size check keeps a lone quote from matching itself as both ends. Only one matching
        // outer pair is removed; backslash escapes inside stay.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return std::string();
}

// The number after '#' in the kernel's version text ("#1 SMP ..."); 0 without one.
int kernelBuild(const char* version)
{
    const char* hash = version ? std::strchr(version, '#') : nullptr;
    if (!hash)
        return 0;
    // atoi stops at the first non-digit, so "#45-Ubuntu SMP" gives 45, and text without a number
    // after '#' gives 0.
    return std::atoi(hash + 1);
}

} // namespace

utf8string getTimeStamp()
{
    return formatTimeStamp(std::time(nullptr));
}

utf8string formatTimeStamp(std::time_t utcSeconds)
{
    std::tm parts{};
    // gmtime_r fills the caller's struct, not a shared one, and returns null when the year does
    // not fit; the result is then empty.
    if (!gmtime_r(&utcSeconds, &parts))
        return utf8string();
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so 112 and 1 print as "2012-02".
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return utf8string(text);
}

utf8string getExecutableVersion()
{
    return utf8string();
}

utf8string getLanguage()
{
    // The source is copied under the lock but called after its release: the mutex is not
    // recursive, so a source that calls getLanguage or setLanguageSource would otherwise deadlock.
    LanguageSource source;
    {
        std::lock_guard<std::mutex> guard(languageLock());
        source = languageSource();
    }
    if (source) {
        std::optional<utf8string> language = source();
        if (language)
            return *language;
    }
    return utf8string("English");
}

void setLanguageSource(LanguageSource source)
{
    std::lock_guard<std::mutex> guard(languageLock());
    languageSource() = std::move(source);
}

// The game's branding and the analytics events are keyed to one locale whatever the user's
// environment says.
utf8string getLocaleCode()
{
    return utf8string("en_US");
}

utf8string getComputerName()
{
    char name[256] = {};
    // A truncated host name may come back unterminated; holding back the last byte of the zeroed
    // array guarantees the terminator.
    if (gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0')
        return utf8string("UNKNOWN");
    return utf8string(name);
}

int getOsName(utf8string* name, int* build)
{
    struct utsname system;
    if (uname(&system) != 0) {
        if (name)
            *name = "Unknown";
        if (build)
            *build = 0;
        // The same code as on success, so only the outputs reveal the failure.
        return kOsCodeBase;
    }
    if (name) {
        std::string text = distributionName();
        if (text.empty())
            text = system.sysname;
        text += std::string(" ") + system.release;
        *name = utf8string(text);
    }
    if (build)
        *build = kernelBuild(system.version);
    return kOsCodeBase;
}

int getCpuFeatures()
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx))
        return 0;
    char vendor[13] = {};
    // CPUID spreads the vendor text over EBX, EDX, ECX in that order; the thirteenth byte stays
    // zero as terminator. It must be copied before the next query overwrites the registers.
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    int flags = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        if (edx & (1u << 4))
            flags |= CpuTimeStampCounter;
        if (edx & (1u << 23))
            flags |= CpuMmx;
        if (edx & (1u << 25))
            flags |= CpuSse;
        if (edx & (1u << 26))
            flags |= CpuSse2;
    }
    if (std::string(vendor) == "AuthenticAMD" && __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx)) {
        // On AMD the extended leaf overrides leaf 1 for MMX, clearing the flag as well as setting
        // it.
        flags = (edx & (1u << 23)) ? (flags | CpuMmx) : (flags & ~CpuMmx);
        if (edx & (1u << 30))
            flags |= CpuAmd3DNowExt;
        if (edx & (1u << 31))
            flags |= CpuAmd3DNow;
    }
    return flags;
#else
    return 0;
#endif
}

int measureCpuSpeed()
{
    {
        std::ifstream in("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
        long long kHz = 0;
        // 3600000 kHz gives 3600. A missing, unreadable or non-positive value falls through to
        // /proc/cpuinfo.
        if (in >> kHz && kHz > 0)
            return static_cast<int>(kHz / 1000);
    }
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("cpu MHz", 0) != 0)
            continue;
        std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // atof skips the blanks after the colon; 2399.998 rounds to 2400, and an unparsable value
        // gives 0, which moves on to the next processor's line.
        double mhz = std::atof(line.c_str() + colon + 1);
        if (mhz > 0)
            return static_cast<int>(std::lround(mhz));
    }
    return 0;
}

int getDirectXVersion()
{
    return 0;
}

} // namespace Ovra
