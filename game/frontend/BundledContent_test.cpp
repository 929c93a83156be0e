// The bundled package's front-end content, checked headless: every scene, dialog and
// blueprint the front end creates by name makes its class and holds the parts it looks up;
// every image, sound, stream, particle library and text it asks for resolves; every shop item
// has a price, a group and its price tag. Later content extends the tables at the top.
#include "frontend/Checkbook.h"
#include "frontend/DayWon.h"
#include "frontend/DialogHint.h"
#include "frontend/GameFactories.h"
#include "frontend/dialogs/CuvDialog.h"
#include "frontend/dialogs/DialogHelp.h"
#include "frontend/dialogs/DialogMenu.h"
#include "frontend/dialogs/DialogNameInput.h"
#include "frontend/dialogs/DialogPlayerSelect.h"
#include "frontend/dialogs/DialogSettings.h"
#include "frontend/dialogs/DialogShiftClose.h"
#include "frontend/dialogs/DialogShiftStart.h"
#include "frontend/dialogs/DialogYesNo.h"
#include "frontend/dialogs/EpisodeDialog.h"
#include "frontend/scenes/CalendarScene.h"
#include "frontend/scenes/SceneGame.h"
#include "frontend/scenes/SceneSplash.h"
#include "frontend/scenes/ShopItem.h"
#include "frontend/scenes/ShopScene.h"

#include "app/DataManager.h"
#include "lua/LuaState.h"
#include "lua/ObjectFactory.h"
#include "media/ParticleEffect.h"
#include "media/ParticleLibrary.h"
#include "objects/SpriteExt.h"
#include "platform/SingleInstance.h"
#include "player/CuvPlayer.h"
#include "render/Font.h"
#include "render/Image.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "saves/PlayerManager.h"
#include "scene/Sprite.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "screens/SceneTransition.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "widgets/Button.h"
#include "widgets/Label.h"
#include "widgets/LabelInput.h"
#include "widgets/Slider.h"
#include "widgets/Switch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using namespace Ovra;

// Whether a node is of class T.
using KindCheck = std::function<bool(const GameNode*)>;
template <typename T> KindCheck is()
{
    return [](const GameNode* node) { return dynamic_cast<const T*>(node) != nullptr; };
}

struct Made
{
    std::string name; // scene, dialog or blueprint
    std::string className;
    KindCheck kind;
};

struct Part
{
    std::string owner; // scene, dialog or blueprint
    std::string part;
    std::string className;
    KindCheck kind;
};

// ----- The tables ----------------------------------------------------------------------------

const std::vector<Made> Scenes = {
    {"splash", "SceneSplash", is<SceneSplash>()},
    {"calendar", "CalendarScene", is<CalendarScene>()},
    {"shop", "ShopScene", is<ShopScene>()},
    {"game", "SceneGame", is<SceneGame>()},
};
const std::vector<std::string> Transitions = {"splashTransition", "defaultTransition", "gameTransition",
                                              "ingameTransition"};
