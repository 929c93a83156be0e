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

#include "actors/Character.h"
#include "actors/CuvCharacter.h"
#include "app/DataManager.h"
#include "kitchen/Desk.h"
#include "kitchen/Hero.h"
#include "kitchen/IngredientButton.h"
#include "kitchen/Tray.h"
#include "level/CuvLevel.h"
#include "level/Event.h"
#include "lua/LuaConvert.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "lua/ObjectFactory.h"
#include "media/ParticleEffect.h"
#include "media/ParticleLibrary.h"
#include "objects/HintManager.h"
#include "objects/Object.h"
#include "objects/Task.h"
#include "objects/TaskSystem.h"
#include "platform/SingleInstance.h"
#include "player/CuvPlayer.h"
#include "render/DisplayModes.h"
#include "render/Font.h"
#include "render/Image.h"
#include "render/Quad.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "saves/PlayerManager.h"
#include "scene/Sprite.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "screens/SceneTransition.h"
#include "sprites/SpriteExt.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/LayoutCheck.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "testing/ScreenWalkTesting.h"
#include "widgets/Button.h"
#include "widgets/Label.h"
#include "widgets/LabelInput.h"
#include "widgets/Slider.h"
#include "widgets/Switch.h"
#include "world/Grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <fstream>
#include <regex>
#include <sstream>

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
    // Room 1's levels.
    {"room1_floor:room1", 0},             {"room1_floor_fancy:room1", 0},
    {"plate_right:room1", 2},             {"delivery_hatch:room1", 2},
    {"COFFEE_MACHINE:gamescene", 4},      {"COFFEE_MACHINE_DELUXE:gamescene", 4},
    {"CAKE_DISPLAY:gamescene", 6},        {"CAKE_DISPLAY_BIG:gamescene", 9},
    {"OVEN:gamescene", 4},                {"pay_icon:icons", 4},
    {"thunder:icons", 2},                 {"choice_cloud:room1_icons", 0},
    {"choice_cloud_lights1:room1_icons", 0}, {"choice_cloud_lights2:room1_icons", 0},
    {"choice_cloud_lightbeam:room1_icons", 0}, {"choice_ketria:room1_icons", 2},
    {"choice_cleaner:room1_icons", 2},    {"choice_entertainer:room1_icons", 2},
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

// Rooms with a shift plan, and its levels with what each offers: the level file, its shift
// and index, whether it is played, its products (ascending) and the people in it (the helper
// chosen: the cleaner).
struct LevelCase
{
    std::string file;
    int shift;
    int index;
    bool played;
    std::string products;
    std::vector<std::string> people;
};
const std::string AllProducts = "#cake #coffee #juice #pie #pie#cream#berries";
const std::vector<LevelCase> Levels = {
    {"script/levels/room1_shift1.lua", 1, 1, true, "#coffee #juice", {"hero"}},
    {"script/levels/room1_shift2_story.lua", 2, 1, false, "#cake #coffee #juice", {"hero", "cleaner", "entertainer"}},
    {"script/levels/room1_shift2.lua", 2, 2, true, "#cake #coffee #juice", {"hero"}},
    {"script/levels/room1_shift3.lua", 3, 1, true, "#cake #coffee #juice #pie", {"hero", "cleaner"}},
    {"script/levels/room1_shift4.lua", 4, 1, true, AllProducts, {"hero", "cleaner"}},
    {"script/levels/room1_shift4_story.lua", 4, 2, false, AllProducts, {"hero", "cleaner"}},
};
// Every animation a person plays, with the facings it is played in.
struct Play
{
    std::string who; // a person of the level, or a customer type
    std::string animation;
    std::vector<std::string> facings;
};
const std::vector<std::string> Facings = {"down", "up", "left", "right"};
const std::vector<std::string> Sides = {"left", "right"};
const std::vector<Play> Plays = {
    {"hero", "", Facings},        {"hero", "walk", Facings},         {"hero", "clean", {"up"}},
    {"hero", "fidget", {"down"}}, {"cleaner", "", Facings},          {"cleaner", "walk", Facings},
    {"cleaner", "clean", {"up"}}, {"cleaner", "fidget", {"down"}},   {"entertainer", "", Facings},
    {"entertainer", "walk", Facings}, {"entertainer", "entertain", {"up"}}, {"entertainer", "fidget", {"down"}},
    {"cust1", "walk", Facings},   {"cust1", "sit", Sides},           {"cust1", "order", Sides},
    {"cust1", "read", Sides},     {"cust1", "eat", Sides},           {"cust1", "drink", Sides},
    {"cust2", "walk", Facings},   {"cust2", "sit", Sides},           {"cust2", "order", Sides},
    {"cust2", "read", Sides},     {"cust2", "eat", Sides},           {"cust2", "drink", Sides},
};
// The scripts of the levels and of the classes they make, scanned for the resources
// ("name:section") and texts they name.
const std::vector<std::string> LevelScripts = {
    "script/levels/room1.lua",        "script/levels/room1_plan.lua",        "script/levels/room1_shift1.lua",
    "script/levels/room1_shift2.lua", "script/levels/room1_shift2_story.lua", "script/levels/room1_shift3.lua",
    "script/levels/room1_shift4.lua", "script/levels/room1_shift4_story.lua", "script/kitchen.lua",
    "script/characters.lua",          "script/shifts.lua",                    "script/animations/room1_animations.lua",
};
const std::regex TextId("\"((?:STORY|HINT|CHOICE|EVENT|NEW|PRODUCT|INTRO|HERO|TEXT_MONEY)_[A-Z0-9_]+)\"");
const std::regex Resource("\"([A-Za-z0-9_#]+):([a-z0-9_]+)\"");

// ----- The check -----------------------------------------------------------------------------

class BundledContentTest : public Ovra::testing::ApplicationTest
{
protected:
    // Runs the bundled package until its first frame and hands it to check.
    // With inScene, the check waits until that scene is the current one (a level builds its HUD
    // and tray from the current scene).
    void withPackage(const std::function<void(Ovra::testing::RecordingApp&)>& check, const char* inScene = nullptr)
    {
        ScopedHeadlessPlatform platform;
        Ovra::testing::TempFolder runtime;
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
        Ovra::Testing::FakeClock clock;
        bool asked = false, checked = false;
        const int status = runApp([&](Ovra::testing::RecordingApp& app) {
            app.setProgramDir(OVRA_SOURCE_DIR "/data");
            app.setClock(clock);
            app.realWindow = true;
            app.maxPasses = inScene ? 400 : 10;
            app.afterFactories = [](Ovra::testing::RecordingApp& self) {
                registerGameFactories(*self.getObjectFactory());
            };
            app.onFrame = [&](Ovra::testing::RecordingApp& self, int) {
                if (inScene) {
                    SceneManager& scenes = *self.getSceneManager();
                    const Scene* scene = scenes.getCurrentScene();
                    if (!scene || scene->getName() != inScene || scene->getState() != Scene::StateActive) {
                        if (!asked)
                            scenes.gotoScene(SmartPtr<Scene>(scenes.createScene(utf8string(inScene), utf8string())));
                        asked = true;
                        // The switch runs as the scene manager's task would run it.
                        scenes.run(50);
                        return true;
                    }
                }
                check(self);
                checked = true;
                self.quit();
                return false;
            };
        });
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(checked) << (inScene ? inScene : "") << " never came";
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

// The day end's panels carry what is drawn on them: every part that stands on a panel's
// background (a blueprint node marked panelBackground) is that background or below it, so that
// it moves with the panel (after an episode's second day the score panel moves up for the share
// panel), rather than a sibling placed on the screen that stays behind over the room. Taken from
// the bundled blueprint as made, before the screen lays out its stars and sliders.
TEST_F(BundledContentTest, EveryPartStandingOnTheDayEndsPanelsIsBelowTheirBackground)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        const SmartPtr<GameNode> dayEnd = app.getDataManager()->createFromBlueprint("day_end").dynamicCast<GameNode>();
        ASSERT_TRUE(dayEnd);
        struct Panel
        {
            const GameNode* background;
            RectF rect; // in the day end's coordinates
        };
        std::vector<Panel> panels;
        GameNode::findInSubtree(dayEnd.get(), [&](GameNode* node) {
            if (!LuaTableRef(node->getLuaObject(), "panelBackground").toBool())
                return int(GameNode::VisitContinue);
            const auto* sprite = dynamic_cast<const Sprite*>(node);
            if (sprite && sprite->getQuad()) {
                const RectF& picture = sprite->getQuad()->getBoundingRect();
                const PointF a = sprite->toGlobal(picture.x, picture.y);
                const PointF b = sprite->toGlobal(picture.x + picture.width, picture.y + picture.height);
                panels.push_back({node, {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                                         std::abs(b.y - a.y)}});
            }
            return int(GameNode::VisitSkipChildren);
        });
        std::vector<std::string> backgrounds;
        for (const Panel& panel : panels) {
            backgrounds.push_back(panel.background->getName().bytes());
            EXPECT_GT(panel.rect.width * panel.rect.height, 0.0f) << backgrounds.back();
        }
        EXPECT_EQ(backgrounds, (std::vector<std::string>{"INFO_BG", "fb"}));
        // Every other part, where it stands, is not on a panel whose background it is not under.
        GameNode::findInSubtree(dayEnd.get(), [&](GameNode* node) {
            if (node == dayEnd.get())
                return int(GameNode::VisitContinue);
            for (const Panel& panel : panels)
                if (node == panel.background)
                    return int(GameNode::VisitSkipChildren);
            const PointF at = node->toGlobal(0, 0);
            for (const Panel& panel : panels)
                EXPECT_FALSE(panel.rect.contains(at))
                    << node->getName().bytes() << " stands at " << at.x << "," << at.y << " on "
                    << panel.background->getName().bytes() << " but is not below it";
            return int(GameNode::VisitContinue);
        });
    });
}

