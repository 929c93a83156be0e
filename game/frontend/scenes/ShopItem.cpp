// ShopItem: the offer's parts, its states, the price tag's hover, the gift opening and the
// purchase flight.
#include "frontend/scenes/ShopItem.h"

#include "core/Random.h"
#include "frontend/Checkbook.h"
#include "frontend/FrontLookups.h"
#include "input/InputMessages.h"
#include "lua/LuaClass.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaWrapper.h"
#include "lua/ObjectFactory.h"
#include "media/ModifierSound.h"
#include "media/ParticleEffect.h"
#include "modifiers/AnimTree.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierHost.h"
#include "modifiers/ModifierLocation.h"
#include "modifiers/ModifierLocationLine.h"
#include "modifiers/ModifierScale.h"
#include "modifiers/ModifierVisible.h"
#include "player/CuvPlayer.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "widgets/Button.h"
#include "widgets/Label.h"

#include <algorithm>

namespace Cuv {

using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// Assembles a shop offer from child nodes found by name and drives its states: locked behind a
// gift, for sale, too expensive or bought. setup must run first, as it finds the parts and links
// the coin and both effects to the current scene. refresh then sets the buy button from the unlock
// state, the price and the player's money, so it has to follow a change to one of them. setTexts
// measures the description into m_expandHeight, which the hover animations use for distance and
// timing. Parts that are looked up may be missing, so methods test them for null.
constexpr int AnchorCentre = 4;
// Shared by the coin and its trail, so that both cover the path in the same time.
constexpr int FlightMs = 1000;
// The time for the price top's full travel; a partial move takes a proportional share, see
// tagTime.
constexpr int TagMs = 200;
constexpr int Sparkles = 30;
// The description's top inside the band the opened price top uncovers above the tag.
constexpr float DescriptionTop = 4.0f;

std::shared_ptr<Ovra::ParticleLibrary> particles(const utf8string& reference)
{
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    return resources ? resources->getParticle(reference) : nullptr;
}

Ovra::Scene* currentScene()
{
    Ovra::SceneManager* manager = Ovra::SceneManager::active();
    return manager ? manager->getCurrentScene() : nullptr;
}

template <typename T> SmartPtr<T> childOf(const Ovra::GameNode& node, const char* name)
{
    // Null stands for a missing child and for one of another type alike, so callers need a single
    // check.
    return SmartPtr<T>(dynamic_cast<T*>(node.findChild(name, true)));
}

SmartPtr<Ovra::GameNode> asNode(Ovra::GameNode* node)
{
    return SmartPtr<Ovra::GameNode>(node);
}

} // namespace

ShopItem::ShopItem()
{
    setLuaClass("ShopItem");
}

ShopItem::~ShopItem() = default;

void ShopItem::setup(const Ovra::LuaVar& desc)
{
    Sprite::setup(desc);
    m_buyButton = childOf<Ovra::Button>(*this, "buy_button");
    m_boughtMarker = childOf<Ovra::Sprite>(*this, "bought_button");
    if (m_boughtMarker)
        m_boughtMarker->setVisible(false);
    m_priceTop = childOf<Ovra::Button>(*this, "price_top");
    // The hover is worked out in onMouseMoved from the pointer position, so the price top takes no
    // input of its own.
    if (m_priceTop)
        m_priceTop->setInputActive(false);

    m_boughtEffect = SmartPtr<Ovra::ParticleEffect>(
        new Ovra::ParticleEffect(particles("shop_feedback"), utf8string("bought")));
    m_trailEffect = SmartPtr<Ovra::ParticleEffect>(
        new Ovra::ParticleEffect(particles("dot"), utf8string("expert_score")));
    m_coin = SmartPtr<Ovra::Sprite>(new Ovra::Sprite());
    m_coin->setImage(image("ROTATE_COIN:default"));
    m_coin->setVisible(false);
    // Starting from scale zero lets the purchase animation grow the coin from nothing.
    m_coin->setScale(0.0f);

    // These three belong to the scene rather than to this item, because the flight crosses the
    // screen. Without a current scene they are created but not linked.
    if (Ovra::Scene* scene = currentScene()) {
        Ovra::GameNode::linkAsLastChild(m_boughtEffect.get(), scene);
        Ovra::GameNode::linkAsLastChild(m_trailEffect.get(), scene);
        Ovra::GameNode::linkAsLastChild(m_coin.get(), scene);
        Ovra::GameNode::moveInFrontOf(m_coin.get(), m_trailEffect.get());
    }
}

