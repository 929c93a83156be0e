// The floating labels: the plain floater that bounces in, rises and fades, and the score
// floater whose letters spin in and out one by one, all starting together.
#include "sprites/Effects.h"

#include "lua/ObjectFactory.h"
#include "modifiers/EasingStyle.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierLocationLine.h"
#include "modifiers/ModifierRotation.h"
#include "modifiers/ModifierScale.h"
#include "modifiers/ModifierVisible.h"
#include "scene/SceneHost.h"
#include "screens/SceneDescriptions.h"
#include "screens/SceneManager.h"
#include "widgets/Label.h"
#include "widgets/LabelLetters.h"
#include "window/GameWindow.h"

#include <cmath>

namespace Cuv {

using Ovra::Color;
using Ovra::GameNode;
using Ovra::Label;
using Ovra::LabelLetters;
using Ovra::ModifierGroup;
using Ovra::ModifierPtr;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

const Ovra::EasingStyle kLinearEase;

// Screen margins a floater keeps to.
constexpr float kSideMargin = 10.0f;
constexpr float kTopMargin = 60.0f;

// placeFloater gives fill to layer 0 and outline to layer 1.
struct LayerColors
{
    Color fill;
    Color outline;
};

// Channels are expected from 0 to 255 and come out from 0 to 1: 147, 234, 70 become about 0.58,
// 0.92, 0.27.
constexpr Color rgb(int r, int g, int b)
{
    return Color(1.0f, static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                 static_cast<float>(b) / 255.0f);
}

const LayerColors kPlain{rgb(255, 255, 255), rgb(1, 38, 46)};
const LayerColors kGain{rgb(147, 234, 70), rgb(1, 46, 5)};
const LayerColors kLoss{rgb(255, 82, 82), rgb(46, 1, 1)};

// The node the blueprint makes, when it is of the wanted class.
template <typename T> SmartPtr<T> fromBlueprint(const utf8string& name)
{
    // Null without a factory or when the node is of another class. The floaters ask for the node
    // before they make a group, so a failure leaves nothing in the scene.
    Ovra::ObjectFactory* factory = Ovra::hostObjectFactory();
    if (!factory)
        return nullptr;
    return Ovra::createFromDescriptionTable(factory, factory->getState(), "blueprints", name).dynamicCast<T>();
}

// Text, place and colours, then under the parent and inside the screen.
void placeFloater(Label& label, GameNode& parent, const utf8string& text, float x, float y,
                  const LayerColors& colors)
{
    label.setText(text);
    label.setLocation(x, y);
    // The label must be under its parent before its screen place is read below, since that place
    // depends on the parent.
    parent.adoptChild(&label);
    // Each layer keeps its alpha.
    label.setLayerColor(colors.fill, 0);
    label.setLayerColor(colors.outline, 1);

    // The anchor offset stands for the distance to either side, which is exact for a centred
    // anchor. The parent's screen place converts back, so a nested parent works too.
    const float sx = label.screenX();
    const float sy = label.screenY();
    const float ax = std::trunc(label.getAnchor().x);
    const float ay = std::trunc(label.getAnchor().y);
    const float px = parent.screenX();
    const float py = parent.screenY();
    const Ovra::GameWindow* window = Ovra::hostWindow();
    // With an anchor of 40 and a screen x of 30 the left edge would be at -10, so the label moves
    // to screen x 50. Under a parent at 100 that is a local x of -50. The left side is tested
    // first, so a label too wide for the screen keeps its left margin.
    if (sx - ax <= kSideMargin) {
        label.setX(ax + kSideMargin - px);
    } else if (window) {
        // In a window 800 wide, a label at 790 with an anchor of 40 moves to 750, which puts its
        // right edge at 790. Without a window this side isn't checked.
        const float width = window->getUnitWidth();
        if (width - kSideMargin <= sx + ax)
            label.setX(width - kSideMargin - ax - px);
    }
    // Independent of the sideways correction. The bottom has no check.
    if (sy - ay <= kTopMargin)
        label.setY(ay + kTopMargin - py);
}

} // namespace