const std::vector<Made> Dialogs = {
    {"yes_no", "DialogYesNo", is<DialogYesNo>()},
    // The menus and the profiles.
    {"ingame_menu", "DialogMenu", is<DialogMenu>()},
    {"settings", "DialogSettings", is<DialogSettings>()},
    {"help", "DialogHelp", is<DialogHelp>()},
    {"new_player", "DialogNameInput", is<DialogNameInput>()},
    {"player_select", "DialogPlayerSelect", is<DialogPlayerSelect>()},
    {"shift_start", "DialogShiftStart", is<DialogShiftStart>()},
    {"shift_close", "DialogShiftClose", is<DialogShiftClose>()},
    {"hint", "DialogHint", is<DialogHint>()},
    {"gamecompleted", "CuvDialog", is<CuvDialog>()},
    {"episode", "EpisodeDialog", is<EpisodeDialog>()},
};
const std::vector<Made> Blueprints = {
    {"calendar_item", "Sprite", is<Sprite>()},
    {"calendar_day_item", "Sprite", is<Sprite>()},
    {"shop_item", "ShopItem", is<ShopItem>()},
    {"checkbook", "Checkbook", is<Checkbook>()},
    {"day_end", "DayWon", is<DayWon>()},
    {"label_floater_deco_money", "Label", is<Label>()},
};
const std::vector<Part> Parts = {
    {"calendar", "background", "Sprite", is<Sprite>()},
    {"calendar", "shop", "Button", is<Button>()},
    {"calendar", "exit", "Button", is<Button>()},
    {"shop", "header", "Sprite", is<Sprite>()},
    {"shop", "continue", "Button", is<Button>()},
    {"yes_no", "HEADER", "Label", is<Label>()},
    {"yes_no", "MESSAGE", "Label", is<Label>()},
    {"yes_no", "BUTTON_YES", "Button", is<Button>()},
    {"yes_no", "BUTTON_NO", "Button", is<Button>()},
    {"calendar_item", "image", "Sprite", is<Sprite>()},
    {"calendar_day_item", "play", "Switch", is<Switch>()},
    {"calendar_day_item", "day_selected", "Sprite", is<Sprite>()},
    {"calendar_day_item", "star", "Sprite", is<Sprite>()},
    {"calendar_day_item", "mouse", "Sprite", is<Sprite>()},
    {"shop_item", "buy_button", "Button", is<Button>()},
    {"shop_item", "bought_button", "Sprite", is<Sprite>()},
    {"shop_item", "price_top", "Button", is<Button>()},
    {"shop_item", "title", "Label", is<Label>()},
    {"shop_item", "item_description", "Label", is<Label>()},
    {"checkbook", "money", "Label", is<Label>()},
    // The menus and the profiles.
    {"calendar", "players", "Button", is<Button>()},
    {"ingame_menu", "BUTTON_RESUME", "Button", is<Button>()},
    {"ingame_menu", "BUTTON_SETTINGS", "Button", is<Button>()},
    {"ingame_menu", "BUTTON_HELP", "Button", is<Button>()},
    {"ingame_menu", "BUTTON_CALENDAR", "Button", is<Button>()},
    {"ingame_menu", "BUTTON_RETRY", "Button", is<Button>()},
    {"settings", "SWITCH_SHOWHINTS", "Switch", is<Switch>()},
    {"settings", "SWITCH_FULLSCREEN", "Switch", is<Switch>()},
    {"settings", "D0", "Switch", is<Switch>()},
    {"settings", "D1", "Switch", is<Switch>()},
    {"settings", "D2", "Switch", is<Switch>()},
    {"settings", "SLIDER_MUSICVOL", "Slider", is<Slider>()},
    {"settings", "SLIDER_FXVOL", "Slider", is<Slider>()},
    {"settings", "LABEL_SHOWHINTS", "Sprite", is<Sprite>()},
    {"settings", "LABEL_FULLSCREEN", "Sprite", is<Sprite>()},
    {"settings", "LABEL_D0", "Sprite", is<Sprite>()},
    {"settings", "LABEL_D1", "Sprite", is<Sprite>()},
    {"settings", "LABEL_D2", "Sprite", is<Sprite>()},
    {"settings", "YELLOW_BACK_1", "Sprite", is<Sprite>()},
    {"settings", "YELLOW_BACK_2", "Sprite", is<Sprite>()},
    {"settings", "BUTTON_OK", "Button", is<Button>()},
    {"settings", "BUTTON_CANCEL", "Button", is<Button>()},
    {"help", "BACK_1", "Sprite", is<Sprite>()},
    {"help", "BACK_2", "Sprite", is<Sprite>()},
    {"help", "BUTTON_PREV", "Button", is<Button>()},
    {"help", "BUTTON_NEXT", "Button", is<Button>()},
    {"help", "BUTTON_OK", "Button", is<Button>()},
    {"new_player", "INPUT_NAME", "LabelInput", is<LabelInput>()},
    {"new_player", "BUTTON_OK", "Button", is<Button>()},
    {"new_player", "BUTTON_CANCEL", "Button", is<Button>()},
    {"new_player", "D0", "Switch", is<Switch>()},
    {"new_player", "D1", "Switch", is<Switch>()},
    {"new_player", "D2", "Switch", is<Switch>()},
    {"new_player", "LABEL_D0", "Sprite", is<Sprite>()},
    {"new_player", "LABEL_D1", "Sprite", is<Sprite>()},
    {"new_player", "LABEL_D2", "Sprite", is<Sprite>()},
    {"new_player", "NOTE1", "Sprite", is<Sprite>()},
    {"new_player", "NOTE2", "Sprite", is<Sprite>()},
    {"new_player", "NOTE3", "Sprite", is<Sprite>()},
    {"new_player", "NOTE4", "Sprite", is<Sprite>()},
    {"new_player", "AUDIO_BIRDS", "Sprite", is<Sprite>()},
    {"player_select", "BUTTON_ADD", "Button", is<Button>()},
    {"player_select", "BUTTON_REMOVE", "Button", is<Button>()},
    {"player_select", "BUTTON_OK", "Button", is<Button>()},
    {"player_select", "BORDER", "Sprite", is<Sprite>()},
    {"shift_start", "back", "Sprite", is<Sprite>()},
    {"shift_start", "level_starts", "Sprite", is<Sprite>()},
    {"shift_close", "back", "Sprite", is<Sprite>()},
    {"shift_close", "level_closed", "Sprite", is<Sprite>()},
    {"hint", "TIP_HEADER", "Label", is<Label>()},
    {"hint", "TIP_TEXT", "Label", is<Label>()},
    {"hint", "BUTTON_OK", "Button", is<Button>()},
    {"gamecompleted", "back", "Button", is<Button>()},
    {"gamecompleted", "share", "Button", is<Button>()},
    {"gamecompleted", "invite", "Button", is<Button>()},
    {"gamecompleted", "announcement_ep2", "Sprite", is<Sprite>()},
    {"episode", "episode", "Sprite", is<Sprite>()},
    {"episode", "title", "Sprite", is<Sprite>()},
    {"episode", "back", "Sprite", is<Sprite>()},
    {"day_end", "SPRITE_WON_TEXT", "Sprite", is<Sprite>()},
    {"day_end", "SPRITE_SCOREBAR_BACK", "Sprite", is<Sprite>()},
    {"day_end", "SPRITE_TARGET_REACHED", "Sprite", is<Sprite>()},
    {"day_end", "LABEL_DAY_FAILED_TIP", "Label", is<Label>()},
    {"day_end", "retry", "Button", is<Button>()},
    {"day_end", "continue", "Button", is<Button>()},
    {"day_end", "LABEL_SHOP_AVAILABLE_TIP", "Label", is<Label>()},
    {"day_end", "INFO_BG", "Sprite", is<Sprite>()},
    {"day_end", "SPRITE_SCORE_CONTAINER", "Sprite", is<Sprite>()},
    {"day_end", "SPRITE_SCOREBAR", "Sprite", is<Sprite>()},
    {"day_end", "SPRITE_STAR_TARGET", "Sprite", is<Sprite>()},
    {"day_end", "SPRITE_STAR_EXPERT", "Sprite", is<Sprite>()},
    {"day_end", "LABEL_SCORE_TODAY", "Label", is<Label>()},
    {"day_end", "LABEL_SCORE_TODAY_SCORE", "Label", is<Label>()},
    {"day_end", "LABEL_SCORE_TARGET_LABEL", "Label", is<Label>()},
    {"day_end", "LABEL_SCORE_EXPERT_LABEL", "Label", is<Label>()},
    {"day_end", "LABEL_SCORE_SLIDER", "Label", is<Label>()},
    {"day_end", "SPRITE_SCORE_SLIDER", "Sprite", is<Sprite>()},
    {"day_end", "fb", "Sprite", is<Sprite>()},
    {"day_end", "fb_text", "Label", is<Label>()},
    {"day_end", "fb_icon", "Sprite", is<Sprite>()},
    {"day_end", "fb_post", "Button", is<Button>()},
    {"day_end", "SPRITE_TARGET_ACHIEVED", "Sprite", is<Sprite>()},
    {"day_end", "SPRITE_TARGET_EXPERT_ACHIEVED", "Sprite", is<Sprite>()},
};
// Parts that must sit below another part, searched from it.
const std::vector<std::pair<std::string, std::string>> PartsBelow = {
    {"SPRITE_SCOREBAR_BACK", "SPRITE_TARGET_REACHED"},
    {"SPRITE_SCOREBAR_BACK", "SPRITE_SCOREBAR"},
    {"SPRITE_SCOREBAR_BACK", "SPRITE_STAR_TARGET"},
    {"SPRITE_SCOREBAR_BACK", "SPRITE_STAR_EXPERT"},
    {"SPRITE_SCOREBAR_BACK", "LABEL_SCORE_SLIDER"},
    {"SPRITE_SCOREBAR_BACK", "SPRITE_SCORE_SLIDER"},
    {"fb", "fb_text"},
    {"fb", "fb_icon"},
    {"fb", "fb_post"},
};
// Images with the frame count the front end relies on (0: any).
const std::vector<std::pair<std::string, int>> Images = {
    {"ep1:calendar_scene", 0},
    {"ep2:calendar_scene", 0},
    {"episode_1:calendar_scene", 0},
    {"episode_2:calendar_scene", 0},
    {"play_day1:calendar_scene", 8},
    {"play_day2:calendar_scene", 8},
    {"day_selected:calendar_scene", 0},
    {"star:calendar_scene", 2},
    {"mouse:calendar_scene", 4},
    {"room1_background:shop_scene", 0},
    {"room1_header:shop_scene", 0},
    {"price_top:shop_scene", 0},
    {"price_collapse:shop_scene", 0},
    {"price_pixel:shop_scene", 0},
    {"buy:shop_scene", 4},
    {"bought:shop_scene", 0},
    {"gift_wrap:shop_scene", 0},
    {"button_back:default", 4},
    {"BUTTON_OK:default", 4},
    {"ROTATE_COIN:default", 0},
    {"pot:gamescene", 0},
    // The menus and the profiles: a switch has its states unchecked, then checked.
    {"MENU_BUTTON:default", 4},
    {"HELP_PREV:default", 4},
    {"HELP_NEXT:default", 4},
    {"MENU_SWITCH:default", 8},
    {"SLIDER_TRACK:default", 0},
    {"SLIDER_KNOB:default", 4},
    {"YELLOW_BAR:default", 0},
    {"HELP_PAGE_1:default", 0},
    {"HELP_PAGE_2:default", 0},
    {"MUSIC_NOTE:default", 4},
    {"AUDIO_BIRDS:default", 4},
    {"NAME_FIELD:default", 0},
    {"NAME_CARET:default", 0},
    {"PROFILE_ROW:default", 4},
    {"PROFILE_BORDER:default", 0},
    {"store_opens_board:gamescene", 0},
    {"store_opens_caption:gamescene", 0},
    {"store_closes_board:gamescene", 0},
    {"store_closes_caption:gamescene", 0},
    {"episode_caption:gamescene", 2},
    {"episode_titles1:gamescene", 2},
    {"episode_back:gamescene", 0},
    {"menu_button_round:gamescene", 4},
    {"HINT_ARROW:default", 0},
    {"HINT_ARROW_VER:default", 0},
    {"HINT_ARROW_HOR:default", 0},
    {"BORDER_HINT_TOP_LEFT:default", 0},
    {"BORDER_HINT_TOP:default", 0},
    {"BORDER_HINT_TOP_RIGHT:default", 0},
    {"BORDER_HINT_LEFT:default", 0},
    {"BORDER_HINT_CENTER:default", 0},
    {"BORDER_HINT_RIGHT:default", 0},
    {"BORDER_HINT_BOT_LEFT:default", 0},
    {"BORDER_HINT_BOT:default", 0},
    {"BORDER_HINT_BOT_RIGHT:default", 0},
    {"BORDER_HINT_TOP_LEFT_ARROW:default", 0},
    {"BORDER_HINT_TOP_RIGHT_ARROW:default", 0},
    {"BORDER_HINT_BOT_LEFT_ARROW:default", 0},
    {"BORDER_HINT_BOT_RIGHT_ARROW:default", 0},
    {"day_failed:score_dialog", 0},
    {"day_completed:score_dialog", 0},
    {"bar:score_dialog", 0},
    {"bar_frame:score_dialog", 0},
    {"star_target:score_dialog", 0},
    {"star_expert:score_dialog", 0},
    {"star_target_big:score_dialog", 0},
    {"star_expert_big:score_dialog", 0},
    {"expert_score:score_dialog", 0},
    {"target_reached:score_dialog", 0},
    {"INFO_BG:score_dialog", 0},
    {"panel:score_dialog", 0},
    {"p3_story_fbpost_ep1-target:score_dialog", 0},
    {"p3_story_fbpost_ep1-expert:score_dialog", 0},
    {"p3_story_fbpost_ep2-target:score_dialog", 0},
    {"p3_story_fbpost_ep2-expert:score_dialog", 0},
    {"confetti_stroke_green:calendar_scene", 0},
    {"confetti_stroke_orange:calendar_scene", 0},
    {"announcement_ep2:calendar_scene", 0},
};
// Images that must have frames to run through: the score stars as the bar passes them, the
// hint arrow's runs and the confetti strips.
const std::vector<std::string> AnimatedImages = {"star_target:score_dialog", "star_expert:score_dialog",
                                                 "HINT_ARROW_VER:default", "HINT_ARROW_HOR:default",
                                                 "confetti_stroke_green:calendar_scene",
                                                 "confetti_stroke_orange:calendar_scene"};