// The HUD is made by the level from the scene's "gui" and its commands connected to the game
// scene; its round button asks that scene for the pause menu.
TEST_F(BundledContentTest, TheGameScenesMenuButtonAsksForTheMenu)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        SmartPtr<GameNode> keep;
        auto* game = dynamic_cast<SceneGame*>(madeNode(app, nullptr, "game", keep));
        ASSERT_TRUE(game);
        const LuaVar gui = LuaVar(game->getLuaObject()["gui"]);
        ASSERT_TRUE(gui.isTable());
        const SmartPtr<Sprite> hud = app.getObjectFactory()->createAs<Sprite>(gui);
        ASSERT_TRUE(hud);
        game->connectCommands(hud.get());
        // The HUD of the level keeps every part the level looks up.
        for (const char* part : {"SCORE_BAR", "SCORE_VALUE", "CLOCK_RING", "EVENTBAR", "TRAY"})
            EXPECT_TRUE(hud->findChild(part, true)) << part;
        auto* menu = dynamic_cast<Button*>(hud->findChild("menu_button_round", true));
        ASSERT_TRUE(menu);
        EXPECT_FALSE(game->isMenuRequested());
        menu->fire();
        EXPECT_TRUE(game->isMenuRequested());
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

// Texts the player follows say what the game does. A click on a free table seats nobody
// (guests take a table by themselves and wait at a dirty one until it is clean), so no
// sentence asks for a click to seat guests. A product refused by one guest may be what the
// next one ordered: the tip says to serve it and to throw away only what nobody wants. An
// item wrapped until the second episode unwraps once day 2 is won (ShopItem::refresh), is
// bought with money and comes long before the week's end.
TEST_F(BundledContentTest, TextsOnSeatingTheRefusedProductAndTheWrappedItemSayWhatTheGameDoes)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        const DataManager& data = *app.getDataManager();
        auto lowered = [](std::string text) {
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
            return text;
        };
        const LuaVar texts = app.getLuaState()->getGlobal("texts").toLuaVar();
        ASSERT_TRUE(texts.isTable());
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (!it.value().isString())
                continue;
            const std::string text = lowered(it.value().toString().bytes());
            size_t start = 0;
            while (start < text.size()) {
                const size_t end = std::min(text.find_first_of(".!?;", start), text.size());
                const std::string sentence = text.substr(start, end - start);
                EXPECT_FALSE(sentence.find("click") != std::string::npos && sentence.find("seat") != std::string::npos)
                    << it.key().toString().bytes() << ": " << sentence;
                start = end + 1;
            }
        }

        const std::string wrong = lowered(data.getText("HINT_WrongItemOnTray").bytes());
        EXPECT_NE(wrong.find("serve"), std::string::npos) << wrong;
        EXPECT_NE(wrong.find("nobody"), std::string::npos) << wrong;

        const LuaVar info = app.getLuaState()->getGlobal("shopInfo").toLuaVar();
        int wrapped = 0;
        for (const auto& [room, count] : ShopRooms)
            for (int k = 1; k <= count; ++k) {
                const LuaVar episode = info.getAt(room).getAt(k).rawGet("unlockWithEpisode");
                if (!episode.isNumber())
                    continue;
                ASSERT_EQ(episode.toNumber(), 2.0) << "only the second episode unwraps items";
                ++wrapped;
                const std::string key =
                    "SHOP_ROOM" + std::to_string(room) + "_ITEM" + std::to_string(k) + "_Description";
                const std::string text = lowered(data.getText(utf8string(key)).bytes());
                EXPECT_NE(text.find("day 2"), std::string::npos) << key << ": " << text;
                EXPECT_EQ(text.find("week"), std::string::npos) << key << ": " << text;
                EXPECT_EQ(text.find("gift"), std::string::npos) << key << " is sold: " << text;
            }
        EXPECT_GE(wrapped, 1);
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
        // A name selected whole is filled from its first letter to its last, not inset from them.
        LabelInput* field = naming->getNameInput();
        ASSERT_TRUE(field->getLabel());
        field->setText("Hello World");
        field->moveCaret(0, false, true);
        field->moveCaret(field->getText().length(), true, false);
        const RectF selected = field->getSelectionRect();
        const float textLeft = field->getSelectionStartX() - field->getLabel()->getAnchor().x;
        const float textRight = field->getSelectionEndX() - field->getLabel()->getAnchor().x;
        ASSERT_GT(textRight - textLeft, 50.0f) << "the name is measured";
        EXPECT_LE(selected.x, textLeft + 1.0f);
        EXPECT_GE(selected.x + selected.width, textRight - 1.0f);
        field->moveCaret(0, false, true);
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

// ----- Room 1's levels ------------------------------------------------------------------------

// Builds a level the way the game scene loads it; what the scripts printed (errors with their
// tracebacks) goes to printed.
SmartPtr<CuvLevel> buildLevel(Ovra::testing::RecordingApp& app, const std::string& file, std::string& printed)
{
    Level::unloadCurrentLevel();
    LuaState& lua = *app.getLuaState();
    for (const char* name : {"levelDesc", "level", "animationsDesc", "taskSystem", "event", "eventBar", "hero",
                             "cleaner", "entertainer", "tray"})
        lua.getGlobal(name) = LuaVar();
    ::testing::internal::CaptureStdout();
    Level::runLevelScript(utf8string(file));
    const LuaVar desc = lua.getGlobals()["levelDesc"];
    SmartPtr<CuvLevel> level;
    if (desc.isTable())
        level = app.getObjectFactory()->createAs<CuvLevel>(desc);
    printed = ::testing::internal::GetCapturedStdout();
    return level;
}

std::shared_ptr<CuvPlayer> playerAt(Ovra::testing::RecordingApp& app, const LevelCase& at)
{
    auto player = std::make_shared<CuvPlayer>("cook");
    player->roomId = 1;
    player->shiftId = at.shift;
    player->level = at.index;
    player->levelFile = utf8string(at.file);
    player->selectUpgrade("room1_helper_type", "cleaner", true);
    app.getPlayerManager()->setCurrentPlayer(player);
    return player;
}

std::string joined(const LuaVar& list)
{
    std::vector<std::string> names;
    for (auto it = list.begin(); it != list.end(); ++it)
        names.push_back(it.value().toString().bytes());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : " ") + name;
    return out;
}

// Every image a description names (its "image", in its "section" when it gives one), at any
// depth: variants and their parts included.
void collectImages(const LuaVar& desc, std::set<std::string>& images, int depth = 0)
{
    if (!desc.isTable() || depth > 8)
        return;
    const LuaVar image = desc.rawGet("image");
    const LuaVar section = desc.rawGet("section");
    if (image.isString()) {
        std::string name = image.toString().bytes();
        if (section.isString() && name.find(':') == std::string::npos)
            name += ":" + section.toString().bytes();
        images.insert(name);
    }
    for (auto it = desc.begin(); it != desc.end(); ++it)
        collectImages(it.value(), images, depth + 1);
}

