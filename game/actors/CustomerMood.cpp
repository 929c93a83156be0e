// Customer: the mood icon over the head (the heart pulse, the thunder with its rain and the
// treat decoration).
#include "actors/Customer.h"

#include "media/ModifierParticles.h"
#include "modifiers/EasingStyle.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierLocationWave.h"
#include "modifiers/ModifierScale.h"
#include "render/GraphicsSettings.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/Sprite.h"
#include "screens/SceneManager.h"
#include "world/Level.h"

#include <numbers>

namespace Cuv {

using Ovra::ModifierPtr;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// Shows the group's mood as a sprite over the customer. showMoodEffect() is the way in: it clears
// what the last call left, picks heart, thunder or nothing from the mood, and only then makes the
// icon visible. The heart keeps beating because each cycle ends with a function that builds the
// next, while the thunder is set up once as a single group. All of it works on the one icon shared
// with the customer's copies, so old modifiers must go before new ones start.
constexpr int EaseInOut = 1;
constexpr int EaseIn = 2;
constexpr int EaseOut = 3;

// Null without a resource manager; the sprite then simply has no image.
std::shared_ptr<Ovra::Image> iconImage(const char* name)
{
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    return resources ? resources->getImage(name) : nullptr;
}

std::shared_ptr<Ovra::ParticleLibrary> particles(const char* name)
{
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    return resources ? resources->getParticle(name) : nullptr;
}

} // namespace

// The four steps take 160 + 200 + 160 + 500 = 1020 ms, and with the rest of 300 ms a cycle lasts
// 1320 ms. The first cycle starts from scale 1.0, later ones from the 0.3 where the last step
// ended.
const Customer::PulseStep Customer::PulseSteps[4] = {
    {0.65f, 160, EaseOut},
    {0.5f, 200, EaseIn},
    {0.75f, 160, EaseOut},
    {0.3f, 500, EaseInOut},
};

void Customer::showMoodEffect()
{
    // A call made during a pause is dropped, not stored, so the icon stays as it was until someone
    // calls again.
    if (!currentLevel || currentLevel->getPauseCounter() > 0)
        return;
    Ovra::Sprite* icon = m_moodIcon.get();
    // Hiding first means that the early returns below leave no stale icon on screen. Destroying
    // the children removes earlier treat hearts, which would otherwise pile up with each refresh.
    icon->setVisible(false);
    icon->setSuspended(true);
    Ovra::GameNode::destroyChildren(icon);

    const SmartPtr<GuestGroup> group = m_group.lock();
    if (!group)
        return;

    // A table copy means the customer is seated. Only then does flipping matter: a seated offset
    // of (12, -80) becomes (-12, -80).
    CuvCharacter* copy = getTableCopy();
    Ovra::PointF offset = copy ? m_moodPosSit : m_moodPos;
    if (copy && isFlippedHorizontal())
        offset.x = -offset.x;

    Ovra::GameNode::becomeChildOf(icon, this, false);
    // Ends a pulse or thunder still running; otherwise two pulses would pull at the same scale.
    // The pulse may have stopped at any size, hence the reset to 1.0.
    Ovra::GameNode::removeAllModifiers(icon);
    icon->setScale(1.0f);

    const int mood = group->getMood();
    if (mood == 4) {
        icon->setImage(iconImage("big_heart:icons"));
        pulseMoodHeart();
    } else if (mood == 0 && !group->isLeaving()) {
        icon->setImage(iconImage("thunder:icons"));
        startThunder(offset);
    } else {
        // Middling moods, and mood 0 in a group that is leaving, end here with the icon hidden and
        // without treat hearts.
        icon->setImage(nullptr);
        return;
    }
    if (m_hasSpecialTreat)
        addTreatDecoration();

    icon->setVisible(true);
    icon->setSuspended(false);
    icon->setLocation(offset.x, offset.y);
    // The icon moves to the seated figure, so the offset set above counts from the copy and not
    // from the customer.
    if (copy)
        Ovra::GameNode::becomeChildOf(icon, copy, false);
}

void Customer::pulseMoodHeart()
{
    const SmartPtr<Ovra::GameNode> client(m_moodIcon.get());
    ModifierPtr cursor = Ovra::addSceneAnimationGroup(utf8string());
    // The cursor moves on with each added modifier, so the steps are chained one behind the other
    // instead of running together.
    for (const PulseStep& step : PulseSteps)
        Ovra::Modifier::addAndAdvance(cursor, Ovra::makeModifierScale(client, step.scale, step.durationMs,
                                                                      Ovra::makeEasingStyle(step.style)));
    Ovra::Modifier::addAndAdvance(cursor, Ovra::makeModifierDelay(PulseRestMs));
    // Held weakly: the group outlives a customer that goes meanwhile. Removing the icon's
    // modifiers takes this one too, which ends the pulse.
    const Ovra::WeakRef<Customer> self(this);
    Ovra::Modifier::addAndAdvance(cursor, Ovra::ModifierFunction::create(
                                              [self] {
                                                  if (const SmartPtr<Customer> customer = self.lock())
                                                      customer->pulseMoodHeart();
                                              },
                                              client));
}

// Frames, sway and rain are added to one group directly, not chained. The offset arrives already
// mirrored and is the same one showMoodEffect() uses for the icon's location.
void Customer::startThunder(const Ovra::PointF& offset)
{
    const SmartPtr<Ovra::Sprite> icon = m_moodIcon;
    const SmartPtr<Ovra::GameNode> client(icon.get());
    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup(utf8string());
    group->add(Ovra::ModifierFrame::create(icon, 200, -1, 0));
    group->add(Ovra::makeModifierLocationWave(client, offset.x, 2.0f, 2.0f, 0.0f, 2.0f * std::numbers::pi_v<float>,
                                              2000, 2000, -1));
    // The rain is optional: without its particle library the icon still animates and sways.
    if (std::shared_ptr<Ovra::ParticleLibrary> rain = particles("customer_rain"))
        group->add(Ovra::ModifierParticles::create(client, rain, utf8string(), 0.0f, 8.0f, 0, 1));
}

// The two hearts are children of the icon, so they move and scale with it and vanish at the next
// refresh.
void Customer::addTreatDecoration()
{
    static const Ovra::PointF hearts[] = {{-37.0f, -3.0f}, {-10.0f, 3.0f}};
    for (const Ovra::PointF& at : hearts) {
        const SmartPtr<Ovra::Sprite> heart(new Ovra::Sprite(at.x, at.y, iconImage("big_heart:icons")));
        heart->setFlag(Ovra::GraphicsSettings::IgnoreClip, true);
        Ovra::GameNode::linkAsLastChild(heart.get(), m_moodIcon.get());
    }
    Layer* floaters = currentLevel ? currentLevel->getFloaterLayer() : nullptr;
    std::shared_ptr<Ovra::ParticleLibrary> blast = particles("heart");
    // The hearts are already in place here; only the burst is left out.
    if (!floaters || !blast)
        return;
    // The burst belongs to the floater layer, so clearing the icon's modifiers does not cut it
    // short. It starts at the station if the customer is at one, 10 units further along y: 200
    // becomes 210.
    const Ovra::PointF at = getFloaterWorldPosition();
    Ovra::addSceneAnimationGroup(utf8string())
        ->add(Ovra::ModifierParticles::create(SmartPtr<Ovra::GameNode>(floaters), blast, "treat_blast", at.x,
                                              at.y + 10.0f, 0, 1));
}

} // namespace Cuv
