// Message boxes, clipboard, opening addresses, key state and the assertion dialog on
// the headless services.
#include "platform/SystemServices.h"

#include "core/Assert.h"
#include "core/DebugLog.h"
#include "platform/AssertionDialog.h"
#include "platform/KeyCodes.h"
#include "platform/iServiceWindow.h"
#include "testing/ScopedHeadlessPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

// Exercises the service functions and the assertion reporting against headless services that
// record what they were asked and answer as each test presets. The fixture installs those services
// and gathers log entries, so a test can check the return value, the recorded request and the log
// together. FakeWindow stands in for the game window and merely stores its two flags, which shows
// whether an open minimized it or an assertion took it out of full screen. Outcomes that arrive
// late are driven by calling pollShellOpens by hand, as the main loop would.
class FakeWindow : public iServiceWindow
{
public:
    bool isFullscreen() const override { return fullscreen; }
    void setFullscreen(bool value) override { fullscreen = value; }
    void setMinimized(bool value) override { minimized = value; }

    // Full screen from the start, so that a successful shellOpen minimizes it unless a test says
    // otherwise.
    bool fullscreen = true;
    bool minimized = false;
};

class SystemServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sink captures this, so TearDown has to remove it before m_log goes away with the
        // fixture.
        setDebugLogSink([this](const utf8string& entry) { m_log.push_back(entry); });
    }
    void TearDown() override { setDebugLogSink(nullptr); }

    // A substring match over the entries gathered since SetUp, so callers need not know the exact
    // wording.
    bool logged(const char* text) const
    {
        for (const utf8string& entry : m_log)
            if (entry.contains(text))
                return true;
        return false;
    }

    // As a member it exists before SetUp runs, and each test starts with its own instance, free of
    // the presets and records of another.
    ScopedHeadlessPlatform m_platform;
    std::vector<utf8string> m_log;
};

TEST_F(SystemServicesTest, HeadlessMessageBoxesAnswerOkOrYesAndAreLogged)
{
    struct Case
    {
        int kind;
        int answer;
    };
    // Kinds 9 and -1 name no set of buttons and are treated as an OK box; Abort, Retry, Ignore is
    // answered with Ignore.
    const Case cases[] = {{MessageBoxOk, MessageBoxResultOk},
                          {MessageBoxOkCancel, MessageBoxResultOk},
                          {MessageBoxYesNo, MessageBoxResultYes},
                          {MessageBoxYesNoCancel, MessageBoxResultYes},
                          {MessageBoxAbortRetryIgnore, MessageBoxResultIgnore},
                          {9, MessageBoxResultOk},
                          {-1, MessageBoxResultOk}};
    for (const Case& c : cases)
        EXPECT_EQ(showMessageBox("Save the game?", "Question", c.kind), c.answer) << c.kind;

    auto shown = m_platform->getShownBoxes();
    // One box for each case, in order, so index 2 is the Yes/No one.
    ASSERT_EQ(shown.size(), 7);
    EXPECT_EQ(shown[2].text, "Save the game?");
    EXPECT_EQ(shown[2].caption, "Question");
    EXPECT_EQ(shown[2].kind, MessageBoxYesNo);
    EXPECT_TRUE(logged("Save the game?"));
}

TEST_F(SystemServicesTest, PresetAnswersAndUnexpectedOnesBecomeCancel)
{
    // The preset stays in force for later boxes: the same No answers the Yes/No box and then the
    // OK box.
    m_platform->setMessageBoxAnswer(MessageBoxResultNo);
    EXPECT_EQ(showMessageBox("Quit?", "Quit", MessageBoxYesNo), MessageBoxResultNo);
    // No is not a button of an OK box, and 99 is no button at all.
    EXPECT_EQ(showMessageBox("Done", "Info", MessageBoxOk), MessageBoxResultCancel);
    m_platform->setMessageBoxAnswer(99);
    EXPECT_EQ(showMessageBox("Quit?", "Quit", MessageBoxYesNoCancel), MessageBoxResultCancel);
    m_platform->setMessageBoxAnswer(MessageBoxResultRetry);
    EXPECT_EQ(showMessageBox("Disk", "Error", MessageBoxAbortRetryIgnore), MessageBoxResultRetry);
    // Zero takes the preset away, so the Yes/No box is answered with Yes again.
    m_platform->setMessageBoxAnswer(0);
    EXPECT_EQ(showMessageBox("Quit?", "Quit", MessageBoxYesNo), MessageBoxResultYes);
}

