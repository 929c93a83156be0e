// The message ids of the window, of input and of the renderer, and the records that
// input messages carry.
#pragma once

#include "core/MessageData.h"
#include "core/OvVector.h"
#include "core/Point.h"
#include "core/utf8string.h"

#include <cstdint>

namespace Ovra {

enum InputMessageId : int32_t
{
    MsgMouseMoved = 1,
    MsgMouseLeftDown = 2,
    MsgMouseLeftUp = 3,
    MsgMouseMiddleDown = 4,
    MsgMouseMiddleUp = 5,
    MsgMouseRightDown = 6,
    MsgMouseRightUp = 7,
    MsgMouseWheel = 8,
    MsgMouseLeftWindow = 9,
    MsgTouchBegin = 33,
    MsgTouchMove = 34,
    MsgTouchEnd = 35,
    MsgScaleGesture = 36,
    MsgKeyDown = 258,
    MsgKeyUp = 260,
    MsgKeyChar = 261,
    MsgFullscreenChanged = 514,
    MsgMinimizedChanged = 517,
    MsgActivationChanged = 518,
    MsgWindowRestored = 519,
    MsgSessionLocked = 520,
    MsgSessionUnlocked = 521,
    MsgSessionLogon = 522,
    MsgSessionLogoff = 523,
    MsgCursorChanged = 524,
    MsgCloseRequested = 1026,
    MsgCopyData = 1027,
    MsgSecondInstance = 1028,
    MsgFilesDropped = 1281,
    MsgPausePressed = 1537,
    MsgFrameClicked = 1538,
    MsgFramePresented = 1794,
};

// Bits of MouseMessageData::buttons.
enum MouseButtonBits
{
    MouseLeft = 1,
    MouseRight = 2,
    MouseMiddle = 4,
    MouseShift = 8,
    MouseControl = 16,
};

// A mouse position in game units with the buttons and modifiers held.
class MouseMessageData : public Interface, public PointF
{
public:
    MouseMessageData() = default;
    MouseMessageData(float x, float y, int buttons, bool doubleClick)
        : PointF{x, y}, buttons(buttons), doubleClick(doubleClick)
    {}

    int buttons = 0;
    bool doubleClick = false;
};

// Wheel movement in notches, positive away from the user.
class ScrollMessageData : public Interface
{
public:
    ScrollMessageData() = default;
    explicit ScrollMessageData(float delta)
        : delta(delta), magnitude(delta < 0 ? -delta : delta), forward(delta >= 0)
    {}

    float delta = 0;
    float magnitude = 0;
    bool forward = true;
};

// A key as the engine names it: the character typed or carried by the key, its
// lower-case UTF-8 text and its KeyCode (0 for letters and digits).
struct KeyStroke
{
    int character = 0;
    utf8string text;
    int keyCode = 0;
};

// Where a key with a left and a right twin sits.
enum KeyLocation
{
    KeyLocationNone = 0,
    KeyLocationLeft = 1,
    KeyLocationRight = 2,
};

class KeyboardMessageData : public Interface, public KeyStroke
{
public:
    bool repeat = false;
    int location = KeyLocationNone;
    // The KeyCode naming the exact key (left or right Shift, say).
    int specificKey = 0;
};

// Dropped paths and the drop point in window pixels after the letterbox transform.
class DragDropMessageData : public TemplateMessageData<OvVector<utf8string>>
{
public:
    const OvVector<utf8string>& files() const { return value; }

    float x = 0;
    float y = 0;
};

// Records of the touch and gesture ids; nothing sends them, the handler routes them.
class TouchMessageData : public Interface
{};

class ScaleMessageData : public Interface
{};

} // namespace Ovra