const std::vector<std::string> Sounds = {
    "SOUND_DIALOG_SHOW:default",
    "SOUND_DIALOG_HIDE:default",
    "SOUND_COINSTOBAR:sound",
    "sound_shop_checkmark:sound",
    // The effects slider's test sounds.
    "SOUND_SLIDER_1:default",
    "SOUND_SLIDER_2:default",
    "SOUND_SLIDER_3:default",
    "SOUND_SLIDER_4:default",
    "SOUND_SLIDER_5:default",
    // A played day: the boards, the episode card, the hints and the day-end screen.
    "SOUND_STORE_OPENS:sound", "SOUND_STORE_CLOSES:sound", "sound_episode_start:sound", "SOUND_HINT_OPEN:sound",
    "SOUND_HINT_CLOSE:sound", "SOUND_LEVEL_FAILED:sound", "SOUND_LEVEL_WON:sound", "SOUND_RESTAURANT_WON:sound",
    "SOUND_END_LEVEL_MONEY_LOOP:sound", "SOUND_END_LEVEL_MONEY_COUNTED:sound", "SOUND_END_TARGET:sound",
    "SOUND_END_EXPERT:sound", "SOUND_FOOD_ON_TRAY:sound",
};
const std::vector<std::string> Streams = {"MUSIC_CUVOLA:music"};
const std::vector<std::string> Fonts = {"sans16:fonts", "sansBold24:fonts", "font_iphone_big:default",
                                        "floater24:fonts"};