TEST_F(BundledContentTest, EveryLevelOfTheShiftsBuildsWithItsProductsPeopleAndPictures)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        LuaState& lua = *app.getLuaState();
        ResourceManager& resources = *app.getResourceManager();
        // The shifts table lists exactly these levels, in this order.
        const LuaVar shifts = lua.getGlobal("shifts").toLuaVar();
        std::vector<std::string> listed;
        for (int shift = 1; shift <= 4; ++shift)
            for (int index = 1; shifts.getAt(1).getAt(shift).getAt(index).isTable(); ++index)
                listed.push_back(shifts.getAt(1).getAt(shift).getAt(index).getAt(1).toString().bytes());
        std::vector<std::string> planned;
        for (const LevelCase& at : Levels)
            planned.push_back(at.file);
        EXPECT_EQ(listed, planned);

        std::set<std::string> offered, images;
        for (const LevelCase& at : Levels) {
            const std::shared_ptr<CuvPlayer> player = playerAt(app, at);
            std::string printed;
            const SmartPtr<CuvLevel> level = buildLevel(app, at.file, printed);
            ASSERT_TRUE(level) << at.file;
            EXPECT_EQ(printed.find("error"), std::string::npos) << at.file << "\n" << printed;
            // A failed call (a hook missing, say) says no "error", but prints its traceback.
            EXPECT_EQ(printed.find("traceback"), std::string::npos) << at.file << "\n" << printed;
            EXPECT_EQ(level->getIsGamePlayLevel(), at.played) << at.file;
            if (at.played) {
                // A reachable target, below the expert score, over a shift of about 90 s.
                EXPECT_GT(level->getTargetScore(), 0) << at.file;
                EXPECT_LT(level->getTargetScore(), level->getExpertScore()) << at.file;
                EXPECT_GE(level->getLevelDuration(), 80000) << at.file;
                EXPECT_LE(level->getLevelDuration(), 100000) << at.file;
                EXPECT_NE(level->getTriggerSystem(), nullptr) << at.file;
                ASSERT_TRUE(level->getTray()) << at.file;
                EXPECT_EQ(level->getTray()->getMaxSize(), 3) << at.file;
            }
            // Its products: each has its icon, its buttons, and an icon for every stack on the
            // way to it.
            EXPECT_EQ(joined(level->possibleProducts()), at.products) << at.file;
            for (const ProductName& product : level->getProductNames().entries()) {
                offered.insert(product.name.bytes());
                const std::string name = product.name.bytes();
                for (size_t cut = name.find('#', 1); cut != std::string::npos; cut = name.find('#', cut + 1))
                    EXPECT_TRUE(level->productIconImage(utf8string(name.substr(0, cut))))
                        << at.file << " " << name.substr(0, cut);
                EXPECT_TRUE(level->productIconImage(product.name)) << at.file << " " << name;
            }
            // Its room and kitchen show their pictures, those made from an upgrade's variants too.
            for (const char* name : {"floor", "coffee", "juice"}) {
                const auto* shown = dynamic_cast<const Sprite*>(level->getSpriteExt(utf8string(name)));
                ASSERT_TRUE(shown) << at.file << " " << name;
                EXPECT_GT(shown->getWidth(), 0.0f) << at.file << " " << name;
            }
            // Its people, and every animation each plays.
            for (const std::string& who : at.people)
                EXPECT_TRUE(dynamic_cast<Character*>(level->getObject(utf8string(who)))) << at.file << " " << who;
            for (const Play& play : Plays) {
                SmartPtr<Character> person(dynamic_cast<Character*>(level->getObject(utf8string(play.who))));
                if (!person && (play.who == "cust1" || play.who == "cust2")) {
                    LuaVar desc = LuaVar::newTable(&lua);
                    desc["class"] = "Customer";
                    desc["base"] = utf8string(play.who);
                    person = app.getObjectFactory()->createAs<Character>(desc);
                }
                if (!person)
                    continue;
                for (const std::string& facing : play.facings) {
                    for (int d = 0; Character::directionNames[d]; ++d)
                        if (facing == Character::directionNames[d])
                            person->setDirection(d);
                    EXPECT_TRUE(person->canPlayAnimation(utf8string(play.animation)))
                        << at.file << " " << play.who << " " << play.animation << " " << facing;
                }
            }
            collectImages(lua.getGlobal("levelDesc").toLuaVar(), images);
            Level::unloadCurrentLevel();
            app.getPlayerManager()->setCurrentPlayer(nullptr);
        }
        // Every product picture of the room is offered somewhere.
        std::set<std::string> pictured;
        for (const ProductName& product : [&] {
                 const std::shared_ptr<CuvPlayer> player = playerAt(app, Levels.back());
                 std::string printed;
                 const SmartPtr<CuvLevel> level = buildLevel(app, Levels.back().file, printed);
                 Ovra::OvVector<ProductName> all = level->getProductNames().entries();
                 Level::unloadCurrentLevel();
                 app.getPlayerManager()->setCurrentPlayer(nullptr);
                 return all;
             }())
            pictured.insert(product.name.bytes());
        EXPECT_EQ(offered, pictured);
        for (const std::string& image : images)
            EXPECT_TRUE(resources.hasResource(utf8string(image))) << image;
    }, "game");
}

TEST_F(BundledContentTest, EveryResourceAndTextTheLevelScriptsNameResolves)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        ResourceManager& resources = *app.getResourceManager();
        const DataManager& data = *app.getDataManager();
        LuaState& lua = *app.getLuaState();
        std::set<std::string> named, texts;
        for (const std::string& file : LevelScripts) {
            std::ifstream in(OVRA_SOURCE_DIR "/data/" + file);
            ASSERT_TRUE(in) << file;
            std::stringstream text;
            text << in.rdbuf();
            const std::string source = text.str();
            for (std::sregex_iterator it(source.begin(), source.end(), Resource), end; it != end; ++it)
                named.insert((*it)[1].str() + ":" + (*it)[2].str());
            for (std::sregex_iterator it(source.begin(), source.end(), TextId), end; it != end; ++it)
                texts.insert((*it)[1].str());
        }
        // The choices' pictures and texts, and the hints the levels open.
        const LuaVar choices = lua.getGlobal("choiceGroups").toLuaVar();
        for (auto group = choices.begin(); group != choices.end(); ++group)
            for (auto option = group.value().begin(); option != group.value().end(); ++option) {
                named.insert(option.value().rawGet("img").toString().bytes());
                texts.insert(option.value().rawGet("text").toString().bytes());
                texts.insert(option.value().rawGet("desc").toString().bytes());
            }
        for (const LevelCase& at : Levels) {
            std::string printed;
            const SmartPtr<CuvLevel> level = buildLevel(app, at.file, printed);
            const LuaVar hints = lua.getGlobal("levelDesc").toLuaVar().rawGet("hints");
            for (auto it = hints.begin(); it != hints.end(); ++it)
                texts.insert("HINT_" + it.value().rawGet("id").toString().bytes());
            Level::unloadCurrentLevel();
        }
        EXPECT_GT(named.size(), 10u);
        for (const std::string& reference : named)
            EXPECT_TRUE(resources.hasResource(utf8string(reference))) << reference;
        for (const char* id : {"NEW_PRODUCT", "NEW_TABLE", "BIGGER_TRAY", "NEW_STYLE"})
            texts.insert(id);
        for (const std::string& id : texts)
            EXPECT_TRUE(data.hasText(utf8string(id))) << id;
    }, "game");
}

// What a played day has that a text may speak of.
struct DayHas
{
    bool tables = false, cakes = false, oven = false, topping = false, courier = false, juice = false;
    bool helper = false, shop = false;
};

