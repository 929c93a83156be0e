// ShopScene: the shop's build from the Lua tables and the player, its music, commands and the
// purchase.
#include "frontend/scenes/ShopScene.h"

#include "app/Application.h"
#include "app/DataManager.h"
#include "core/DebugLog.h"
#include "core/Formatting.h"
#include "frontend/Checkbook.h"
#include "frontend/ClickHandler.h"
#include "frontend/FrontLookups.h"
#include "frontend/scenes/ShopItem.h"
#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaWrapper.h"
#include "media/SoundManager.h"
#include "player/CuvPlayer.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "screens/SceneManager.h"
#include "widgets/Button.h"
#include "widgets/Label.h"

#include <cmath>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// The room tables are read at indexes 1 to this number, and the same number k names the item in
// the text keys and in buy().
constexpr int ItemCount = 6;
// The back button's picture has its arrow in the first this many pixels.
constexpr float BackArrowRoom = 60.0f;

// Gives an empty value when the table itself is absent, so a room or item without an entry needs
// no check of its own: the isNumber and isString tests below fail and the item keeps its defaults.
LuaVar field(const LuaVar& table, const char* key)
{
    return table.isTable() ? LuaVar(table[key]) : LuaVar();
}

// The item's point: "x" else [1], "y" else [2], 0 when absent.
float coordinate(const LuaVar& info, const char* key, int index)
{
    if (!info.isTable())
        return 0.0f;
    // For { x = 10, y = 20 } the name gives 10. For { 30, 40 } there is no number under "x", so
    // index 1 gives 30.
    LuaVar value = info[key];
    if (!value.isNumber())
        value = info.getAt(index);
    return value.isNumber() ? static_cast<float>(value.toNumber()) : 0.0f;
}

} // namespace

Ovra::SmartPtr<Ovra::iRefCountImpl> ShopScene::_Factory::create(const LuaVar& desc)
{
    // A manager given to the factory wins. Without one and without an application the scene is
    // made with null.
    Ovra::SceneManager* manager = m_sceneManager;
    if (!manager && Ovra::theApplication)
        manager = Ovra::theApplication->getSceneManager().get();
    SmartPtr<ShopScene> scene(new ShopScene(manager));
    scene->setup(desc);
    return SmartPtr<Ovra::iRefCountImpl>(scene.get());
}

ShopScene::ShopScene(Ovra::SceneManager* sceneManager) : CuvScene(sceneManager)
{
    setLuaClass("ShopScene");
}

ShopScene::~ShopScene() = default;

void ShopScene::build()
{
    // The base build must come before the stream is fetched, because loaded sounds are freed in
    // it.
    CuvScene::build();
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    Ovra::SoundManager* sounds = Ovra::SoundManager::current();
    if (resources && sounds)
        sounds->playMusic(1000, 1.0f, 700, resources->getStream("MUSIC_CUVOLA:music"), 300);
}

