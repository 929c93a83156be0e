// Assertions: the one engine macro that reports a broken invariant and refuses the
// operation, the report it builds, and the hook through which the report is shown.
#pragma once

#include "core/utf8string.h"

#include <functional>

namespace Ovra {

// What the assertion dialog shows. Built by makeAssertionReport, so no text is empty
// and every line break is CR LF.
struct AssertionReport
{
    utf8string text;
    utf8string expression;
    utf8string file;
    int line = 0;
    utf8string function;
    utf8string log;
};

// Answers of the assertion dialog.
enum AssertionChoice
{
    AssertDebug = 200, // also the answer when the dialog is closed
    AssertIgnore = 201,
    AssertIgnoreForever = 202,
    AssertExit = 203,
};

// Empty texts become "None specified"; "\n" becomes "\r\n" without doubling existing ones.
AssertionReport makeAssertionReport(const utf8string& text, const utf8string& expression,
                                    const utf8string& file, int line, const utf8string& function);

// The six lines placed on the clipboard: "Text: ...", "Expression: ...", "File: ...",
// "Line: ...", "Function: ...", "Log: ...".
utf8string formatAssertionClipboardText(const AssertionReport& report);

// The plain form shown when no dialog can be opened: text, expression, "file:line: (function)".
utf8string formatAssertionMessage(const AssertionReport& report);

// Shows a report and answers an AssertionChoice. The platform layer installs one; an
// empty dialog restores the default, which logs the report and answers AssertDebug.
using AssertionDialog = std::function<int(const AssertionReport& report)>;
void setAssertionDialog(AssertionDialog dialog);

// The manifest's "suppressAssert": while on, assertions show nothing.
void setSuppressAssert(bool suppress);
bool isAssertSuppressed();

// Set by "Ignore Forever"; the program never clears it. Tests reset it between cases.
bool isAssertIgnoredForever();
void resetAssertIgnoredForeverForTesting();

// Shows the report (unless suppressed) and acts on the answer: true for Debug and any
// unexpected answer, false for Ignore and Ignore Forever; Exit ends the process with 1.
bool reportAssertion(const utf8string& file, const utf8string& function, const utf8string& expression,
                     const utf8string& text, int line);

// What the macro calls: nothing at all once "Ignore Forever" was chosen.
void assertionFailed(const char* expression, const char* function, const char* file, int line,
                     const utf8string& text);

} // namespace Ovra

// Checks a condition; when it fails, reports it and returns from the calling function
// with the remaining arguments as its result (none for a void function):
//     OVRA_ASSERT_OR_RETURN(node, "no node to draw");
//     OVRA_ASSERT_OR_RETURN(image, "image missing", {});
//     OVRA_ASSERT_OR_RETURN(index < size(), "index out of range", false);
#define OVRA_ASSERT_OR_RETURN(condition, text, ...)                                                          \
    do {                                                                                                     \
        if (!(condition)) [[unlikely]] {                                                                     \
            ::Ovra::assertionFailed(#condition, __PRETTY_FUNCTION__, __FILE__, __LINE__, (text));            \
            return __VA_ARGS__;                                                                              \
        }                                                                                                    \
    } while (false)
