// Message delivery: the queue that keeps nested sends in order and the deferred list changes.
#include "core/MessageSender.h"

#include "core/iMessageListener.h"

namespace Ovra {

// Delivers messages to listeners in list order, one message at a time. A send made from inside a
// listener joins the queue, and the outermost send works the queue off. Listener changes asked for
// meanwhile wait in a pending list until the queue is empty. Sender and listener record each
// other, so the destructor removes this sender from the listeners in the list and from those in
// pending changes.
MessageSender::~MessageSender()
{
    for (iMessageListener* listener : m_listeners)
        if (listener)
            listener->m_senders.removeValue(this);
    for (const PendingChange& change : m_pending)
        if (change.listener)
            change.listener->m_senders.removeValue(this);
}

void MessageSender::addListener(iMessageListener* listener)
{
    if (!listener)
        return;
    if (m_depth > 0) {
        m_pending.pushBack({PendingAdd, listener});
        // Linked back at once, although the add itself waits, so the listener already knows this
        // sender while the change is pending.
        track(listener);
        return;
    }
    if (m_listeners.contains(listener))
        return;
    m_listeners.pushBack(listener);
    track(listener);
}

void MessageSender::removeListener(iMessageListener* listener)
{
    if (!listener)
        return;
    if (m_depth > 0) {
        // A listener added earlier in this delivery is in pending only; its removal
        // must still win over that add.
        if (m_listeners.contains(listener) || hasPendingAdd(listener))
            m_pending.pushBack({PendingRemove, listener});
        return;
    }
    if (m_listeners.removeValue(listener))
        untrackIfUnused(listener);
}

void MessageSender::send(const Message& message)
{
    m_queue.push_back(message);
    // A nested call ends here: its message is delivered after the current one has gone through the
    // whole list.
    if (m_depth > 0)
        return;
    ++m_depth;
    while (!m_queue.empty()) {
        // Nested sends append to the queue while this reference is in use, so the queue's
        // container must keep references to its front valid across push_back.
        const Message& current = m_queue.front();
        // The list only changes length when no delivery runs, so indexes stay valid; a
        // destroyed listener's entry is nulled in place.
        for (int i = 0; i < m_listeners.size(); ++i) {
            iMessageListener* listener = m_listeners[i];
            if (!listener) {
                m_hasNullEntries = true;
                continue;
            }
            listener->onMessage(current);
        }
        m_queue.pop_front();
    }
    --m_depth;
    if (m_depth == 0) {
        applyPending();
        removeNullEntries();
    }
}

// Looks at the current list: a pending add does not count yet, and a pending removal still does.
bool MessageSender::hasListener(const iMessageListener* listener) const
{
    for (const iMessageListener* entry : m_listeners)
        if (entry && entry == listener)
            return true;
    return false;
}

int MessageSender::getListenerCount() const
{
    int count = 0;
    for (const iMessageListener* entry : m_listeners)
        if (entry)
            ++count;
    return count;
}

void MessageSender::applyPending()
{
    OvVector<PendingChange> pending;
    pending.swap(m_pending);
    for (const PendingChange& change : pending) {
        if (!change.listener)
            continue;
        // Changes run in the order they were asked for, so the last one wins. Add then remove
        // leaves the listener out; remove then add moves it to the end of the list.
        if (change.op == PendingAdd) {
            if (!m_listeners.contains(change.listener))
                m_listeners.pushBack(change.listener);
        } else {
            m_listeners.removeValue(change.listener);
        }
    }
    // Runs after all changes, so a listener removed and added again keeps its link. The swap has
    // emptied m_pending, so the final list decides.
    for (const PendingChange& change : pending)
        if (change.listener)
            untrackIfUnused(change.listener);
}

void MessageSender::removeNullEntries()
{
    if (!m_hasNullEntries)
        return;
    m_listeners.removeAllValues(nullptr);
    m_hasNullEntries = false;
}

// Clears this sender's entries for the listener but leaves the listener's own m_senders as it is,
// so the caller has to deal with that side.
void MessageSender::forgetListener(iMessageListener* listener)
{
    for (PendingChange& change : m_pending)
        if (change.listener == listener)
            change.listener = nullptr;
    if (m_depth > 0) {
        for (iMessageListener*& entry : m_listeners) {
            if (entry == listener) {
                entry = nullptr;
                m_hasNullEntries = true;
            }
        }
        return;
    }
    m_listeners.removeAllValues(listener);
}

void MessageSender::track(iMessageListener* listener)
{
    if (!listener->m_senders.contains(this))
        listener->m_senders.pushBack(this);
}

void MessageSender::untrackIfUnused(iMessageListener* listener)
{
    if (!m_listeners.contains(listener) && !hasPendingAdd(listener))
        listener->m_senders.removeValue(this);
}

bool MessageSender::hasPendingAdd(const iMessageListener* listener) const
{
    for (const PendingChange& change : m_pending)
        if (change.op == PendingAdd && change.listener == listener)
            return true;
    return false;
}

} // namespace Ovra
