// Intrusive reference counting for scene-graph nodes: a strong count in the object
// and a liveness block, made on first request, that weak references share and that
// outlives the object while any of them holds it.
#pragma once

namespace Ovra {

// Shared by the object and every WeakRef observing it; dead turns true when the
// object's destruction begins. held mirrors whether a SmartPtr holds the object (and is false
// from its destruction on), so a WeakRef tells whether it would lock from the block alone,
// without touching the object.
struct LivenessBlock
{
    int count = 1; // holders: the object itself plus each WeakRef
    bool dead = false;
    bool held = false;
};

class RefCountable
{
public:
    virtual ~RefCountable() = default;
    virtual bool isUnreferenced() const = 0;
    virtual void retain() = 0;
    virtual void release() = 0;
    virtual LivenessBlock* getWeakCount() = 0;
};

// Counts are plain integers: nodes are retained and released on the main thread only.
class iRefCountImpl : public RefCountable
{
public:
    iRefCountImpl() = default;
    // A copy is a new object: it starts unowned and unobserved.
    iRefCountImpl(const iRefCountImpl&) : iRefCountImpl() {}
    iRefCountImpl& operator=(const iRefCountImpl&) { return *this; }
    ~iRefCountImpl() override;

    bool isUnreferenced() const final { return m_count == 0; }
    void retain() final
    {
        if (m_count++ == 0 && m_liveness)
            m_liveness->held = true;
    }
    // Deletes the object when the last strong reference goes. Inline: the tree walks hold and
    // let go of every node they pass.
    void release() final
    {
        if (--m_count == 0)
            releaseLast();
    }
    LivenessBlock* getWeakCount() final;

    int getRefCount() const { return m_count; }
    bool hasLivenessBlock() const { return m_liveness != nullptr; }

private:
    void releaseLast();

    int m_count = 0;
    LivenessBlock* m_liveness = nullptr;
};

// Drops one hold on a liveness block, freeing it with the last one.
void releaseLivenessBlock(LivenessBlock* block);

} // namespace Ovra
