// Tests of the hardware check over a scripted probe: the order of the steps, the adapter
// levels, the codes, the retries and the message box.
#include "app/HardwareCheck.h"

#include "testing/FakeHardwareProbe.h"
#include "testing/LuaTesting.h"
#include "testing/ScopedHeadlessPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

using Testing::FakeAdapter;
using Testing::FakeHardwareProbe;

// Runs the check over a fake probe whose steps are made to fail by name, and reads the outcome
// from the boxes the headless platform records. Most tests go through check(), which builds a new
// HardwareCheck, runs it and cuts the code off the end of the box text. The probe, the boxes and
// the recorded waits belong to the fixture and carry over between check() calls within a test, so
// the looping tests replace the probe before each case.
class HardwareCheckTest : public Testing::LuaFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the script below runs in the fixture's Lua state.
        LuaFixture::SetUp();
        run("texts = { CTEXT_ERROR = 'Problem', CTEXT_ERROR_HELP = 'Tell support:',"
            " CTEXT_ERROR_NO_DRIVER = 'No driver.', CTEXT_ERROR_WRONG_DIRECTX = 'No graphics library.',"
            " CTEXT_ERROR_NO_HARDWARESUPPORT = 'Unsupported hardware.', CTEXT_ERROR_WRONG_DRIVER = 'Bad "
            "driver.' }");
    }

    // Runs the check and answers the code shown ("" when it passed).
    std::string check(bool usingBuffering = true)
    {
        HardwareCheck hardwareCheck(m_state.get(), m_probe);
        hardwareCheck.setSleep([this](int ms) { m_sleeps.push_back(ms); });
        // Boxes from earlier calls stay in the list, so only the growth shows whether this run
        // opened one.
        const int before = m_platform->getShownBoxes().size();
        const bool passed = hardwareCheck.run(usingBuffering);
        const auto boxes = m_platform->getShownBoxes();
        EXPECT_EQ(boxes.size() - before, passed ? 0 : 1);
        if (boxes.size() == before)
            return "";
        const std::string text = boxes.back().text.bytes();
        // messageText puts a space before the code and codes contain none, so the part after the
        // last space is the code: "Tell support: HS6" gives "HS6".
        return text.substr(text.rfind(' ') + 1);
    }

    ScopedHeadlessPlatform m_platform;
    FakeHardwareProbe m_probe;
    std::vector<int> m_sleeps;
};

TEST_F(HardwareCheckTest, AWorkingMachinePassesWithoutABox)
{
    EXPECT_EQ(check(), "");
    // The render test releases its objects after success as well as after failure.
    EXPECT_EQ(m_probe.released, 1);
    EXPECT_TRUE(m_sleeps.empty());
}

TEST_F(HardwareCheckTest, TheMessageNamesTheTextTheHelpAndTheCode)
{
    // 512 is below the minimum of 1024, so the adapter stops at level 3, which the error table
    // turns into 6.
    m_probe.adapters[0].maxTexture = 512;
    EXPECT_EQ(check(), "HS6");
    const auto box = m_platform->getShownBoxes().back();
    EXPECT_EQ(box.text, "Unsupported hardware.\n\nTell support: HS6");
    EXPECT_EQ(box.caption, "Problem");
    EXPECT_EQ(box.kind, 0);

    // Codes without a number, and a message cut at 1023 characters.
    EXPECT_EQ(HardwareCheck::codeText("ND", -1), "ND");
    EXPECT_EQ(HardwareCheck::codeText("WD", 11), "WD11");
    std::string accented;
    for (int i = 0; i < 1100; ++i)
        accented += "\xC3\xA9";
    const utf8string cut = HardwareCheck::messageText(accented, "help", "ND");
    EXPECT_EQ(cut.length(), 1023) << "counted in characters, never splitting one";
    EXPECT_EQ(cut.byteLength(), 2046);
}

TEST_F(HardwareCheckTest, EachFailingStepShowsItsCode)
{
    struct Case
    {
        const char* step;
        bool usingBuffering;
        const char* code;
    };
    // HS3 to HS9 are missing here because they depend on adapter levels, which have their own
    // table in a later test. The last three cases show that a step keeps its number when the
    // buffering steps are skipped.
    const Case cases[] = {
        {"driver", true, "ND"},         {"library", true, "DX"},         {"entry", true, "HS1"},
        {"instance", true, "HS2"},      {"prepare", true, "HS10"},       {"rt", true, "WD1"},
        {"rtSurface", true, "WD2"},     {"staging", true, "WD3"},        {"lockStaging", true, "WD5"},
        {"unlockStaging", true, "WD6"}, {"update", true, "WD7"},         {"texture", true, "WD8"},
        {"lockTexture", true, "WD9"},   {"unlockTexture", true, "WD10"}, {"draw", true, "WD11"},
        {"staging", false, "WD3"},      {"texture", false, "WD8"},       {"unlockTexture", false, "WD10"},
    };
    for (const Case& c : cases) {
        m_probe = FakeHardwareProbe();
        // A count of -1 makes the step fail at every call, so it also outlasts the ten tries of
        // the texture creations.
        m_probe.failures[c.step] = -1;
        EXPECT_EQ(check(c.usingBuffering), c.code) << c.step;
    }
}