// Particle libraries with the emitter the front end starts ("" for the library's first).
const std::vector<std::pair<std::string, std::string>> Particles = {
    {"shop_feedback:particles", "bought"},
    {"sparklecloud:particles", ""},
    {"dot:particles", "expert_score"},
    {"dot:particles", "fairy_trail"},
    {"dot:particles", "win_target_score"},
    {"dot:particles", "win_expert_score"},
};
const std::vector<std::string> Texts = {
    "CTEXT_DIGIT_GROUPING_SYMBOL",
    "CTEXT_QUESTION_QUIT",
    "CTEXT_QUIT_HEADER",
    "NEW_PLAYER",
    "NEW_PLAYER_HEADER",
    "LOADING",
    // The menus and the profiles: the questions, their headers and the dialogs' captions.
    "TEXT_GOTO_CALENDAR",
    "TEXT_GOTO_CALENDAR_HEADER",
    "TEXT_RETRY_LEVEL",
    "TEXT_RETRY_LEVEL_HEADER",
    "CTEXT_PLAYER_EXISTS",
    "CTEXT_PLAYER_EXISTS_HEADER",
    "CTEXT_REMOVE_PLAYER",
    "CTEXT_REMOVE_PLAYER_HEADER",
    "TEXT_MENU_HEADER",
    "BUTTON_RESUME",
    "BUTTON_SETTINGS",
    "BUTTON_HELP",
    "BUTTON_CALENDAR",
    "BUTTON_RETRY",
    "TEXT_SETTINGS_HEADER",
    "TEXT_SHOW_HINTS",
    "TEXT_FULLSCREEN",
    "TEXT_MUSIC_VOLUME",
    "TEXT_SOUND_VOLUME",
    "TEXT_DIFFICULTY",
    "TEXT_DIFFICULTY_EASY",
    "TEXT_DIFFICULTY_NORMAL",
    "TEXT_DIFFICULTY_HARD",
    "BUTTON_OK",
    "BUTTON_CANCEL",
    "TEXT_HELP_HEADER",
    "TEXT_HELP_PAGE_1",
    "TEXT_HELP_PAGE_2",
    "TEXT_NEW_PLAYER_HEADER",
    "TEXT_ENTER_NAME",
    "TEXT_PLAYER_SELECT_HEADER",
    "BUTTON_ADD_PLAYER",
    "BUTTON_REMOVE_PLAYER",
    "BUTTON_PLAYERS",
    "HINT_HEAD",
    "HINT_WrongItemOnTray",
    "HINT_SpecialTreatGroup",
    "HINT_CupcakeBurn",
    "HINT_DirtyTables",
    "HINT_NoTables",
    "HINT_SpecialTreatEffect",
    "DAY_FAIL_TIP1",
    "DAY_FAIL_TIP2",
    "DAY_FAIL_TIP3",
    "SCORE_SCORE_TODAY",
    "FACEBOOK_EPISODE_END",
    "FACEBOOK_ERROR",
    "FACEBOOK_ERROR_HEADER",
    "DAY_SHOP_TIP",
    "BUTTON_CONTINUE",
    "BUTTON_SHARE",
    "BUTTON_INVITE",
    "BUTTON_BACK",
    "GAME_COMPLETED_HEADER",
    "GAME_COMPLETED_TEXT",
};
// What the scenes take as commands: no hint id may be one of them, since an opened hint sends
// its id to the scene.
const std::vector<std::string> SceneCommands = {"calendar",    "menu",       "nextLevel",    "day",
                                                "play",        "exit",       "shop",         "continue",
                                                "close_items", "NEW_PLAYER", "CHANGE_PLAYER"};