bool ShopItem::isInside(float x, float y) const
{
    if (Sprite::isInside(x, y))
        return true;
    // The price top and its filler extend past the tag once it is open. Without them the pointer
    // would count as outside while over the description, and the tag would close under it.
    if (m_priceTop && m_priceTop->isInside(x, y))
        return true;
    return m_tagFiller && m_tagFiller->isInside(x, y);
}

Ovra::Label* ShopItem::descriptionLabel() const
{
    return dynamic_cast<Ovra::Label*>(findChild("item_description", true));
}

void ShopItem::stopAnimations()
{
    // The tree's node-removal call is used here to end what runs on the item and its moving parts;
    // the nodes themselves stay in the scene.
    const std::shared_ptr<Ovra::AnimTree> tree = Ovra::modifierHost().animTree.lock();
    if (!tree)
        return;
    tree->onNodeRemoved(this);
    if (m_priceTop)
        tree->onNodeRemoved(m_priceTop.get());
    if (m_tagFiller)
        tree->onNodeRemoved(m_tagFiller.get());
    if (Ovra::Label* label = descriptionLabel())
        tree->onNodeRemoved(label);
}

bool ShopItem::onMouseMoved(const Ovra::MouseMessageData* data)
{
    // The filler exists only while there is a description, so without one the hover does nothing.
    if (!m_tagFiller || !data)
        return false;
    const bool inside = isInside(data->x, data->y);
    // Only a change between inside and outside starts an animation; further moves on the same side
    // leave it running.
    if (inside && !m_hovered) {
        m_hovered = true;
        expand();
    } else if (!inside && m_hovered) {
        m_hovered = false;
        collapse();
    }
    return false;
}

void ShopItem::setPrice(int price)
{
    // A price of 5 selects "pricetag_5:shop_scene". The buy button is not updated here, so refresh
    // has to be called afterwards.
    m_price = price;
    setImage(image("pricetag_" + utf8string(std::to_string(price)) + ":shop_scene"));
}

void ShopItem::addGift(const Ovra::LuaVar& gift)
{
    // The first gift is kept: a later call does not replace it, and a value that is not a table is
    // ignored.
    if (!gift.isTable() || m_gift)
        return;
    Ovra::ObjectFactory* factory = Ovra::hostObjectFactory();
    if (!factory)
        return;
    // The factory's temporary result lasts to the end of this statement, so the object is alive
    // when m_gift takes its own reference.
    m_gift = SmartPtr<Ovra::GameNode>(dynamic_cast<Ovra::GameNode*>(factory->create(gift).get()));
    if (m_gift)
        addChild(m_gift);
}

void ShopItem::setUnlockInShift(const Ovra::LuaVar& gift, int /*shift*/)
{
    addGift(gift);
    refresh();
}

void ShopItem::setUnlockWithEpisode(const Ovra::LuaVar& gift, int episode)
{
    // Stored before refresh, which reads it. Values of 1 or less put no episode lock on the item.
    m_unlockWithEpisode = episode;
    addGift(gift);
    refresh();
}

void ShopItem::setTexts(const utf8string& title, const utf8string& description)
{
    if (Ovra::Label* label = dynamic_cast<Ovra::Label*>(findChild("title", true)))
        label->setText(title);
    Ovra::Label* label = descriptionLabel();
    if (label && label->getText() != description) {
        // The description stays invisible until expand fades it in.
        label->setAlpha(0.0f);
        label->setText(description);
        if (!m_tagFiller && m_priceTop) {
            m_tagFiller = SmartPtr<Ovra::Sprite>(new Ovra::Sprite());
            m_tagFiller->setLocation(0.0f, -2.0f);
            m_tagFiller->setImage(image("price_pixel:shop_scene"));
            m_tagFiller->setName("padding");
            // The same flat scale that collapse returns to.
            m_tagFiller->setScaleY(0.1f);
            // As a child of the price top, the filler moves along with it.
            Ovra::GameNode::insertAsFirstChild(m_tagFiller.get(), m_priceTop.get());
        }
    }
    // Read after the new text is set. A label 27 high at scale 1 gives (27 + 13) * 1 = 40, and its
    // y becomes -40 + 4 = -36; an empty description gives 0.
    m_expandHeight =
        (label && !description.empty()) ? (label->getHeight() + 13.0f) * label->getScaleY() : 0.0f;
    if (label && !description.empty())
        label->setY(-m_expandHeight + DescriptionTop);
    // Dropping the filler also switches the hover off, since onMouseMoved returns early without
    // it.
    if (description.empty() && m_tagFiller) {
        m_tagFiller->setObsolete(true);
        m_tagFiller = nullptr;
    }
}

