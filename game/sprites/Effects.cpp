// The stock effect recipes: pops, dialog pops, sparkles and the rising heart. Random numbers
// are drawn from the engine's generator in a fixed order, so a seeded run repeats exactly.
#include "sprites/Effects.h"

#include "core/Random.h"
#include "lua/LuaIndexing.h"
#include "modifiers/EasingStyle.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierLocationLine.h"
#include "modifiers/ModifierLocationWave.h"
#include "modifiers/ModifierScale.h"
#include "modifiers/ModifierVisible.h"
#include "render/Renderer.h"
#include "scene/SceneHost.h"
#include "scene/Sprite.h"
#include "screens/SceneManager.h"

#include <cmath>
#include <numbers>

namespace Cuv {

using Ovra::GameNode;
using Ovra::ModifierGroup;
using Ovra::ModifierPtr;
using Ovra::PointF;
using Ovra::SmartPtr;
using Ovra::Sprite;
using Ovra::utf8string;

namespace {

const Ovra::EasingStyle kLinear;
// 2t - t²: fast at the start.
const Ovra::EasingStyle kEaseOut = Ovra::makeEasingStyle(3);
// t²: slow at the start.
const Ovra::EasingStyle kEaseIn = Ovra::makeEasingStyle(2);

// The scale a node is popped around: its x scale, or 1 when that is exactly 0.
float baseScale(const Sprite& node)
{
    // Only the x scale is read, and the recipes apply the result to both axes, so a node with
    // unequal scales comes out at its x scale on each. A node resting at 0 would otherwise
    // multiply every step to 0 and never appear.
    const float scale = node.getScaleX();
    return scale == 0.0f ? 1.0f : scale;
}

// An integer drawn from 0 to n - 1.
int draw(int n)
{
    // Each call advances the shared generator, so adding, dropping or reordering a call changes
    // every later draw of a seeded run.
    return Ovra::getGlobalRandom()->getInt(0, n);
}

} // namespace

// Builds one straight chain: cur is the tail, and each step is hung on the step before it, so it
// starts when that one ends. The caller gets the group, not the tail.
std::shared_ptr<ModifierGroup> Effects::pop(Sprite* node, int delayBefore, int delayAfter, bool remove,
                                            bool popIn, bool hide, bool popOut)
{
    if (!node)
        return nullptr;
    const SmartPtr<GameNode> client(node);
    const float b = baseScale(*node);
    std::shared_ptr<ModifierGroup> group = Ovra::addSceneAnimationGroup(utf8string("Pop ") + node->getName());
    ModifierPtr cur = group;
    if (delayBefore > 0)
        Ovra::Modifier::addAndAdvance(cur, Ovra::makeModifierDelay(delayBefore));
    // Showing comes after the delay step, so a hidden node stays hidden until the bounce begins.
    if (popIn)
        Ovra::Modifier::addAndAdvance(cur,
                                      Ovra::ModifierVisible::create(client, Ovra::ModifierVisible::Show));

    const float s0 = popIn ? 0.0f : b;
    const float e = remove || popOut ? 0.0f : b;
    struct Step
    {
        float fromX, fromY, toX, toY;
        int ms;
    };
    // Each step starts at the scale where the last one ended, so the node never jumps. With b = 1,
    // x runs 1.2, 0.8, 1.1, 0.9 while y runs 0.8, 1.2, 0.9, 1.1, and both end at e. With b = 2 the
    // first target is 2.4 by 1.6.
    const Step bounce[] = {
        {s0, s0, 1.2f * b, 0.8f * b, 130},
        {1.2f * b, 0.8f * b, 0.8f * b, 1.2f * b, 90},
        {0.8f * b, 1.2f * b, 1.1f * b, 0.9f * b, 70},
        {1.1f * b, 0.9f * b, 0.9f * b, 1.1f * b, 70},
        {0.9f * b, 1.1f * b, e, e, 70},
    };
    for (const Step& step : bounce)
        Ovra::Modifier::addAndAdvance(cur, Ovra::ModifierScale::create(client, step.fromX, step.fromY,
                                                                       step.toX, step.toY, step.ms, kLinear));

    if (delayAfter > 0)
        Ovra::Modifier::addAndAdvance(cur, Ovra::makeModifierDelay(delayAfter));
    // remove wins over hide. Both hang on the tail, so they wait for delayAfter as well as for the
    // bounce.
    if (remove) {
        Ovra::Modifier::addAndAdvance(cur,
                                      Ovra::ModifierVisible::create(client, Ovra::ModifierVisible::Hide));
        cur->add(Ovra::makeModifierObsolete(client));
    } else if (hide) {
        // Only the alpha changes here: the node stays in the tree and counts as visible. No step
        // of a later pop raises the alpha again.
        cur->add(Ovra::makeModifierAlpha(client, 0.0f, 1));
    }
    return group;
}

std::shared_ptr<ModifierGroup> Effects::popDialogIn(Sprite* dialog)
{
    if (!dialog)
        return nullptr;
    const SmartPtr<GameNode> client(dialog);
    const float b = baseScale(*dialog);
    std::shared_ptr<ModifierGroup> group =
        Ovra::addSceneAnimationGroup(utf8string("PopDialogIn ") + dialog->getName());
    // Set at once rather than by a modifier, so the dialog isn't drawn at full size before the
    // group first runs. b has to be read before this, because the scale it comes from is
    // overwritten here.
    dialog->setAlpha(0.0f);
    dialog->setScale(0.8f * b);
    group->add(Ovra::makeModifierAlpha(client, 1.0f, 180))
        ->also(Ovra::makeModifierScale(client, b, 180, kEaseOut));
    return group;
}

std::shared_ptr<ModifierGroup> Effects::popDialogOut(Sprite* dialog, int delayMs)
{
    if (!dialog)
        return nullptr;
    const SmartPtr<GameNode> client(dialog);
    const float b = baseScale(*dialog);
    std::shared_ptr<ModifierGroup> group =
        Ovra::addSceneAnimationGroup(utf8string("PopDialogOut ") + dialog->getName());
    // Added even for 0 ms, so the fade always starts in the frame after the call.
    const ModifierPtr delay = group->add(Ovra::makeModifierDelay(delayMs));
    // Kept in a variable because hiding and removal hang on it. It lasts as long as the fade, 300
    // ms, so the dialog is already transparent when it is hidden.
    const ModifierPtr scale = Ovra::makeModifierScale(client, 0.8f * b, 300, kEaseIn);
    delay->add(Ovra::makeModifierAlpha(client, 0.0f, 300))->also(scale);
    scale->add(Ovra::ModifierVisible::create(client, Ovra::ModifierVisible::Hide))
        ->add(Ovra::makeModifierObsolete(client));
    return group;
}

void Effects::sparkles(GameNode* parent, PointF centre, bool useRadius, float radius, int count,
                       std::shared_ptr<ModifierGroup> group)
{
    // Made here, so that all the sparkles share one group; sparkle would make a new one for each.
    if (!group)
        group = Ovra::addSceneAnimationGroup(utf8string());
    // Only a negative count means the default. A count of 0 makes nothing, and the division by
    // count below is then never reached.
    if (count < 0)
        count = 40;
    for (int i = 0; i < count; ++i) {
        int r;
        if (useRadius) {
            // The integer division leaves 0 or 1, so the divisor is 1 or 1.5. A radius of 100
            // gives 100 or 66, the fraction being dropped.
            const int k = draw(20000) / 10000;
            r = Ovra::LuaIndexing::truncateToInt(radius / (static_cast<float>(k) * 0.5f + 1.0f));
        } else {
            // The division gives 0 to 34, hence 10 to 44 units.
            r = draw(350000) / 10000 + 10;
        }
        // The angle is in radians: a whole number from 0 to 199, scaled by the sparkle's share of
        // the count. With i = 10 of 40 and 100 drawn it is 25 radians, which cosine and sine wrap
        // round. The first sparkle has i = 0, so it flies straight along +x. The float casts keep
        // i / count from becoming 0.
        const float a =
            static_cast<float>(draw(2000000) / 10000) * (static_cast<float>(i) / static_cast<float>(count));
        const PointF target{centre.x + std::cos(a) * static_cast<float>(r),
                            centre.y + std::sin(a) * static_cast<float>(r)};
        // With 40 sparkles in the staggered form, the last one starts after 780 ms.
        if (useRadius)
            sparkle(centre, parent, target, 0, 50, group);
        else
            sparkle(centre, parent, target, 20 * i, 60, group);
    }
}

void Effects::sparkle(PointF centre, GameNode* parent, PointF target, int delayMs, int frameTimeMs,
                      const std::shared_ptr<ModifierGroup>& group)
{
    const SmartPtr<Sprite> sprite(new Sprite(centre.x, centre.y, Ovra::hostImage("sparkle")));
    sprite->setBlendMode(Ovra::Renderer::BlendAdditive);
    sprite->setAnchorAlignment(4);
    // From sparkles this is the third draw for each sparkle, after its distance and its angle.
    const int backward = draw(2) != 0 ? 1 : 0;
    // Fade, flight and frames share this length and so end together: 10 frames of 50 ms take 500
    // ms.
    const int duration = sprite->getFrameCount() * frameTimeMs;

    ModifierPtr cur = group ? group : Ovra::addSceneAnimationGroup(utf8string());
    if (delayMs > 0)
        cur = cur->add(Ovra::makeModifierDelay(delayMs));
    // Without this a delayed sparkle would sit at the centre until its turn.
    sprite->setVisible(false);

    const SmartPtr<GameNode> client(sprite.get());
    const ModifierPtr frames = Ovra::ModifierFrame::create(sprite, frameTimeMs, 1, backward);
    cur->add(Ovra::ModifierVisible::create(client, Ovra::ModifierVisible::Show))
        ->also(Ovra::makeModifierAlpha(client, 0.0f, duration))
        ->also(Ovra::makeModifierLocationLine(client, target, duration))
        ->also(frames);
    // Removal hangs on the frames, so the sprite goes once they have played.
    frames->add(Ovra::makeModifierObsolete(client));
    if (parent)
        parent->adoptChild(sprite.get());
}

void Effects::bigHearts(GameNode* parent, float x, float y)
{
    const int f = draw(150000) / 10000 + 15;
    // 0 or 1, which picks the side of the sway by the sign of the amplitude.
    const int k = draw(20000) / 10000;
    // 700 to 999 ms between the end of the growing and the start of the fade.
    const int hold = draw(3000000) / 10000 + 700;
    const float amplitude = static_cast<float>(k == 1 ? -f : f);

    const SmartPtr<Sprite> heart(new Sprite(x, y, Ovra::hostImage("big_heart:icons")));
    heart->setAnchorAlignment(7);
    heart->setScaleX(0.0f);
    heart->setScaleY(0.0f);
    if (parent)
        parent->adoptChild(heart.get());

    const SmartPtr<GameNode> client(heart.get());
    std::shared_ptr<ModifierGroup> group = Ovra::addSceneAnimationGroup(utf8string());
    const ModifierPtr grow = group->add(Ovra::ModifierScale::create(client, 0.0f, 1.0f, kLinear));
    const int swayMs = 1500 + draw(500);
    const ModifierPtr wait = Ovra::makeModifierDelay(hold);
    // The rise lasts hold + 500 ms, which is the wait plus the fade, so the heart is still moving
    // up until it vanishes. The line changes y and the wave x, which lets them run together.
    grow->add(Ovra::makeModifierLocationLine(client, y, y - 80.0f, hold + 500))
        ->also(Ovra::makeModifierLocationWave(client, x, 0.0f, amplitude, 0.0f,
                                              4.0f * std::numbers::pi_v<float>, swayMs, 3000, 1))
        ->also(wait);
    wait->add(Ovra::makeModifierAlpha(client, 1.0f, 0.0f, 500))->add(Ovra::makeModifierObsolete(client));
}

} // namespace Cuv
