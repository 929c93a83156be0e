// MessageSender: delivers each message to its listeners in registration order; sends
// made during a delivery are queued behind it, list changes wait for its end.
#pragma once

#include "core/Message.h"
#include "core/OvVector.h"

#include <cstdint>
#include <deque>

namespace Ovra {

class iMessageListener;

// Main thread only; nothing is locked.
class MessageSender
{
public:
    MessageSender() = default;
    MessageSender(const MessageSender&) = delete;
    MessageSender& operator=(const MessageSender&) = delete;
    virtual ~MessageSender();

    // Appends the listener unless it is already there; during a delivery the change is
    // applied when the delivery ends, so the listener hears nothing of it.
    void addListener(iMessageListener* listener);
    // Removes the listener's first entry; during a delivery it still hears the rest of it
    // and is removed when it ends.
    void removeListener(iMessageListener* listener);

    // Queues a copy and, unless a delivery is running, delivers the queue oldest first.
    virtual void send(const Message& message);

    bool hasListener(const iMessageListener* listener) const;
    int getListenerCount() const;
    bool isDelivering() const { return m_depth > 0; }

private:
    friend class iMessageListener;

    enum PendingOp
    {
        PendingAdd = 1,
        PendingRemove = 2,
    };
    struct PendingChange
    {
        int32_t op;
        iMessageListener* listener;
    };

    void applyPending();
    void removeNullEntries();
    // Called by a listener's destructor.
    void forgetListener(iMessageListener* listener);
    // Keeps the listener's back-reference in step with the list and pending adds.
    void track(iMessageListener* listener);
    void untrackIfUnused(iMessageListener* listener);
    bool hasPendingAdd(const iMessageListener* listener) const;

    OvVector<iMessageListener*> m_listeners;
    OvVector<PendingChange> m_pending;
    int32_t m_depth = 0;
    std::deque<Message> m_queue;
    bool m_hasNullEntries = false;
};

} // namespace Ovra
