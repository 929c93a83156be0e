// A scripted run of the bundled game (ScriptedRunTesting.h) that changes every control of the
// options box, confirms with OK and quits; the next start shows each control as it was left, and
// the settings file holds the same values.
#include "testing/ScriptedRunTesting.h"

#include "frontend/dialogs/DialogSettings.h"
#include "media/SoundManager.h"
#include "platform/RegistryKeyFile.h"
#include "player/Player.h"
#include "saves/GameSettings.h"
#include "saves/PlayerManager.h"
#include "screens/Scene.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "widgets/Button.h"
#include "widgets/Slider.h"
#include "widgets/Switch.h"
#include "window/GameWindow.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using namespace Ovra;
using namespace Cuv::Testing;
using Cuv::Testing::Step;

// What the options box shows, control by control.
struct BoxState
{
    bool hints = false;
    bool fullscreen = false;
    float music = -1;
    float effects = -1;
    int difficulty = -1; // the checked one of D0..D2, -1 for none
};

BoxState readBox(const RunView& run)
{
    BoxState box;
    auto flag = [run](const char* name) {
        auto* control = dynamic_cast<Switch*>(run.partOf("settings", name));
        return control && control->isChecked();
    };
    box.hints = flag("SWITCH_SHOWHINTS");
    box.fullscreen = flag("SWITCH_FULLSCREEN");
    if (auto* music = dynamic_cast<Slider*>(run.partOf("settings", "SLIDER_MUSICVOL")))
        box.music = music->getValue();
    if (auto* effects = dynamic_cast<Slider*>(run.partOf("settings", "SLIDER_FXVOL")))
        box.effects = effects->getValue();
    const char* const levels[] = {"D0", "D1", "D2"};
    for (int i = 0; i < 3; ++i)
        if (flag(levels[i]))
            box.difficulty = i;
    return box;
}

// The calendar, once its first question (asked of a new profile) is answered, with the pause
// menu opened over it as the game scene opens it, then its options.
std::vector<Step> optionsFromCalendarSteps(const RunView& run)
{
    return {
        {"the calendar",
         [run] {
             return run.settledOn("calendar") &&
                    (run.current()->getDialogs().empty() || run.shownDialog("NEW_PLAYER"));
         },
         [run] {
             if (run.dialog("NEW_PLAYER"))
                 clickAt(run.partOf("NEW_PLAYER", "BUTTON_NO"));
         }},
        {"the pause menu", [run] { return run.current()->getDialogs().empty(); },
         [run] {
             Scene* scene = run.current();
             scene->openDialog(SmartPtr<Dialog>(scene->createDialog("ingame_menu")));
         }},
        {"the options from the menu", [run] { return run.shownDialog("ingame_menu"); },
         [run] { clickAt(run.partOf("ingame_menu", "BUTTON_SETTINGS")); }},
    };
}

// From the pause menu: Resume, then the window's close and Yes to the question.
std::vector<Step> quitSteps(const RunView& run)
{
    return {
        {"resume", [run] { return run.shownDialog("ingame_menu") && !run.dialog("settings"); },
         [run] { clickAt(run.partOf("ingame_menu", "BUTTON_RESUME")); }},
        {"the menu closed", [run] { return !run.dialog("ingame_menu"); },
         [] {
             SDL_Event quit{};
             quit.type = SDL_QUIT;
             SDL_PushEvent(&quit);
         }},
        {"the quit question", [run] { return run.shownDialog("CTEXT_QUESTION_QUIT"); },
         [run] { clickAt(run.partOf("CTEXT_QUESTION_QUIT", "BUTTON_YES")); }},
    };
}

// The values of the user's settings file, by option name ("musicvolume" -> "number:0.3").
std::string settingsFileText(const std::filesystem::path& userFolder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(userFolder, error)) {
        if (entry.path().filename() != RegistryKeyFile::ValuesFileName)
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("musicvolume") != std::string::npos)
            return text.str();
    }
    return {};
}

// The typed value of one option in the file's text, "" when it is not there.
std::string storedValue(const std::string& file, const std::string& option)
{
    std::istringstream lines(file);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find(option);
        if (at == std::string::npos)
            continue;
        const size_t typed = line.find_first_of("bns", at + option.size());
        return typed == std::string::npos ? std::string() : line.substr(typed);
    }
    return {};
}

using OptionsRestartRunTest = Ovra::testing::ApplicationTest;