Ovra::Sprite* ShopItem::getPicture() const
{
    return dynamic_cast<Ovra::Sprite*>(findChild("picture", true));
}

void ShopItem::setPicture(const utf8string& reference)
{
    if (Ovra::Sprite* picture = getPicture())
        picture->setImage(image(reference));
}

bool ShopItem::isBought() const
{
    // The flag is set as soon as the purchase animation starts, while the marker appears only near
    // its end; showBought sets the marker alone. Both have to be checked.
    return m_purchased || (m_boughtMarker && m_boughtMarker->isVisible());
}

void ShopItem::refresh()
{
    const CuvPlayer* player = dynamic_cast<const CuvPlayer*>(Player::getCurrent());
    const int episode = m_unlockWithEpisode;
    if (episode > 1) {
        // In room 1 a shift of 3 passes and 2 does not; from room 2 on the shift no longer
        // matters. Without a player it stays locked.
        const bool episode2 =
            player && (player->unlockedRoom > 1 || (player->unlockedRoom == 1 && player->unlockedShift > 2));
        if (episode == 2 && episode2) {
            if (m_gift) {
                // The opening plays once and is recorded on the current player; if it was already
                // seen, the gift is removed without animation.
                if (!m_giftOpeningSeen) {
                    m_giftOpeningSeen = true;
                    m_gift->setVisible(true);
                    playGiftOpening();
                    if (CuvPlayer* current = currentPlayer())
                        current->hasSeenShopUnlockAnimation = true;
                } else {
                    m_gift->setObsolete(true);
                }
                // Let go only after playGiftOpening, which reads m_gift and keeps its own
                // reference for the fade.
                m_gift = nullptr;
            }
        } else {
            if (m_gift) {
                m_gift->setVisible(true);
                if (m_buyButton)
                    m_buyButton->setVisible(false);
            }
            if (m_buyButton)
                m_buyButton->setEnabled(false);
            // Returning here keeps the affordability check below from enabling a locked item.
            return;
        }
    }
    if (!m_buyButton)
        return;
    // An item without price or group is a data error: it is never for sale.
    const bool affordable = player && isWellFormed() && m_price <= player->getMoney();
    // Having exactly the price is enough: 50 in hand buys an item that costs 50.
    m_buyButton->setEnabled(!isBought() && affordable);
}

void ShopItem::playGiftOpening()
{
    // A local reference, because refresh clears m_gift right after this call while the fade still
    // needs the node.
    const SmartPtr<Ovra::GameNode> gift = m_gift;
    const std::shared_ptr<Ovra::ModifierGroup> group =
        Ovra::addSceneAnimationGroup("AnimGiftOpen_" + getName());
    group->add(Ovra::makeModifierAlpha(gift, 1.0f, 0.0f, 2000))->add(Ovra::makeModifierObsolete(gift));

    const Ovra::Sprite* giftSprite = dynamic_cast<const Ovra::Sprite*>(gift.get());
    const float width = giftSprite ? giftSprite->getWidth() : 0.0f;
    const float height = giftSprite ? giftSprite->getHeight() : 0.0f;
    // The sparkles go to the gift's parent, so they share the gift's coordinates but do not depend
    // on the gift, which is removed after 2000 ms.
    Ovra::GameNode* parent = gift->getParent();
    const std::shared_ptr<Ovra::Random> random = Ovra::getGlobalRandom();
    int delay = 0;
    for (int i = 0; i < Sparkles; ++i) {
        // The first sparkle has no delay; each later one adds 50 to 65 ms. The thirtieth therefore
        // starts between 1450 and 1885 ms, before the gift's fade ends.
        if (i > 0)
            delay += 50 + random->getInt(0, 150000) / 10000;
        const SmartPtr<Ovra::ParticleEffect> sparkle(
            new Ovra::ParticleEffect(particles("sparklecloud:particles")));
        // Integer division makes whole offsets: for a width of 80 the draw goes up to 800000,
        // which gives at most 80.
        const float dx =
            static_cast<float>(random->getInt(0, Ovra::LuaIndexing::truncateToInt(10000 * width)) / 10000);
        const float dy =
            static_cast<float>(random->getInt(0, Ovra::LuaIndexing::truncateToInt(10000 * height)) / 10000);
        sparkle->setLocation(gift->getX() + dx, gift->getY() + dy);
        if (parent)
            parent->addChild(SmartPtr<Ovra::GameNode>(sparkle.get()));
        // Added to the group itself and not to the previous sparkle, so the accumulated delay
        // counts from the start of the group.
        group->add(Ovra::makeModifierDelay(delay))
            ->add(Ovra::makeModifierFunction([sparkle] { sparkle->play(); }))
            ->add(Ovra::makeModifierDelay(1000));
    }
}