// The words that speak of a thing, and whether the day has it.
std::vector<std::pair<const char*, bool>> wordsOf(const DayHas& has)
{
    return {{"table", has.tables},    {"seat", has.tables},    {"dirty", has.tables},   {"cake", has.cakes},
            {"oven", has.oven},       {"pie", has.oven},       {"cream", has.topping},
            {"berr", has.topping},    {"topping", has.topping}, {"courier", has.courier}, {"hatch", has.courier},
            {"juice", has.juice},     {"cleaner", has.helper}, {"entertainer", has.helper},
            {"helper", has.helper},   {"shop", has.shop}};
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A day's tips, its hints and the help pages shown on it speak only of what the day has: no
// tables before the day they come, and paying from the first day.
TEST_F(BundledContentTest, EachDaysTipsHintsAndHelpSpeakOfWhatThatDayHas)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        LuaState& lua = *app.getLuaState();
        const DataManager& data = *app.getDataManager();
        const LuaVar help = lua.getGlobal("dialogs").toLuaVar().rawGet("help");
        ASSERT_TRUE(help.isTable());
        // The text of each help page, by the page's name.
        std::map<std::string, std::string> pageTexts;
        const LuaVar components = help.rawGet("components");
        for (auto it = components.begin(); it != components.end(); ++it) {
            const LuaVar text = it.value().rawGet("children").getAt(1).rawGet("textId");
            if (text.isString())
                pageTexts[it.value().rawGet("name").toString().bytes()] = text.toString().bytes();
        }
        std::map<int, std::vector<std::string>> helpPagesOf;
        for (const LevelCase& at : Levels) {
            if (!at.played)
                continue;
            SCOPED_TRACE(at.file);
            const std::shared_ptr<CuvPlayer> player = playerAt(app, at);
            std::string printed;
            const SmartPtr<CuvLevel> level = buildLevel(app, at.file, printed);
            ASSERT_TRUE(level);
            const LuaVar desc = lua.getGlobal("levelDesc").toLuaVar();
            auto shown = [&](const char* name) {
                const GameNode* object = level->getObject(utf8string(name));
                return object && object->isVisible();
            };
            DayHas has;
            const LuaVar triggers = desc.rawGet("trigger").rawGet("triggers");
            for (auto it = triggers.begin(); it != triggers.end(); ++it)
                has.tables = has.tables || it.value().rawGet("place").toString() == "table";
            has.cakes = shown("cakes");
            has.oven = shown("oven");
            has.topping = shown("cream") && shown("berries");
            has.courier = shown("hatch") && desc.rawGet("eventDesc").isTable();
            has.juice = shown("juice");
            has.helper = shown("cleaner") || shown("entertainer");
            has.shop = at.shift > 1;

            // The texts of the day: its failed-day tips, its hints and the help pages shown.
            std::vector<std::string> ids;
            for (int n = 1; data.hasText(DayWon::failTipId(at.shift, n)); ++n)
                ids.push_back(DayWon::failTipId(at.shift, n).bytes());
            EXPECT_GE(ids.size(), 2u);
            const LuaVar hints = desc.rawGet("hints");
            for (auto it = hints.begin(); it != hints.end(); ++it)
                ids.push_back("HINT_" + it.value().rawGet("id").toString().bytes());
            const LuaVar pages = help.rawGet("pages");
            for (auto it = pages.begin(); it != pages.end(); ++it) {
                const LuaVar page = it.value();
                const std::string name = (page.isTable() ? page.rawGet("name") : page).toString().bytes();
                const LuaVar from = page.isTable() ? page.rawGet("fromShift") : LuaVar();
                const LuaVar to = page.isTable() ? page.rawGet("toShift") : LuaVar();
                if ((!from.isNumber() || from.toNumber() <= at.shift) && (!to.isNumber() || to.toNumber() >= at.shift)) {
                    ASSERT_TRUE(pageTexts.count(name)) << name;
                    ids.push_back(pageTexts[name]);
                    helpPagesOf[at.shift].push_back(name);
                }
            }
            std::string all;
            for (const std::string& id : ids) {
                ASSERT_TRUE(data.hasText(utf8string(id))) << id;
                const std::string text = lowered(data.getText(utf8string(id)).bytes());
                all += text + "\n";
                for (const auto& [word, had] : wordsOf(has))
                    EXPECT_TRUE(had || text.find(word) == std::string::npos) << id << " speaks of " << word << ": " << text;
            }
            // Every day tells how the money is taken.
            EXPECT_NE(all.find("pay"), std::string::npos);
            EXPECT_NE(all.find("counter"), std::string::npos);
            if (at.shift == 1) {
                EXPECT_NE(lowered(data.getText(DayWon::failTipId(1, 1)).bytes()).find("counter"), std::string::npos);
                EXPECT_EQ(lowered(data.getText("HINT_PAY").bytes()).find("counter") != std::string::npos, true);
            }
            Level::unloadCurrentLevel();
        }
        // The help grows with the days: the tables and the cakes from day 2 on, the oven and
        // the helpers from day 3, the courier on day 3, the toppings on day 4.
        EXPECT_EQ(helpPagesOf[1], (std::vector<std::string>{"BACK_1", "BACK_2"}));
        EXPECT_EQ(helpPagesOf[2], (std::vector<std::string>{"BACK_1", "BACK_2", "BACK_3", "BACK_4"}));
        EXPECT_EQ(helpPagesOf[3],
                  (std::vector<std::string>{"BACK_1", "BACK_2", "BACK_3", "BACK_4", "BACK_5", "BACK_6", "BACK_8"}));
        EXPECT_EQ(helpPagesOf[4], (std::vector<std::string>{"BACK_1", "BACK_2", "BACK_3", "BACK_4", "BACK_5",
                                                            "BACK_6", "BACK_7"}));
    }, "game");
}

// A tip sends the player to the machines its text names: its box must leave them in sight, so
// the level lists them ("names", read through its "thingsNamedByHint") beside the machine the
// tip points at: the topped pie's tip, at the cream, lists the oven and the berries.
TEST_F(BundledContentTest, EachTipListsTheMachinesItsTextNamesBesideTheOneItPointsAt)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        LuaState& lua = *app.getLuaState();
        const DataManager& data = *app.getDataManager();
        std::vector<std::string> checked;
        for (const LevelCase& at : Levels) {
            if (!at.played)
                continue;
            SCOPED_TRACE(at.file);
            const std::shared_ptr<CuvPlayer> player = playerAt(app, at);
            std::string printed;
            const SmartPtr<CuvLevel> level = buildLevel(app, at.file, printed);
            ASSERT_TRUE(level) << printed;
            const LuaVar script = level->getLuaObject();
            const LuaVar hints = lua.getGlobal("levelDesc").toLuaVar().rawGet("hints");
            for (auto it = hints.begin(); it != hints.end(); ++it) {
                const LuaVar tip = it.value();
                const utf8string id = tip.rawGet("id").toString();
                // The machine it points at: the one it names as its subject, else, for a product
                // asked for, the button that makes it.
                const GameNode* subject = nullptr;
                if (tip.rawGet("subject").isString()) {
                    subject = level->getObject(tip.rawGet("subject").toString());
                } else if (tip.rawGet("when").toString() == "asks") {
                    const LuaVar from =
                        tip.rawGet("madeFrom").isString() ? tip.rawGet("madeFrom") : tip.rawGet("product");
                    subject = dynamic_cast<const GameNode*>(
                        LuaTableRef(script, "getIngredientButton").callMethod(from).toCppObject());
                }
                std::set<const GameNode*> listed;
                const LuaVar things = LuaTableRef(script, "thingsNamedByHint").callMethod(id);
                for (int i = 1; things.isTable() && i <= things.length(); ++i)
                    listed.insert(dynamic_cast<const GameNode*>(things.getAt(i).toCppObject()));
                const std::string text = data.getText("HINT_" + id).bytes();
                GameNode* room = level->getGameLayer().get();
                for (const IngredientButton* machine : Testing::machinesNamedIn(text, room)) {
                    if (machine == subject)
                        continue;
                    EXPECT_TRUE(listed.count(machine))
                        << id.bytes() << " names " << machine->getName().bytes() << " but does not list it: "
                        << text;
                    checked.push_back(id.bytes() + " " + machine->getName().bytes());
                }
            }
            Level::unloadCurrentLevel();
        }
        // The topped pie's tip at least names machines beside its own.
        std::sort(checked.begin(), checked.end());
        EXPECT_EQ(checked, (std::vector<std::string>{"TOPPING berries", "TOPPING cream"}));
    }, "game");
}

// The helper chosen in the story and the shop's six items reach the levels after them.
TEST_F(BundledContentTest, TheChosenHelperAndTheBoughtItemsShapeTheLaterLevels)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        const LevelCase& fourth = Levels[4];
        struct Case
        {
            std::string helper;
            bool bought;
        };
        for (const Case& c : {Case{"cleaner", false}, Case{"entertainer", true}}) {
            const std::shared_ptr<CuvPlayer> player = playerAt(app, fourth);
            player->selectUpgrade("room1_helper_type", utf8string(c.helper), true);
            if (c.bought)
                for (const char* group : {"coffee_machine", "cake_display", "tables", "tray", "floor", "decoration"})
                    player->selectUpgrade(group, "upgrade", true);
            std::string printed;
            const SmartPtr<CuvLevel> level = buildLevel(app, fourth.file, printed);
            ASSERT_TRUE(level) << c.helper;
            EXPECT_EQ(printed.find("error"), std::string::npos) << printed;
            const std::string other = c.helper == "cleaner" ? "entertainer" : "cleaner";
            EXPECT_TRUE(level->getObject(utf8string(c.helper))) << c.helper;
            EXPECT_FALSE(level->getObject(utf8string(other))) << c.helper;
            const std::string by = c.bought ? "bought" : "plain";
            EXPECT_EQ(level->getObject("T3") != nullptr, c.bought) << by;
            // The bought table comes with its chairs, each showing its picture.
            for (const char* name : {"T3", "T3_chair1", "T3_chair2"}) {
                const Object* made = level->getObject(name);
                EXPECT_EQ(made != nullptr, c.bought) << by << " " << name;
                if (made) {
                    EXPECT_TRUE(made->isVisible() && made->getImage() && made->getQuad()) << name << " has no picture";
                }
            }
            EXPECT_EQ(level->getSpriteExt("decoration") != nullptr, c.bought) << by;
            ASSERT_TRUE(level->getTray()) << by;
            EXPECT_EQ(level->getTray()->getMaxSize(), c.bought ? 4 : 3) << by;
            Object* coffee = level->getObject("coffee");
            Object* cakes = level->getObject("cakes");
            ASSERT_TRUE(coffee && cakes) << by;
            EXPECT_FLOAT_EQ(coffee->calcValue("prepareDuration", 0.0f), c.bought ? 2400.0f : 4000.0f) << by;
            EXPECT_EQ(cakes->getStock().value, c.bought ? 8 : 5) << by;
            EXPECT_FLOAT_EQ(level->calcValue("moodDropTime", 0.0f, nullptr), c.bought ? 15000.0f : 12000.0f) << by;
            EXPECT_FLOAT_EQ(level->calcValue("tipHappy", 0.0f, nullptr), c.bought ? 15.0f : 10.0f) << by;
            Level::unloadCurrentLevel();
            app.getPlayerManager()->setCurrentPlayer(nullptr);
        }
    }, "game");

}


