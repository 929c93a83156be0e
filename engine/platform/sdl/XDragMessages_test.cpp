// The drag message screen's verdicts, message by message; the bare X server's window tests send
// such messages for real.
#include "platform/sdl/X11Functions.h"
#include "platform/sdl/XDragMessages.h"

#include "platform/sdl/XDisplayWatch.h"
#include "testing/XvfbTesting.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// Xlib's macros (None, Status, Bool) after the engine's headers.
#include <SDL2/SDL_syswm.h>

namespace Ovra {
namespace {

constexpr DragAtoms kAtoms{0x1a0, 0x1a1, 0x1a2, 0x1a3, 0x1b0};
// An atom no server made, and other types a source may offer.
constexpr long kUnmade = 0x7ffffff0;
constexpr long kImage = 0x1c0;
constexpr long kPlainText = 0x1b1;
constexpr long kSource = 0x2000003;
constexpr long kVersion5 = 5L << 24;

std::vector<long> values(const DragMessage& message)
{
    return {message.data, message.data + 5};
}

// A window that takes no drops does not advertise them, so no client that keeps to the protocol
// sends it a drag message; one that does would have SDL ask the server for the names of atoms
// that do not exist, and SDL crashes on the missing answer. Refused, whatever it carries.
TEST(XDragMessages, AWindowTakingNoDropsTakesNoDragMessage)
{
    struct Case
    {
        const char* what;
        DragMessage message;
        bool passes;
    };
    const Case cases[] = {
        {"enter with unmade types", {kAtoms.enter, {kSource, kVersion5, kUnmade, kUnmade + 1, kUnmade + 2}}, false},
        {"enter naming the source's list", {kAtoms.enter, {kSource, kVersion5 | 1, 0, 0, 0}}, false},
        {"enter offering files", {kAtoms.enter, {kSource, kVersion5, long(kAtoms.uriList), 0, 0}}, false},
        {"position", {kAtoms.position, {kSource, 0, (200L << 16) | 200, 0, 0}}, false},
        {"leave", {kAtoms.leave, {kSource, 0, 0, 0, 0}}, false},
        {"drop", {kAtoms.drop, {kSource, 0, 0, 0, 0}}, false},
        {"a window manager's message", {0x150, {0x151, 0, 0, 0, 0}}, true},
        {"a message of no type", {0, {kSource, 1, kUnmade, 0, 0}}, true},
    };
    for (const Case& c : cases) {
        DragMessage message = c.message;
        EXPECT_EQ(screenDragMessage(message, kAtoms, false), c.passes) << c.what;
        EXPECT_EQ(values(message), values(c.message)) << c.what << ": a message let through is left as it came";
    }
    // Before the display's atoms are known nothing is taken for a drag message.
    DragMessage untyped{0, {kSource, 1, kUnmade, 0, 0}};
    EXPECT_TRUE(screenDragMessage(untyped, DragAtoms{}, false));
}

// A window that takes files gets its drag messages; of the types an enter message offers only
// the file list is left, and never the source's own list, so SDL asks the server only for a
// name it is known to have.
TEST(XDragMessages, AWindowTakingFilesSeesOnlyTheFileList)
{
    const long files = long(kAtoms.uriList);
    const long text = kPlainText;
    struct Case
    {
        const char* what;
        DragMessage message;
        std::vector<long> seen;
    };
    const Case cases[] = {
        {"unmade types", {kAtoms.enter, {kSource, kVersion5, kUnmade, kUnmade + 1, kUnmade + 2}},
         {kSource, kVersion5, 0, 0, 0}},
        {"files after another type", {kAtoms.enter, {kSource, kVersion5, kImage, files, 0}},
         {kSource, kVersion5, 0, files, 0}},
        {"files after plain text, which the game does not take",
         {kAtoms.enter, {kSource, kVersion5 | 1, text, kUnmade, files}}, {kSource, kVersion5, 0, 0, files}},
        {"the source's list, which may name anything", {kAtoms.enter, {kSource, kVersion5 | 1, files, kImage, 0}},
         {kSource, kVersion5, files, 0, 0}},
        {"position, as it came", {kAtoms.position, {kSource, 0, (200L << 16) | 200, 0, kUnmade}},
         {kSource, 0, (200L << 16) | 200, 0, kUnmade}},
        {"leave, as it came", {kAtoms.leave, {kSource, 0, 0, 0, 0}}, {kSource, 0, 0, 0, 0}},
        {"drop, as it came", {kAtoms.drop, {kSource, 0, 1234, 0, 0}}, {kSource, 0, 1234, 0, 0}},
        {"another message, as it came", {0x150, {kSource, 1, kUnmade, 0, 0}}, {kSource, 1, kUnmade, 0, 0}},
    };
    for (const Case& c : cases) {
        DragMessage message = c.message;
        EXPECT_TRUE(screenDragMessage(message, kAtoms, true)) << c.what;
        EXPECT_EQ(message.type, c.message.type) << c.what;
        EXPECT_EQ(values(message), c.seen) << c.what;
    }
}

// The screen in SDL's own display on a server of the test's own, each case in a child process:
// a drag message SDL should not have seen crashes it, and a screen that calls itself overflows
// the stack.
class XDragMessagesOnAServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OVRA_START_XVFB(m_server, "320x200x24");
    }