// Puts the item straight into its bought look without the flight. Frames count from 0, so the
// marker's last one is the count minus one.
void ShopItem::showBought()
{
    if (m_buyButton) {
        m_buyButton->setVisible(false);
        m_buyButton->setEnabled(false);
    }
    if (m_boughtMarker) {
        m_boughtMarker->setVisible(true);
        m_boughtMarker->setFrame(m_boughtMarker->getFrameCount() - 1);
    }
}

int ShopItem::tagTime(float distance) const
{
    // Guards the division below; with no height to travel the move takes no time.
    if (m_expandHeight <= 0.0f)
        return 0;
    // With a height of 40 and the price top at -10, opening has 30 to go and takes 150 ms, while
    // closing has 10 to go and takes 50 ms.
    return std::max(0, Ovra::LuaIndexing::truncateToInt(distance / m_expandHeight * TagMs));
}

// The caller must make sure m_tagFiller is set. Only the vertical scale changes: for a tag 120
// wide and a filler 4 wide, the horizontal scale is 30 at both ends.
std::shared_ptr<Ovra::Modifier> ShopItem::scaleFiller(float fromY, float toY, int ms) const
{
    // As wide as the tag: the description reads on the band, not over what lies behind it.
    const float width = m_tagFiller->getWidth() > 0.0f ? getWidth() / m_tagFiller->getWidth() : 1.0f;
    auto modifier = std::make_shared<Ovra::ModifierScale>(Ovra::EasingStyle(), ms, width, fromY, width, toY);
    modifier->setClient(asNode(m_tagFiller.get()));
    return modifier;
}

void ShopItem::expand()
{
    if (!m_priceTop)
        return;
    m_priceTop->setImage(image("price_collapse:shop_scene"));
    // Running animations are stopped before the position is read, so a half-closed tag opens from
    // where it stands and takes only the time for the rest.
    stopAnimations();
    const int t = tagTime(m_expandHeight + m_priceTop->getY());
    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup(utf8string());
    if (Ovra::Label* label = descriptionLabel())
        group->add(Ovra::makeModifierAlpha(asNode(label), 1.0f, t));
    // A height of 40 over a filler 4 high gives 10 * 1.1 = 11, slightly more than the band needs.
    // The height check avoids a division by zero.
    if (m_tagFiller && m_tagFiller->getHeight() > 0.0f)
        group->add(scaleFiller(m_tagFiller->getScaleY(), m_expandHeight / m_tagFiller->getHeight() * 1.1f, t));
    group->add(
        Ovra::makeModifierLocationLine(asNode(m_priceTop.get()), Ovra::PointF{0.0f, -m_expandHeight}, t));
}

void ShopItem::collapse()
{
    if (!m_priceTop)
        return;
    stopAnimations();
    m_priceTop->setImage(image("price_top:shop_scene"));
    // The open price top has a negative y, so its negation is the distance back to 0.
    const int t = tagTime(0.0f - m_priceTop->getY());
    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup(utf8string());
    if (m_tagFiller)
        group->add(scaleFiller(m_tagFiller->getScaleY(), 0.1f, t));
    group->add(Ovra::makeModifierLocationLine(asNode(m_priceTop.get()), Ovra::PointF{0.0f, 0.0f}, t));
    if (Ovra::Label* label = descriptionLabel())
        group->add(Ovra::makeModifierAlpha(asNode(label), 0.0f, t));
}

