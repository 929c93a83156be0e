// Lifetimes of counted and weak node references.
#include "core/SmartPtr.h"
#include "core/WeakRef.h"

#include <gtest/gtest.h>

#include <vector>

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
    const SmartPtr<Counted>& same = a; // a self-assignment the compiler does not see as one
    a = same;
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
    weak.reset();
    EXPECT_FALSE(weak.lock());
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

TEST(WeakRef, CopiesOfALiveReferenceShareTheBlockAndCopiesOfADeadOneAreEmpty)
{
    SmartPtr<Counted> strong(new Counted);
    Counted* raw = strong.get();
    LivenessBlock* block = strong->getWeakCount();
    WeakRef<Counted> first(strong);
    WeakRef<Counted> second;
    second = first;
    EXPECT_EQ(block->count, 3); // the object and two references
    EXPECT_EQ(second.lock(), strong);

    strong.reset();
    EXPECT_TRUE(block->dead);
    EXPECT_EQ(block->count, 2);
    EXPECT_FALSE(first.lock());
    EXPECT_FALSE(second.lock());
    // The references themselves still know whom they named, for a node going away.
    EXPECT_TRUE(first == raw);
    EXPECT_TRUE(second.refersTo(raw));

    // Copies of the dead reference, by construction and by assignment, are empty and do not
    // hold the dead block; assigning one over a live reference empties it too.
    SmartPtr<Counted> other(new Counted);
    WeakRef<Counted> third(second);
    WeakRef<Counted> fourth(other);
    fourth = second;
    for (const WeakRef<Counted>* copy : {&third, &fourth}) {
        EXPECT_FALSE(copy->refersTo(raw));
        EXPECT_TRUE(copy->refersTo(nullptr));
        EXPECT_FALSE(copy->lock());
    }
    EXPECT_EQ(block->count, 2);
    EXPECT_EQ(other->getWeakCount()->count, 1);
}

TEST(WeakRef, CopyOfAReferenceToANodeBeingDestroyedIsEmpty)
{
    // While the destructor runs the count is zero: the node can no longer be locked, so a
    // copy made then observes nothing, while the reference itself still names the node.
    struct Watched : Counted
    {
        Watched(bool* copyEmpty, bool* selfNamed) : m_copyEmpty(copyEmpty), m_selfNamed(selfNamed) {}
        ~Watched() override
        {
            WeakRef<Counted> copy(self);
            *m_copyEmpty = copy.refersTo(nullptr);
            *m_selfNamed = self.refersTo(this);
        }
        WeakRef<Counted> self;
        bool* m_copyEmpty;
        bool* m_selfNamed;
    };
    bool copyEmpty = false;
    bool selfNamed = false;
    auto* node = new Watched(&copyEmpty, &selfNamed);
    node->self = node;
    SmartPtr<Counted>(node).reset();
    EXPECT_TRUE(copyEmpty);
    EXPECT_TRUE(selfNamed);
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

// isLive answers what lock would, without taking a reference: in every state of the object.
TEST(WeakRef, IsLiveAgreesWithLockInEveryState)
{
    WeakRef<Counted> empty;
    EXPECT_FALSE(empty.isLive());

    Counted local; // alive, but no SmartPtr holds it
    WeakRef<Counted> unowned(&local);
    EXPECT_FALSE(unowned.isLive());

    struct Watched : Counted
    {
        explicit Watched(bool* liveInDestructor) : m_live(liveInDestructor) {}
        ~Watched() override { *m_live = self.isLive(); }
        WeakRef<Counted> self;
        bool* m_live;
    };
    bool liveInDestructor = true;
    SmartPtr<Counted> strong(new Watched(&liveInDestructor));
    static_cast<Watched*>(strong.get())->self = strong.get();
    WeakRef<Counted> weak(strong);
    EXPECT_TRUE(weak.isLive());
    EXPECT_EQ(strong->getRefCount(), 1) << "no reference taken";
    strong.reset();
    EXPECT_FALSE(liveInDestructor);
    EXPECT_FALSE(weak.isLive());

    // Observed before any SmartPtr held it: live from the first hold on, through a second
    // hold and its release, until the last one goes.
    auto* late = new Counted;
    WeakRef<Counted> early(late);
    EXPECT_FALSE(early.isLive());
    SmartPtr<Counted> first(late);
    EXPECT_TRUE(early.isLive());
    EXPECT_EQ(early.lock(), first);
    SmartPtr<Counted> second(first);
    second.reset();
    EXPECT_TRUE(early.isLive());
    first.reset();
    EXPECT_FALSE(early.isLive());
    EXPECT_FALSE(early.lock());
}

// Blocks are handed out in slabs and reused: across several slabs, and again after all of
// them were given back, each reference follows its own object only.
TEST(WeakRef, ManyReferencesEachFollowTheirOwnObject)
{
    constexpr int kObjects = 1500;
    for (int round = 0; round < 2; ++round) {
        std::vector<SmartPtr<Counted>> strong;
        std::vector<WeakRef<Counted>> weak;
        for (int i = 0; i < kObjects; ++i) {
            strong.emplace_back(new Counted);
            weak.emplace_back(strong.back());
            ASSERT_EQ(strong.back()->getWeakCount()->count, 2);
        }
        for (int i = 0; i < kObjects; i += 2)
            strong[i].reset();
        for (int i = 0; i < kObjects; ++i)
            ASSERT_EQ(weak[i].isLive(), i % 2 == 1) << i;
        strong.clear();
        for (const WeakRef<Counted>& w : weak)
            ASSERT_FALSE(w.lock());
    }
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
