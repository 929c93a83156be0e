// ShopScene: the scene between days where the player spends money on upgrades for the current
// room: six items laid out from "shopInfo" and "shopDesc", the checkbook with the money, gifts
// that open once an episode is reached, and each purchase recorded in the player's upgrades.
#pragma once

#include "core/OvVector.h"
#include "core/SmartPtr.h"
#include "frontend/scenes/CuvScene.h"

namespace Cuv {

class Checkbook;
class ShopItem;

class ShopScene : public CuvScene
{
public:
    // Makes shop scenes for one scene manager; without one, for the application's.
    class _Factory : public Ovra::Factory
    {
    public:
        explicit _Factory(Ovra::SceneManager* sceneManager = nullptr) : m_sceneManager(sceneManager) {}
        void registerLuaClass(Ovra::LuaState* state) override { ShopScene::registerLuaClass(state); }
        Ovra::SmartPtr<Ovra::iRefCountImpl> create(const Ovra::LuaVar& desc) override;

    private:
        Ovra::SceneManager* m_sceneManager;
    };

    explicit ShopScene(Ovra::SceneManager* sceneManager = nullptr);
    ~ShopScene() override;

    // Frees the loaded sounds, then switches to the shop music.
    void build() override;
    // Builds the shop for the player's current room: images, the six items, the checkbook.
    void onInitialize() override;
    // "continue" goes to the calendar; "close_items" collapses every item but the sender.
    void handleCommand(const Ovra::utf8string& command, Ovra::GameNode* sender) override;
    // Every item sees the move (its price tag opens under the mouse); never consumed.
    bool onMouseMoved(const Ovra::MouseMessageData* data) override;

    // The shop was opened from the calendar: "continue" shows the back image.
    void showBackButton();
    // Buys item k (1-based) when it is not bought yet, is well formed and affordable.
    void buy(int k);
    // Every item's state again (affordability, gifts).
    void refreshItems();

    int getRoom() const { return m_room; }
    // The shop sets it again from the player when it is built.
    void setRoom(int room) { m_room = room; }
    const Ovra::OvVector<ShopItem*>& getItems() const { return m_items; }
    Checkbook* getCheckbook() const { return m_checkbook.get(); }
    bool isBackButtonShown() const { return m_backButton; }

    // "ShopScene" on "CuvScene".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    int m_room = -1;
    Ovra::OvVector<ShopItem*> m_items;
    bool m_giftOpeningSeen = false;
    Ovra::SmartPtr<Checkbook> m_checkbook;
    bool m_backButton = false;
};

} // namespace Cuv
