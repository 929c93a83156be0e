// The bundled week played by the skilled player at normal, headless: every day is won at the
// first try, the last one with the week's announcement, and nothing a script does fails on
// the way. The table is printed for the log.
#include "playtest/PlaytestApp.h"

#include "platform/SingleInstance.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace Cuv {
namespace {

using WeekPlaytest = Ovra::testing::ApplicationTest;

TEST_F(WeekPlaytest, AtNormalEveryDayIsWonAtTheFirstTry)
{
    Ovra::testing::TempFolder runtime;
    Ovra::SingleInstanceGuard::setRuntimeFolderOverride(Ovra::utf8string(runtime.path()));
    const WeekRun week = playWeek(1, 20261214, 3, 0, OVRA_SOURCE_DIR "/data");
    Ovra::SingleInstanceGuard::setRuntimeFolderOverride(Ovra::utf8string());
    const std::string table = formatWeekTable(week.days);
    std::printf("%s", table.c_str());

    EXPECT_EQ(week.failure, "");
    ASSERT_EQ(week.days.size(), 4u) << table;
    for (size_t i = 0; i < week.days.size(); ++i) {
        const DayResult& day = week.days[i];
        EXPECT_EQ(day.day, static_cast<int>(i) + 1) << table;
        EXPECT_TRUE(day.won) << "day " << day.day << " lost\n" << table;
        EXPECT_GT(day.served, 0) << table;
    }
}

} // namespace
} // namespace Cuv