// The room keeps below the HUD's strip: wherever the hero stands to work (every kitchen
// button, desk, table and chair of every level, the bought ones too) and every cell anyone may
// walk to leaves a whole figure under the strip.
TEST_F(BundledContentTest, EveryWorkSpotAndWalkableCellKeepsTheFigureBelowTheHudStrip)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        LuaState& lua = *app.getLuaState();
        const float strip = static_cast<float>(lua.getGlobal("hudStripHeight").toLuaVar().toNumber());
        ASSERT_GT(strip, 0.0f);
        const std::shared_ptr<Image> body = app.getResourceManager()->getImage("hero_down:chars");
        ASSERT_TRUE(body);
        const float figure = body->getFrame(0)->getSize().y;
        ASSERT_GT(figure, 0.0f);
        int spots = 0;
        for (const bool bought : {false, true})
            for (const LevelCase& at : Levels) {
                const std::shared_ptr<CuvPlayer> player = playerAt(app, at);
                if (bought)
                    for (const char* group : {"coffee_machine", "cake_display", "tables", "tray", "floor", "decoration"})
                        player->selectUpgrade(group, "upgrade", true);
                std::string printed;
                const SmartPtr<CuvLevel> level = buildLevel(app, at.file, printed);
                ASSERT_TRUE(level) << at.file;
                const std::string where = at.file + (bought ? " bought" : "");
                LuaVar objects;
                ASSERT_TRUE(lua.runString("return level:getObjects()", objects)) << where;
                for (auto it = objects.begin(); it != objects.end(); ++it) {
                    auto* object = LuaConvertDetail::castObject<Object>(it.value().toCppObject());
                    if (!object || dynamic_cast<Character*>(object))
                        continue;
                    std::vector<PointF> points = {object->getWorkPos()};
                    if (const auto* desk = dynamic_cast<Desk*>(object))
                        for (const PointF& point : desk->getWorkPositions())
                            points.push_back(point);
                    for (const PointF& point : points) {
                        ++spots;
                        EXPECT_GE(point.y - figure, strip)
                            << where << " " << object->getName().bytes() << " at " << point.x << "," << point.y;
                    }
                }
                Grid* grid = level->getGrid();
                ASSERT_TRUE(grid) << where;
                for (int row = 0; row < grid->getGridHeight(); ++row)
                    for (int column = 0; column < grid->getGridWidth(); ++column) {
                        if (grid->getNode(column, row)->lockCount == 0) {
                            EXPECT_GE(grid->getCellCenter(column, row).y - figure, strip)
                                << where << " cell " << column << "," << row;
                        }
                    }
                Level::unloadCurrentLevel();
                app.getPlayerManager()->setCurrentPlayer(nullptr);
            }
        // The kitchen's buttons, the desks, the tables and chairs of both variants.
        EXPECT_GT(spots, 60);
    }, "game");
}

// Day 3's courier shouts orders the kitchen can make, shows them over the hatch, and counts
// as lost when the doors close on an order not handed over.
TEST_F(BundledContentTest, TheCouriersOrdersStandOverTheHatchAndAnUnservedOneLosesTheEvent)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        const std::shared_ptr<CuvPlayer> player = playerAt(app, Levels[3]);
        std::string printed;
        const SmartPtr<CuvLevel> level = buildLevel(app, Levels[3].file, printed);
        ASSERT_TRUE(level);
        const std::shared_ptr<Event> event = level->getCurrentEvent();
        ASSERT_TRUE(event);
        auto* hatch = dynamic_cast<SpriteExt*>(level->getObject("hatch"));
        ASSERT_TRUE(hatch);
        LuaState& lua = *app.getLuaState();
        LuaVar out, handed, done;
        ::testing::internal::CaptureStdout();
        lua.runString("event:onShiftStart() event:shout()", out);
        const Ovra::OvVector<utf8string> wanted = event->getProductNames();
        const bool overhead = hatch->getOverhead() != nullptr;
        // The tray holds nothing of it: a click on the hatch takes the click, hands nothing over.
        lua.runString("return event:onClick(level:getObject('hatch'))", out);
        lua.runString("return event.handed", handed);
        lua.runString("event:onShiftClose() return event.completed == true and event.won == false", done);
        printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("error"), std::string::npos) << printed;
        EXPECT_EQ(wanted.size(), 2);
        for (const utf8string& name : wanted)
            EXPECT_TRUE(level->isValidProduct(name, true)) << name.bytes();
        EXPECT_TRUE(overhead);
        EXPECT_TRUE(out.toBool());
        EXPECT_EQ(handed.toNumber(), 0);
        EXPECT_TRUE(done.toBool());
        Level::unloadCurrentLevel();
        app.getPlayerManager()->setCurrentPlayer(nullptr);
    }, "game");
}

// The courier's last order of three items stands in one row over the hatch, below the HUD's
// strip, and stays so after a click on the hatch that hands nothing over: remade in two
// columns, its two rows reached into the strip.
TEST_F(BundledContentTest, TheCouriersThreeItemOrderStaysBelowTheHudStripOverTheHatch)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        const std::shared_ptr<CuvPlayer> player = playerAt(app, Levels[3]);
        std::string printed;
        const SmartPtr<CuvLevel> level = buildLevel(app, Levels[3].file, printed);
        ASSERT_TRUE(level);
        auto* hatch = dynamic_cast<SpriteExt*>(level->getObject("hatch"));
        ASSERT_TRUE(hatch);
        LuaState& lua = *app.getLuaState();
        const float strip = static_cast<float>(lua.getGlobal("hudStripHeight").toLuaVar().toNumber());
        LuaVar out;
        lua.runString("event:onShiftStart() event.shouted = 2 event:shout() return event.order.currentStep.numProducts",
                      out);
        ASSERT_EQ(out.toNumber(), 3);
        const auto top = [hatch] {
            const SpriteExt* balloon = hatch->getOverhead().get();
            return balloon ? balloon->getScreenLocation().y - balloon->getHeight() : -1.0f;
        };
        EXPECT_GE(top(), strip) << "as shouted";
        lua.runString("return event:onClick(level:getObject('hatch'))", out);
        EXPECT_TRUE(out.toBool());
        EXPECT_GE(top(), strip) << "after a click that handed nothing over";
        Level::unloadCurrentLevel();
        app.getPlayerManager()->setCurrentPlayer(nullptr);
    }, "game");
}

// Day 3's level with its shift started and the courier's first order shouted, and steps played
// on that order's first (0) or second (1) item: "put" lays it on the tray, "fetch" sends the
// hero for it, "land" ends the fetch with it on the tray ("drop" without it), "click" clicks the
// hatch and "tick" runs the event a frame; "close" closes the doors on the shift, "start" starts
// a shift and "shout" has the courier shout an order.
struct CourierOrder
{
    explicit CourierOrder(Ovra::testing::RecordingApp& app) : app(app), lua(*app.getLuaState()) {}

    LuaVar run(const std::string& code)
    {
        LuaVar out;
        lua.runString(code, out);
        return out;
    }
    // False when the level, its tray or an order of two items is missing. What the scripts
    // print from the shout on is captured (::testing::internal::GetCapturedStdout ends it).
    bool shout()
    {
        std::string printed;
        level = buildLevel(app, Levels[3].file, printed);
        tray = level ? dynamic_cast<Tray*>(run("return tray").toCppObject()) : nullptr;
        if (!tray)
            return false;
        ::testing::internal::CaptureStdout();
        run("event:onShiftStart() event:shout()");
        wanted = level->getCurrentEvent()->getProductNames();
        if (wanted.size() == 2)
            return true;
        ::testing::internal::GetCapturedStdout();
        return false;
    }
    void play(const char* steps, const char* how)
    {
        std::istringstream words(steps);
        for (std::string step; words >> step;) {
            const std::string name =
                step.back() == '0' || step.back() == '1' ? wanted[step.back() - '0'].bytes() : std::string();
            const std::string button = "level:getIngredientButton('" + name + "')";
            if (step.rfind("put", 0) == 0) {
                tray->addProduct(utf8string(name), LuaVar());
            } else if (step.rfind("fetch", 0) == 0) {
                run("taskSystem:addTask({ class = 'WorkTask', actor = hero, target = " + button + " })");
            } else if (step.rfind("land", 0) == 0 || step.rfind("drop", 0) == 0) {
                // The fetch of that item ends; the others stay under way.
                auto* tasks = dynamic_cast<TaskSystem*>(run("return taskSystem").toCppObject());
                auto* source = dynamic_cast<Object*>(run("return " + button).toCppObject());
                ASSERT_TRUE(tasks && source) << how;
                for (const std::shared_ptr<Task>& task : tasks->getPendingTasks())
                    if (TaskSystem::isWorkTaskOnObject(task.get(), source)) {
                        tasks->cancelTask(task.get(), task->getActor());
                        break;
                    }
                if (step.rfind("land", 0) == 0)
                    tray->addProduct(utf8string(name), LuaVar());
            } else if (step == "click") {
                EXPECT_TRUE(run("return event:onClick(level:getObject('hatch'))").toBool()) << how;
            } else if (step == "tick") {
                run("event:onTick(16)");
            } else if (step == "close") {
                run("event:onShiftClose()");
            } else if (step == "start") {
                run("event:onShiftStart()");
            } else if (step == "shout") {
                run("event:shout()");
            } else {
                ADD_FAILURE() << how << ": no step " << step;
            }
        }
    }

