// Message delivery: order across nested sends, and listeners added, removed or destroyed
// while a delivery runs.
#include "core/MessageSender.h"

#include "core/iMessageListener.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Log = std::vector<std::string>;

// Writes "name:id" to a log shared by several recorders, so one list shows the order of calls
// across listeners. The entry is written before the hook runs, so whatever the hook sends, adds or
// destroys comes after it.
class Recorder : public iMessageListener
{
public:
    Recorder(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}

    void onMessage(const Message& message) override
    {
        m_log.push_back(m_name + ":" + std::to_string(message.getId()));
        if (m_onMessage)
            m_onMessage(message);
    }

    std::function<void(const Message&)> m_onMessage;

private:
    std::string m_name;
    Log& m_log;
};

struct Payload : Interface
{
    int value = 0;
};

class MessageSenderTest : public ::testing::Test
{
protected:
    // The order of these members matters. The log is built before the recorders that keep a
    // reference to it and outlives them, and the recorders go before the sender, so a listener
    // still registered at the end leaves a sender that is still alive.
    Log m_log;
    MessageSender m_sender;
    Recorder m_a{"a", m_log};
    Recorder m_b{"b", m_log};
    Recorder m_c{"c", m_log};
};

TEST_F(MessageSenderTest, NestedSendIsDeliveredAfterEveryoneHasTheFirst)
{
    m_sender.addListener(&m_a);
    m_sender.addListener(&m_b);
    m_sender.addListener(&m_c);
    // Delivering 1 queues 2 and 3. When b hears 2, message 3 is already waiting, so 4 goes behind
    // it and the order is 1, 2, 3, 4, with all three listeners served before the next message
    // starts.
    m_a.m_onMessage = [&](const Message& m) {
        if (m.getId() == 1) {
            m_sender.send(Message(2));
            m_sender.send(Message(3));
        }
    };
    m_b.m_onMessage = [&](const Message& m) {
        if (m.getId() == 2)
            m_sender.send(Message(4));
    };
    m_sender.send(Message(1));
    EXPECT_EQ(m_log,
              (Log{"a:1", "b:1", "c:1", "a:2", "b:2", "c:2", "a:3", "b:3", "c:3", "a:4", "b:4", "c:4"}));
    EXPECT_FALSE(m_sender.isDelivering());
}

TEST_F(MessageSenderTest, CopiesShareThePayload)
{
    auto payload = std::make_shared<Payload>();
    m_sender.addListener(&m_a);
    m_a.m_onMessage = [&](const Message& m) {
        ASSERT_NE(m.getDataAs<Payload>(), nullptr);
        m.getDataAs<Payload>()->value = 5;
        // Asking for a type the payload does not have gives null rather than a wrongly cast
        // pointer.
        EXPECT_EQ(m.getDataAs<Recorder>(), nullptr);
    };
    m_sender.send(Message(9, payload));
    EXPECT_EQ(payload->value, 5);
    // The temporary message and the queued copy are both gone once the send statement ends, so
    // only the local pointer still owns the payload.
    EXPECT_EQ(payload.use_count(), 1);
}

TEST_F(MessageSenderTest, ListenerAddedDuringDeliveryHearsOnlyLaterSends)
{
    m_sender.addListener(&m_a);
    m_a.m_onMessage = [&](const Message& m) {
        if (m.getId() == 1) {
            m_sender.addListener(&m_b);
            // Message 2 is sent after b was added, yet it belongs to the same delivery, which ends
            // only when the queue is empty. So b first hears 3.
            m_sender.send(Message(2));
        }
    };
    m_sender.send(Message(1));
    EXPECT_EQ(m_log, (Log{"a:1", "a:2"}));
    m_log.clear();
    m_sender.send(Message(3));
    EXPECT_EQ(m_log, (Log{"a:3", "b:3"}));
}