// Texts that are formatted, with the one conversion each takes.
const std::vector<std::pair<std::string, std::string>> FormattedTexts = {
    {"FACEBOOK_EPISODE_END", "%d"},
    {"FACEBOOK_ERROR", "%s"},
};
const std::vector<std::string> BrandingFiles = {"branding/ios_publisher_qv.jpg",
                                                "branding/ios_publisher_vantu.jpg"};
// Rooms with a shop, and how many items each offers.
const std::vector<std::pair<int, int>> ShopRooms = {{1, 6}};

// ----- The check -----------------------------------------------------------------------------

class BundledContentTest : public Ovra::testing::ApplicationTest
{
protected:
    // Runs the bundled package until its first frame and hands it to check.
    void withPackage(const std::function<void(Ovra::testing::RecordingApp&)>& check)
    {
        ScopedHeadlessPlatform platform;
        Ovra::testing::TempFolder runtime;
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
        Ovra::Testing::FakeClock clock;
        const int status = runApp([&](Ovra::testing::RecordingApp& app) {
            app.setProgramDir(OVRA_SOURCE_DIR "/data");
            app.setClock(clock);
            app.realWindow = true;
            app.maxPasses = 10;
            app.afterFactories = [](Ovra::testing::RecordingApp& self) {
                registerGameFactories(*self.getObjectFactory());
            };
            app.onFrame = [&](Ovra::testing::RecordingApp& self, int) {
                check(self);
                self.quit();
                return false;
            };
        });
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
        EXPECT_EQ(status, 0);
    }
};

GameNode* madeNode(Ovra::testing::RecordingApp& app, Scene* host, const std::string& name,
                   SmartPtr<GameNode>& keep)
{
    for (const Made& made : Scenes)
        if (made.name == name) {
            SceneManager& manager = *app.getSceneManager();
            SmartPtr<Scene> scene = manager.getScene(utf8string(name));
            if (!scene)
                scene = SmartPtr<Scene>(manager.createScene(utf8string(name), utf8string()));
            keep = SmartPtr<GameNode>(scene.get());
            // The splash would start its logo; the others build their parts.
            if (scene && name != "splash")
                scene->initialize();
            return scene.get();
        }
    for (const Made& made : Dialogs)
        if (made.name == name)
            return host ? host->createDialog(utf8string(name)) : nullptr;
    keep = app.getDataManager()->createFromBlueprint(utf8string(name)).dynamicCast<GameNode>();
    return keep.get();
}

