// Time stamps, language, locale and the machine's facts.
#include "platform/SystemInfo.h"

#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace Ovra {
namespace {

TEST(SystemInfo, TimeStampIsUtcWithZeroPaddedFields)
{
    std::tm parts{};
    parts.tm_year = 2012 - 1900;
    parts.tm_mon = 1;
    parts.tm_mday = 3;
    parts.tm_hour = 9;
    parts.tm_min = 5;
    parts.tm_sec = 7;
    EXPECT_EQ(formatTimeStamp(timegm(&parts)), "2012-02-03 09-05-07");
    EXPECT_EQ(getTimeStamp().byteLength(), 19);
}

TEST(SystemInfo, LanguageComesFromItsSourceOrIsEnglish)
{
    EXPECT_EQ(getLanguage(), "English");
    setLanguageSource([] { return std::optional<utf8string>(); });
    EXPECT_EQ(getLanguage(), "English");
    setLanguageSource([] { return std::optional<utf8string>("Deutsch"); });
    EXPECT_EQ(getLanguage(), "Deutsch");
    setLanguageSource(nullptr);
    EXPECT_EQ(getLanguage(), "English");
}

TEST(SystemInfo, LocaleCodeIsEnglishUsWhateverTheEnvironmentSays)
{
    struct Case
    {
        const char* all;
        const char* messages;
        const char* lang;
        const char* code;
    };
    // A German or Brazilian user gets the same splash logo and analytics locale as anyone else.
    const Case cases[] = {{"C", nullptr, "de_DE.UTF-8", "en_US"},     {nullptr, nullptr, nullptr, "en_US"},
                          {nullptr, nullptr, "de_DE.UTF-8", "en_US"}, {"", "fr_FR@euro", "de_DE", "en_US"},
                          {"POSIX", nullptr, nullptr, "en_US"},       {"pt_BR", nullptr, nullptr, "en_US"},
                          {"../../x", nullptr, nullptr, "en_US"}};
    for (const Case& c : cases) {
        testing::ScopedEnvironment all("LC_ALL", c.all);
        testing::ScopedEnvironment messages("LC_MESSAGES", c.messages);
        testing::ScopedEnvironment lang("LANG", c.lang);
        EXPECT_EQ(getLocaleCode(), c.code) << (c.all ? c.all : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(SystemInfo, MachineFactsHaveLinuxValues)
{
    utf8string computer = getComputerName();
    EXPECT_FALSE(computer.empty());
    EXPECT_LE(computer.length(), 255);

    utf8string name;
    int build = -1;
    EXPECT_EQ(getOsName(&name, &build), kOsCodeBase);
    EXPECT_FALSE(name.empty());
    EXPECT_GE(build, 0);
    EXPECT_EQ(getOsName(nullptr, nullptr), kOsCodeBase);

    EXPECT_EQ(getExecutableVersion(), "");
    EXPECT_EQ(getDirectXVersion(), 0);
    // MHz from the kernel: a plausible clock, or the documented 0 when the kernel names none
    // (as in some virtual machines). Where /proc/cpuinfo lists a clock, one is found.
    const int mhz = measureCpuSpeed();
    EXPECT_TRUE(mhz == 0 || (mhz >= 50 && mhz <= 10000)) << mhz;
    std::ifstream cpuinfo("/proc/cpuinfo");
    const std::string kernelFacts((std::istreambuf_iterator<char>(cpuinfo)),
                                  std::istreambuf_iterator<char>());
    if (kernelFacts.find("cpu MHz") != std::string::npos) {
        EXPECT_NE(mhz, 0);
    }
#if defined(__x86_64__)
    // Every x86-64 processor has these.
    int features = getCpuFeatures();
    EXPECT_EQ(features & (CpuMmx | CpuSse | CpuSse2 | CpuTimeStampCounter),
              CpuMmx | CpuSse | CpuSse2 | CpuTimeStampCounter);
#endif
}

} // namespace
} // namespace Ovra
