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
        m_liveness->held = false;
        releaseLivenessBlock(m_liveness);
        m_liveness = nullptr;
    }
}

void iRefCountImpl::release()
{
    if (--m_count == 0) {
        if (m_liveness)
            m_liveness->held = false;
        delete this;
    }
}

LivenessBlock* iRefCountImpl::getWeakCount()
{
    if (!m_liveness) {
        m_liveness = new LivenessBlock;
        m_liveness->held = m_count > 0;
    }
    return m_liveness;
}

} // namespace Ovra
