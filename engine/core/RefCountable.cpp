// The intrusive count and the liveness block of weak references.
#include "core/RefCountable.h"

namespace Ovra {

void releaseLivenessBlock(LivenessBlock* block)
{
    if (block && --block->count == 0)
        delete block;
}

iRefCountImpl::~iRefCountImpl()
{
    if (m_liveness) {
        m_liveness->dead = true;
        releaseLivenessBlock(m_liveness);
        m_liveness = nullptr;
    }
}

void iRefCountImpl::release()
{
    if (--m_count == 0)
        delete this;
}

LivenessBlock* iRefCountImpl::getWeakCount()
{
    if (!m_liveness)
        m_liveness = new LivenessBlock;
    return m_liveness;
}

} // namespace Ovra
