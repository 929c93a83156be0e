// The settings dialog on a fixture blueprint with a settings table, a current player, a
// recording audio kit and a fake clock: opening from the stored options, live volumes undone
// by Cancel, OK storing and applying, the effects test sound and its number, the difficulty
// switches and a blueprint lacking its controls.
#include "frontend/dialogs/DialogSettings.h"

#include "player/Player.h"
#include "testing/FakeClock.h"
#include "testing/HintTesting.h"
#include "widgets/Slider.h"
#include "widgets/Switch.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Opens the settings dialog from test blueprints, works its controls and compares three places:
// the stored settings, the live sound manager and the window. Set-up gives the stored volumes
// (music 0.3, effects 0.7) and the live ones (0.5) different values, so a check can tell which
// source a number came from. Sliders are moved by setValue, buttons through their Lua commands,
// and time by a fake clock that the test advances itself.
class DialogSettingsTest : public Testing::HintFixture
{
protected:
    DialogSettingsTest() : HintFixture(OVRA_TESTDATA_DIR "/../../testdata") {}

    void SetUp() override
    {
        // The base goes first, since the factory list, scene manager and settings used below come
        // from it.
        HintFixture::SetUp();
        m_factory->registerFactory("DialogSettings",
                                   std::make_shared<DialogSettings::_Factory>(manager.get()));
        run("dofile('" OVRA_TESTDATA_DIR "/settings.lua')");
        // Five sounds cover the numbers testSoundNumber gives for values from 0 to the maximum.
        for (int k = 1; k <= 5; ++k)
            addSound("SOUND_SLIDER_" + std::to_string(k), "default");
        settings->setMusicVolume(0.3f);
        settings->setSoundVolume(0.7f);
        settings->setUseHints(true);
        settings->setFullscreen(false);
        sounds()->setSoundVolume(0.5f);
        sounds()->setMusicVolume(0.5f);
    }
    void TearDown() override
    {
        // The dialog and the callback kept in the Lua global are let go while the scene and the
        // Lua state still exist.
        dialog.reset();
        run("handler = nil");
        HintFixture::TearDown();
    }
    static Ovra::SoundManager* sounds() { return Ovra::SoundManager::current(); }
    Player* player() { return dynamic_cast<Player*>(players->player.get()); }

    DialogSettings* open(const char* blueprint = "settings")
    {
        dialog = SmartPtr<DialogSettings>(dynamic_cast<DialogSettings*>(scene->createDialog(blueprint)));
        if (!dialog)
            return nullptr;
        // The clock goes in before the dialog is opened, so no frame of the scene ticks it on real
        // time.
        dialog->setClock(clock);
        scene->openDialog(SmartPtr<Ovra::Dialog>(dialog.get()));
        return dialog.get();
    }
    template <typename T> T* part(const char* name)
    {
        return dynamic_cast<T*>(dialog->findChild(name, true));
    }
    Ovra::Slider* slider(const char* name) { return part<Ovra::Slider>(name); }
    Ovra::Switch* toggle(const char* name) { return part<Ovra::Switch>(name); }
    void click(const char* name)
    {
        Ovra::GameNode* button = dialog->findChild(name, true);
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_TRUE(button) << name;
        m_state->getGlobal("handler") = button->getCommandCallback().toLuaVar();
        run("handler()");
    }
    void setPressed(bool pressed)
    {
        // Sets the same flag that tick reads, so no mouse input is needed.
        slider("SLIDER_FXVOL")->getButton()->setStateFlag(Ovra::Button::StatePressed, pressed);
    }
    int testSounds()
    {
        int count = 0;
        // rfind with position 0 matches only at the start of the name, and the comparison adds 1
        // or 0.
        for (const std::string& name : played())
            count += name.rfind("SOUND_SLIDER_", 0) == 0;
        return count;
    }

    // Starts far above 500 while lastTestSoundTime starts at 0, so the first tick with the knob
    // held is already due. The dialog keeps a pointer to this clock; being declared later, it is
    // also destroyed first.
    Ovra::Testing::FakeClock clock{100000};
    SmartPtr<DialogSettings> dialog;
};

