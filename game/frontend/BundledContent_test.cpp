// The bundled package's front-end content, checked headless: every scene, dialog and
// blueprint the front end creates by name makes its class and holds the parts it looks up;
// every image, sound, stream, particle library and text it asks for resolves; every shop item
// has a price, a group and its price tag. Later content extends the tables at the top.
#include "frontend/Checkbook.h"
#include "frontend/GameFactories.h"
#include "frontend/dialogs/DialogHelp.h"
#include "frontend/dialogs/DialogMenu.h"
#include "frontend/dialogs/DialogNameInput.h"
#include "frontend/dialogs/DialogPlayerSelect.h"
#include "frontend/dialogs/DialogSettings.h"
#include "frontend/dialogs/DialogYesNo.h"
#include "frontend/scenes/CalendarScene.h"
#include "frontend/scenes/SceneSplash.h"
#include "frontend/scenes/ShopItem.h"
#include "frontend/scenes/ShopScene.h"

#include "app/DataManager.h"
#include "lua/LuaState.h"
#include "lua/ObjectFactory.h"
#include "media/ParticleLibrary.h"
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

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using namespace Ovra;

// Whether a node is of class T.
using KindCheck = std::function<bool(const GameNode*)>;
template <typename T>
KindCheck is()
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
};
const std::vector<Made> Blueprints = {
    {"calendar_item", "Sprite", is<Sprite>()},
    {"calendar_day_item", "Sprite", is<Sprite>()},
    {"shop_item", "ShopItem", is<ShopItem>()},
    {"checkbook", "Checkbook", is<Checkbook>()},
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
};
// Images with the frame count the front end relies on (0: any).
const std::vector<std::pair<std::string, int>> Images = {
    {"ep1:calendar_scene", 0},           {"ep2:calendar_scene", 0},
    {"episode_1:calendar_scene", 0},     {"episode_2:calendar_scene", 0},
    {"play_day1:calendar_scene", 8},     {"play_day2:calendar_scene", 8},
    {"day_selected:calendar_scene", 0},  {"star:calendar_scene", 2},
    {"mouse:calendar_scene", 4},         {"room1_background:shop_scene", 0},
    {"room1_header:shop_scene", 0},      {"price_top:shop_scene", 0},
    {"price_collapse:shop_scene", 0},    {"price_pixel:shop_scene", 0},
    {"buy:shop_scene", 4},               {"bought:shop_scene", 0},
    {"gift_wrap:shop_scene", 0},         {"button_back:default", 4},
    {"BUTTON_OK:default", 4},            {"ROTATE_COIN:default", 0},
    {"pot:gamescene", 0},
    // The menus and the profiles: a switch has its states unchecked, then checked.
    {"MENU_BUTTON:default", 4},          {"HELP_PREV:default", 4},
    {"HELP_NEXT:default", 4},            {"MENU_SWITCH:default", 8},
    {"SLIDER_TRACK:default", 0},         {"SLIDER_KNOB:default", 4},
    {"YELLOW_BAR:default", 0},           {"HELP_PAGE_1:default", 0},
    {"HELP_PAGE_2:default", 0},          {"MUSIC_NOTE:default", 4},
    {"AUDIO_BIRDS:default", 4},          {"NAME_FIELD:default", 0},
    {"NAME_CARET:default", 0},           {"PROFILE_ROW:default", 4},
    {"PROFILE_BORDER:default", 0},
};
const std::vector<std::string> Sounds = {
    "SOUND_DIALOG_SHOW:default", "SOUND_DIALOG_HIDE:default", "SOUND_COINSTOBAR:sound", "sound_shop_checkmark:sound",
    // The effects slider's test sounds.
    "SOUND_SLIDER_1:default", "SOUND_SLIDER_2:default", "SOUND_SLIDER_3:default", "SOUND_SLIDER_4:default",
    "SOUND_SLIDER_5:default",
};
const std::vector<std::string> Streams = {"MUSIC_CUVOLA:music"};
const std::vector<std::string> Fonts = {"sans16:fonts", "sansBold24:fonts"};
// Particle libraries with the emitter the front end starts ("" for the library's first).
const std::vector<std::pair<std::string, std::string>> Particles = {
    {"shop_feedback:particles", "bought"},
    {"sparklecloud:particles", ""},
    {"dot:particles", "expert_score"},
};
const std::vector<std::string> Texts = {
    "CTEXT_DIGIT_GROUPING_SYMBOL", "CTEXT_QUESTION_QUIT", "CTEXT_QUIT_HEADER", "NEW_PLAYER", "NEW_PLAYER_HEADER",
    "LOADING",
    // The menus and the profiles: the questions, their headers and the dialogs' captions.
    "TEXT_GOTO_CALENDAR", "TEXT_GOTO_CALENDAR_HEADER", "TEXT_RETRY_LEVEL", "TEXT_RETRY_LEVEL_HEADER",
    "CTEXT_PLAYER_EXISTS", "CTEXT_PLAYER_EXISTS_HEADER", "CTEXT_REMOVE_PLAYER", "CTEXT_REMOVE_PLAYER_HEADER",
    "TEXT_MENU_HEADER", "BUTTON_RESUME", "BUTTON_SETTINGS", "BUTTON_HELP", "BUTTON_CALENDAR", "BUTTON_RETRY",
    "TEXT_SETTINGS_HEADER", "TEXT_SHOW_HINTS", "TEXT_FULLSCREEN", "TEXT_MUSIC_VOLUME", "TEXT_SOUND_VOLUME",
    "TEXT_DIFFICULTY", "TEXT_DIFFICULTY_EASY", "TEXT_DIFFICULTY_NORMAL", "TEXT_DIFFICULTY_HARD", "BUTTON_OK",
    "BUTTON_CANCEL", "TEXT_HELP_HEADER", "TEXT_HELP_PAGE_1", "TEXT_HELP_PAGE_2", "TEXT_NEW_PLAYER_HEADER",
    "TEXT_ENTER_NAME", "TEXT_PLAYER_SELECT_HEADER", "BUTTON_ADD_PLAYER", "BUTTON_REMOVE_PLAYER", "BUTTON_PLAYERS",
};
const std::vector<std::string> BrandingFiles = {"branding/ios_publisher_qv.jpg", "branding/ios_publisher_vantu.jpg"};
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

GameNode* madeNode(Ovra::testing::RecordingApp& app, Scene* host, const std::string& name, SmartPtr<GameNode>& keep)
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
    });
    EXPECT_EQ(countLogged("Type not found"), 0);
    EXPECT_EQ(countLogged("Missing image"), 0);
}

TEST_F(BundledContentTest, EveryResourceAndTextResolves)
{
    withPackage([](Ovra::testing::RecordingApp& app) {
        ResourceManager& resources = *app.getResourceManager();
        for (const auto& [reference, frames] : Images) {
            const std::shared_ptr<Image> image = resources.getImage(utf8string(reference));
            ASSERT_TRUE(image) << reference;
            if (frames)
                EXPECT_EQ(image->getFrameCount(), frames) << reference;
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
            if (!emitter.empty())
                EXPECT_TRUE(library->hasEmitter(utf8string(emitter))) << reference << " " << emitter;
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
                const std::string tag = "pricetag_" + std::to_string(static_cast<int>(price.toNumber())) + ":shop_scene";
                EXPECT_TRUE(resources.getImage(utf8string(tag))) << item << " " << tag;
                const std::string key = "SHOP_ROOM" + std::to_string(room) + "_ITEM" + std::to_string(k) + "_";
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

} // namespace
} // namespace Cuv
