// EndLevelInfo: the record a finished shift leaves in the player profile. So far the score the
// next sub-level of the shift carries over; the rest comes with the end-of-shift bookkeeping.
#pragma once

namespace Cuv {

struct EndLevelInfo
{
    int score = 0;
};

} // namespace Cuv
