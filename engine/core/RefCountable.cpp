// The intrusive count and the liveness block of weak references.
#include "core/RefCountable.h"

#include <atomic>
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace Ovra {

namespace {

// A walk over many weak references (the animation tree's property modifiers) reads one block
// per client: blocks come from slabs of their own, so blocks made together share cache lines
// instead of each taking a line between bigger allocations. Each thread keeps its own free
// list; slabs are kept for the life of the program.
//
// Under AddressSanitizer a free slot is poisoned, so a use of a released block is caught as it
// would be with an allocation of its own: only the free list's link is unpoisoned, and only
// while it is read or written. There released slots also join the end of the list, and a new
// slab is taken while half a slab or less is free, so a released slot stays poisoned while at
// least that many blocks are handed out, as the sanitizer's own quarantine keeps a freed
// allocation.
union BlockSlot {
    LivenessBlock block;
    BlockSlot* next;
};
constexpr std::size_t kSlotsPerSlab = 512;
thread_local BlockSlot* t_freeSlots = nullptr;

// Every slab is chained from here, so that a leak checker finds each one reachable: also the
// slabs of threads that have ended, and those whose free slots are poisoned (a checker does not
// follow pointers kept in poisoned memory).
struct Slab
{
    Slab* previous;
    BlockSlot slots[kSlotsPerSlab];
};
std::atomic<Slab*> g_slabs{nullptr};

BlockSlot* newSlab()
{
    auto* slab = static_cast<Slab*>(::operator new(sizeof(Slab)));
    BlockSlot* slots = slab->slots;
    for (std::size_t i = 0; i + 1 < kSlotsPerSlab; ++i)
        slots[i].next = &slots[i + 1];
    slots[kSlotsPerSlab - 1].next = nullptr;
    slab->previous = g_slabs.load(std::memory_order_relaxed);
    while (!g_slabs.compare_exchange_weak(slab->previous, slab, std::memory_order_release,
                                          std::memory_order_relaxed)) {
    }
    return slots;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kQuarantineSlots = kSlotsPerSlab / 2;
thread_local BlockSlot* t_lastFreeSlot = nullptr;
thread_local std::size_t t_freeCount = 0;

void setLink(BlockSlot* slot, BlockSlot* next)
{
    __asan_unpoison_memory_region(&slot->next, sizeof(slot->next));
    slot->next = next;
    __asan_poison_memory_region(&slot->next, sizeof(slot->next));
}
BlockSlot* readLink(BlockSlot* slot)
{
    __asan_unpoison_memory_region(&slot->next, sizeof(slot->next));
    BlockSlot* next = slot->next;
    __asan_poison_memory_region(&slot->next, sizeof(slot->next));
    return next;
}
// Appends the slots from first to last, already linked and poisoned.
void appendFreeSlots(BlockSlot* first, BlockSlot* last, std::size_t count)
{
    if (t_lastFreeSlot)
        setLink(t_lastFreeSlot, first);
    else
        t_freeSlots = first;
    t_lastFreeSlot = last;
    t_freeCount += count;
}
BlockSlot* takeFreeSlot()
{
    if (t_freeCount <= kQuarantineSlots) {
        BlockSlot* slab = newSlab();
        __asan_poison_memory_region(slab, sizeof(BlockSlot) * kSlotsPerSlab);
        appendFreeSlots(slab, &slab[kSlotsPerSlab - 1], kSlotsPerSlab);
    }
    BlockSlot* slot = t_freeSlots;
    t_freeSlots = readLink(slot);
    if (!t_freeSlots)
        t_lastFreeSlot = nullptr;
    --t_freeCount;
    __asan_unpoison_memory_region(slot, sizeof(BlockSlot));
    return slot;
}
void giveBackSlot(BlockSlot* slot)
{
    __asan_poison_memory_region(slot, sizeof(BlockSlot));
    setLink(slot, nullptr);
    appendFreeSlots(slot, slot, 1);
}
#else
BlockSlot* takeFreeSlot()
{
    if (!t_freeSlots)
        t_freeSlots = newSlab();
    BlockSlot* slot = t_freeSlots;
    t_freeSlots = slot->next;
    return slot;
}
void giveBackSlot(BlockSlot* slot)
{
    slot->next = t_freeSlots;
    t_freeSlots = slot;
}
#endif

LivenessBlock* makeBlock()
{
    return ::new (&takeFreeSlot()->block) LivenessBlock;
}
void freeBlock(LivenessBlock* block)
{
    giveBackSlot(reinterpret_cast<BlockSlot*>(block));
}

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
