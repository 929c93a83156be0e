// Steps of scripted runs (ScriptedRunTesting.h) through the profile dialogs, the options and the
// help. Each function gives the steps of one walk for a run's step list; what the walk saw goes
// into its record, for the test to check once the run is over.
#pragma once

#include "frontend/dialogs/DialogHelp.h"
#include "frontend/dialogs/DialogPlayerSelect.h"
#include "media/SoundManager.h"
#include "saves/PlayerManager.h"
#include "testing/ScriptedRunTesting.h"
#include "widgets/Button.h"
#include "widgets/Label.h"
#include "widgets/Slider.h"

#include <string>
#include <vector>

namespace Cuv::Testing {

inline std::vector<std::string> profileNames(CuvApp& app)
{
    std::vector<std::string> names;
    for (const auto& profile : app.getPlayerManager()->getPlayers())
        names.push_back(profile->getName().bytes());
    return names;
}

inline std::string currentProfileName(CuvApp& app)
{
    const auto& current = app.getPlayerManager()->getCurrentPlayer();
    return current ? current->getName().bytes() : "-";
}

struct ProfileWalk
{
    std::vector<std::string> namesAfterAdd; // in list order, once the name dialog took the name
    std::string currentAfterAdd;
    bool listClosedByAdd = false; // the name dialog closed the list too
    std::string firstRowReopened; // the first row's label when the list opens again
    std::string currentAfterOk;   // once the first row was chosen and OK closed the list
};

// From a calendar without open dialogs: its "players" button opens the list, "BUTTON_ADD" the
// name dialog, the name is typed and Return takes it; the calendar, entered again for the new
// profile, asks whether it played before and is answered no; the list is opened again, its first
// row chosen and OK pressed, which enters the calendar once more.
inline std::vector<Step> addProfileThenChooseFirstSteps(const RunView& run, const std::string& name,
                                                        ProfileWalk& walk)
{
    auto list = [run] { return dynamic_cast<DialogPlayerSelect*>(run.dialog("player_select")); };
    auto openList = [run] { clickAt(run.partOf("players")); };
    return {
        {"the calendar's players button",
         [run] {
             return run.currentIs("calendar") && run.partOf("players") && run.current()->getDialogs().empty();
         },
         openList},
        {"the player list", [run] { return run.shownDialog("player_select"); },
         [list] { clickAt(list()->getAddButton()); }},
        {"the name dialog", [run] { return run.shownDialog("new_player"); },
         [name] {
             typeText(name);
             pressKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
         }},
        // Another current profile enters the calendar again, which asks the new profile once
        // whether it played before.
        {"the new profile",
         [run] {
             return !run.dialog("new_player") && run.settledOn("calendar") && run.shownDialog("NEW_PLAYER");
         },
         [run, &walk] {
             walk.namesAfterAdd = profileNames(run.app());
             walk.currentAfterAdd = currentProfileName(run.app());
             walk.listClosedByAdd = !run.dialog("player_select");
             clickAt(run.partOf("NEW_PLAYER", "BUTTON_NO"));
         }},
        {"the question answered", [run] { return run.current()->getDialogs().empty(); }, openList},
        {"the player list again", [run] { return run.shownDialog("player_select"); },
         [list, &walk] {
             walk.firstRowReopened = list()->getNameLabel(0)->getText().bytes();
             clickAt(list()->getNameButton(0));
         }},
        {"the first row chosen", [list] { return list() != nullptr; },
         [run] { clickAt(run.partOf("player_select", "BUTTON_OK")); }},
        {"the player list closed",
         [run] { return !run.dialog("player_select") && run.settledOn("calendar"); },
         [run, &walk] { walk.currentAfterOk = currentProfileName(run.app()); }},
    };
}

struct OptionsWalk
{
    float musicBefore = -1;       // the music volume when the options opened
    float sliderBefore = -1;      // the music slider's value then
    float sliderDragged = -1;     // its value after the drag
    float musicWhileDragged = -1; // the music volume then
    float musicAfterCancel = -1;  // the music volume once Cancel closed the options
};

// From a shown pause menu ("ingame_menu") in the current scene: its options, the music slider's
// knob dragged 80 pixels towards the middle of its track, Cancel. Ends with the menu shown.
inline std::vector<Step> optionsDragAndCancelSteps(const RunView& run, OptionsWalk& walk)
{
    auto music = [run] { return dynamic_cast<Ovra::Slider*>(run.partOf("settings", "SLIDER_MUSICVOL")); };
    auto volume = [run] { return run.app().getSoundManager()->getMusicVolume(); };
    return {
        {"the options from the menu",
         [run] { return run.shownDialog("ingame_menu") && !run.dialog("settings"); },
         [run] { clickAt(run.partOf("ingame_menu", "BUTTON_SETTINGS")); }},
        {"the options", [run] { return run.shownDialog("settings"); },
         [music, volume, &walk] {
             walk.musicBefore = volume();
             walk.sliderBefore = music()->getValue();
             dragBy(music()->getButton(), walk.sliderBefore > 0.5f ? -80 : 80, 0);
         }},
        {"the music slider dragged", [run] { return run.dialog("settings") != nullptr; },
         [run, music, volume, &walk] {
             walk.sliderDragged = music()->getValue();
             walk.musicWhileDragged = volume();
             clickAt(run.partOf("settings", "BUTTON_CANCEL"));
         }},
        {"the options closed", [run] { return !run.dialog("settings") && run.shownDialog("ingame_menu"); },
         [volume, &walk] { walk.musicAfterCancel = volume(); }},
    };
}

struct HelpWalk
{
    std::vector<int> pages;          // the page shown at each stop: first, after next, after previous
    std::vector<bool> previousShown; // whether "BUTTON_PREV" led anywhere then
    std::vector<bool> nextShown;     // and "BUTTON_NEXT"
    std::vector<float> firstPageAlpha;
    bool closed = false;
};

// From a shown pause menu: its help, next page, previous page, OK. Ends with the menu shown.
inline std::vector<Step> helpPagesSteps(const RunView& run, HelpWalk& walk)
{
    auto help = [run] { return dynamic_cast<DialogHelp*>(run.dialog("help")); };
    auto note = [help, &walk] {
        DialogHelp* shown = help();
        walk.pages.push_back(shown->getCurrentPage());
        walk.previousShown.push_back(shown->getPrevButton()->isEnabled());
        walk.nextShown.push_back(shown->getNextButton()->isEnabled());
        walk.firstPageAlpha.push_back(shown->getPage(0)->getAlpha());
    };
    return {
        {"the help from the menu", [run] { return run.shownDialog("ingame_menu") && !run.dialog("help"); },
         [run] { clickAt(run.partOf("ingame_menu", "BUTTON_HELP")); }},
        {"the help", [run] { return run.shownDialog("help"); },
         [help, note] {
             note();
             clickAt(help()->getNextButton());
         }},
        {"the second help page", [help] { return help() && help()->getCurrentPage() == 1; },
         [help, note] {
             note();
             clickAt(help()->getPrevButton());
         }},
        {"the first help page again", [help] { return help() && help()->getCurrentPage() == 0; },
         [help, note] {
             note();
             clickAt(help()->getOkButton());
         }},
        {"the help closed", [run] { return !run.dialog("help") && run.shownDialog("ingame_menu"); },
         [&walk] { walk.closed = true; }},
    };
}

} // namespace Cuv::Testing