    Ovra::testing::RecordingApp& app;
    LuaState& lua;
    SmartPtr<CuvLevel> level;
    Tray* tray = nullptr;
    Ovra::OvVector<utf8string> wanted;
};

// An order of the courier is done when its last item is in the hatch, however it got there:
// counted, paid, its balloon gone, the hatch shut and the next order shouted when due. A click
// while the hero still fetches an item of the order lets it follow into the hatch as it reaches
// the tray; a fetch that ends without it ends that wait, and what lands later stays on the tray.
// Each row's steps are played by CourierOrder.
TEST_F(BundledContentTest, ACouriersOrderIsDoneWhenItsLastItemIsInTheHatch)
{
    struct Case
    {
        const char* how;
        const char* steps;
        bool done;
    };
    const Case cases[] = {
        {"both on the tray, one click", "put0 put1 click", true},
        {"one click for each", "put0 click put1 click", true},
        {"clicked while the last is fetched", "put0 fetch1 click tick land1 tick", true},
        {"clicked while both are fetched", "fetch0 fetch1 click land0 tick land1 tick", true},
        {"the fetch ended without it", "put0 fetch1 click drop1 tick put1 tick", false},
        {"one item, no fetch", "put0 click put1 tick", false},
    };
    withPackage([&cases](Ovra::testing::RecordingApp& app) {
        const std::shared_ptr<CuvPlayer> player = playerAt(app, Levels[3]);
        for (const Case& c : cases) {
            CourierOrder order(app);
            ASSERT_TRUE(order.shout()) << c.how;
            const auto run = [&order](const std::string& code) { return order.run(code); };
            const SmartPtr<CuvLevel>& level = order.level;
            Tray* tray = order.tray;
            auto* hatch = dynamic_cast<SpriteExt*>(level->getObject("hatch"));
            ASSERT_TRUE(hatch) << c.how;
            const int scoreBefore = level->getScore().value;
            order.play(c.steps, c.how);
            const bool open = run("return event.order ~= nil").toBool();
            const double handed = run("return event.handed").toNumber();
            const std::string bar = run("return tostring(eventBar and eventBar.value)").toString().bytes();
            const int paid = level->getScore().value - scoreBefore;
            const int frame = hatch->getCurrentFrame();
            const bool balloon = hatch->getOverhead() != nullptr;
            const int left = tray->getProducts().size();
            // The next order comes when it is due, only once this one is done.
            const double shoutedLater = run("event:onTick(event.shoutTimes[2]) return event.shouted").toNumber();
            const std::string printed = ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(printed.find("error"), std::string::npos) << c.how << "\n" << printed;
            EXPECT_EQ(open, !c.done) << c.how;
            EXPECT_EQ(handed, c.done ? 1 : 0) << c.how;
            EXPECT_EQ(bar, c.done ? "1" : "0") << c.how;
            EXPECT_EQ(paid, c.done ? 30 : 0) << c.how;
            EXPECT_EQ(frame, c.done ? 0 : 1) << c.how;
            EXPECT_EQ(balloon, !c.done) << c.how;
            EXPECT_EQ(left, c.done ? 0 : 1) << c.how;
            EXPECT_EQ(shoutedLater, c.done ? 2 : 1) << c.how;
            Level::unloadCurrentLevel();
        }
        app.getPlayerManager()->setCurrentPlayer(nullptr);
    }, "game");
}

// A click on the hatch while the hero fetches an item of the order waits for that item; the
// wait ends with the shift. Once the doors close no wait is left, and a shift started (after
// the doors closed or, as a script may, over one still running) starts with none: an item of
// its order that lands on the tray stays there until the hatch is clicked. Each row's steps
// are played by CourierOrder.
TEST_F(BundledContentTest, ACouriersWaitForAFetchEndsWithItsShift)
{
    struct Case
    {
        const char* how;
        const char* steps;
    };
    const Case cases[] = {
        {"the doors closed during the wait", "put0 fetch1 click close land1 tick"},
        {"a shift started over the wait", "put0 fetch1 click start land1 tick"},
        {"the doors closed during the wait, then the next shift's order",
         "put0 fetch1 click close start shout land1 tick"},
    };
    withPackage([&cases](Ovra::testing::RecordingApp& app) {
        const std::shared_ptr<CuvPlayer> player = playerAt(app, Levels[3]);
        for (const Case& c : cases) {
            CourierOrder order(app);
            ASSERT_TRUE(order.shout()) << c.how;
            order.play(c.steps, c.how);
            const bool waiting = order.run("return event.awaitingFetch").toBool();
            const double handed = order.run("return event.handed").toNumber();
            const int left = order.tray->getProducts().size();
            const std::string printed = ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(printed.find("error"), std::string::npos) << c.how << "\n" << printed;
            EXPECT_FALSE(waiting) << c.how;
            EXPECT_EQ(handed, 0) << c.how;
            EXPECT_EQ(left, 1) << c.how << ": the item landed after the shift's end";
            Level::unloadCurrentLevel();
        }
        app.getPlayerManager()->setCurrentPlayer(nullptr);
    }, "game");
}

// The part of the room a window shows, in the room's units: full screen at the desktop's size
// the letterbox maps the window onto the room; a window shows the room at its own size.
RectF shownPartOfRoom(int width, int height, bool fullScreen)
{
    const int roomWidth = 1024, roomHeight = 768;
    if (!fullScreen)
        return RectF{0, 0, static_cast<float>(width), static_cast<float>(height)};
    const LetterboxTransform t = computeLetterbox(true, makeModeRecord(0, width, height, 0), roomWidth, roomHeight);
    return RectF{-t.offsetX, -t.offsetY, width * t.scaleX, height * t.scaleY};
}

bool holds(const RectF& outer, const RectF& inner)
{
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.maxX() <= outer.maxX() + 0.5f &&
           inner.maxY() <= outer.maxY() + 0.5f;
}

std::string text(const RectF& r)
{
    return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " + std::to_string(int(r.width)) + "x" +
           std::to_string(int(r.height));
}

// Day 3's courier and the hatch he calls his orders at, each order's balloon too, stand inside
// the part of the room every window shows: full screen on the usual desktops (4:3, 5:4, 16:10,
// 16:9) and the game's own window.
TEST_F(BundledContentTest, TheHatchAndTheCouriersOrdersStandInsideEveryWindow)
{
    struct Window
    {
        int width, height;
        bool fullScreen;
    };
    const Window windows[] = {{1024, 768, false}, {1024, 768, true},  {1280, 1024, true}, {1280, 960, true},
                              {1600, 1200, true}, {1440, 900, true},  {1680, 1050, true}, {1280, 720, true},
                              {1366, 768, true},  {1600, 900, true},  {1920, 1080, true}, {800, 600, true}};
    withPackage([&](Ovra::testing::RecordingApp& app) {
        const std::shared_ptr<CuvPlayer> player = playerAt(app, Levels[3]);
        std::string printed;
        const SmartPtr<CuvLevel> level = buildLevel(app, Levels[3].file, printed);
        ASSERT_TRUE(level);
        auto* hatch = dynamic_cast<SpriteExt*>(level->getObject("hatch"));
        ASSERT_TRUE(hatch);
        LuaState& lua = *app.getLuaState();
        LuaVar out;
        ASSERT_TRUE(lua.runString("event:onShiftStart()", out));
        std::vector<std::pair<std::string, RectF>> shown;
        const PointF at = hatch->getGlobalTopLeft();
        shown.push_back({"hatch", RectF{at.x, at.y, hatch->getWidth(), hatch->getHeight()}});
        // Each order in turn, the last the widest.
        for (int order = 1; order <= 3; ++order) {
            ASSERT_TRUE(lua.runString("event.order = nil event:shout()", out)) << order;
            const SmartPtr<SpriteExt> balloon = hatch->getOverhead();
            ASSERT_TRUE(balloon) << order;
            const PointF corner = balloon->getGlobalTopLeft();
            shown.push_back({"order " + std::to_string(order),
                             RectF{corner.x, corner.y, balloon->getWidth(), balloon->getHeight()}});
        }
        for (const Window& w : windows) {
            const RectF view = shownPartOfRoom(w.width, w.height, w.fullScreen);
            for (const auto& [what, rect] : shown)
                EXPECT_TRUE(holds(view, rect)) << what << " at " << text(rect) << " outside " << text(view) << " of "
                                               << w.width << "x" << w.height << (w.fullScreen ? " full screen" : "");
        }
        Level::unloadCurrentLevel();
        app.getPlayerManager()->setCurrentPlayer(nullptr);
    }, "game");
}

