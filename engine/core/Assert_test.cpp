// Assertions: the report, the macro's refusal, suppression and "Ignore Forever"; the debug log.
#include "core/Assert.h"

#include "core/DebugLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

// Drives the macro and the report functions through a fixture that captures both dialog reports
// and log entries. SetUp installs a dialog that stores each report in m_shown and answers
// m_answer, and a sink that fills m_log; a test picks m_answer before it triggers an assertion,
// then inspects the vectors. Switches, dialog and sink are process-wide and the lambdas capture
// this, so TearDown has to remove them before the fixture dies. The last test stays outside the
// fixture because its entries must reach standard error.
class AssertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetAssertIgnoredForeverForTesting();
        setSuppressAssert(false);
        setAssertionDialog([this](const AssertionReport& report) {
            m_shown.push_back(report);
            return m_answer;
        });
        setDebugLogSink([this](const utf8string& entry) { m_log.push_back(entry); });
    }
    void TearDown() override
    {
        setAssertionDialog(nullptr);
        setDebugLogSink(nullptr);
        setSuppressAssert(false);
        resetAssertIgnoredForeverForTesting();
    }

    int m_answer = AssertDebug;
    std::vector<AssertionReport> m_shown;
    std::vector<utf8string> m_log;
};

// Uses the macro in a function with a result, once with nullptr and once with {} as the refused
// value; reachedEnd turns true only when neither check returned early.
const int* firstOrNull(const std::vector<int>* values, bool& reachedEnd)
{
    OVRA_ASSERT_OR_RETURN(values, "no values given", nullptr);
    OVRA_ASSERT_OR_RETURN(!values->empty(), "values are empty", {});
    reachedEnd = true;
    return &values->front();
}

// The void form: without a result argument the macro ends in a bare return, which keeps the null
// target from being written.
void touch(int* target, bool& reachedEnd)
{
    OVRA_ASSERT_OR_RETURN(target != nullptr, "nothing to touch");
    reachedEnd = true;
    *target = 1;
}

TEST_F(AssertTest, FailedAssertionIsReportedAndTheOperationRefused)
{
    bool reachedEnd = false;
    EXPECT_EQ(firstOrNull(nullptr, reachedEnd), nullptr);
    EXPECT_FALSE(reachedEnd);
    std::vector<int> empty;
    EXPECT_EQ(firstOrNull(&empty, reachedEnd), nullptr);
    EXPECT_FALSE(reachedEnd);
    touch(nullptr, reachedEnd);
    EXPECT_FALSE(reachedEnd);

    ASSERT_EQ(m_shown.size(), 3u);
    EXPECT_EQ(m_shown[0].text, "no values given");
    // The expression is the condition's source text, taken by #condition, so renaming the
    // parameter changes what is expected here.
    EXPECT_EQ(m_shown[0].expression, "values");
    EXPECT_TRUE(m_shown[0].file.endsWith("Assert_test.cpp"));
    EXPECT_GT(m_shown[0].line, 0);
    EXPECT_TRUE(m_shown[0].function.contains("firstOrNull")) << m_shown[0].function;
    EXPECT_EQ(m_shown[0].log, "None specified");
    EXPECT_EQ(m_shown[1].expression, "!values->empty()");
    EXPECT_EQ(m_shown[2].expression, "target != nullptr");

    std::vector<int> one{7};
    const int* first = firstOrNull(&one, reachedEnd);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, 7);
    EXPECT_EQ(m_shown.size(), 3u);
}