TEST_F(BundledContentTest, ScenesDialogsAndBlueprintsMakeTheirClassesWithTheirParts)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        SceneManager& manager = *app.getSceneManager();
        Scene* host = manager.createScene("calendar", utf8string());
        ASSERT_TRUE(host);
        for (const auto* table : {&Scenes, &Dialogs, &Blueprints})
            for (const Made& made : *table) {
                SmartPtr<GameNode> keep;
                const GameNode* node = madeNode(app, host, made.name, keep);
                ASSERT_TRUE(node) << made.name;
                EXPECT_TRUE(made.kind(node)) << made.name << " is not a " << made.className;
            }
        for (const std::string& name : Transitions)
            EXPECT_TRUE(manager.setTransition(utf8string(name))) << name;
        manager.setTransition(SmartPtr<SceneTransition>());
        // The name dialog drops its Cancel while there is no profile to go back to.
        if (app.getPlayerManager()->getPlayers().empty())
            app.getPlayerManager()->insertPlayer(std::make_shared<CuvPlayer>("Ada"), 0);
        for (const Part& part : Parts) {
            SmartPtr<GameNode> keep;
            GameNode* owner = madeNode(app, host, part.owner, keep);
            ASSERT_TRUE(owner) << part.owner;
            const GameNode* node = owner->findChild(utf8string(part.part), true);
            ASSERT_TRUE(node) << part.owner << " has no " << part.part;
            EXPECT_TRUE(part.kind(node)) << part.owner << "." << part.part << " is not a " << part.className;
        }
        SmartPtr<GameNode> dayEnd;
        madeNode(app, host, "day_end", dayEnd);
        ASSERT_TRUE(dayEnd);
        for (const auto& [parent, part] : PartsBelow) {
            const GameNode* above = dayEnd->findChild(utf8string(parent), true);
            ASSERT_TRUE(above) << parent;
            EXPECT_TRUE(above->findChild(utf8string(part), true)) << part << " is not below " << parent;
        }
    });
    EXPECT_EQ(countLogged("Type not found"), 0);
    EXPECT_EQ(countLogged("Missing image"), 0);
}

// The HUD is made by the level from the scene's "gui"; its round button asks the game scene
// for the pause menu, whatever scene the level was made under.
TEST_F(BundledContentTest, TheGameScenesMenuButtonAsksForTheMenu)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        SmartPtr<GameNode> keep;
        auto* game = dynamic_cast<SceneGame*>(madeNode(app, nullptr, "game", keep));
        ASSERT_TRUE(game);
        LuaState& lua = *app.getLuaState();
        lua.getGlobal("scene") = game->getLuaObject();
        const LuaVar gui = LuaVar(game->getLuaObject()["gui"]);
        ASSERT_TRUE(gui.isTable());
        const SmartPtr<Sprite> hud = app.getObjectFactory()->createAs<Sprite>(gui);
        ASSERT_TRUE(hud);
        // The HUD of the level keeps every part the level looks up.
        for (const char* part : {"SCORE_BAR", "SCORE_VALUE", "CLOCK_RING", "EVENTBAR", "TRAY"})
            EXPECT_TRUE(hud->findChild(part, true)) << part;
        auto* menu = dynamic_cast<Button*>(hud->findChild("menu_button_round", true));
        ASSERT_TRUE(menu);
        EXPECT_FALSE(game->isMenuRequested());
        menu->fire();
        EXPECT_TRUE(game->isMenuRequested());
        lua.getGlobal("scene") = LuaVar(&lua);
    });
}

// A hint arrow is a sprite on "HINT_ARROW" in "default" that plays "VER" or "HOR" by its way.
TEST_F(BundledContentTest, TheHintArrowHasItsUpDownAndSidewaysRuns)
{
    withPackage([](Ovra::testing::RecordingApp&) {
        const SmartPtr<SpriteExt> arrow(new SpriteExt());
        arrow->setDefaultSection("default");
        arrow->setBaseAnimation("HINT_ARROW");
        for (const char* run : {"VER", "HOR"})
            EXPECT_TRUE(arrow->canPlayAnimation(run)) << run;
        EXPECT_FALSE(arrow->canPlayAnimation("DIAGONAL"));
    });
}

// An opened hint sends its id to the current scene as a command, so no hint id may be one;
// the share texts are formatted with exactly the values their callers give.
TEST_F(BundledContentTest, HintIdsAreNoCommandsAndFormattedTextsTakeTheirOneValue)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        const LuaVar texts = app.getLuaState()->getGlobal("texts").toLuaVar();
        ASSERT_TRUE(texts.isTable());
        int hintIds = 0;
        for (const auto& entry : texts) {
            const std::string key = entry.key().toString().bytes();
            const std::string text = entry.value().toString().bytes();
            if (key.rfind("HINT_", 0) == 0 && key != "HINT_HEAD") {
                ++hintIds;
                const std::string id = key.substr(5);
                EXPECT_TRUE(std::find(SceneCommands.begin(), SceneCommands.end(), id) == SceneCommands.end())
                    << "the hint id " << id << " is a scene command";
            }
            if (key.rfind("FACEBOOK_", 0) == 0) {
                std::vector<std::string> conversions;
                for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 2))
                    if (at + 1 < text.size() && text[at + 1] != '%')
                        conversions.push_back(text.substr(at, 2));
                EXPECT_LE(conversions.size(), 1u) << key << ": " << text;
                for (const auto& [formatted, conversion] : FormattedTexts) {
                    if (formatted == key) {
                        EXPECT_EQ(conversions, std::vector<std::string>{conversion}) << key << ": " << text;
                    }
                }
            }
        }
        EXPECT_GE(hintIds, 6);
    });
}