// The kitchen's machines stand against its back wall: whoever stands or walks anywhere a figure
// can (a free cell's middle, a work spot, the hero's home) is drawn in front of them, so the
// hero working at the juice tap or the oven, or resting by the bowls, is never hidden by them;
// and a click on a machine lands on it wherever the hero stands.
TEST_F(BundledContentTest, EveryoneInTheKitchenIsDrawnInFrontOfItsMachinesAndTheirClicksLandOnThem)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        LuaState& lua = *app.getLuaState();
        for (const bool bought : {false, true}) {
            const std::shared_ptr<CuvPlayer> player = playerAt(app, Levels[4]);
            if (bought)
                for (const char* group : {"coffee_machine", "cake_display"})
                    player->selectUpgrade(group, "upgrade", true);
            std::string printed;
            const SmartPtr<CuvLevel> level = buildLevel(app, Levels[4].file, printed);
            ASSERT_TRUE(level) << printed;
            std::vector<std::pair<std::string, PointF>> spots;
            const LuaVar home = LuaVar(lua.getGlobal("levelDesc").toLuaVar())["heroPosition"];
            spots.push_back({"the hero's home", {float(LuaVar(home["x"]).toNumber()), float(LuaVar(home["y"]).toNumber())}});
            Grid* grid = level->getGrid();
            ASSERT_TRUE(grid);
            for (int row = 0; row < grid->getGridHeight(); ++row)
                for (int column = 0; column < grid->getGridWidth(); ++column)
                    if (grid->getNode(column, row)->lockCount == 0)
                        spots.push_back({"cell " + std::to_string(column) + "," + std::to_string(row),
                                         grid->getCellCenter(column, row)});
            std::vector<IngredientButton*> machines;
            LuaVar objects;
            ASSERT_TRUE(lua.runString("return level:getObjects()", objects));
            for (auto it = objects.begin(); it != objects.end(); ++it) {
                auto* object = LuaConvertDetail::castObject<Object>(it.value().toCppObject());
                if (!object || dynamic_cast<Character*>(object))
                    continue;
                spots.push_back({object->getName().bytes() + "'s work spot", object->getWorkPos()});
                if (auto* machine = dynamic_cast<IngredientButton*>(object); machine && machine->isVisible())
                    machines.push_back(machine);
            }
            ASSERT_GE(machines.size(), 6u);
            for (IngredientButton* machine : machines)
                for (const auto& [what, at] : spots)
                    EXPECT_LT(machine->getWorldFloor(), at.y)
                        << machine->getName().bytes() << (bought ? " (bought)" : "") << " in front of " << what;
            // With the hero at home or at the machine's spot, in front of it, the pointer over
            // the machine's picture (its middle, and where the hero stands over it) finds the
            // machine: he takes no clicks. (The shift, not begun here, makes the machines
            // clickable.)
            level->setInputAlwaysEnabled(true);
            for (IngredientButton* machine : machines)
                machine->storeClickable(true);
            Character* hero = level->getHero();
            ASSERT_TRUE(hero);
            for (IngredientButton* machine : machines)
                for (const PointF& spot : {spots.front().second, machine->getWorkPos()}) {
                    hero->setLocation(spot.x, spot.y);
                    const RectF picture = LayoutCheck::pictureRect(*machine);
                    const RectF covered = RectF::intersection(picture, LayoutCheck::pictureRect(*hero));
                    std::vector<PointF> points = {{picture.x + picture.width / 2, picture.y + picture.height / 2}};
                    if (covered.width > 0 && covered.height > 0)
                        points.push_back({covered.x + covered.width / 2, covered.y + covered.height / 2});
                    for (const PointF& point : points) {
                        level->updateMouseOver(point.x, point.y);
                        EXPECT_EQ(level->getMouseOverObject<SpriteExt>(), machine)
                            << machine->getName().bytes() << " at " << point.x << "," << point.y << ", the hero at "
                            << spot.x << "," << spot.y;
                    }
                }
            Level::unloadCurrentLevel();
            app.getPlayerManager()->setCurrentPlayer(nullptr);
        }
    }, "game");
}

// ----- The first room's art and sounds -------------------------------------------------------

// The room's pictures with the frame count its objects and the choice overlay rely on.
const std::vector<std::pair<std::string, int>> RoomImages = {
    {"room1_floor:room1", 1},
    {"room1_floor_fancy:room1", 1},
    {"kitchen_counter:room1", 1},
    {"table_shadow:room1", 1},
    {"desk_shadow:room1", 1},
    {"decoration_plants:room1", 1},
    {"delivery_hatch:room1", 2},
    {"delivery_cursor:room1", 1},
    {"COFFEE_MACHINE_DELUXE:gamescene", 4},
    {"OVEN:gamescene", 4},
    {"CAKE_DISPLAY_BIG:gamescene", 9},
    {"JUICE_TAP:gamescene", 1},
    {"CREAM_BOWL:gamescene", 1},
    {"BERRY_BOWL:gamescene", 1},
    {"product#juice:room1_icons", 1},
    {"product#pie:room1_icons", 1},
    {"product#pie#cream#berries:room1_icons", 1},
    {"icon#cream:room1_icons", 1},
    {"icon#berries:room1_icons", 1},
    {"icon#pie#cream:room1_icons", 1},
    {"choice_cloud:room1_icons", 1},
    {"choice_cloud_lights1:room1_icons", 1},
    {"choice_cloud_lights2:room1_icons", 1},
    {"choice_cloud_lightbeam:room1_icons", 1},
    {"choice_ketria:room1_icons", 2},
    {"choice_cleaner:room1_icons", 2},
    {"choice_entertainer:room1_icons", 2},
    {"character_shadow:chars", 1},
};
const std::vector<std::string> RoomSounds = {
    "SOUND_CUSTOMER_SITS:sound", "SOUND_CUSTOMER_LEAVES_ANGRY:sound", "SOUND_FLOATER_POSITIVE_1:sound",
    "SOUND_FLOATER_NEGATIVE_1:sound", "SOUND_TARGET_REACHED:sound", "SOUND_EXPERT_REACHED:sound",
    "SOUND_TARGET_LOST:sound", "SOUND_OVEN_BAKING:sound", "SOUND_OVEN_READY:sound",
    "SOUND_OVEN_BURNT:sound", "SOUND_JUICE_POUR:sound", "SOUND_TOPPING:sound",
    "SOUND_CAKE_TAKEN:sound", "SOUND_ENTERTAIN_LOOP:sound", "SOUND_EVENT_SHOUT:sound",
    "SOUND_EVENT_GOOD:sound", "SOUND_BELL:gamescene",
};
// What a character of a type plays, facing one way, and the picture that shows it, mirrored or
// not when the character may mirror "right" to face left; "plate" is the hero carrying products.
struct Pose
{
    std::string base;
    std::string animation; // "" for standing
    int direction;
    bool plate;
    std::string image;
    bool mirrored;
    int frames;
};
const std::vector<Pose> Poses = {
    {"hero", "walk", Character::Down, false, "hero_walk_down", false, 4},
    {"hero", "walk", Character::Left, false, "hero_walk_right", true, 4},
    {"hero", "walk", Character::Up, true, "hero_walk_plate_up", false, 4},
    {"hero", "walk", Character::Left, true, "hero_walk_plate_right", true, 4},
    {"hero", "", Character::Right, true, "hero_plate_right", false, 1},
    {"hero", "clean", Character::Up, false, "hero_clean", false, 4},
    {"cleaner", "", Character::Left, false, "cleaner_right", true, 1},
    {"cleaner", "walk", Character::Up, false, "cleaner_walk_up", false, 4},
    {"cleaner", "fidget", Character::Down, false, "cleaner_fidget_down", false, 4},
    {"cleaner", "clean", Character::Up, false, "cleaner_clean", false, 4},
    {"cleaner", "sit", Character::Left, false, "cleaner_sit_right", true, 2},
    {"entertainer", "", Character::Down, false, "entertainer_down", false, 1},
    {"entertainer", "walk", Character::Left, false, "entertainer_walk_right", true, 4},
    {"entertainer", "fidget", Character::Down, false, "entertainer_fidget_down", false, 4},
    {"entertainer", "entertain", Character::Down, false, "entertainer_entertain", false, 4},
};
// The left pictures, for characters that do not mirror: each the right one turned round.
const std::vector<std::string> MirroredPairs = {"cleaner", "cleaner_walk", "cleaner_sit", "entertainer",
                                                "entertainer_walk", "entertainer_sit", "hero_walk",
                                                "hero_walk_plate"};

