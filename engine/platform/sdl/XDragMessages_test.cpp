// The drag message screen's verdicts, message by message; the bare X server's window tests send
// such messages for real.
#include "platform/sdl/XDragMessages.h"

#include <gtest/gtest.h>

#include <vector>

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

} // namespace
} // namespace Ovra
