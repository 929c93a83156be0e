// Checkbook: the money label, its counting and the coin that flies in before it counts.
#include "frontend/Checkbook.h"

#include "core/DebugLog.h"
#include "core/Formatting.h"
#include "core/Random.h"
#include "frontend/FrontLookups.h"
#include "lua/LuaClass.h"
#include "lua/LuaWrapper.h"
#include "media/ModifierSound.h"
#include "media/ParticleEffect.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierFollow.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierScale.h"
#include "player/CuvPlayer.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "screens/SceneManager.h"
#include "widgets/ModifierNumberSpinner.h"

namespace Cuv {

using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

constexpr int CountMs = 1000;
// The coin's and the trail's flights both take this long. The chain in flyCoin that shrinks the
// coin ends sooner, at 480 + 400 = 880 ms, so the coin is taken away about 120 ms before its
// flight would end.
constexpr int FlightMs = 1000;
constexpr int AnchorCentre = 4;
// Between the caption's end and the amount: about a space of the caption's font.
constexpr float kCaptionGap = 8.0f;

} // namespace

// Takes amounts from zero up, as the digits are grouped from an unsigned value. The symbol is
// looked up on each call, so a changed text shows with the next amount: 1200000 becomes
// "1,200,000" with a comma and stays "1200000" when there is no symbol text.
utf8string formatMoney(int amount)
{
    return Ovra::groupDigits(static_cast<uint32_t>(amount),
                             Ovra::getNumberSymbol("CTEXT_DIGIT_GROUPING_SYMBOL"));
}

// From (400, 300) to (226, 737) the midpoint is (313, 518.5). A bend of -700 moves the control
// point to y -181.5, and halfway through the flight the client is at y 168.5, since the curve
// takes up half of the bend there.
std::shared_ptr<Ovra::Modifier> makeCoinFlight(const SmartPtr<Ovra::GameNode>& client, Ovra::PointF start,
                                               Ovra::PointF end, float bend, int ms)
{
    // Bent by the same drift at both ends, the follow flight is the quadratic curve through
    // the moved midpoint.
    const Ovra::PointF drift{0.0f, bend};
    return Ovra::makeModifierFollow(client, nullptr, start, drift, end, drift, ms);
}

float drawCoinBend()
{
    // Takes one number from the shared generator: a draw of 100 gives -700. The result is below
    // zero throughout, so the curve bows upwards. The curve's test repeats this draw with its own
    // generator, so a further draw ahead of it in flyCoin would break that test.
    return static_cast<float>(Ovra::getGlobalRandom()->getInt(0, 200) - 800);
}

Checkbook::Checkbook()
{
    setLuaClass("Checkbook");
}

Checkbook::~Checkbook() = default;

void Checkbook::setup(const Ovra::LuaVar& desc)
{
    // Has to run before the lookups below, which find labels among children that are already
    // linked.
    Sprite::setup(desc);
    m_moneyLabel = SmartPtr<Ovra::Label>(dynamic_cast<Ovra::Label*>(findChild("money", true)));
    if (!m_moneyLabel)
        Ovra::debugLog("Checkbook", "checkbook '" + getName().bytes() +
                                        "' has no label \"money\": the amount is not shown");
    const auto* caption = dynamic_cast<const Ovra::Label*>(findChild("money_caption", true));
    // A caption at x 100, 80 wide and scaled to 0.5 ends at 140, so the amount starts at 148. With
    // no caption, or an empty one, the label stays where its description put it.
    if (m_moneyLabel && caption && !caption->getText().empty())
        m_moneyLabel->setLocation(caption->getTopLeft().x + caption->getWidth() * caption->getScaleX() +
                                      kCaptionGap,
                                  caption->getY());
    // Without a current player, or with one that is not a CuvPlayer, the display starts at 0.
    const CuvPlayer* player = dynamic_cast<const CuvPlayer*>(Player::getCurrent());
    setMoney(player ? player->getMoney() : 0);
}

void Checkbook::setMoney(int amount)
{
    m_money = amount;
    if (m_moneyLabel)
        m_moneyLabel->setText(formatMoney(amount));
}

// Builds the spinner but does not start it: the caller adds it to an animation group. The grouped
// format keeps the numbers in between looking like those of formatMoney.
std::shared_ptr<Ovra::Modifier> Checkbook::makeSpinner(int amount) const
{
    if (!m_moneyLabel)
        return nullptr;
    auto spinner = std::make_shared<Ovra::ModifierNumberSpinner>(amount);
    spinner->setSpinMode(Ovra::ModifierNumberSpinner::ByFraction);
    spinner->setNumberFormat(Ovra::ModifierNumberSpinner::Grouped);
    spinner->setClient(SmartPtr<Ovra::GameNode>(m_moneyLabel.get()));
    return spinner;
}

