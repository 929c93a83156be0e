// WeekTable: the playtest's table.
#include "playtest/WeekTable.h"

#include <cstdio>

namespace Cuv {

// Turns the days played into a fixed-width text table, a header and then one formatted line per
// row, with a difficulty outside 0 to 2 shown as "?".
const char* difficultyName(int difficulty)
{
    switch (difficulty) {
    case 0:
        return "easy";
    case 1:
        return "normal";
    case 2:
        return "hard";
    default:
        return "?";
    }
}

std::string formatWeekTable(const std::vector<DayResult>& rows)
{
    std::string text = "day  difficulty  try  score  target  expert  reached  result  served  left unserved\n";
    // Widths are minimums, so big numbers push a line out; even with every 32-bit int at its
    // longest a line is 121 characters.
    char line[160];
    for (const DayResult& row : rows) {
        // Expert outranks target whatever the result column says. Without the check for zero, a
        // day with no expert score would read "expert" at a score of 0.
        const char* reached = row.score >= row.expert && row.expert > 0 ? "expert" : row.won ? "target" : "-";
        std::snprintf(line, sizeof line, "%3d  %-10s  %3d  %5d  %6d  %6d  %-7s  %-6s  %6d  %13d\n", row.day,
                      difficultyName(row.difficulty), row.attempt, row.score, row.target, row.expert, reached,
                      row.won ? "won" : "lost", row.served, row.leftUnserved);
        text += line;
    }
    return text;
}

} // namespace Cuv
