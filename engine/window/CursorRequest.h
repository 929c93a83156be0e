// CursorRequest: one owner's wish for a cursor type, pushed on and popped from the
// window's request lists.
#pragma once

namespace Ovra {

class GameWindow;

class CursorRequest
{
public:
    CursorRequest() = default;
    CursorRequest(int cursorType, const void* owner) : cursorType(cursorType), owner(owner) {}

    // Both do nothing without a window; neither looks at active.
    void push(GameWindow* window) const;
    void pop(GameWindow* window) const;
    // Push only when not active, then mark it active.
    void pushIfNotPushed(GameWindow* window);
    // Pop only when active, then mark it inactive.
    void popIfPushed(GameWindow* window);

    bool active = false;
    int cursorType = 0;
    const void* owner = nullptr;
};

} // namespace Ovra
