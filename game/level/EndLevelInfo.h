// EndLevelInfo: the record a finished shift leaves in the player profile, for the day-end
// screen and the next sub-level of the shift, which carries its score over.
#pragma once

namespace Cuv {

struct EndLevelInfo
{
    int room = 0;
    int shift = 0;
    int subLevel = 0;
    int score = 0;
    int targetScore = 0;
    int expertScore = 0;
    // The player's money before this shift's decoration reward.
    int money = 0;
    // Winning this shift opened a further shift or room.
    bool unlockedNew = false;
    bool foundMouse = false;

    bool isCompleted() const { return score >= targetScore; }
    bool isExpert() const { return score >= expertScore; }
};

} // namespace Cuv
