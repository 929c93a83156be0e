// iMessageListener: receives the messages of every MessageSender it is registered with.
#pragma once

#include "core/Message.h"
#include "core/OvVector.h"

namespace Ovra {

class MessageSender;

class iMessageListener
{
public:
    // Leaves every sender it is registered with; a delivery that is running skips it
    // from then on.
    virtual ~iMessageListener();

    virtual void onMessage(const Message& message) = 0;

protected:
    iMessageListener() = default;
    // A copy is registered nowhere.
    iMessageListener(const iMessageListener&) {}
    iMessageListener& operator=(const iMessageListener&) { return *this; }

private:
    friend class MessageSender;
    // Senders whose list or pending changes refer to this listener.
    OvVector<MessageSender*> m_senders;
};

} // namespace Ovra
