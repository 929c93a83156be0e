// Assertion reports, the ignore and suppress switches, and the dialog hook.
#include "core/Assert.h"

#include "core/DebugLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace Ovra {

namespace {

// Turns a failed condition into a report, passes it to the installed dialog or the logging
// default, and acts on the answer. assertionFailed honours the ignore-forever switch and then
// calls reportAssertion, which builds the report, checks suppression and only then asks the
// dialog. The two switches are atomics and the dialog sits behind a mutex, so they can be changed
// while other threads report.
std::atomic<bool> g_ignoreForever{false};
std::atomic<bool> g_suppress{false};

// Built on first use, so an assertion raised during another file's static initialisation still
// finds a ready lock.
std::mutex& dialogLock()
{
    static std::mutex lock;
    return lock;
}

AssertionDialog& dialogSlot()
{
    static AssertionDialog dialog;
    return dialog;
}

utf8string reportField(const utf8string& value)
{
    if (value.empty())
        return utf8string("None specified");
    utf8string result = value;
    result.replaceAll("\n", "\r\n");
    // The first pass also turns an existing "\r\n" into "\r\r\n"; this one folds it back, so
    // "a\r\nb" comes out unchanged.
    result.replaceAll("\r\r\n", "\r\n");
    return result;
}

int defaultDialog(const AssertionReport& report)
{
    debugLog("Assertion failed", formatAssertionMessage(report));
    return AssertDebug;
}

} // namespace

AssertionReport makeAssertionReport(const utf8string& text, const utf8string& expression,
                                    const utf8string& file, int line, const utf8string& function)
{
    AssertionReport report;
    report.text = reportField(text);
    report.expression = reportField(expression);
    report.file = reportField(file);
    report.line = line;
    report.function = reportField(function);
    report.log = reportField("None specified");
    return report;
}

utf8string formatAssertionClipboardText(const AssertionReport& report)
{
    return "Text: " + report.text + "\nExpression: " + report.expression + "\nFile: " + report.file +
           "\nLine: " + utf8string(std::to_string(report.line)) + "\nFunction: " + report.function +
           "\nLog: " + report.log;
}

utf8string formatAssertionMessage(const AssertionReport& report)
{
    return report.text + "\n" + report.expression + "\n" + report.file + ":" +
           utf8string(std::to_string(report.line)) + ": (" + report.function + ")";
}

void setAssertionDialog(AssertionDialog dialog)
{
    std::lock_guard<std::mutex> guard(dialogLock());
    dialogSlot() = std::move(dialog);
}

void setSuppressAssert(bool suppress)
{
    g_suppress = suppress;
}

bool isAssertSuppressed()
{
    return g_suppress;
}

bool isAssertIgnoredForever()
{
    return g_ignoreForever;
}

void resetAssertIgnoredForeverForTesting()
{
    g_ignoreForever = false;
}

bool reportAssertion(const utf8string& file, const utf8string& function, const utf8string& expression,
                     const utf8string& text, int line)
{
    AssertionReport report = makeAssertionReport(text, expression, file, line, function);
    // Suppression still logs the report and answers as Debug would, without consulting the dialog.
    if (g_suppress) {
        debugLog("Assertion suppressed", formatAssertionMessage(report));
        return true;
    }
    AssertionDialog dialog;
    {
        // Copied under the lock but called after its release, so a dialog may stay open for long,
        // or install another one, without blocking or deadlocking on this mutex.
        std::lock_guard<std::mutex> guard(dialogLock());
        dialog = dialogSlot();
    }
    int choice = dialog ? dialog(report) : defaultDialog(report);
    switch (choice) {
    case AssertIgnore:
        return false;
    case AssertIgnoreForever:
        // reportAssertion does not test this switch itself; assertionFailed does, so direct calls
        // here still reach the dialog.
        g_ignoreForever = true;
        return false;
    case AssertExit:
        // _Exit runs no exit handlers or static destructors and may leave stdio buffers unwritten,
        // so they are flushed first.
        std::fflush(nullptr);
        std::_Exit(1);
    default:
        return true;
    }
}

void assertionFailed(const char* expression, const char* function, const char* file, int line,
                     const utf8string& text)
{
    if (g_ignoreForever)
        return;
    // The answer is dropped: the macro returns from its caller whichever choice was made.
    reportAssertion(file, function, expression, text, line);
}

} // namespace Ovra