// Leaves early without a player, Lua state or data manager, and when the item blueprint fails. The
// shop then has fewer items or none and no checkbook, which is why buy() checks both.
void ShopScene::onInitialize()
{
    CuvPlayer* player = currentPlayer();
    if (!player)
        return;
    // Read once before the loop, so every item gets the value this visit began with even if the
    // player's flag changes while the gifts are set up.
    m_giftOpeningSeen = player->hasSeenShopUnlockAnimation;
    m_room = player->getCurrentRoom();
    const utf8string room = Ovra::intToString(m_room);
    setImage(image("room" + room + "_background:shop_scene"));
    if (Ovra::Sprite* header = dynamic_cast<Ovra::Sprite*>(findChild("header", true)))
        header->setImage(image("room" + room + "_header:shop_scene"));
    // showBackButton() may have been called before the scene was initialized. The flag it left
    // makes the button change now.
    if (m_backButton)
        showBackButton();

    Ovra::LuaState* state = Ovra::luaHost().luaState;
    const Ovra::DataManager* data =
        Ovra::theApplication ? Ovra::theApplication->getDataManager().get() : nullptr;
    if (!state || !data)
        return;
    const LuaVar shopInfo = state->getGlobal("shopInfo").toLuaVar();
    const LuaVar shopDesc = state->getGlobal("shopDesc").toLuaVar();
    // The outer index is the room, the inner one the item. A room missing from the tables still
    // yields six items, but without price and group, so none is for sale.
    const LuaVar roomInfo = shopInfo.isTable() ? shopInfo.getAt(m_room) : LuaVar();
    const LuaVar roomDesc = shopDesc.isTable() ? shopDesc.getAt(m_room) : LuaVar();

    for (int k = 1; k <= ItemCount; ++k) {
        SmartPtr<ShopItem> item(dynamic_cast<ShopItem*>(data->createFromBlueprint("shop_item").get()));
        if (!item) {
            Ovra::debugLog("ShopScene", "the blueprint \"shop_item\" does not make a ShopItem");
            return;
        }
        // Must precede the two unlock setters: they refresh the item, and a refresh may already
        // open the gift.
        item->setGiftOpeningSeen(m_giftOpeningSeen);
        const LuaVar info = roomInfo.isTable() ? roomInfo.getAt(k) : LuaVar();
        const LuaVar desc = roomDesc.isTable() ? roomDesc.getAt(k) : LuaVar();
        item->setLocation(coordinate(info, "x", 1), coordinate(info, "y", 2));
        // Without a number the item keeps its price of -1, which isWellFormed() rejects. A price
        // of 0 would be accepted.
        const LuaVar price = field(desc, "price");
        if (price.isNumber())
            item->setPrice(Ovra::LuaIndexing::truncateToInt(price.toNumber()));
        if (field(info, "unlockInShift").isNumber())
            item->setUnlockInShift(field(info, "gift"),
                                   Ovra::LuaIndexing::truncateToInt(field(info, "unlockInShift").toNumber()));
        if (field(info, "unlockWithEpisode").isNumber())
            item->setUnlockWithEpisode(field(info, "gift"), Ovra::LuaIndexing::truncateToInt(
                                                                field(info, "unlockWithEpisode").toNumber()));
        const LuaVar picture = field(desc, "picture");
        if (picture.isString())
            item->setPicture(picture.toString());
        const LuaVar group = field(desc, "upgradeGroup");
        if (group.isString())
            item->setUpgradeGroup(group.toString());
        // Room 1, item 3 gives "SHOP_ROOM1_ITEM3_Title" and "SHOP_ROOM1_ITEM3_Description". The
        // description is looked up only if it exists; an empty one leaves the item with no tag to
        // open.
        const utf8string key = "SHOP_ROOM" + room + "_ITEM" + Ovra::intToString(k) + "_";
        item->setTexts(data->getText(key + "Title"), data->hasText(key + "Description")
                                                         ? data->getText(key + "Description")
                                                         : utf8string());
        // m_items holds plain pointers. The scene's own reference keeps the item alive once the
        // local pointer goes at the end of this pass.
        addComponent(SmartPtr<Ovra::GameNode>(item.get()), true);
        m_items.pushBack(item.get());

        // A missing price or group would sell the item for nothing or mark every such item bought.
        if (!item->isWellFormed()) {
            Ovra::debugLog("ShopScene", "room " + std::to_string(m_room) + " item " + std::to_string(k) +
                                            " has no price or no upgrade group: it is not for sale");
            continue;
        }
        // Both 1 and 2 count as bought. The lookup adds a group the player has no entry for, with
        // status 0, so an empty group must not get this far.
        const int status = player->upgrades[item->getUpgradeGroup()].status["upgrade"];
        if (status == 1 || status == 2) {
            item->showBought();
        } else if (Ovra::Button* button = item->getBuyButton()) {
            // The handler belongs to a button inside the scene, so a strong reference would keep
            // the scene alive in a circle. With the weak one, a click after the scene is gone does
            // nothing.
            bindClick(button, [weak = Ovra::WeakRef<ShopScene>(this), k] {
                if (const SmartPtr<ShopScene> scene = weak.lock())
                    scene->buy(k);
            });
        }
    }

    m_checkbook = SmartPtr<Checkbook>(dynamic_cast<Checkbook*>(data->createFromBlueprint("checkbook").get()));
    if (m_checkbook) {
        addComponent(SmartPtr<Ovra::GameNode>(m_checkbook.get()), true);
        m_checkbook->setMoney(player->getMoney());
    }
    // The unlock setters refreshed their items before the upgrade group was set, so the buttons
    // get their final state only here.
    refreshItems();
}

