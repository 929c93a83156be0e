// The intrusive count and the liveness block of weak references.
#include "core/RefCountable.h"

#include <cstddef>
#include <new>

namespace Ovra {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer each block is an allocation of its own, so a use after release is
// caught.
LivenessBlock* makeBlock()
{
    return new LivenessBlock;
}
void freeBlock(LivenessBlock* block)
{
    delete block;
}
#else
// A walk over many weak references (the animation tree's property modifiers) reads one block
// per client: blocks come from slabs of their own, so blocks made together share cache lines
// instead of each taking a line between bigger allocations. Each thread keeps its own free
// list; slabs are kept for the life of the program.
union BlockSlot {
    LivenessBlock block;
    BlockSlot* next;
};
constexpr std::size_t kSlotsPerSlab = 512;
thread_local BlockSlot* t_freeSlots = nullptr;

LivenessBlock* makeBlock()
{
    if (!t_freeSlots) {
        auto* slab = static_cast<BlockSlot*>(::operator new(sizeof(BlockSlot) * kSlotsPerSlab));
        for (std::size_t i = 0; i + 1 < kSlotsPerSlab; ++i)
            slab[i].next = &slab[i + 1];
        slab[kSlotsPerSlab - 1].next = nullptr;
        t_freeSlots = slab;
    }
    BlockSlot* slot = t_freeSlots;
    t_freeSlots = slot->next;
    return ::new (&slot->block) LivenessBlock;
}
void freeBlock(LivenessBlock* block)
{
    auto* slot = reinterpret_cast<BlockSlot*>(block);
    slot->next = t_freeSlots;
    t_freeSlots = slot;
}
#endif

} // namespace

void releaseLivenessBlock(LivenessBlock* block)
{
    if (block && --block->count == 0)
        freeBlock(block);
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

void iRefCountImpl::releaseLast()
{
    if (m_liveness)
        m_liveness->held = false;
    delete this;
}

LivenessBlock* iRefCountImpl::getWeakCount()
{
    if (!m_liveness) {
        m_liveness = makeBlock();
        m_liveness->held = m_count > 0;
    }
    return m_liveness;
}

} // namespace Ovra
