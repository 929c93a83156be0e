// CuvLevel's story mode on screen: the black bars, the shared story fade, the pulsing
// click-to-continue label and the skip button over the bottom bar.
#include "app/Application.h"
#include "app/DataManager.h"
#include "level/CuvLevel.h"
#include "lua/LuaClass.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaTableRef.h"
#include "modifiers/AnimTree.h"
#include "modifiers/EasingStyle.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierBlink.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierHost.h"
#include "modifiers/ModifierLocationLine.h"
#include "player/Hints.h"
#include "scene/SceneHost.h"
#include "screens/SceneManager.h"
#include "sprites/PlaySound.h"
#include "widgets/Button.h"
#include "widgets/Label.h"
#include "window/GameWindow.h"

#include <cmath>

namespace Cuv {

using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// Showing and hiding the label both use this group name, so each can cancel what the other left
// waiting or running, including delay steps that are not tied to the label itself.
const char* const kClickToContinueGroup = "ClickToContinueLabel";
const char* const kStoryFont = "font_iphone_big:default";
// Where the bars slide in: 2t - t², fast then settling; out: t², slow then fast.
constexpr int kEaseOut = 3;
constexpr int kEaseIn = 2;

// A story global as a number; 0 when missing or not a number.
double storyGlobal(const Level& level, const char* name)
{
    // The global is looked up on every call, so a script can change the durations between stories.
    // The bar heights and the skip offset are read just once, in createStoryBars.
    Ovra::LuaState* state = level.getLuaObject().getState();
    if (!state)
        return 0;
    const Ovra::LuaVar value = state->getGlobal(name).toLuaVar();
    return value.isNumber() ? value.toNumber() : 0;
}

// Screen size in window units, or zero by zero when there is no window.
Ovra::PointF visibleArea()
{
    const Ovra::GameWindow* window = Ovra::hostWindow();
    return window ? Ovra::PointF{window->getUnitWidth(), window->getUnitHeight()} : Ovra::PointF{0, 0};
}

utf8string storyText(const utf8string& id)
{
    const Ovra::Application* app = Ovra::theApplication;
    return app && app->getDataManager() ? app->getDataManager()->getText(id) : utf8string();
}

// The tree is held weakly, so once it is gone there is nothing to cancel and the call does
// nothing.
void cancelAnimationsNamed(const char* name)
{
    if (const std::shared_ptr<Ovra::AnimTree> tree = Ovra::modifierHost().animTree.lock())
        tree->cancelAllAnimationsNamed(name);
}

// Makes a second owner from a raw pointer that a member already owns. This relies on the reference
// count belonging to the node, not to the individual SmartPtr.
SmartPtr<Ovra::GameNode> asNode(Ovra::GameNode* node)
{
    return SmartPtr<Ovra::GameNode>(node);
}

void showHintNodes(Level& level, bool visible)
{
    if (Hints* hints = level.getHints())
        for (Hints::Entry& entry : hints->hintNodes)
            if (entry.node)
                entry.node->setVisible(visible);
}

} // namespace

