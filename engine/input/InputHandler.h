// InputHandler: queues the input messages the window sends and, once per frame,
// offers them to the input listeners of the node tree, top-most first, until one
// consumes each.
#pragma once

#include "core/Message.h"
#include "core/Mutex.h"
#include "core/OvVector.h"
#include "core/iMessageListener.h"
#include "loop/iTask.h"
#include "render/Lockable.h"

#include <atomic>
#include <deque>
#include <memory>

namespace Ovra {

class iInputWindow;
class iInputListener;
class iInputNode;

class InputHandler : public iMessageListener, public iTask
{
public:
    static constexpr const char* kTaskName = "InputHandler";

    // Neither the window nor the root is owned; either may be null.
    InputHandler(iInputWindow* window, iInputNode* root);
    ~InputHandler() override;
    InputHandler(const InputHandler&) = delete;
    InputHandler& operator=(const InputHandler&) = delete;

    // Queues input messages; any thread.
    void onMessage(const Message& message) override;
    // Delivers the queue to the listeners of this frame, then refreshes the cursor.
    void run(int ms) override;

    // Drops the messages queued and not delivered yet and ends every press: they were made
    // before a box of the game's closed (before it showed, or at it), for the game as it stood.
    // May be called while the queue is delivered; the delivery ends with the message it is at.
    void dropQueuedInput();

    // Registers a listener that is not a node; the first registered is asked first.
    void addGlobalListener(iInputListener* listener);
    void removeGlobalListener(iInputListener* listener);
    // resetInputState on every node below node (not node itself), depth first. Needs no
    // handler: the scene manager resets what it leaves with it.
    static void cancelInputStates(iInputNode* node);
    // A listener going away while a handler delivers is asked nothing more in that delivery.
    static void forgetDestroyedListener(iInputListener* listener);

    // While it is locked (a LockHolder on it, say) every incoming message is ignored.
    const std::shared_ptr<Lockable>& getInputLock() const { return m_inputLock; }

    void setWindow(iInputWindow* window) { m_window = window; }
    void setRoot(iInputNode* root) { m_root = root; }
    iInputWindow* getWindow() const { return m_window; }
    int getQueuedCount() const;
    float getLastMouseX() const { return m_lastMouseX; }
    float getLastMouseY() const { return m_lastMouseY; }
    // Whether the left button was pressed and not released yet, by the messages delivered so
    // far; a window that loses the focus ends the press.
    bool isLeftButtonDown() const { return m_leftButtonDown; }

private:
    void visit(iInputNode* node);
    void visitChildren(iInputNode* node);
    static void cancelSubtree(iInputNode* node);
    bool deliver(iInputListener* listener, const Message& message);

    iInputWindow* m_window;
    std::deque<Message> m_queue;
    std::unique_ptr<Mutex> m_mutex;
    std::shared_ptr<Lockable> m_inputLock;
    iInputNode* m_root;
    OvVector<iInputListener*> m_listeners;
    OvVector<iInputListener*> m_globalListeners;
    float m_lastMouseX = -10000.0f;
    float m_lastMouseY = -10000.0f;
    // Ended by a focus change, which may come from another thread.
    std::atomic<bool> m_leftButtonDown = false;
    // The handler that was delivering when this one began; deliveries nest when a listener
    // runs another handler.
    InputHandler* m_outerDelivery = nullptr;
};

} // namespace Ovra
