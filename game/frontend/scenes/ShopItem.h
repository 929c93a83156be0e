// ShopItem: one offer of the shop: a price tag whose top slides up over the description while
// the mouse is on it, a buy button, a check mark once bought, and an optional gift that covers
// the item until its episode is reached. The purchase flies a coin to the check mark.
#pragma once

#include "core/Point.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"
#include "lua/ObjectFactory.h"
#include "scene/Sprite.h"

namespace Ovra {
class Button;
class Modifier;
class Label;
class MouseMessageData;
class ParticleEffect;
} // namespace Ovra

namespace Cuv {

class ShopItem : public Ovra::Sprite
{
public:
    using _Factory = Ovra::NodeFactory<ShopItem>;

    ShopItem();
    ~ShopItem() override;

    // The sprite's description, then the parts "buy_button", "bought_button" (hidden) and
    // "price_top" (input off); the two effects and the coin go into the current scene.
    void setup(const Ovra::LuaVar& desc) override;
    // Inside the item, else its price top, else the tag filler.
    bool isInside(float x, float y) const override;

    // Stops every animation of the item, its price top, tag filler and description label.
    virtual void stopAnimations();
    // Opens the price tag while the mouse is on an item with a description, closes it after.
    virtual bool onMouseMoved(const Ovra::MouseMessageData* data);

    // The price and its tag image "pricetag_<price>:shop_scene".
    void setPrice(int price);
    // Both create the gift from a description table (when there is none yet) and refresh.
    void setUnlockInShift(const Ovra::LuaVar& gift, int shift);
    void setUnlockWithEpisode(const Ovra::LuaVar& gift, int episode);
    // The description stands above the tag, in the band the opened price top uncovers.
    void setTexts(const Ovra::utf8string& title, const Ovra::utf8string& description);
    // The item's own picture on the tag (the child "picture"): an image reference.
    void setPicture(const Ovra::utf8string& reference);
    void setUpgradeGroup(const Ovra::utf8string& group) { m_upgradeGroup = group; }
    void setGiftOpeningSeen(bool seen) { m_giftOpeningSeen = seen; }

    // Gift and buy button as the player's progress and money say.
    void refresh();
    // Buy button gone, check mark at its last frame.
    void showBought();
    void expand();
    void collapse();
    // The coin flies from the checkbook to the check mark, which then appears.
    void playBuyAnimation();

    // A price and an upgrade group: what an item needs before it can be bought.
    bool isWellFormed() const { return m_price >= 0 && !m_upgradeGroup.empty(); }
    // The check mark shows, or the purchase animation has begun (the mark shows at its end).
    bool isBought() const;
    int getPrice() const { return m_price; }
    const Ovra::utf8string& getUpgradeGroup() const { return m_upgradeGroup; }
    int getUnlockWithEpisode() const { return m_unlockWithEpisode; }
    float getExpandHeight() const { return m_expandHeight; }
    bool isHovered() const { return m_hovered; }
    Ovra::Button* getBuyButton() const { return m_buyButton.get(); }
    Ovra::Sprite* getBoughtMarker() const { return m_boughtMarker.get(); }
    Ovra::Sprite* getPicture() const;
    Ovra::Button* getPriceTop() const { return m_priceTop.get(); }
    Ovra::Sprite* getTagFiller() const { return m_tagFiller.get(); }
    Ovra::GameNode* getGift() const { return m_gift.get(); }
    Ovra::Sprite* getCoin() const { return m_coin.get(); }
    Ovra::ParticleEffect* getTrailEffect() const { return m_trailEffect.get(); }
    Ovra::ParticleEffect* getBoughtEffect() const { return m_boughtEffect.get(); }

    // Where the coin starts, on the screen.
    static constexpr Ovra::PointF CoinStart{356.0f, 697.0f};

    // "ShopItem" on "Sprite".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    void addGift(const Ovra::LuaVar& gift);
    void playGiftOpening();
    Ovra::Label* descriptionLabel() const;
    // The price top's way as a share of 200 ms; 0 when the tag has no height to open.
    int tagTime(float distance) const;
    // The tag filler's scaling over ms: its height between the shares, its width the tag's.
    std::shared_ptr<Ovra::Modifier> scaleFiller(float fromY, float toY, int ms) const;

    int m_price = -1;
    Ovra::SmartPtr<Ovra::Button> m_buyButton;
    Ovra::SmartPtr<Ovra::Sprite> m_boughtMarker;
    Ovra::SmartPtr<Ovra::Button> m_priceTop;
    Ovra::SmartPtr<Ovra::Sprite> m_tagFiller;
    bool m_hovered = false;
    float m_expandHeight = 0.0f;
    Ovra::utf8string m_upgradeGroup;
    int m_unlockWithEpisode = 1;
    bool m_giftOpeningSeen = false;
    Ovra::SmartPtr<Ovra::ParticleEffect> m_boughtEffect;
    Ovra::SmartPtr<Ovra::ParticleEffect> m_trailEffect;
    Ovra::SmartPtr<Ovra::Sprite> m_coin;
    Ovra::SmartPtr<Ovra::GameNode> m_gift;
    // Set when the purchase animation starts, so that the button stays off until the check
    // mark shows and the item cannot be bought twice meanwhile.
    bool m_purchased = false;
};

} // namespace Cuv