void CuvLevel::createStoryBars()
{
    const Ovra::PointF area = visibleArea();
    const float topHeight = static_cast<float>(storyGlobal(*this, "storyBarsTopHeight"));
    const float bottomHeight = static_cast<float>(storyGlobal(*this, "storyBarsBottomHeight"));
    const float skipX = static_cast<float>(storyGlobal(*this, "storyBarsSkipX"));
    // Middle of the bottom bar once it has slid in: a 768 high screen and a 100 high bar give 718.
    // The label and the skip button stay at this height and only fade; they don't travel with the
    // bar.
    const float barMiddle = area.y - 0.5f * bottomHeight;

    // Both bars wait just off the screen until a story slides them in.
    m_storyBarTop = SmartPtr<Ovra::Sprite>(new Ovra::Sprite(0, 0, area.x, topHeight));
    m_storyBarTop->setColor(Ovra::Color::Black);
    m_storyBarTop->setDrawStyle(Ovra::GraphicsSettings::DrawColor);
    // With this anchor the location marks the bar's lower edge: y 0 leaves it above the screen,
    // and y equal to its height shows it whole.
    m_storyBarTop->setAnchorAlignment(6);
    m_storyBarBottom = SmartPtr<Ovra::Sprite>(new Ovra::Sprite(0, area.y, area.x, bottomHeight));
    m_storyBarBottom->setColor(Ovra::Color::Black);
    m_storyBarBottom->setDrawStyle(Ovra::GraphicsSettings::DrawColor);

    m_clickToContinueLabel = SmartPtr<Ovra::Label>(new Ovra::Label());
    m_clickToContinueLabel->setLocation(0.5f * area.x, barMiddle);
    m_clickToContinueLabel->setFontByName(kStoryFont);
    m_clickToContinueLabel->setLayerColor(Ovra::Color::White, 0);
    m_clickToContinueLabel->setLayerAlpha(0.0f, 1);
    m_clickToContinueLabel->setAnchorAlignment(4);
    m_clickToContinueLabel->setText(storyText("CTEXT_CLICK_TO_CONTINUE"));
    m_clickToContinueLabel->setAlpha(0.0f);

    m_skipButton = SmartPtr<Ovra::Button>(
        new Ovra::Button(area.x - skipX, barMiddle, Ovra::hostImage("SKIP_MOVIE_BUTTON:gamescene")));
    m_skipButton->setAnchorAlignment(5);
    m_skipButton->setAlpha(0.0f);
    // Zero alpha only makes the button invisible, so it is disabled as well. showSkip and hideSkip
    // change both together.
    m_skipButton->setEnabled(false);
    // The button sits below the level: holding the level from it would keep both alive.
    Ovra::LuaVar buttonTable = m_skipButton->getLuaObject();
    if (buttonTable.isTable()) {
        const Ovra::WeakRef<CuvLevel> level(this);
        // The level is locked at click time and held for the length of the call; if it is already
        // gone, the click does nothing.
        Ovra::bindMethod(buttonTable, "onClick", [level] {
            if (const SmartPtr<CuvLevel> live = level.lock())
                live->finishTaskAnimations();
        });
    }

    // GUI layer, bottom bar, skip button, label, top bar: the bars cover the HUD.
    if (!m_guiLayer || !m_guiLayer->getParent())
        return;
    // Each call places a node directly in front of its reference, so a later one slips beneath
    // those placed earlier on the same reference. The top bar is therefore pushed up by the bottom
    // bar, and the label by the skip button. Reordering these calls changes the layering.
    Ovra::GameNode::moveInFrontOf(m_storyBarTop.get(), m_guiLayer.get());
    Ovra::GameNode::moveInFrontOf(m_storyBarBottom.get(), m_guiLayer.get());
    Ovra::GameNode::moveInFrontOf(m_clickToContinueLabel.get(), m_storyBarBottom.get());
    Ovra::GameNode::moveInFrontOf(m_skipButton.get(), m_storyBarBottom.get());
}

// The steps run one after another, as cursor moves on to each added modifier. A delayMs of 1000
// fades out any label still showing for 300 ms, waits 700, fades in over 800, rests 5000 and then
// pulses. A delay of 300 or less is ignored and the fade-in starts at once.
void CuvLevel::showClickToContinue(int delayMs)
{
    if (!m_clickToContinueLabel)
        return;
    const SmartPtr<Ovra::GameNode> label = asNode(m_clickToContinueLabel.get());
    // An earlier pulse or fade left on the label would keep changing its alpha against the new
    // sequence.
    Ovra::GameNode::removeAllModifiers(label.get());
    cancelAnimationsNamed(kClickToContinueGroup);
    Ovra::ModifierPtr cursor = Ovra::addSceneAnimationGroup(kClickToContinueGroup);
    if (delayMs > 300) {
        Ovra::Modifier::addAndAdvance(cursor, Ovra::makeModifierAlpha(label, 0.0f, 300));
        Ovra::Modifier::addAndAdvance(cursor, Ovra::makeModifierDelay(delayMs - 300));
    }
    Ovra::Modifier::addAndAdvance(cursor, Ovra::makeModifierAlpha(label, 1.0f, 800));
    Ovra::Modifier::addAndAdvance(cursor, Ovra::makeModifierDelay(5000));
    Ovra::Modifier::addAndAdvance(cursor, Ovra::makeModifierBlink(label, 1.0f, 0.5f, 1000, 1000, 0, 200, 0));
}

void CuvLevel::hideClickToContinue()
{
    if (!m_clickToContinueLabel)
        return;
    const SmartPtr<Ovra::GameNode> label = asNode(m_clickToContinueLabel.get());
    Ovra::GameNode::removeAllModifiers(label.get());
    cancelAnimationsNamed(kClickToContinueGroup);
    // Same 200 ms wait and 300 ms fade as hideSkip, so at the end of a story the label and the
    // button disappear together.
    Ovra::addSceneAnimationGroup(kClickToContinueGroup)
        ->add(Ovra::makeModifierDelay(200))
        ->add(Ovra::makeModifierAlpha(label, 0.0f, 300));
}

void CuvLevel::showSkip()
{
    if (!m_skipButton)
        return;
    // Clickable from the start of the fade-in, not just once fully visible.
    m_skipButton->setEnabled(true);
    Ovra::GameNode::removeAllModifiers(m_skipButton.get());
    Ovra::addSceneAnimationGroup("Show skip button")
        ->add(Ovra::makeModifierAlpha(asNode(m_skipButton.get()), 1.0f, 300));
}

void CuvLevel::hideSkip()
{
    if (!m_skipButton)
        return;
    // Disabled before the wait and the fade, so the button takes no clicks while it is still
    // visible on its way out.
    m_skipButton->setEnabled(false);
    Ovra::GameNode::removeAllModifiers(m_skipButton.get());
    Ovra::addSceneAnimationGroup("Hide skip button")
        ->add(Ovra::makeModifierDelay(200))
        ->add(Ovra::makeModifierAlpha(asNode(m_skipButton.get()), 0.0f, 300));
}