TEST_F(AssertTest, SuppressedAssertionsShowNothingButStillRefuse)
{
    setSuppressAssert(true);
    bool reachedEnd = false;
    EXPECT_EQ(firstOrNull(nullptr, reachedEnd), nullptr);
    EXPECT_FALSE(reachedEnd);
    EXPECT_TRUE(m_shown.empty());
    // Suppression answers true, as Debug does, though no dialog was asked.
    EXPECT_TRUE(reportAssertion("f.cpp", "fn", "x", "text", 1));
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(AssertTest, IgnoreForeverSilencesEveryLaterAssertion)
{
    m_answer = AssertIgnoreForever;
    bool reachedEnd = false;
    firstOrNull(nullptr, reachedEnd);
    EXPECT_TRUE(isAssertIgnoredForever());
    // With the answer back at Debug, a dialog asked again would still add to m_shown; the count
    // staying at 1 shows it was not.
    m_answer = AssertDebug;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(firstOrNull(nullptr, reachedEnd), nullptr);
    EXPECT_FALSE(reachedEnd);
    EXPECT_EQ(m_shown.size(), 1u);
}

TEST_F(AssertTest, ReportAssertionAnswersByChoice)
{
    struct Case
    {
        int choice;
        bool result;
    };
    // 12345 is no enum value and takes the default branch, giving true. AssertExit cannot be
    // listed, as it would end the test process.
    const Case cases[] = {
        {AssertDebug, true}, {AssertIgnore, false}, {12345, true}, {AssertIgnoreForever, false}};
    for (const Case& c : cases) {
        m_answer = c.choice;
        EXPECT_EQ(reportAssertion("f.cpp", "fn", "x", "text", 3), c.result) << c.choice;
    }
    EXPECT_TRUE(isAssertIgnoredForever());
}

TEST_F(AssertTest, ReportFillsEmptyFieldsAndUsesCrLfBreaks)
{
    AssertionReport report = makeAssertionReport("", "", "", 12, "");
    EXPECT_EQ(report.text, "None specified");
    EXPECT_EQ(report.expression, "None specified");
    EXPECT_EQ(report.file, "None specified");
    EXPECT_EQ(report.function, "None specified");
    EXPECT_EQ(report.line, 12);

    struct Case
    {
        const char* in;
        const char* out;
    };
    // The second row already holds "\r\n" and must not gain another "\r"; the third has adjacent
    // and trailing breaks, each converted on its own.
    const Case cases[] = {
        {"a\nb", "a\r\nb"}, {"a\r\nb", "a\r\nb"}, {"a\n\nb\n", "a\r\n\r\nb\r\n"}, {"ab", "ab"}};
    for (const Case& c : cases)
        EXPECT_EQ(makeAssertionReport(c.in, c.in, "f", 1, c.in).text, c.out) << c.in;
}

TEST_F(AssertTest, ClipboardTextHasSixLabelledLines)
{
    AssertionReport report = makeAssertionReport("broken", "p != 0", "src/a.cpp", 42, "");
    EXPECT_EQ(formatAssertionClipboardText(report),
              "Text: broken\nExpression: p != 0\nFile: src/a.cpp\nLine: 42\n"
              "Function: None specified\nLog: None specified");
    EXPECT_EQ(formatAssertionMessage(report), "broken\np != 0\nsrc/a.cpp:42: (None specified)");
}

TEST_F(AssertTest, DefaultDialogLogsAndCarriesOn)
{
    // An empty dialog selects defaultDialog, whose single entry lands in m_log and whose
    // AssertDebug answer becomes true.
    setAssertionDialog(nullptr);
    EXPECT_TRUE(reportAssertion("f.cpp", "fn", "x", "logged text", 5));
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_TRUE(m_log[0].contains("logged text"));
    EXPECT_TRUE(m_log[0].contains("f.cpp:5"));
}

TEST_F(AssertTest, DebugLogEntries)
{
    EXPECT_EQ(formatDebugLogEntry("A", "b"), "A\n\tb");
    EXPECT_EQ(formatDebugLogEntry("", "b"), "b");

    debugLog("A", "b");
    debugLogFormat("%d-%s", 7, "x");
    // 3000 characters exceed debugLogFormat's 1024-byte stack buffer and force its second
    // formatting pass; with the two angle brackets the entry is 3002 bytes.
    std::string longText(3000, 'y');
    debugLogFormat("<%s>", longText.c_str());
    ASSERT_EQ(m_log.size(), 3u);
    EXPECT_EQ(m_log[0], "A\n\tb");
    EXPECT_EQ(m_log[1], "7-x");
    EXPECT_EQ(m_log[2].byteLength(), 3002);
}

TEST(DebugLog, WritesOneLinePerEntryToStandardError)
{
    ::testing::internal::CaptureStderr();
    // The first entry has no final line break and gains one; the second already ends in one and
    // must not be followed by a blank line.
    debugLog("cat", "text");
    debugLog("", "ends\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "cat\n\ttext\nends\n");
}

} // namespace
} // namespace Ovra