TEST_F(DialogSettingsTest, OpensAtTheStoredOptionsWithoutRunningItsHandlers)
{
    ASSERT_TRUE(open());
    EXPECT_FLOAT_EQ(slider("SLIDER_MUSICVOL")->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(slider("SLIDER_FXVOL")->getValue(), 0.7f);
    EXPECT_FLOAT_EQ(sounds()->getSoundVolume(), 0.5f) << "no live volume during set-up";
    EXPECT_FLOAT_EQ(sounds()->getMusicVolume(), 0.5f);
    EXPECT_TRUE(toggle("SWITCH_SHOWHINTS")->isChecked());
    EXPECT_FALSE(toggle("SWITCH_FULLSCREEN")->isChecked());
    EXPECT_EQ(toggle("SWITCH_SHOWHINTS")->getExtraLabel(), part<Ovra::Sprite>("LABEL_SHOWHINTS"));
    EXPECT_EQ(toggle("D2")->getExtraLabel(), part<Ovra::Sprite>("LABEL_D2"));
    Ovra::GameNode* knob = slider("SLIDER_FXVOL")->getKnob();
    Ovra::Sprite* bar = part<Ovra::Sprite>("YELLOW_BACK_2");
    ASSERT_EQ(bar->getParent(), knob->getParent()) << "moved behind the knob";
    EXPECT_EQ(bar->getSibling(), knob) << "drawn just before the knob";
}

TEST_F(DialogSettingsTest, DraggingPlaysLiveAndCancelPutsTheStoredVolumesBack)
{
    ASSERT_TRUE(open());
    // setValue runs the "valueChanged" handler, which is why the live volume follows without a
    // frame.
    slider("SLIDER_FXVOL")->setValue(0.2f);
    slider("SLIDER_MUSICVOL")->setValue(0.9f);
    EXPECT_FLOAT_EQ(sounds()->getSoundVolume(), 0.2f);
    EXPECT_FLOAT_EQ(sounds()->getMusicVolume(), 0.9f);
    click("BUTTON_CANCEL");
    // Back to the stored 0.7 and 0.3, not to the 0.5 that was live before the dialog opened.
    EXPECT_FLOAT_EQ(sounds()->getSoundVolume(), 0.7f);
    EXPECT_FLOAT_EQ(sounds()->getMusicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(settings->getSoundVolume(), 0.7f) << "nothing stored";
    EXPECT_FLOAT_EQ(settings->getMusicVolume(), 0.3f);
    EXPECT_FALSE(dialog->selfInputActive) << "fading out";
}

TEST_F(DialogSettingsTest, OkStoresTheOptionsAndLeavesAnUnchangedWindowAlone)
{
    ASSERT_TRUE(open());
    slider("SLIDER_FXVOL")->setValue(0.25f);
    toggle("SWITCH_SHOWHINTS")->setChecked(false);
    click("BUTTON_OK");
    EXPECT_FLOAT_EQ(settings->getSoundVolume(), 0.25f);
    // OK stores every slider it finds, and the untouched one writes back the value it was opened
    // with.
    EXPECT_FLOAT_EQ(settings->getMusicVolume(), 0.3f);
    EXPECT_FALSE(settings->getUseHints()) << "the hint manager reads this";
    EXPECT_FALSE(settings->isFullscreen());
    // onOk calls setFullscreen(false) here too; the window must not treat an unchanged mode as a
    // switch.
    EXPECT_TRUE(window->fullscreenSwitches.empty()) << "the mode did not change";
    EXPECT_FLOAT_EQ(sounds()->getSoundVolume(), 0.25f);
    EXPECT_FALSE(dialog->selfInputActive) << "closing";
}

TEST_F(DialogSettingsTest, FullScreenShowsWhatTheWindowReallyHas)
{
    // The game does not fit, so the window may go full screen.
    window->setScreen(800, 600);
    const struct
    {
        const char* what;
        bool stored;
        bool asked;
        bool granted;
        bool ticked;
    } cases[] = {
        {"granted", true, true, true, true},
        // X without a window manager: asked for and stored, the window kept its size.
        {"never granted", true, true, false, false},
        {"windowed", false, false, true, false},
    };
    for (const auto& c : cases) {
        settings->setFullscreen(c.stored);
        window->setFullscreen(c.asked);
        // isFullscreen reports what was asked for, which differs from what is shown in the "never
        // granted" case. The switch has to follow the latter.
        ASSERT_EQ(window->isFullscreen(), c.asked) << c.what;
        window->fullscreenGranted = c.granted;
        ASSERT_TRUE(open()) << c.what;
        EXPECT_EQ(toggle("SWITCH_FULLSCREEN")->isChecked(), c.ticked) << c.what;
        click("BUTTON_CANCEL");
        // Drops the dialog so that the next case builds one from the new window state.
        dialog.reset();
    }
}

TEST_F(DialogSettingsTest, HoldingTheEffectsKnobPlaysATestSoundEvery500Ms)
{
    ASSERT_TRUE(open());
    setPressed(true);
    // 1.2 s in frames of 100 ms: the first frame, then 600 ms and 1200 ms later (strictly over 500).
    for (int t = 0; t <= 1200; t += 100) {
        dialog->tick(100);
        clock.advance(100);
    }
    // At 500 ms the difference is exactly 500 and not yet enough, so the sounds fall at 0, 600 and
    // 1200.
    EXPECT_EQ(testSounds(), 3);
    setPressed(false);
    // These ticks run from 1300 to 2200 ms, so a knob still held would have sounded at 1800.
    for (int t = 0; t < 10; ++t) {
        dialog->tick(100);
        clock.advance(100);
    }
    EXPECT_EQ(testSounds(), 3) << "none after the release";
}

TEST_F(DialogSettingsTest, AWrappedClockKeepsTheInterval)
{
    ASSERT_TRUE(open());
    dialog->lastTestSoundTime = 0xFFFFFF00u;
    // The low 32 bits of the clock become 0, and 0 - 0xFFFFFF00 is 0x100, or 256, in unsigned
    // arithmetic. That is under the limit; 300 ms more make 556, and the sound plays.
    clock.advance(0xFFFFFF00u - clock.now() + 0x100u); // 32 bits wrapped, 256 ms after the last sound
    setPressed(true);
    dialog->tick(10);
    EXPECT_EQ(testSounds(), 0);
    clock.advance(300);
    dialog->tick(10);
    EXPECT_EQ(testSounds(), 1);
}

TEST_F(DialogSettingsTest, TestSoundNumberRisesInFifthsOfTheRange)
{
    // The pairs sit on both sides of a step. For a maximum of 1, 0.39 gives 1.95 / 2 = 0.975 and
    // sound 1, while 0.4 gives 2 / 2 = 1 and sound 2. For 100, 20 gives 100 / 101 and sound 1,
    // while 21 gives 105 / 101 and sound 2.
    const struct
    {
        float value, max;
        int k;
    } cases[] = {{0.0f, 1.0f, 1},    {0.39f, 1.0f, 1},   {0.4f, 1.0f, 2},    {0.79f, 1.0f, 2},
                 {0.8f, 1.0f, 3},    {1.0f, 1.0f, 3},    {0.0f, 100.0f, 1},  {20.0f, 100.0f, 1},
                 {21.0f, 100.0f, 2}, {61.0f, 100.0f, 4}, {100.0f, 100.0f, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(DialogSettings::testSoundNumber(c.value, c.max), c.k) << c.value << " of " << c.max;
}

TEST_F(DialogSettingsTest, TheDifficultySwitchesOpenAndStoreTheDifficulty)
{
    player()->difficulty = 1;
    ASSERT_TRUE(open());
    EXPECT_FALSE(toggle("D0")->isChecked());
    EXPECT_TRUE(toggle("D1")->isChecked());
    EXPECT_FALSE(toggle("D2")->isChecked());

    // One switch ticked stores its number, two ticked store the lower, and none ticked keeps the
    // earlier value, here 1.
    const struct
    {
        int before;
        bool d0, d1, d2;
        int difficulty;
    } cases[] = {{0, false, false, true, 2}, {0, false, true, true, 1}, {1, false, false, false, 1}};
    for (const auto& c : cases) {
        player()->difficulty = c.before;
        ASSERT_TRUE(open());
        // All three are set by hand, because opening has already ticked the switch of the earlier
        // difficulty.
        toggle("D0")->setChecked(c.d0);
        toggle("D1")->setChecked(c.d1);
        toggle("D2")->setChecked(c.d2);
        click("BUTTON_OK");
        EXPECT_EQ(player()->difficulty, c.difficulty) << c.d0 << c.d1 << c.d2;
    }
}

TEST_F(DialogSettingsTest, ABlueprintLackingControlsStillOpensAndCloses)
{
    // 7 has no switch, so set-up must not use it as an index, and OK must leave it alone.
    player()->difficulty = 7;
    ASSERT_TRUE(open("settings_bare"));
    dialog->tick(10);
    click("BUTTON_OK");
    EXPECT_FALSE(dialog->selfInputActive);
    EXPECT_EQ(player()->difficulty, 7);
    // The live volume was 0.5. Without a slider OK keeps the stored 0.7, and closing still applies
    // it.
    EXPECT_FLOAT_EQ(sounds()->getSoundVolume(), 0.7f);
}

} // namespace
} // namespace Cuv