TEST_F(HardwareCheckTest, WithoutBufferingTheRenderTargetStepsAreSkipped)
{
    // All four steps would fail if called, so a pass already shows they were skipped; the loop
    // over the calls then confirms it.
    for (const char* step : {"rt", "rtSurface", "update", "draw"})
        m_probe.failures[step] = -1;
    EXPECT_EQ(check(false), "");
    for (const std::string& call : m_probe.calls)
        EXPECT_TRUE(call != "rt" && call != "rtSurface" && call != "update" && call != "draw") << call;
}

TEST_F(HardwareCheckTest, TheHighestAdapterLevelDecidesTheCode)
{
    struct Case
    {
        std::vector<FakeAdapter> adapters;
        // One flag for the whole machine, not one per adapter, as has32BitMode takes no adapter
        // index.
        bool modes32;
        const char* code;
    };
    FakeAdapter noCaps;
    noCaps.caps = false;
    FakeAdapter small;
    small.maxTexture = 512;
    FakeAdapter paletted;
    paletted.paletted = true;
    FakeAdapter noDevice;
    noDevice.device = false;
    FakeAdapter noTarget;
    noTarget.renderTargetFormat = false;
    // The codes do not rise with the levels: a missing device is level 5 and gives HS9, while a
    // missing render target format is level 6 and gives HS8. The two mixed cases hold the same
    // adapters in both orders, and level 5 beats level 1 each time.
    const Case cases[] = {
        {{}, true, "HS3"},
        {{noCaps}, true, "HS4"},
        {{FakeAdapter()}, false, "HS5"},
        {{small}, true, "HS6"},
        {{paletted}, true, "HS7"}, // even though a 32-bit mode exists
        {{noDevice, noCaps}, true, "HS9"},
        {{noCaps, noDevice}, true, "HS9"},
        {{noTarget}, true, "HS8"},
        {{noCaps, small, FakeAdapter()}, true, ""},
    };
    for (const Case& c : cases) {
        m_probe = FakeHardwareProbe();
        m_probe.adapters = c.adapters;
        m_probe.modes32 = c.modes32;
        EXPECT_EQ(check(), c.code) << c.code;
    }
}

TEST_F(HardwareCheckTest, TheScanStopsAtTheFirstUsableAdapter)
{
    FakeAdapter noCaps;
    noCaps.caps = false;
    m_probe.adapters = {noCaps, FakeAdapter(), FakeAdapter()};
    HardwareCheck hardwareCheck(m_state.get(), m_probe);
    // Calls the scan alone, so no render test runs and the answer is the bare step number.
    EXPECT_EQ(hardwareCheck.scanAdapters(), 0);
    EXPECT_EQ(hardwareCheck.getAdapter(), 1);
    // The third adapter has index 2, and its capabilities must not be asked for once index 1 is
    // usable.
    EXPECT_EQ(std::count(m_probe.calls.begin(), m_probe.calls.end(), "caps2"), 0);
}

TEST_F(HardwareCheckTest, TextureCreationIsTriedTenTimes)
{
    // A positive count is the number of failures before the step works. Two for staging and nine
    // for the render target make 11 waits of 10 ms, and the render target succeeds on its tenth
    // and last try.
    m_probe.failures["staging"] = 2;
    m_probe.failures["rt"] = 9;
    EXPECT_EQ(check(), "");
    EXPECT_EQ(m_sleeps, std::vector<int>(11, 10));

    m_probe = FakeHardwareProbe();
    // One failure more than above uses up all ten tries.
    m_probe.failures["rt"] = 10;
    m_sleeps.clear();
    EXPECT_EQ(check(), "WD1");
    EXPECT_EQ(std::count(m_probe.calls.begin(), m_probe.calls.end(), "rt"), 10);
    EXPECT_EQ(m_probe.released, 1) << "a failed render test still releases its objects";
}

TEST_F(HardwareCheckTest, WithoutALuaStateAFailureIsSilent)
{
    // The driver step fails first, so reportError is reached with a null Lua state and must return
    // before it looks up a text.
    m_probe.failures["driver"] = -1;
    HardwareCheck hardwareCheck(nullptr, m_probe);
    EXPECT_FALSE(hardwareCheck.run(true));
    EXPECT_TRUE(m_platform->getShownBoxes().empty());
}

TEST_F(HardwareCheckTest, MissingTextsGiveEmptyParts)
{
    run("texts = nil");
    m_probe.failures["library"] = -1;
    EXPECT_EQ(check(), "DX");
    const auto box = m_platform->getShownBoxes().back();
    // Only the fixed parts of the message remain: the blank line, the space and the code.
    EXPECT_EQ(box.text, "\n\n DX");
    EXPECT_EQ(box.caption, "");
}

} // namespace
} // namespace Ovra