void ShopItem::playBuyAnimation()
{
    // Without both parts nothing starts, and the item is not marked as purchased either.
    if (!m_buyButton || !m_boughtMarker)
        return;
    const Ovra::PointF start = CoinStart;
    // Taken in screen coordinates, because the coin and the effects are linked to the scene and
    // not to this item.
    const Ovra::PointF end = m_boughtMarker->getScreenLocation();

    // Set before the animation, so a refresh during the flight does not enable the button again.
    m_purchased = true;
    m_buyButton->setEnabled(false);
    m_boughtMarker->setFrame(0);
    m_boughtEffect->setLocation(end.x, end.y);
    // The effect plays twice, at the start and when the coin arrives, so it must not be removed
    // after the first run.
    m_boughtEffect->setRemoveWhenFinished(false);
    m_coin->setVisible(true);
    m_coin->setLocation(start.x, start.y);
    m_coin->setAnchorAlignment(AnchorCentre);
    m_trailEffect->setEmitterLocation(start.x, start.y);
    // Drawn once and given to both flights; two draws could send the trail along a different curve
    // from the coin's.
    const float bend = drawCoinBend();
    const SmartPtr<Ovra::GameNode> coinNode(m_coin.get());
    const SmartPtr<Ovra::GameNode> trailNode(m_trailEffect.get());
    const std::shared_ptr<Ovra::Modifier> trailFlight = makeCoinFlight(trailNode, start, end, bend, FlightMs);
    // The trail's flight moves the emitter instead of the node. The cast is unchecked and relies
    // on makeCoinFlight returning a location modifier.
    static_cast<Ovra::ModifierLocation*>(trailFlight.get())
        ->setLocationSetter(&Ovra::ParticleEffect::setEmitterLocation);

    // The callbacks capture these references and not the item itself, so they do not touch the
    // item when they run.
    const SmartPtr<Ovra::ParticleEffect> bought = m_boughtEffect;
    const SmartPtr<Ovra::ParticleEffect> trail = m_trailEffect;
    const SmartPtr<Ovra::Sprite> coin = m_coin;
    const SmartPtr<Ovra::Sprite> marker = m_boughtMarker;
    const SmartPtr<Ovra::GameNode> button(m_buyButton.get());

    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup("ItemBuy");
    const Ovra::ModifierPtr sound =
        group->add(Ovra::makeModifierAlpha(button, 0.0f, 150))
            ->add(Ovra::makeModifierVisible(button, false))
            ->add(Ovra::makeModifierFunction([bought] { bought->play(); }))
            ->add(Ovra::makeModifierSound("SOUND_COINSTOBAR", "sound", 1.0f, 0.0f, 1.0f, 0));
    // What is attached with also runs alongside this growth step, while add waits for the step
    // before it.
    const Ovra::ModifierPtr block = sound->add(Ovra::makeModifierScale(coinNode, 1.5f, 120));
    block->also(makeCoinFlight(coinNode, start, end, bend, FlightMs));
    block->also(trailFlight);
    block->also(Ovra::ModifierFrame::create(coin, 10, 10, 0));
    block->also(Ovra::makeModifierFunction([trail] { trail->play(); }));
    // Counted from the start of the block, the coin shrinks from 480 to 880 ms and is then
    // removed; the checkmark sound follows 155 ms later.
    block->also(Ovra::makeModifierDelay(480))
        ->add(Ovra::makeModifierScale(coinNode, 0.3f, 400))
        ->add(Ovra::makeModifierFunction([coin, bought, trail] {
            coin->setObsolete(true);
            // Switched on before the second play, so the effect can go once that run is over.
            bought->setRemoveWhenFinished(true);
            trail->setEmitting(false);
            bought->play();
        }))
        ->add(Ovra::makeModifierDelay(155))
        ->add(Ovra::makeModifierSound("sound_shop_checkmark", "sound", 1.0f, 0.0f, 1.0f, 0))
        ->add(Ovra::makeModifierDelay(175))
        ->add(Ovra::makeModifierFunction([marker] { marker->setVisible(true); }))
        ->add(Ovra::ModifierFrame::create(marker, 25, 1, 0));
}

void ShopItem::registerLuaClass(Ovra::LuaState* state)
{
    // Sprite has to be registered first, because the new class names it as its parent.
    if (!Ovra::hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("ShopItem", state, "Sprite");
    if (cls.isNil())
        return;
    Ovra::bindMethod(cls, "setPrice", &ShopItem::setPrice);
    Ovra::bindMethod(cls, "refresh", &ShopItem::refresh);
    Ovra::bindMethod(cls, "showBought", &ShopItem::showBought);
    Ovra::bindMethod(cls, "expand", &ShopItem::expand);
    Ovra::bindMethod(cls, "collapse", &ShopItem::collapse);
    Ovra::bindMethod(cls, "playBuyAnimation", &ShopItem::playBuyAnimation);
    Ovra::bindMethod(cls, "stopAnimations", &ShopItem::stopAnimations);
    Ovra::bindMethod(cls, "setTexts", &ShopItem::setTexts);
}

} // namespace Cuv
