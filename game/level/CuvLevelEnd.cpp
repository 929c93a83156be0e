// CuvLevel at the end of a shift: the shift's result in the player profile, the counters the
// analytics report, and the table queries that size and seat customer groups.
#include "level/CuvLevel.h"

namespace Cuv {

void CuvLevel::incCheckoutCount(int mood)
{
    switch (mood) {
    case 4:
        ++m_checkoutEcstaticCount;
        break;
    case 3:
        ++m_checkoutHappyCount;
        break;
    case 2:
        ++m_checkoutNeutralCount;
        break;
    case 1:
        ++m_checkoutAnnoyedCount;
        break;
    case 0:
        ++m_checkoutAngryCount;
        break;
    default:
        break;
    }
}

} // namespace Cuv