// The share addresses stay on the documentation domain and over https; the first day can be
// started: room 1 shift 1 names a level script of the package.
TEST_F(BundledContentTest, SharingGlobalsAndTheFirstShift)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        LuaState& lua = *app.getLuaState();
        for (const char* name : {"facebookPostURL", "facebookRequestURL"}) {
            const std::string url = lua.getGlobal(name).toLuaVar().toString().bytes();
            EXPECT_TRUE(url.rfind("https://example.org/", 0) == 0 ||
                        url.rfind("https://www.example.org/", 0) == 0)
                << name << " = " << url;
        }
        EXPECT_EQ(LuaVar(lua.getGlobal("languageId").toLuaVar()["English"]).toNumber(), 1);
        EXPECT_FALSE(lua.getGlobal("onlineGameName").toLuaVar().toString().empty());
        const LuaVar first = lua.getGlobal("shifts").toLuaVar().getAt(1).getAt(1).getAt(1);
        ASSERT_TRUE(first.isTable());
        const std::string file = first.getAt(1).toString().bytes();
        EXPECT_TRUE(std::filesystem::is_regular_file(OVRA_SOURCE_DIR "/data/" + file)) << file;
    });
}

TEST_F(BundledContentTest, EveryResourceAndTextResolves)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        ResourceManager& resources = *app.getResourceManager();
        for (const auto& [reference, frames] : Images) {
            const std::shared_ptr<Image> image = resources.getImage(utf8string(reference));
            ASSERT_TRUE(image) << reference;
            if (frames) {
                EXPECT_EQ(image->getFrameCount(), frames) << reference;
            }
        }
        for (const std::string& reference : AnimatedImages) {
            const std::shared_ptr<Image> image = resources.getImage(utf8string(reference));
            ASSERT_TRUE(image) << reference;
            EXPECT_GT(image->getFrameCount(), 1) << reference;
        }
        for (const std::string& reference : Sounds)
            EXPECT_TRUE(resources.getSound(utf8string(reference))) << reference;
        for (const std::string& reference : Streams)
            EXPECT_TRUE(resources.getStream(utf8string(reference))) << reference;
        for (const std::string& reference : Fonts)
            EXPECT_TRUE(resources.getFont(utf8string(reference))) << reference;
        for (const auto& [reference, emitter] : Particles) {
            const std::shared_ptr<ParticleLibrary> library = resources.getParticle(utf8string(reference));
            ASSERT_TRUE(library) << reference;
            EXPECT_GE(library->getEmitterCount(), 1) << reference;
            if (!emitter.empty()) {
                EXPECT_TRUE(library->hasEmitter(utf8string(emitter))) << reference << " " << emitter;
            }
        }
        const DataManager& data = *app.getDataManager();
        for (const std::string& id : Texts)
            EXPECT_TRUE(data.hasText(utf8string(id))) << id;
        EXPECT_EQ(data.getText("CTEXT_DIGIT_GROUPING_SYMBOL"), ",");
        // The logos are read by file name, as the splash reads them.
        for (const std::string& file : BrandingFiles) {
            auto logo = std::make_shared<ResourceImage>(utf8string(file), app.getRenderer(), 1);
            logo->load(&resources);
            EXPECT_EQ(logo->getStatus(), ResourceObject::StatusNone) << file;
            EXPECT_TRUE(logo->lockResourceContent()) << file;
        }
    });
    EXPECT_EQ(countLogged("Missing image"), 0);
}

TEST_F(BundledContentTest, EveryShopItemHasAPriceAGroupATagAndTexts)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        LuaState& lua = *app.getLuaState();
        const LuaVar info = lua.getGlobal("shopInfo").toLuaVar();
        const LuaVar desc = lua.getGlobal("shopDesc").toLuaVar();
        ResourceManager& resources = *app.getResourceManager();
        const DataManager& data = *app.getDataManager();
        for (const auto& [room, count] : ShopRooms) {
            int inShift = 0, withEpisode = 0;
            for (int k = 1; k <= count; ++k) {
                const std::string item = "room " + std::to_string(room) + " item " + std::to_string(k);
                const LuaVar place = info.getAt(room).getAt(k);
                const LuaVar offer = desc.getAt(room).getAt(k);
                ASSERT_TRUE(place.isTable()) << item;
                ASSERT_TRUE(offer.isTable()) << item;
                const LuaVar price = offer.rawGet("price");
                ASSERT_TRUE(price.isNumber()) << item;
                EXPECT_TRUE(offer.rawGet("upgradeGroup").isString()) << item;
                const std::string tag =
                    "pricetag_" + std::to_string(static_cast<int>(price.toNumber())) + ":shop_scene";
                EXPECT_TRUE(resources.getImage(utf8string(tag))) << item << " " << tag;
                const std::string key =
                    "SHOP_ROOM" + std::to_string(room) + "_ITEM" + std::to_string(k) + "_";
                EXPECT_TRUE(data.hasText(utf8string(key + "Title"))) << key;
                EXPECT_TRUE(data.hasText(utf8string(key + "Description"))) << key;
                inShift += place.rawGet("unlockInShift").isNumber() ? 1 : 0;
                if (place.rawGet("unlockWithEpisode").isNumber()) {
                    ++withEpisode;
                    EXPECT_TRUE(place.rawGet("gift").isTable()) << item;
                }
            }
            EXPECT_GE(inShift, 1) << "room " << room;
            EXPECT_GE(withEpisode, 1) << "room " << room;
        }
    });
}

