// Lifetimes of counted and weak node references.
#include "core/SmartPtr.h"
#include "core/WeakRef.h"

#include <gtest/gtest.h>

using namespace Ovra;

namespace {

// A node-like object that reports its own destruction.
struct Counted : iRefCountImpl
{
    explicit Counted(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~Counted() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    SmartPtr<Counted> child;
    int* m_destroyed;
};

struct Derived : Counted
{
    using Counted::Counted;
};

} // namespace

TEST(SmartPtr, LastReleaseDestroysTheObject)
{
    int destroyed = 0;
    auto* raw = new Counted(&destroyed);
    {
        SmartPtr<Counted> a(raw);
        SmartPtr<Counted> b = a;
        EXPECT_EQ(raw->getRefCount(), 2);
        a.reset();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(SmartPtr, SelfAssignmentKeepsTheCount)
{
    SmartPtr<Counted> a(new Counted);
    a = a.get();
    a = a;
    EXPECT_EQ(a->getRefCount(), 1);
}

TEST(SmartPtr, ReassigningToWhatTheOldObjectOwnsKeepsItAlive)
{
    int destroyed = 0;
    SmartPtr<Counted> parent(new Counted(&destroyed));
    parent->child = new Counted(&destroyed);
    // The parent dies in this assignment and releases its child; the child survives
    // because it was retained before the parent was released.
    parent = parent->child;
    EXPECT_EQ(destroyed, 1);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->getRefCount(), 1);
}

TEST(SmartPtr, DestructorInsideReleaseSeesThePointerEmpty)
{
    struct Watcher : iRefCountImpl
    {
        SmartPtr<Watcher>* holder = nullptr;
        bool* result = nullptr;
        ~Watcher() override { *result = !*holder; }
    };
    bool sawEmpty = false;
    SmartPtr<Watcher> p(new Watcher);
    p->holder = &p;
    p->result = &sawEmpty;
    p.reset();
    EXPECT_TRUE(sawEmpty);
}

TEST(SmartPtr, DynamicCastRetainsOnSuccessAndIsNullOnFailure)
{
    SmartPtr<Counted> base(new Derived);
    SmartPtr<Derived> derived = base.dynamicCast<Derived>();
    ASSERT_TRUE(derived);
    EXPECT_EQ(base->getRefCount(), 2);

    SmartPtr<Counted> plain(new Counted);
    EXPECT_FALSE(plain.dynamicCast<Derived>());
    EXPECT_EQ(plain->getRefCount(), 1);
    EXPECT_FALSE(dynamicCast<Derived>(plain.get()));
}

TEST(WeakRef, YieldsNullAfterTheLastStrongReferenceDrops)
{
    int destroyed = 0;
    SmartPtr<Counted> strong(new Counted(&destroyed));
    WeakRef<Counted> weak(strong);
    EXPECT_EQ(weak.lock(), strong);
    EXPECT_EQ(weak.get(), strong.get());

    strong.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(weak.lock());
    EXPECT_EQ(weak.get(), nullptr);
    // A copy of a dead reference shares the dead block and still names the object; the
    // block is freed by the last holder (checked by the leak checkers that run the tests).
    WeakRef<Counted> copy(weak);
    EXPECT_FALSE(copy.lock());
    weak.reset();
    EXPECT_FALSE(copy.lock());
}

TEST(WeakRef, LivenessBlockIsMadeOnlyOnRequestAndCountsItsHolders)
{
    SmartPtr<Counted> strong(new Counted);
    EXPECT_FALSE(strong->hasLivenessBlock());

    WeakRef<Counted> weak(strong);
    LivenessBlock* block = strong->getWeakCount();
    EXPECT_EQ(block->count, 2); // the node and one WeakRef

    weak.reset(strong.get()); // the same object again
    EXPECT_EQ(block->count, 2);

    WeakRef<Counted> second = weak;
    EXPECT_EQ(block->count, 3);
    second.reset();
    EXPECT_EQ(block->count, 2);
}

TEST(WeakRef, CopiesShareTheBlockAndCompareByIdentityAfterDeath)
{
    SmartPtr<Counted> strong(new Counted);
    Counted* raw = strong.get();
    LivenessBlock* block = strong->getWeakCount();
    WeakRef<Counted> first(strong);
    WeakRef<Counted> second;
    second = first;
    EXPECT_EQ(block->count, 3); // the object and two references

    strong.reset();
    EXPECT_TRUE(block->dead);
    EXPECT_EQ(block->count, 2);
    EXPECT_FALSE(first.lock());
    EXPECT_FALSE(second.lock());
    EXPECT_TRUE(first == raw);
    WeakRef<Counted> third(second);
    EXPECT_EQ(block->count, 3);
    EXPECT_TRUE(third.refersTo(raw));
}

TEST(WeakRef, LockingDuringDestructionYieldsNull)
{
    struct Watched : Counted
    {
        explicit Watched(bool* lockedInDestructor) : m_locked(lockedInDestructor) {}
        ~Watched() override { *m_locked = static_cast<bool>(self.lock()); }
        WeakRef<Counted> self;
        bool* m_locked;
    };
    bool locked = true;
    auto* watched = new Watched(&locked);
    watched->self = watched;
    SmartPtr<Counted>(watched).reset(); // the count is 0 while the destructor runs
    EXPECT_FALSE(locked);
}

TEST(WeakRef, UnownedLiveObjectCannotBeLocked)
{
    Counted local; // alive, but no SmartPtr holds it
    WeakRef<Counted> weak(&local);
    EXPECT_FALSE(weak.lock());
}

TEST(WeakRef, OutlivesTheObjectAndMovesWithoutCounting)
{
    WeakRef<Counted> moved;
    {
        SmartPtr<Counted> strong(new Counted);
        WeakRef<Counted> weak(strong);
        moved = std::move(weak);
        EXPECT_EQ(strong->getWeakCount()->count, 2);
        EXPECT_TRUE(moved.lock());
    }
    EXPECT_TRUE(moved.expired());
}