    // In the child: SDL's video on the server and a hidden window of it; its X display and id.
    SDL_Window* openWindow(Display*& display, Window& id)
    {
        ::setenv("DISPLAY", m_server.display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        // With the game's X handlers: an error of SDL's on the message is logged, and SDL goes on.
        if (!startWatchedVideo())
            std::_Exit(2);
        SDL_Window* window = SDL_CreateWindow("drags", 0, 0, 100, 100, SDL_WINDOW_HIDDEN);
        const X11Window x11 = x11Window(window);
        if (!x11)
            std::_Exit(3);
        display = x11.display;
        id = x11.id;
        return window;
    }

    // Another client's enter message to the window, offering three types the server never made,
    // read into the window's display's queue (the other client's round trip has it sent, the
    // window's own has it read).
    static void queueEnterWithUnmadeTypes(Display* display, Window to)
    {
        Display* other = XOpenDisplay(nullptr);
        if (!other)
            std::_Exit(4);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = to;
        e.xclient.message_type = XInternAtom(other, "XdndEnter", False);
        e.xclient.format = 32;
        const long values[] = {0x2000003, 5L << 24, kUnmade, kUnmade + 1, kUnmade + 2};
        for (int i = 0; i < 5; ++i)
            e.xclient.data.l[i] = values[i];
        XSendEvent(other, to, False, NoEventMask, &e);
        XSync(other, False);
        XCloseDisplay(other);
        XSync(display, False);
        if (XEventsQueued(display, QueuedAlready) == 0)
            std::_Exit(5);
    }

    testing::XvfbServer m_server;
};

// A message read from the server before the screen went in (while SDL made the window) was
// converted unscreened: the screen removes it from the queue.
TEST_F(XDragMessagesOnAServer, AMessageQueuedBeforeTheScreenNeverReachesSDL)
{
    EXPECT_EXIT(
        {
            Display* display = nullptr;
            Window id = 0;
            SDL_Window* window = openWindow(display, id);
            queueEnterWithUnmadeTypes(display, id);
            screenDragMessages(window);
            SDL_PumpEvents();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Every window of the display is screened (the hardware check's and the game's): the second
// screening keeps Xlib's conversion found by the first, rather than calling itself for ever.
TEST_F(XDragMessagesOnAServer, ADisplayScreenedTwiceStillScreens)
{
    EXPECT_EXIT(
        {
            Display* display = nullptr;
            Window id = 0;
            SDL_Window* window = openWindow(display, id);
            SDL_Window* second = SDL_CreateWindow("second", 0, 0, 100, 100, SDL_WINDOW_HIDDEN);
            screenDragMessages(window);
            screenDragMessages(second);
            screenDragMessages(window);
            queueEnterWithUnmadeTypes(display, id);
            SDL_PumpEvents();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Ovra
