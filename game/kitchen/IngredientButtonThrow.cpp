// IngredientButton: the copy of the picture thrown to the tray, and the display increase that
// waits for an animation.
#include "kitchen/IngredientButton.h"

#include "core/DebugLog.h"
#include "core/WeakRef.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "media/ModifierSound.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierFollow.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierRotation.h"
#include "modifiers/ModifierScale.h"
#include "screens/SceneManager.h"

namespace Cuv {

using Ovra::PointF;
using Ovra::SmartPtr;

namespace {

// How far the copy's flight bends up at both ends: 120 pixels above the line half way.
constexpr PointF kThrowBend{0.0f, -240.0f};

} // namespace

std::shared_ptr<Ovra::Modifier> IngredientButton::animateIncDisplayStock(int count,
                                                                         const std::shared_ptr<Ovra::Modifier>& modifier)
{
    if (!modifier) {
        Ovra::debugLog("IngredientButton", "animateIncDisplayStock needs a modifier to follow");
        return nullptr;
    }
    // The button may be gone when the step is reached; then there is nothing to show.
    const Ovra::WeakRef<IngredientButton> button(this);
    auto step = Ovra::ModifierFunction::create(
        [button, count] {
            if (const SmartPtr<IngredientButton> alive = button.lock())
                alive->displayStockIncrease(count);
        },
        SmartPtr<Ovra::GameNode>(this));
    return modifier->add(step);
}

std::shared_ptr<Ovra::Modifier> IngredientButton::throwCopy(float x, float y, Ovra::GameNode* node, bool reverse,
                                                            const std::shared_ptr<Ovra::Modifier>& modifier)
{
    Ovra::GameNode* parent = getParent();
    if (!node)
        node = parent;
    if (!node) {
        Ovra::debugLog("IngredientButton", "throwCopy has no node to throw under: the button has no parent");
        return nullptr;
    }
    std::shared_ptr<Ovra::Modifier> first = modifier;
    if (!first)
        first = Ovra::addSceneAnimationGroup("Throw copy");

    // The copy stands exactly over the button, centred, then moves under the node in place.
    const SmartPtr<SpriteExt> copy(new SpriteExt(*this));
    copy->setAlpha(1.0f);
    copy->setFrame(0);
    copy->relocateAnchorAlignment(4);
    if (parent)
        parent->addChild(SmartPtr<Ovra::GameNode>(copy.get()));
    Ovra::GameNode::becomeChildOf(copy.get(), node, false);

    const PointF centre = node->getGlobalCenter();
    const PointF target{x - centre.x, y - centre.y};
    PointF from = copy->getLocation();
    PointF to = target;
    if (reverse) {
        to = from;
        from = target;
        copy->setX(from.x);
        copy->setY(from.y);
    }
    int duration = 0;
    if (Ovra::LuaState* state = getLuaObject().getState())
        duration = state->getGlobal("throwDuration").toInt();

    const SmartPtr<Ovra::GameNode> client(copy.get());
    const std::shared_ptr<Ovra::Modifier> flight =
        Ovra::makeModifierFollow(client, nullptr, from, kThrowBend, to, kThrowBend, duration);
    const std::shared_ptr<Ovra::Modifier> grow = Ovra::makeModifierScale(client, 1.0f, duration);
    first->add(Ovra::makeModifierSound("SOUND_FOOD_TO_TRAY", "sound", 1.0f, 0.0f, 1.0f, 0))
        ->add(flight)
        ->also(Ovra::ModifierRotation::create(client, 0.0f, duration, false, Ovra::EasingStyle()))
        ->also(grow);
    return grow->add(Ovra::makeModifierSound("SOUND_FOOD_ON_TRAY", "sound", 1.0f, 0.0f, 1.0f, 0))
        ->add(Ovra::makeModifierObsolete(client));
}

} // namespace Cuv