SmartPtr<Label> Effects::labelFloater(GameNode* parent, const utf8string& blueprint, const utf8string& text,
                                      float x, float y, int delayMs, float rise)
{
    if (!parent)
        return nullptr;
    SmartPtr<Label> label = fromBlueprint<Label>(blueprint);
    if (!label)
        return nullptr;
    placeFloater(*label, *parent, text, x, y, kPlain);
    // Read after placing, because the top margin may have moved the label. The rise starts from
    // here, so the margin holds for the start of the flight, not its end: 80 with a rise of 30
    // ends at 50.
    const float y1 = label->getY();

    std::shared_ptr<ModifierGroup> group = Ovra::addSceneAnimationGroup(utf8string());
    ModifierPtr cur = group;
    if (delayMs > 0)
        cur = group->add(Ovra::makeModifierDelay(delayMs));
    // Hidden even without a delay; the chain shows it as the bounce begins.
    label->setVisible(false);

    const SmartPtr<GameNode> client(label.get());
    // The bounce uses absolute scales and settles at 1, whatever scale the blueprint gave. Its
    // three steps of 75, 50 and 50 ms are chained through squash and settle.
    const ModifierPtr squash = Ovra::ModifierScale::create(client, 0.0f, 0.0f, 1.2f, 0.85f, 75, kLinearEase);
    cur->add(Ovra::ModifierVisible::create(client, Ovra::ModifierVisible::Show))->also(squash);
    const ModifierPtr settle =
        squash->add(Ovra::ModifierScale::create(client, 1.2f, 0.85f, 0.8f, 1.15f, 50, kLinearEase))
            ->add(Ovra::ModifierScale::create(client, 0.8f, 1.15f, 1.0f, 1.0f, 50, kLinearEase));
    // 1750 ms of waiting and 250 of fading match the 2000 ms rise, so the label is removed as the
    // rise ends, 2175 ms after the delay.
    const ModifierPtr linger = Ovra::makeModifierDelay(1750);
    settle->add(Ovra::makeModifierLocationLine(client, y1 - rise, 2000, false))->also(linger);
    linger->add(Ovra::makeModifierAlpha(client, 0.0f, 250))->add(Ovra::makeModifierObsolete(client));
    return label;
}

SmartPtr<Label> Effects::createDefaultFloater(GameNode* parent, const utf8string& text, float x, float y,
                                              int delayMs)
{
    return labelFloater(parent, "label_floater", text, x, y, delayMs);
}

SmartPtr<LabelLetters> Effects::spriteLabelFloater(GameNode* parent, const utf8string& text, float x, float y,
                                                   int amount, int delayMs)
{
    if (!parent)
        return nullptr;
    SmartPtr<LabelLetters> node = fromBlueprint<LabelLetters>("sprite_label_floater");
    if (!node)
        return nullptr;
    // The amount only picks the colours; the text is shown as given.
    placeFloater(*node, *parent, text, x, y, amount >= 0 ? kGain : kLoss);

    std::shared_ptr<ModifierGroup> group = Ovra::addSceneAnimationGroup(utf8string());
    ModifierPtr cur = group;
    const SmartPtr<GameNode> client(node.get());
    if (delayMs > 0) {
        node->setVisible(false);
        // cur moves on to the showing step, so the letters' chains and the final removal all count
        // from the end of the delay.
        cur = group->add(Ovra::makeModifierDelay(delayMs))
                  ->add(Ovra::ModifierVisible::create(client, Ovra::ModifierVisible::Show));
    }

    // The letters must exist now to be animated; the next draw must not remake them.
    node->rebuildLetters();
    // Each letter gets a branch of its own from cur, which is why they all start together.
    for (const auto& list : node->getLetters()) {
        for (const SmartPtr<Ovra::Sprite>& letter : list) {
            // Keeps the letter from being drawn at full size before its growth starts.
            letter->setVisible(false);
            const SmartPtr<GameNode> l(letter.get());
            const ModifierPtr grow = Ovra::ModifierScale::create(l, 0.0f, 1.0f, kLinearEase);
            cur->add(Ovra::ModifierVisible::create(l, Ovra::ModifierVisible::Show))
                ->also(Ovra::ModifierRotation::create(l, 1.5f, 0.0f, kLinearEase))
                ->also(grow);
            // Hung on the growth, so it begins at 300 ms and the way out at 1100. The fade ends at
            // 1250, while the spin and the shrinking run on unseen until 1500.
            grow->add(Ovra::makeModifierDelay(800))
                ->add(Ovra::makeModifierAlpha(l, 0.0f, 150))
                ->also(Ovra::ModifierRotation::create(l, -1.0f, 400, false, kLinearEase))
                ->also(Ovra::makeModifierScale(l, 0.0f, 400));
        }
    }
    // Hangs on cur rather than on a letter, so the node is removed even when the text makes no
    // letters. The wait must outlast the 1500 ms of the letters' chains.
    cur->add(Ovra::makeModifierDelay(3000))->add(Ovra::makeModifierObsolete(client));
    return node;
}

} // namespace Cuv
