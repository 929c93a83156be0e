// Lock rules of Lockable, the read lock of LockHolder and the batch buffers' cursor.
#include "render/BatchBuffer.h"
#include "render/LockHolder.h"
#include "render/Lockable.h"

#include <gtest/gtest.h>

#include <memory>

namespace Ovra {
namespace {

// Checks the counting rules of Lockable, the scoped read lock built on them, and the cursor and
// memory rules of the batch buffers. CountingLockable counts calls to the doLock and doUnlock
// hooks, which shows that nested locks reach neither. Its refuse switch makes a first lock fail,
// so the tests can follow what LockHolder does without a lock.
class CountingLockable : public Lockable
{
public:
    int locks = 0;
    int unlocks = 0;
    bool refuse = false;

protected:
    // Refused attempts are counted too, because the counter moves before the answer.
    bool doLock(int) override
    {
        ++locks;
        return !refuse;
    }
    bool doUnlock() override
    {
        ++unlocks;
        return true;
    }
};

TEST(Lockable, CountsNestedLocksAndRefusesWriteOnReadLock)
{
    CountingLockable object;
    EXPECT_FALSE(object.lock(0));
    EXPECT_TRUE(object.lock(Lockable::LockRead));
    EXPECT_FALSE(object.lock(Lockable::LockWrite)) << "a write request on a read lock is refused";
    EXPECT_EQ(object.getLockCount(), 1);
    EXPECT_TRUE(object.lock(Lockable::LockRead));
    EXPECT_EQ(object.getLockCount(), 2);
    EXPECT_TRUE(object.unlock());
    EXPECT_TRUE(object.unlock());
    EXPECT_EQ(object.locks, 1);
    EXPECT_EQ(object.unlocks, 1);

    EXPECT_TRUE(object.lock(Lockable::LockWrite));
    EXPECT_TRUE(object.lock(Lockable::LockRead)) << "a read on a write lock is granted and counted";
    EXPECT_EQ(object.getLockCount(), 2);
    // The flags stay those of the first lock; a nested read is not merged in.
    EXPECT_EQ(object.getLockFlags(), Lockable::LockWrite);
    object.unlock();
    object.unlock();

    EXPECT_TRUE(object.unlock()) << "unlocking what is not locked";
    EXPECT_EQ(object.getLockCount(), 0);
    EXPECT_EQ(object.unlocks, 2);

    object.refuse = true;
    EXPECT_FALSE(object.lock(Lockable::LockRead));
    EXPECT_EQ(object.getLockCount(), 0);
}

TEST(LockHolder, HoldsAReadLockUntilReleased)
{
    auto object = std::make_shared<CountingLockable>();
    {
        LockHolder holder(object);
        EXPECT_TRUE(holder.isHeld());
        EXPECT_EQ(object->getLockFlags(), Lockable::LockRead);
        EXPECT_EQ(object->getLockCount(), 1);
    }
    EXPECT_EQ(object->getLockCount(), 0);

    object->lock(Lockable::LockRead);
    // Refusing now does not affect the nested holder: the count is already 1, so its lock only
    // counts and never asks doLock.
    object->refuse = true;
    {
        LockHolder nested(object);
        EXPECT_TRUE(nested.isHeld());
        nested.release();
        nested.release();
        EXPECT_EQ(object->getLockCount(), 1) << "a second release unlocks nothing more";
    }
    object->unlock();

    LockHolder refused(object);
    EXPECT_FALSE(refused.isHeld());
    refused.release();
    // The two unlocks are the first holder's and the explicit one above.
    EXPECT_EQ(object->unlocks, 2) << "a lock that was never taken is not given back";

    LockHolder empty(nullptr);
    EXPECT_TRUE(empty.isHeld());
}

TEST(BatchBuffer, DiscardLockRewindsTheCursorAndReleaseStopsLocks)
{
    VertexBuffer vertices(8);
    IndexBuffer indices(12);
    EXPECT_EQ(vertices.getStride(), 20);
    EXPECT_EQ(vertices.getByteSize(), 8 * 20);
    EXPECT_EQ(indices.getStride(), 2);

    EXPECT_EQ(vertices.getData(), nullptr) << "no memory unless locked";
    // A plain write lock keeps the cursor at 5, so writing can continue there; adding LockDiscard
    // sends it back to 0.
    vertices.setCursor(5);
    ASSERT_TRUE(vertices.lock(Lockable::LockWrite));
    EXPECT_EQ(vertices.getCursor(), 5);
    EXPECT_NE(vertices.vertices(), nullptr);
    vertices.unlock();
    ASSERT_TRUE(vertices.lock(Lockable::LockWrite | Lockable::LockDiscard));
    EXPECT_EQ(vertices.getCursor(), 0);

    // The discard lock is still held here, so release has a level to drop.
    vertices.release();
    EXPECT_EQ(vertices.getLockCount(), 0) << "release unlocks first";
    EXPECT_FALSE(vertices.lock(Lockable::LockWrite));
}

} // namespace
} // namespace Ovra