// What the option and profile dialogs need of their content beyond their parts' classes.
TEST_F(BundledContentTest, NameLimitDifficultySetsPlayerRowsAndTheWayToThem)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        Scene* host = app.getSceneManager()->createScene("calendar", utf8string());
        ASSERT_TRUE(host);
        // The field reads its limit only from a string; a number would leave names unbounded.
        auto* naming = dynamic_cast<DialogNameInput*>(host->createDialog("new_player"));
        ASSERT_TRUE(naming && naming->getNameInput());
        EXPECT_EQ(naming->getNameInput()->getMaxLength(), 20);
        // Without a profile yet Cancel goes, and OK stands alone in the middle under the field.
        ASSERT_TRUE(app.getPlayerManager()->getPlayers().empty());
        const auto* ok = dynamic_cast<const Sprite*>(naming->findChild("BUTTON_OK", true));
        ASSERT_TRUE(ok);
        EXPECT_NEAR(ok->getGlobalCenter().x, naming->getNameInput()->getGlobalCenter().x, 1.0f);
        EXPECT_GT(ok->getGlobalTopLeft().y, naming->getNameInput()->getGlobalCenter().y);
        // Checking one difficulty unchecks the others; the two flags of the options stay apart.
        for (const char* name : {"new_player", "settings"}) {
            Dialog* dialog = host->createDialog(name);
            ASSERT_TRUE(dialog) << name;
            std::set<int> groups;
            for (const char* level : {"D0", "D1", "D2"}) {
                const auto* choice = dynamic_cast<const Switch*>(dialog->findChild(level, true));
                ASSERT_TRUE(choice) << name << " " << level;
                EXPECT_TRUE(choice->isGrouped()) << name << " " << level;
                groups.insert(choice->getGroup());
            }
            EXPECT_EQ(groups.size(), 1u) << name;
            for (const char* flag : {"SWITCH_SHOWHINTS", "SWITCH_FULLSCREEN"}) {
                if (const auto* other = dynamic_cast<const Switch*>(dialog->findChild(flag, true))) {
                    EXPECT_EQ(groups.count(other->getGroup()), 0u) << name << " " << flag;
                }
            }
        }
        // Five rows one under the other, the last clear of the buttons below them.
        auto* list = dynamic_cast<DialogPlayerSelect*>(host->createDialog("player_select"));
        ASSERT_TRUE(list && list->getAddButton());
        for (int row = 0; row < 5; ++row) {
            ASSERT_TRUE(list->getNameButton(row) && list->getNameLabel(row)) << row;
            EXPECT_EQ(list->getNameLabel(row)->getParent(), list->getNameButton(row)) << row;
        }
        const Button* last = list->getNameButton(4);
        EXPECT_GT(last->getY(), list->getNameButton(3)->getY() + list->getNameButton(3)->getHeight() - 1);
        EXPECT_LE(last->getY() + last->getHeight(), list->getAddButton()->getY());
        // The calendar's button opens the list by a handler of its own, not by a command.
        host->initialize();
        const GameNode* players = host->findChild("players", true);
        ASSERT_TRUE(players);
        EXPECT_TRUE(LuaTableRef(players->getLuaObject(), "onClick").toLuaVar().isCallable());
        host->removeAllDialogs();
    });
}

// A player past the fourth day meets the announcement on the calendar: the confetti falls in
// front of the dialog's back and the sparkle clouds fly behind its picture, as many as the
// calendar's settings ask for.
TEST_F(BundledContentTest, TheLastDaysAnnouncementOpensWithItsConfettiAndSparkles)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        const auto player = std::make_shared<CuvPlayer>("Ada");
        app.getPlayerManager()->insertPlayer(player, 0);
        app.getPlayerManager()->setCurrentPlayer(player);
        player->unlockedRoom = 2;
        player->calendarShownSinceShift4 = false;
        SceneManager& manager = *app.getSceneManager();
        const SmartPtr<CalendarScene> calendar(
            dynamic_cast<CalendarScene*>(manager.createScene("calendar", utf8string())));
        ASSERT_TRUE(calendar);
        calendar->initialize();
        calendar->showGameCompleted();
        const SmartPtr<Dialog> shown = calendar->findDialog("gamecompleted");
        ASSERT_TRUE(shown);
        const GameNode* picture = shown->findChild("announcement_ep2", true);
        ASSERT_TRUE(picture);
        int confetti = 0, sparkles = 0;
        for (const GameNode* child = shown->getFirstChild(); child; child = child->getSibling())
            confetti += child->getName().empty() && dynamic_cast<const Sprite*>(child) ? 1 : 0;
        for (const GameNode* child = picture->getParent()->getFirstChild(); child != picture;
             child = child->getSibling())
            sparkles += dynamic_cast<const ParticleEffect*>(child) ? 1 : 0;
        const LuaVar settings = calendar->getLuaObject();
        const LuaVar confettiSettings = settings["confettiSettings"];
        const LuaVar sparkleSettings = settings["sparkleSettings"];
        EXPECT_EQ(confetti, LuaVar(confettiSettings["num_confetti"]).toNumber());
        EXPECT_EQ(sparkles, LuaVar(sparkleSettings["num_initial_sparkles"]).toNumber() +
                                LuaVar(sparkleSettings["num_continious_sparkles"]).toNumber());
        EXPECT_GT(confetti, 0);
        EXPECT_GT(sparkles, 0);
        // A few of each: the announcement is shown on any machine that runs the game.
        EXPECT_LE(confetti + sparkles, 60);
    });
    EXPECT_EQ(countLogged("Missing image"), 0);
}

} // namespace
} // namespace Cuv