TEST_F(BundledContentTest, TheRoomsPicturesSoundsAndPosesResolve)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        ResourceManager& resources = *app.getResourceManager();
        for (const auto& [reference, frames] : RoomImages) {
            const std::shared_ptr<Image> image = resources.getImage(utf8string(reference));
            ASSERT_TRUE(image) << reference;
            EXPECT_EQ(image->getFrameCount(), frames) << reference;
        }
        for (const std::string& reference : RoomSounds)
            EXPECT_TRUE(resources.getSound(utf8string(reference))) << reference;
        for (const Pose& pose : Poses) {
            const std::string what = pose.base + " " + pose.animation + " " + Character::directionNames[pose.direction];
            SmartPtr<CuvCharacter> person(new CuvCharacter());
            person->setDefaultSection("chars");
            person->setAllowAutoHorizontalFlip(true);
            person->setBaseAnimation(utf8string(pose.base));
            person->setDirection(pose.direction);
            if (pose.plate)
                person->setAppearance(Hero::PlateKey, Hero::PlateKey, Hero::PlateWorth);
            AnimationPartList parts;
            person->collectAnimationFrames(utf8string(pose.animation), parts);
            SpriteExt::removeEmptyParts(parts);
            utf8string name;
            ASSERT_TRUE(person->resolveAnimationName(parts, name, true)) << what;
            EXPECT_EQ(name.bytes(), pose.image) << what;
            EXPECT_EQ(person->isFlippedHorizontal(), pose.mirrored) << what;
            const std::shared_ptr<Image> image = resources.getImage(name + ":chars");
            ASSERT_TRUE(image) << what;
            EXPECT_EQ(image->getFrameCount(), pose.frames) << what;
        }
        // A shadow takes its owner's anchor, the middle of the bottom edge: it has its size.
        const std::shared_ptr<Image> body = resources.getImage("hero_down:chars");
        const std::shared_ptr<Image> shadow = resources.getImage("character_shadow:chars");
        ASSERT_TRUE(body && shadow);
        EXPECT_EQ(shadow->getFrame(0)->getSize(), body->getFrame(0)->getSize());
        for (const std::string& name : MirroredPairs) {
            const std::shared_ptr<Image> left = resources.getImage(utf8string(name + "_left:chars"));
            const std::shared_ptr<Image> right = resources.getImage(utf8string(name + "_right:chars"));
            ASSERT_TRUE(left && right) << name;
            EXPECT_EQ(left->getFrameCount(), right->getFrameCount()) << name;
        }
    });
    EXPECT_EQ(countLogged("Missing image"), 0);
}

} // namespace
} // namespace Cuv

namespace Cuv {
namespace {

// A topping that lands on the tray with no pie under it (the pie burnt before the hero took
// it) starts no product: the kitchen gives it up at once, and the tray takes what comes next.
TEST_F(BundledContentTest, ALoneToppingLeavesTheTraysStack)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        const std::shared_ptr<CuvPlayer> player = playerAt(app, Levels[4]);
        std::string printed;
        const SmartPtr<CuvLevel> level = buildLevel(app, Levels[4].file, printed);
        ASSERT_TRUE(level && level->getTray());
        LuaState& lua = *app.getLuaState();
        LuaVar left, next;
        ::testing::internal::CaptureStdout();
        // The hero's work at the bowl ends with nothing on the stack.
        const bool ran = lua.runString("local cream = level:getObject('cream') "
                                       "taskSystem:addTask({ class = 'WorkTask', actor = level:getObject('hero'), "
                                       "target = cream, duration = 300 }) "
                                       "cream:onWorkFinish(nil) "
                                       "return tray:getCurrentIngredientCount()",
                                       left);
        const bool asked = lua.runString("return tray:isValidNextIngredient('#juice')", next);
        printed = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ran && asked) << printed;
        EXPECT_EQ(printed.find("error"), std::string::npos) << printed;
        EXPECT_EQ(left.toNumber(), 0);
        EXPECT_TRUE(next.toBool()) << "the juice waits behind the cream";
        Level::unloadCurrentLevel();
        app.getPlayerManager()->setCurrentPlayer(nullptr);
    }, "game");
}

// A compound product's arrow points at its first machine where the player sees all of it. The
// guests ask for it down onto the middle of the machine's top (CustomerGroup::showCompoundHint);
// the kitchen's machines stand right under the HUD's strip, so the room's script places it
// below the strip, still touching the machine.
TEST_F(BundledContentTest, ACompoundProductsArrowStandsBelowTheHudStripAtItsMachine)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        LuaState& lua = *app.getLuaState();
        const float strip = static_cast<float>(lua.getGlobal("hudStripHeight").toLuaVar().toNumber());
        ASSERT_GT(strip, 0.0f);
        const std::shared_ptr<CuvPlayer> player = playerAt(app, Levels[4]);
        std::string printed;
        const SmartPtr<CuvLevel> level = buildLevel(app, Levels[4].file, printed);
        ASSERT_TRUE(level);
        HintManager* hints = createHintManager();
        ASSERT_TRUE(hints);
        lua.getGlobal("hintManager") = hints->getLuaObject();
        const LuaVar button = LuaTableRef(level->getLuaObject(), "getIngredientButton").callMethod(utf8string("#pie"));
        auto* oven = dynamic_cast<IngredientButton*>(button.toCppObject());
        ASSERT_TRUE(oven);
        lua.getGlobal("doCompoundArrow")
            .toLuaVar()
            .call(utf8string("#pie#cream#berries"), button, oven->getX() + oven->getWidth() / 2.0f, oven->getY(),
                  utf8string("down"));
        ASSERT_EQ(hints->getArrows().size(), 1);
        const RectF arrow = LayoutCheck::pictureRect(*hints->getArrows()[0]);
        const RectF machine = LayoutCheck::pictureRect(*oven);
        ASSERT_GT(arrow.width * arrow.height, 0.0f);
        EXPECT_GE(arrow.y, strip) << LayoutCheck::describe(arrow);
        // Within a few units of the machine's picture, pointing at it.
        const float gapX = std::max({0.0f, machine.minX() - arrow.maxX(), arrow.minX() - machine.maxX()});
        const float gapY = std::max({0.0f, machine.minY() - arrow.maxY(), arrow.minY() - machine.maxY()});
        EXPECT_LE(std::max(gapX, gapY), 16.0f) << LayoutCheck::describe(arrow) << " " << LayoutCheck::describe(machine);
        hints->removeArrowsById("#pie#cream#berries", false, false);
        lua.getGlobal("hintManager") = LuaVar();
        resetHintManager();
        Level::unloadCurrentLevel();
        app.getPlayerManager()->setCurrentPlayer(nullptr);
    }, "game");
}

// The arrow on a compound product's first machine shows the way while the group that asked
// waits for it: it goes once the product is on the tray and once the group no longer orders
// (served: eating at a table or paying at the counter), and stays while the product is being
// made.
TEST_F(BundledContentTest, ACompoundProductsArrowGoesOnceTheProductIsOnTheTrayOrItsGroupIsServed)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        struct Case
        {
            const char* what;
            const char* state;
            const char* onTray;
            bool stays;
        };
        const Case cases[] = {
            {"ordering, nothing on the tray", "Ordering", "", true},
            {"ordering, the plain pie on the tray", "Ordering", "#pie", true},
            {"ordering, the topped pie on the tray", "Ordering", "#pie#cream#berries", false},
            {"eating at a table", "Eating", "", false},
            {"paying at the counter", "Paying", "", false},
        };
        const utf8string name("#pie#cream#berries");
        LuaState& lua = *app.getLuaState();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // A player of its own each time: a placed arrow counts as seen.
            const std::shared_ptr<CuvPlayer> player = playerAt(app, Levels[4]);
            std::string printed;
            const SmartPtr<CuvLevel> level = buildLevel(app, Levels[4].file, printed);
            ASSERT_TRUE(level && level->getGameLayer());
            HintManager* hints = createHintManager();
            ASSERT_TRUE(hints);
            lua.getGlobal("hintManager") = hints->getLuaObject();
            const LuaVar button = LuaTableRef(level->getLuaObject(), "getIngredientButton").callMethod(utf8string("#pie"));
            auto* oven = dynamic_cast<IngredientButton*>(button.toCppObject());
            auto* tray = dynamic_cast<Tray*>(lua.getGlobal("tray").toLuaVar().toCppObject());
            ASSERT_TRUE(oven && tray);
            lua.getGlobal("doCompoundArrow")
                .toLuaVar()
                .call(name, button, oven->getX() + oven->getWidth() / 2.0f, oven->getY(), utf8string("down"));
            LuaVar group = LuaVar::newTable(&lua);
            group["state"] = "Ordering";
            lua.getGlobal("switch_onCustomerGroupLeave").toLuaVar().call(group, name);
            ASSERT_TRUE(hints->hasArrow(name));
            group["state"] = c.state;
            if (*c.onTray)
                tray->addProduct(utf8string(c.onTray), LuaVar());
            // A frame of the room.
            GameNode::updateNodeTree(level->getGameLayer().get(), 16);
            EXPECT_EQ(hints->hasArrow(name), c.stays);
            hints->removeArrowsById(name, false, false);
            lua.getGlobal("hintManager") = LuaVar();
            resetHintManager();
            Level::unloadCurrentLevel();
            app.getPlayerManager()->setCurrentPlayer(nullptr);
        }
    }, "game");
}

} // namespace
} // namespace Cuv