// The fade is worked out on demand from the current modifier: going from 1 to 0 with a quarter
// done gives 0.75. Before the first story there is no modifier and the value is 1. The member has
// to be kept after the fade ends, because the reached value is read from it.
float CuvLevel::getStoryFadeAlpha()
{
    if (!m_storyFade)
        return 1.0f;
    const float start = m_storyFade->getStartAlpha();
    return start + (m_storyFade->getFinalAlpha() - start) * m_storyFade->getFraction();
}

void CuvLevel::startStory(bool animated, bool withBars)
{
    // Stories nest, and only the outermost one changes the screen. An inner story just goes to the
    // base class, so its request for bars has no effect if the outer one began without them.
    if (getStoryCounter() > 0) {
        Level::startStory(animated, withBars);
        return;
    }
    if (animated)
        playSound("SOUND_START_STORY:sound", 1.0f, 0.0f, 1.0f);
    showHintNodes(*this, false);

    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup("Show bars");
    // The fade only advances as part of a running group, so the modifier that reaimStoryFade
    // returns must be added to one.
    group->add(reaimStoryFade(0.0f));
    if (withBars && m_storyBarTop && m_storyBarBottom) {
        Ovra::GameNode::removeAllModifiers(m_storyBarTop.get());
        Ovra::GameNode::removeAllModifiers(m_storyBarBottom.get());
        // Zero duration puts the bars in place at once. The animated flag does not affect the
        // story fade, which takes its time from its own global.
        const int ms =
            animated ? Ovra::LuaIndexing::truncateToInt(storyGlobal(*this, "storyBarsDuration")) : 0;
        const float h = visibleArea().y;
        const Ovra::EasingStyle easing = Ovra::makeEasingStyle(kEaseOut);
        group->add(Ovra::makeModifierLocationLine(asNode(m_storyBarBottom.get()),
                                                  {0.0f, h - m_storyBarBottom->getHeight()}, ms, easing));
        group->add(Ovra::makeModifierLocationLine(asNode(m_storyBarTop.get()),
                                                  {0.0f, m_storyBarTop->getHeight()}, ms, easing));
    }
    if (Ovra::Button* menu = getMenuButton())
        menu->setEnabled(false);
    Level::startStory(animated, withBars);
}

void CuvLevel::endStory(bool animated)
{
    // The counter is compared before and after the base call. Going from 2 to 1 leaves an outer
    // story running, and an end without a start finds 0 beforehand; both return early. Only the
    // step from 1 to 0 restores the screen.
    const bool wasInStory = getStoryCounter() > 0;
    Level::endStory(animated);
    if (!wasInStory || getStoryCounter() > 0)
        return;
    showHintNodes(*this, true);

    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup("Hide bars");
    group->add(reaimStoryFade(1.0f));
    // Whether the story used bars is not remembered. If it did not, they are already at these
    // off-screen positions and the slide shows nothing.
    if (m_storyBarTop && m_storyBarBottom) {
        Ovra::GameNode::removeAllModifiers(m_storyBarTop.get());
        Ovra::GameNode::removeAllModifiers(m_storyBarBottom.get());
        const int ms =
            animated ? Ovra::LuaIndexing::truncateToInt(storyGlobal(*this, "storyBarsDuration")) : 0;
        const Ovra::EasingStyle easing = Ovra::makeEasingStyle(kEaseIn);
        group->add(Ovra::makeModifierLocationLine(asNode(m_storyBarBottom.get()), {0.0f, visibleArea().y}, ms,
                                                  easing));
        group->add(Ovra::makeModifierLocationLine(asNode(m_storyBarTop.get()), {0.0f, 0.0f}, ms, easing));
    }
    hideSkip();
    hideClickToContinue();
    if (Ovra::Button* menu = getMenuButton())
        menu->setEnabled(true);
}

std::shared_ptr<Ovra::ModifierAlpha> CuvLevel::reaimStoryFade(float target)
{
    // A fade from where the value stands, over the share of a full fade still to go, so an
    // interrupted fade turns back smoothly. The old one stops where it is.
    const float current = getStoryFadeAlpha();
    const double full = storyGlobal(*this, "storyFadeDuration");
    // With a full fade of 1000 ms, turning back to 1 from 0.25 takes 750 ms. A missing duration
    // global counts as 0, so the value jumps straight to the target.
    const int ms = Ovra::LuaIndexing::truncateToInt(full * std::abs(target - current));
    if (m_storyFade)
        Ovra::AnimTree::cancelAnimation(m_storyFade);
    // The modifier has no node to act on; it serves purely as a running value for
    // getStoryFadeAlpha.
    m_storyFade = Ovra::makeModifierAlpha(SmartPtr<Ovra::GameNode>(), current, target, ms);
    return m_storyFade;
}

} // namespace Cuv