TEST_F(MessageSenderTest, AddingTwiceKeepsOneEntry)
{
    m_sender.addListener(&m_a);
    m_sender.addListener(&m_a);
    // The hook repeats the add while a delivery runs, so the duplicate check must hold for
    // postponed adds too. A second entry would log "a:2" twice.
    m_a.m_onMessage = [&](const Message&) { m_sender.addListener(&m_a); };
    m_sender.send(Message(1));
    m_sender.send(Message(2));
    EXPECT_EQ(m_log, (Log{"a:1", "a:2"}));
    EXPECT_EQ(m_sender.getListenerCount(), 1);
}

TEST_F(MessageSenderTest, ListenerRemovedDuringDeliveryHearsTheRestOfIt)
{
    m_sender.addListener(&m_a);
    m_sender.addListener(&m_b);
    m_a.m_onMessage = [&](const Message& m) {
        if (m.getId() == 1) {
            m_sender.removeListener(&m_b);
            m_sender.send(Message(2));
        }
    };
    m_sender.send(Message(1));
    EXPECT_EQ(m_log, (Log{"a:1", "b:1", "a:2", "b:2"}));
    EXPECT_FALSE(m_sender.hasListener(&m_b));
    m_log.clear();
    m_sender.send(Message(3));
    EXPECT_EQ(m_log, (Log{"a:3"}));
}

TEST_F(MessageSenderTest, ListenerAddedAndRemovedInOneDeliveryStaysOut)
{
    m_sender.addListener(&m_a);
    m_a.m_onMessage = [&](const Message& m) {
        if (m.getId() == 1) {
            m_sender.addListener(&m_b);
            m_sender.removeListener(&m_b);
        }
    };
    m_sender.send(Message(1));
    // At the time of the removal b was only waiting to be added, so the removal has to win over
    // that earlier add.
    EXPECT_FALSE(m_sender.hasListener(&m_b));
    m_sender.removeListener(&m_c); // not registered: changes nothing
    EXPECT_EQ(m_sender.getListenerCount(), 1);
}

TEST_F(MessageSenderTest, ListenerDestroyedDuringDeliveryIsNeverCalledAgain)
{
    auto doomed = std::make_unique<Recorder>("d", m_log);
    auto lateAdded = std::make_unique<Recorder>("e", m_log);
    m_sender.addListener(&m_a);
    m_sender.addListener(doomed.get());
    m_sender.addListener(&m_b);
    // Unlike a removal, destruction takes effect at once: d misses even the rest of message 1. The
    // destroyed e was still a pending add, and applying it at the end would put a dangling pointer
    // in the list.
    m_a.m_onMessage = [&](const Message& m) {
        if (m.getId() == 1) {
            m_sender.send(Message(2));
            m_sender.addListener(lateAdded.get());
            lateAdded.reset();
            doomed.reset();
        }
    };
    m_sender.send(Message(1));
    EXPECT_EQ(m_log, (Log{"a:1", "b:1", "a:2", "b:2"}));
    EXPECT_EQ(m_sender.getListenerCount(), 2);
    m_log.clear();
    m_sender.send(Message(3));
    EXPECT_EQ(m_log, (Log{"a:3", "b:3"}));
}

TEST(MessageSenderLifetime, ListenerAndSenderMayEndInEitherOrder)
{
    Log log;
    auto listener = std::make_unique<Recorder>("a", log);
    {
        MessageSender first;
        first.addListener(listener.get());
        auto second = std::make_unique<MessageSender>();
        second->addListener(listener.get());
        // The listener is registered with both senders here. If it kept its reference to this one,
        // its own destructor would later reach into a destroyed sender.
        second.reset(); // the listener must forget it
        first.send(Message(1));
        listener.reset(); // and leave the first sender
        first.send(Message(2));
        EXPECT_EQ(first.getListenerCount(), 0);
    }
    EXPECT_EQ(log, (Log{"a:1"}));
}

} // namespace
} // namespace Ovra
