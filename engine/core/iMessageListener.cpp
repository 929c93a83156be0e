// iMessageListener: leaving every sender when destroyed.
#include "core/iMessageListener.h"

#include "core/MessageSender.h"

namespace Ovra {

iMessageListener::~iMessageListener()
{
    OvVector<MessageSender*> senders;
    senders.swap(m_senders);
    for (MessageSender* sender : senders)
        sender->forgetListener(this);
}

} // namespace Ovra