void ShopScene::handleCommand(const utf8string& command, Ovra::GameNode* sender)
{
    if (command == "continue") {
        enterScene("calendar");
    } else if (command == "close_items") {
        // A sender that is not an item matches none of them, so all items collapse.
        for (ShopItem* item : m_items)
            if (item != sender)
                item->collapse();
    }
}

bool ShopScene::onMouseMoved(const Ovra::MouseMessageData* data)
{
    // The dialog's own handling (its script hook) stays; the move is never consumed.
    CuvScene::onMouseMoved(data);
    // Items away from the mouse need the move too, since it is what closes a tag left open.
    for (ShopItem* item : m_items)
        item->onMouseMoved(data);
    return false;
}

void ShopScene::showBackButton()
{
    // Set before the lookup, so that a call made while the button does not exist yet is remembered
    // for onInitialize().
    m_backButton = true;
    Ovra::Button* button = dynamic_cast<Ovra::Button*>(findChild("continue", true));
    if (!button)
        return;
    button->setImage(image("button_back:default"));
    // The caption says "Back" and stands right of the picture's arrow.
    if (Ovra::Label* caption = button->getLabel()) {
        const Ovra::DataManager* data =
            Ovra::theApplication ? Ovra::theApplication->getDataManager().get() : nullptr;
        if (data && data->hasText("BUTTON_BACK"))
            caption->setText(data->getText("BUTTON_BACK"));
        // Halfway between the arrow's 60 pixels and the right edge, on a whole pixel: a width of
        // 200 gives 130, and 201 gives 130.5, cut to 130.
        caption->setX(std::floor((button->getWidth() + BackArrowRoom) * 0.5f));
    }
}

void ShopScene::buy(int k)
{
    if (k < 1 || k > m_items.size())
        return;
    ShopItem* item = m_items[k - 1];
    CuvPlayer* player = currentPlayer();
    // isBought() is true from the start of the purchase animation, so a second click while the
    // coin flies is not charged.
    if (!player || item->isBought())
        return;
    if (!item->isWellFormed()) {
        Ovra::debugLog("ShopScene", "room " + std::to_string(m_room) + " item " + std::to_string(k) +
                                        " has no price or no upgrade group: not bought");
        return;
    }
    // Money equal to the price is enough: 1000 buys an item for 1000 and leaves 0.
    if (player->getMoney() < item->getPrice())
        return;
    // Upgrade and money change together and are saved before anything moves on the screen, so
    // leaving during the animation loses neither.
    player->selectUpgrade(item->getUpgradeGroup(), "upgrade", true);
    player->money -= item->getPrice();
    Player::savePlayersFile();
    if (m_checkbook)
        m_checkbook->countTo(player->getMoney());
    // Must run before the refresh: it marks the item as purchased, which keeps its button off
    // while the others are compared with the reduced money.
    item->playBuyAnimation();
    refreshItems();
    Player::savePlayersFile();
}

void ShopScene::refreshItems()
{
    for (ShopItem* item : m_items)
        item->refresh();
}

void ShopScene::registerLuaClass(Ovra::LuaState* state)
{
    // The new class names "CuvScene" as its base, so that one has to be registered first.
    if (!Ovra::hasLuaClass("CuvScene", state))
        CuvScene::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("ShopScene", state, "CuvScene");
    if (cls.isNil())
        return;
    Ovra::bindMethod(cls, "showBackButton", &ShopScene::showBackButton);
    Ovra::bindMethod(cls, "buy", &ShopScene::buy);
    Ovra::bindMethod(cls, "refreshItems", &ShopScene::refreshItems);
}

} // namespace Cuv