TEST_F(SystemServicesTest, ClipboardKeepsUnicodeAndConvertsCodePageText)
{
    // Nothing has been put on the clipboard yet, which reads as empty text.
    EXPECT_EQ(getClipboardText(), "");
    ASSERT_TRUE(setClipboardText("caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_EQ(getClipboardText(), "caf\xC3\xA9 \xE2\x82\xAC");
    // Bytes of the 8-bit code page, as another program may leave them.
    m_platform->setClipboardBytes(std::string("caf\xE9 \x80"));
    // 0xE9 and 0x80 are not valid UTF-8 here, so they go through the code page: é becomes C3 A9
    // and the euro sign E2 82 AC.
    EXPECT_EQ(getClipboardText(), "caf\xC3\xA9 \xE2\x82\xAC");
    m_platform->setClipboardBytes(std::nullopt);
    EXPECT_EQ(getClipboardText(), "");
}

TEST_F(SystemServicesTest, ShellOpenOpensOnlyWebAddresses)
{
    struct Case
    {
        const char* target;
        bool opened;
    };
    // Besides other schemes, the refused rows cover a missing host, a blank and a line break
    // inside the address.
    const Case cases[] = {{"http://example.com/a?b=c&d", true},
                          {"HTTPS://example.com", true},
                          {"file:///etc/passwd", false},
                          {"/usr/bin/xterm", false},
                          {"javascript:alert(1)", false},
                          {"ftp://example.com", false},
                          {"http://", false},
                          {"https:///path", false},
                          {"http://example.com/a b", false},
                          {"http://example.com/\n", false},
                          {"", false}};
    for (const Case& c : cases) {
        FakeWindow window;
        int result = shellOpen(&window, c.target, "", "");
        EXPECT_EQ(result > 32, c.opened) << c.target;
        // Each window starts in full screen, so it ends up minimized exactly when the address was
        // accepted.
        EXPECT_EQ(window.minimized, c.opened) << c.target;
    }
    auto opened = m_platform->getOpenedUrls();
    // Two of the eleven targets reach the platform; the refused ones are stopped before openUrl.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], "http://example.com/a?b=c&d");
    EXPECT_TRUE(logged("refused"));

    // The address alone would pass; the parameter is what gets it refused, and the missing window
    // does no harm.
    EXPECT_EQ(shellOpen(nullptr, "https://example.com", "", "--new-window"), ShellOpenRefused);
    FakeWindow windowed;
    windowed.fullscreen = false;
    // The directory has no effect on the result, and a window that is not in full screen is left
    // as it was.
    EXPECT_EQ(shellOpen(&windowed, "https://example.com", "/tmp", ""), ShellOpenDone);
    EXPECT_FALSE(windowed.minimized);
}

TEST_F(SystemServicesTest, AnAddressThatDidNotOpenBringsTheWindowBackAndIsTold)
{
    using Opening = HeadlessPlatformServices::UrlOpening;
    struct Case
    {
        const char* name;
        Opening opening;
        const char* target;
        bool fullscreen;
        int result;
        bool minimizedWhileOpening; // after shellOpen, before the outcome came
        const char* told;           // the failure's words, once the outcome came; empty for none
    };
    const Case cases[] = {
        {"opened", Opening::Opens, "https://example.com", true, ShellOpenDone, true, ""},
        {"failed later", Opening::FailsLater, "https://example.com", true, ShellOpenDone, true,
         "the program that opens web addresses reported an error"},
        {"failed later, windowed", Opening::FailsLater, "https://example.com", false, ShellOpenDone, false,
         "the program that opens web addresses reported an error"},
        {"not started", Opening::CannotStart, "https://example.com", true, ShellOpenFailed, false,
         "no program to open web addresses could be started"},
        {"refused", Opening::Opens, "file:///etc/passwd", true, ShellOpenRefused, false, "it is not a web address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before shellOpen, because it decides whether the start itself fails or the failure
        // comes with a later poll.
        m_platform->setUrlOpening(c.opening);
        FakeWindow window;
        window.fullscreen = c.fullscreen;
        std::vector<std::string> told;
        EXPECT_EQ(shellOpen(&window, c.target, "", "",
                            [&told](const utf8string& why) { told.push_back(why.bytes()); }),
                  c.result);
        EXPECT_EQ(window.minimized, c.minimizedWhileOpening);
        // Told once: at once when known at once, else by the main loop's poll.
        pollShellOpens(&window);
        // The second poll shows that a failure already told is not told again.
        pollShellOpens(&window);
        // Still minimized only where the address opened; the refused row also has Opens but was
        // not minimized in the first place.
        EXPECT_EQ(window.minimized, c.opening == Opening::Opens && c.minimizedWhileOpening);
        // An empty text in the table stands for no call at all, not for a call with an empty
        // reason.
        EXPECT_EQ(told, *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
    }
}

TEST_F(SystemServicesTest, OpensOfServicesReplacedSinceAreNeverTold)
{
    m_platform->setUrlOpening(HeadlessPlatformServices::UrlOpening::FailsLater);
    std::vector<std::string> told;
    shellOpen(nullptr, "https://example.com/first", "", "", [&told](const utf8string&) { told.push_back("first"); });
    // Takes over as the current services while the first open is still pending.
    ScopedHeadlessPlatform replaced;
    replaced->setUrlOpening(HeadlessPlatformServices::UrlOpening::FailsLater);
    // Numbered as the first one was.
    shellOpen(nullptr, "https://example.com/second", "", "", [&told](const utf8string&) { told.push_back("second"); });
    pollShellOpens(nullptr);
    // With equal numbers, a match by number alone could find the first record; pollShellOpens
    // drops it beforehand because its services are no longer the current ones.
    EXPECT_EQ(told, std::vector<std::string>{"second"});
}

TEST_F(SystemServicesTest, KeyStateFollowsTheVirtualKeyTable)
{
    m_platform->setVirtualKeyDown(16, true);  // Shift
    m_platform->setVirtualKeyDown(119, true); // F8
    // Engine key 6 maps to virtual key 16 and engine key 60 to 119, the two set above.
    EXPECT_TRUE(isKeyDown(6));
    EXPECT_TRUE(isKeyDown(60));
    EXPECT_FALSE(isKeyDown(9));
    // These three values read as up, 500 being far outside the small codes used above, instead of
    // causing an error.
    EXPECT_FALSE(isKeyDown(0));
    EXPECT_FALSE(isKeyDown(77));
    EXPECT_FALSE(isKeyDown(500));
    m_platform->setVirtualKeyDown(16, false);
    EXPECT_FALSE(isKeyDown(6));
}

// Returns false from inside the macro when value is null; reachedEnd stays untouched then, which
// proves that the code after the assertion did not run.
bool refuseNull(const int* value, bool& reachedEnd)
{
    OVRA_ASSERT_OR_RETURN(value, "value missing", false);
    reachedEnd = true;
    return true;
}

TEST_F(SystemServicesTest, AssertionsShowThroughThePlatformAndLeaveFullScreen)
{
    // Choices to ignore an assertion outlast a single call, so they are cleared here and again at
    // the end.
    resetAssertIgnoredForeverForTesting();
    FakeWindow window;
    setAssertionWindow(&window);
    bool reachedEnd = false;
    EXPECT_FALSE(refuseNull(nullptr, reachedEnd));
    EXPECT_FALSE(reachedEnd);
    // Reporting the assertion took the registered window out of full screen.
    EXPECT_FALSE(window.fullscreen);
    auto shown = m_platform->getShownAssertions();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, "value missing");
    EXPECT_TRUE(logged("value missing"));

    m_platform->setAssertionAnswer(AssertIgnoreForever);
    refuseNull(nullptr, reachedEnd);
    refuseNull(nullptr, reachedEnd);
    // One from the first call and one from the next, which is answered with ignore forever; the
    // third call shows nothing but still returns early.
    EXPECT_EQ(m_platform->getShownAssertions().size(), 2);
    EXPECT_FALSE(reachedEnd);
    // The window is a local of this test, so its pointer must not stay registered after it.
    setAssertionWindow(nullptr);
    resetAssertIgnoredForeverForTesting();
}

TEST_F(SystemServicesTest, AssertionWithoutADialogFallsBackToAMessageBox)
{
    resetAssertIgnoredForeverForTesting();
    m_platform->setAssertionAnswer(0); // the dialog could not be opened
    EXPECT_TRUE(reportAssertion("a.cpp", "f", "p", "gone", 3));
    auto boxes = m_platform->getShownBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, "Assert");
    EXPECT_EQ(boxes[0].kind, MessageBoxOk);
    // The message comes first, then the expression, then file, line and function, each part on its
    // own line.
    EXPECT_EQ(boxes[0].text, "gone\np\na.cpp:3: (f)");
}

TEST_F(SystemServicesTest, SuppressedAssertionsReachNoDialog)
{
    setSuppressAssert(true);
    bool reachedEnd = false;
    // Suppressing silences the report alone: the failed check still returns false.
    EXPECT_FALSE(refuseNull(nullptr, reachedEnd));
    // Switched back on so that later tests see their assertions reported.
    setSuppressAssert(false);
    EXPECT_TRUE(m_platform->getShownAssertions().empty());
    EXPECT_TRUE(m_platform->getShownBoxes().empty());
}

} // namespace
} // namespace Ovra
