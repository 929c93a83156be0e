// WeekTable: what the playtest's week came to, a row per day played, and the table it prints.
#pragma once

#include <string>
#include <vector>

namespace Cuv {

struct DayResult
{
    int day = 0;
    int difficulty = 1; // 0 easy, 1 normal, 2 hard
    int score = 0, target = 0, expert = 0;
    bool won = false;
    // Guests whose group paid, and guests who went without paying (angry, or never seated).
    int served = 0, leftUnserved = 0;
    // The try this row is (1 the first; a lost day is played again).
    int attempt = 1;
};

const char* difficultyName(int difficulty);

// The header and one line per row, columns lined up.
std::string formatWeekTable(const std::vector<DayResult>& rows);

} // namespace Cuv