void Checkbook::countTo(int amount)
{
    m_money = amount;
    if (std::shared_ptr<Ovra::Modifier> spinner = makeSpinner(amount))
        Ovra::addSceneAnimationGroup("Checkbook money")->add(spinner);
}

void Checkbook::flyCoin(int amount, Ovra::PointF start)
{
    // Set before the flight starts, so getMoney is already ahead of the label while the coin is in
    // the air.
    m_money = amount;

    const SmartPtr<Ovra::Sprite> coin(new Ovra::Sprite());
    coin->setImage(image("ROTATE_COIN:default"));
    coin->setLocation(start.x, start.y);
    coin->setAnchorAlignment(AnchorCentre);
    // Starts at no size; the block's first modifier grows it to 1.5 within 120 ms.
    coin->setScale(0.0f);

    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    const SmartPtr<Ovra::ParticleEffect> trail(new Ovra::ParticleEffect(
        resources ? resources->getParticle("dot") : nullptr, utf8string("expert_score")));
    trail->setEmitterLocation(start.x, start.y);

    // Drawn once and handed to both flights, so that the trail keeps to the coin's path.
    const float bend = drawCoinBend();
    const SmartPtr<Ovra::GameNode> coinNode(coin.get());
    const SmartPtr<Ovra::GameNode> trailNode(trail.get());
    const std::shared_ptr<Ovra::Modifier> trailFlight =
        makeCoinFlight(trailNode, start, CoinTarget, bend, FlightMs);
    // Makes the trail's flight move the emitter instead of the node. The cast is unchecked, so
    // makeCoinFlight must go on returning a kind of ModifierLocation.
    static_cast<Ovra::ModifierLocation*>(trailFlight.get())
        ->setLocationSetter(&Ovra::ParticleEffect::setEmitterLocation);

    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup("Checkbook money");
    const Ovra::ModifierPtr sound =
        group->add(Ovra::makeModifierSound("SOUND_COINSTOBAR", "sound", 1.0f, 0.0f, 1.0f, 0));
    // The block: everything starts together once the sound has been started.
    const Ovra::ModifierPtr block = sound->add(Ovra::makeModifierScale(coinNode, 1.5f, 120));
    block->also(makeCoinFlight(coinNode, start, CoinTarget, bend, FlightMs));
    block->also(trailFlight);
    block->also(Ovra::ModifierFrame::create(coin, 10, 10, 0));
    block->also(Ovra::makeModifierFunction([trail] { trail->play(); }));
    // The last step runs 880 ms into the block. The pointers it captures hold the checkbook, the
    // coin and the trail until then.
    const SmartPtr<Checkbook> self(this);
    block->also(Ovra::makeModifierDelay(480))
        ->add(Ovra::makeModifierScale(coinNode, 0.5f, 400))
        ->add(Ovra::makeModifierFunction([coin, trail, self, amount] {
            // The coin is removed from the scene, while the trail merely stops emitting. The
            // counting starts here, from whatever the label shows at this moment.
            coin->setObsolete(true);
            trail->setEmitting(false);
            if (std::shared_ptr<Ovra::Modifier> spinner = self->makeSpinner(amount))
                Ovra::addSceneAnimationGroup("Checkbook money")->add(spinner);
        }));

    // Above the checkbook: the trail right after it, the coin right after the trail.
    if (getParent()) {
        // The order matters: the coin is placed relative to the trail, so the trail must have its
        // place first. The siblings then run checkbook, trail, coin.
        Ovra::GameNode::linkAsLastChild(trail.get(), getParent());
        Ovra::GameNode::moveInFrontOf(trail.get(), this);
        Ovra::GameNode::linkAsLastChild(coin.get(), getParent());
        Ovra::GameNode::moveInFrontOf(coin.get(), trail.get());
    }
}

void Checkbook::registerLuaClass(Ovra::LuaState* state)
{
    // The base class has to exist before a class can be created on it; the check avoids
    // registering it a second time.
    if (!Ovra::hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("Checkbook", state, "Sprite");
    if (cls.isNil())
        return;
    Ovra::bindMethod(cls, "setMoney", &Checkbook::setMoney);
    Ovra::bindMethod(cls, "countTo", &Checkbook::countTo);
    // A call without a live checkbook (nil, another value, a dead object's table) is refused.
    Ovra::bindMethod(cls, "flyCoin",
                     Ovra::withSelf<Checkbook, void, int, float, float>(
                         [](Checkbook& book, int amount, float x, float y) { book.flyCoin(amount, {x, y}); }));
}

} // namespace Cuv