TEST_F(OptionsRestartRunTest, EveryControlOfTheOptionsBoxSurvivesARestart)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    Ovra::Testing::FakeClock clock;
    BoxState before, changed, reopened;
    bool confirmedClosed = false;
    bool windowedBeforeOk = false, windowAfterOk = false;

    const RunOutcome first = runBundledGame(runtime.path(), clock, 3000, [&](ScriptedCuvApp& app) {
        const RunView run(app);
        std::vector<Step> steps = optionsFromCalendarSteps(run);
        // One control at a time, each step waiting until the last change shows in the box.
        auto music = [run] { return dynamic_cast<Slider*>(run.partOf("settings", "SLIDER_MUSICVOL")); };
        auto effects = [run] { return dynamic_cast<Slider*>(run.partOf("settings", "SLIDER_FXVOL")); };
        auto box = [run] { return readBox(run); };
        steps.push_back({"the options", [run] { return run.shownDialog("settings"); },
                         [run, &before] {
                             before = readBox(run);
                             clickAt(run.partOf("settings", "SWITCH_SHOWHINTS"));
                         }});
        steps.push_back({"hints switched", [box, &before] { return box().hints != before.hints; },
                         [run] { clickAt(run.partOf("settings", "SWITCH_FULLSCREEN")); }});
        steps.push_back({"full screen switched", [box, &before] { return box().fullscreen != before.fullscreen; },
                         [music] { dragBy(music()->getButton(), music()->getValue() > 0.5f ? -90 : 90, 0); }});
        steps.push_back({"music moved", [box, &before] { return std::fabs(box().music - before.music) > 0.15f; },
                         [effects] {
                             dragBy(effects()->getButton(), effects()->getValue() > 0.5f ? -50 : 50, 0);
                         }});
        // A level that is not the current one.
        steps.push_back({"effects moved", [box, &before] { return std::fabs(box().effects - before.effects) > 0.1f; },
                         [run, &before] { clickAt(run.partOf("settings", before.difficulty == 2 ? "D0" : "D2")); }});
        steps.push_back({"difficulty chosen", [box, &before] { return box().difficulty != before.difficulty; },
                         [run, &changed, &windowedBeforeOk] {
                             changed = readBox(run);
                             windowedBeforeOk = !run.app().getWindow()->isFullscreen();
                             clickAt(run.partOf("settings", "BUTTON_OK"));
                         }});
        steps.push_back({"the options confirmed",
                         [run] { return !run.dialog("settings") && run.shownDialog("ingame_menu"); },
                         [run, &confirmedClosed, &windowAfterOk] {
                             confirmedClosed = true;
                             windowAfterOk = run.app().getWindow()->isShownFullscreen();
                         }});
        const std::vector<Step> quit = quitSteps(run);
        steps.insert(steps.end(), quit.begin(), quit.end());
        return steps;
    });
    ASSERT_EQ(first.failedAt, "") << "stopped waiting for " << first.failedAt;
    ASSERT_TRUE(confirmedClosed);

    // Every control moved away from where it stood.
    EXPECT_NE(changed.hints, before.hints);
    EXPECT_NE(changed.fullscreen, before.fullscreen);
    EXPECT_GT(std::fabs(changed.music - before.music), 0.15f) << before.music << " -> " << changed.music;
    EXPECT_GT(std::fabs(changed.effects - before.effects), 0.1f) << before.effects << " -> " << changed.effects;
    EXPECT_NE(changed.difficulty, before.difficulty);
    EXPECT_NE(changed.difficulty, -1);
    // Full screen changes on OK, not before.
    EXPECT_EQ(!windowedBeforeOk, before.fullscreen);
    EXPECT_EQ(windowAfterOk, changed.fullscreen);

    // The file written by the first run holds the confirmed values.
    const std::string file = settingsFileText(std::filesystem::path(m_dataHome.path()) / "user");
    ASSERT_FALSE(file.empty()) << "no settings file under " << m_dataHome.path();
    EXPECT_EQ(storedValue(file, "usehints"), changed.hints ? "boolean:true" : "boolean:false") << file;
    EXPECT_EQ(storedValue(file, "fullscreen"), changed.fullscreen ? "boolean:true" : "boolean:false") << file;
    const std::string music = storedValue(file, "musicvolume");
    const std::string effects = storedValue(file, "soundvolume");
    ASSERT_EQ(music.rfind("number:", 0), 0u) << file;
    ASSERT_EQ(effects.rfind("number:", 0), 0u) << file;
    EXPECT_NEAR(std::stof(music.substr(7)), changed.music, 1e-4f) << file;
    EXPECT_NEAR(std::stof(effects.substr(7)), changed.effects, 1e-4f) << file;

    float musicPlaying = -1, effectsPlaying = -1;
    bool windowReopened = false, gameFits = false;
    const RunOutcome second = runBundledGame(runtime.path(), clock, 3000, [&](ScriptedCuvApp& app) {
        const RunView run(app);
        std::vector<Step> steps = optionsFromCalendarSteps(run);
        steps.push_back({"the options again", [run] { return run.shownDialog("settings"); },
                         [run, &reopened, &musicPlaying, &effectsPlaying, &windowReopened, &gameFits] {
                             reopened = readBox(run);
                             windowReopened = run.app().getWindow()->isShownFullscreen();
                             gameFits = run.app().getWindow()->fitsOnScreen();
                             musicPlaying = run.app().getSoundManager()->getMusicVolume();
                             effectsPlaying = run.app().getSoundManager()->getSoundVolume();
                             clickAt(run.partOf("settings", "BUTTON_CANCEL"));
                         }});
        const std::vector<Step> quit = quitSteps(run);
        steps.insert(steps.end(), quit.begin(), quit.end());
        return steps;
    });
    ASSERT_EQ(second.failedAt, "") << "stopped waiting for " << second.failedAt;

    EXPECT_EQ(reopened.hints, changed.hints);
    // The box shows the window as it is; the stored choice gives it where the game fits on the
    // desktop (the headless desktop is the game's size, which always goes full screen).
    EXPECT_EQ(reopened.fullscreen, windowReopened);
    if (gameFits) {
        EXPECT_EQ(reopened.fullscreen, changed.fullscreen);
    }
    EXPECT_NEAR(reopened.music, changed.music, 1e-4f);
    EXPECT_NEAR(reopened.effects, changed.effects, 1e-4f);
    EXPECT_EQ(reopened.difficulty, changed.difficulty);
    // And the game plays at them.
    EXPECT_NEAR(musicPlaying, changed.music, 1e-4f);
    EXPECT_NEAR(effectsPlaying, changed.effects, 1e-4f);
}

} // namespace
} // namespace Cuv
