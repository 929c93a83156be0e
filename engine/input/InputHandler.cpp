// Queueing of input messages, the per-frame walk that orders the listeners, and
// delivery.
#include "input/InputHandler.h"

#include "core/ScopedLock.h"
#include "input/InputMessages.h"
#include "input/iInputListener.h"
#include "input/iInputNode.h"
#include "input/iInputWindow.h"

#include <algorithm>

namespace Ovra {

namespace {

// The handler whose listener list is being delivered to, on the main thread.
InputHandler* g_delivering = nullptr;

} // namespace

InputHandler::InputHandler(iInputWindow* window, iInputNode* root)
    : iTask(kTaskName), m_window(window), m_mutex(Mutex::create("InputHandler")),
      m_inputLock(std::make_shared<Lockable>()), m_root(root)
{
    m_listeners.reserve(64);
}

InputHandler::~InputHandler()
{
    // A global listener can outlive the handler. Its back pointer is cleared here, because
    // addGlobalListener calls through m_registeredWith when the listener moves to another handler.
    for (iInputListener* listener : m_globalListeners)
        listener->m_registeredWith = nullptr;
    // Takes this handler out of the chain of nested deliveries, which forgetDestroyedListener
    // follows. link points at the pointer that leads to the current handler, so the head and the
    // inner links are handled alike: with B running inside A, destroying A sets B's
    // m_outerDelivery to A's own outer handler.
    for (InputHandler** link = &g_delivering; *link; link = &(*link)->m_outerDelivery)
        if (*link == this) {
            *link = m_outerDelivery;
            break;
        }
}

void InputHandler::onMessage(const Message& message)
{
    // Messages that come while the lock is held are dropped, not kept for later, and activation
    // changes are dropped with them.
    if (m_inputLock->isLocked())
        return;
    ScopedLock lock(*m_mutex);
    const int32_t id = message.getId();
    switch (id) {
    case MsgMouseMoved:
        if (m_window && !m_window->isActive())
            return;
        m_queue.push_back(message);
        return;
    case MsgMouseLeftDown:
    case MsgMouseLeftUp:
    case MsgMouseMiddleDown:
    case MsgMouseMiddleUp:
    case MsgMouseRightDown:
    case MsgMouseRightUp:
    case MsgMouseWheel:
    case MsgMouseLeftWindow:
    case MsgTouchBegin:
    case MsgTouchMove:
    case MsgTouchEnd:
    case MsgScaleGesture:
    case MsgKeyDown:
    case MsgKeyUp:
    case MsgKeyChar:
        m_queue.push_back(message);
        return;
    case MsgActivationChanged: {
        const auto* active = message.getDataAs<TemplateMessageData<bool>>();
        if (!active)
            return;
        // Both losing and gaining the focus end the press, since the release may have gone to
        // another window.
        m_leftButtonDown = false;
        if (active->value) {
            cancelInputStates(m_root);
        } else {
            // Listeners see the mouse where it is, so hover states end cleanly.
            const PointF p = m_window ? m_window->getCursorPosition() : PointF{};
            // Put into the queue directly: the case for moves above would reject it, as the window
            // is already inactive.
            m_queue.emplace_back(MsgMouseMoved, std::make_shared<MouseMessageData>(p.x, p.y, 0, false));
        }
        return;
    }
    default:
        return;
    }
}

void InputHandler::run(int ms)
{
    // Held for the whole run, so messages from other threads wait until delivery is over. A
    // listener that sends from its callback locks it again on this thread, so the mutex must be
    // recursive.
    ScopedLock lock(*m_mutex);
    setBusy(true);
    m_listeners.clear();
    if (m_root)
        visit(m_root);
    // Added after the walk, so a modal node that clears the list can't remove them.
    for (iInputListener* listener : m_globalListeners)
        m_listeners.pushBack(listener);
    // The walk lists parents before children and lower siblings before higher ones, so the reverse
    // is the order of asking. For a dialog with a button, then an overlay, then global g, [dialog,
    // button, overlay, g] becomes g, overlay, button, dialog.
    std::reverse(m_listeners.begin(), m_listeners.end());

    m_lastMouseX = -10000.0f;
    m_lastMouseY = -10000.0f;
    m_outerDelivery = g_delivering;
    g_delivering = this;
    // Messages that listeners queue meanwhile are delivered in this same run, so a listener that
    // answers each message with a new one would keep the loop going.
    while (!m_queue.empty()) {
        // Taken off first: a listener may queue further messages while it is called.
        const Message message = m_queue.front();
        m_queue.pop_front();
        const int32_t id = message.getId();
        if (id == MsgMouseLeftDown || id == MsgMouseLeftUp)
            m_leftButtonDown = id == MsgMouseLeftDown;
        // Relies on the ids 1 to 7 being contiguous. The wheel, id 8, stays out because its record
        // has no position.
        if (id >= MsgMouseMoved && id <= MsgMouseRightUp) {
            if (const auto* mouse = message.getDataAs<MouseMessageData>()) {
                m_lastMouseX = mouse->x;
                m_lastMouseY = mouse->y;
            }
        }
        // Entries of departed listeners are set to null rather than erased, so the index stays
        // right while callbacks change the list.
        for (int i = 0; i < m_listeners.size(); ++i)
            if (m_listeners[i] && deliver(m_listeners[i], message))
                break;
    }

    g_delivering = m_outerDelivery;
    m_outerDelivery = nullptr;

    if (m_window) {
        m_window->updateCursor();
        m_window->animateCursor(ms);
    }
    // The list holds raw pointers, and forgetDestroyedListener reaches just the handlers that are
    // delivering, so nothing may stay in it between runs.
    m_listeners.clear();
    setBusy(false);
}

void InputHandler::dropQueuedInput()
{
    ScopedLock lock(*m_mutex);
    m_queue.clear();
    m_leftButtonDown = false;
    cancelInputStates(m_root);
}

void InputHandler::addGlobalListener(iInputListener* listener)
{
    if (!listener)
        return;
    if (listener->m_registeredWith && listener->m_registeredWith != this)
        listener->m_registeredWith->removeGlobalListener(listener);
    ScopedLock lock(*m_mutex);
    // Stored newest first, since run reverses the list. Adding a, then b gives [b, a], and a is
    // asked first. Adding a again gives [a, b], which moves it behind b.
    m_globalListeners.removeValue(listener);
    m_globalListeners.pushBack(listener);
    std::rotate(m_globalListeners.begin(), m_globalListeners.end() - 1, m_globalListeners.end());
    listener->m_registeredWith = this;
}

void InputHandler::removeGlobalListener(iInputListener* listener)
{
    ScopedLock lock(*m_mutex);
    if (m_globalListeners.removeValue(listener))
        listener->m_registeredWith = nullptr;
    // A listener that goes away during a delivery is asked nothing more.
    for (iInputListener*& entry : m_listeners)
        if (entry == listener)
            entry = nullptr;
}

void InputHandler::forgetDestroyedListener(iInputListener* listener)
{
    // Goes through every nested delivery, because the listener may also stand in the list of an
    // outer handler.
    for (InputHandler* handler = g_delivering; handler; handler = handler->m_outerDelivery)
        for (iInputListener*& entry : handler->m_listeners)
            if (entry == listener)
                entry = nullptr;
}

void InputHandler::cancelInputStates(iInputNode* node)
{
    if (!node)
        return;
    for (iInputNode* child = node->getFirstInputChild(); child; child = child->getNextInputSibling())
        if (child->mayTakeInput())
            cancelSubtree(child);
}

int InputHandler::getQueuedCount() const
{
    ScopedLock lock(*m_mutex);
    return static_cast<int>(m_queue.size());
}

void InputHandler::visit(iInputNode* node)
{
    // Ends any hover or press below a cut-off node, and adds none of its listeners to the list.
    if (node->isCutOffFromInput()) {
        cancelSubtree(node);
        return;
    }
    iInputListener* listener = node->getInputListener();
    if (!listener) {
        visitChildren(node);
        return;
    }
    // What was collected so far, ancestors included, is reset and dropped. Nodes visited later
    // still join and end up above the modal one.
    if (listener->modal) {
        for (iInputListener* earlier : m_listeners)
            earlier->resetInputState();
        m_listeners.clear();
    }
    if (listener->selfInputActive) {
        // A listener returned by two nodes is kept once, at its later place.
        m_listeners.removeValue(listener);
        m_listeners.pushBack(listener);
    }
    if (listener->childrenInputActive)
        visitChildren(node);
    else
        cancelInputStates(node);
}

void InputHandler::visitChildren(iInputNode* node)
{
    // A subtree without listeners or input states would be walked for nothing.
    for (iInputNode* child = node->getFirstInputChild(); child; child = child->getNextInputSibling())
        if (child->mayTakeInput())
            visit(child);
}

void InputHandler::cancelSubtree(iInputNode* node)
{
    node->cancelInputState();
    cancelInputStates(node);
}

// True ends the message's round. The record is null when the message carries another type, so
// listeners must check it. A new id needs a case both here and in onMessage.
bool InputHandler::deliver(iInputListener* listener, const Message& message)
{
    switch (message.getId()) {
    case MsgKeyDown:
        return listener->onKeyDown(message.getDataAs<KeyboardMessageData>());
    case MsgKeyUp:
        return listener->onKeyUp(message.getDataAs<KeyboardMessageData>());
    case MsgKeyChar:
        return listener->onChar(message.getDataAs<KeyboardMessageData>());
    case MsgMouseMoved:
        return listener->onMouseMoved(message.getDataAs<MouseMessageData>());
    case MsgMouseLeftDown:
        return listener->onMouseLeftDown(message.getDataAs<MouseMessageData>());
    case MsgMouseLeftUp:
        return listener->onMouseLeftUp(message.getDataAs<MouseMessageData>());
    case MsgMouseMiddleDown:
        return listener->onMouseMiddleDown(message.getDataAs<MouseMessageData>());
    case MsgMouseMiddleUp:
        return listener->onMouseMiddleUp(message.getDataAs<MouseMessageData>());
    case MsgMouseRightDown:
        return listener->onMouseRightDown(message.getDataAs<MouseMessageData>());
    case MsgMouseRightUp:
        return listener->onMouseRightUp(message.getDataAs<MouseMessageData>());
    case MsgMouseWheel:
        return listener->onScroll(message.getDataAs<ScrollMessageData>());
    case MsgMouseLeftWindow:
        return listener->onMouseLeaveWindow();
    case MsgTouchBegin:
        return listener->onTouch33(message.getDataAs<TouchMessageData>());
    case MsgTouchMove:
        return listener->onTouch34(message.getDataAs<TouchMessageData>());
    case MsgTouchEnd:
        return listener->onTouch35(message.getDataAs<TouchMessageData>());
    case MsgScaleGesture:
        return listener->onScale36(message.getDataAs<ScaleMessageData>());
    default:
        return false;
    }
}

} // namespace Ovra
