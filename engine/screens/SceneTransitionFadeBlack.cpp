// The fade through black with its loading screen.
#include "screens/SceneTransitionFadeBlack.h"

#include "lua/LuaClass.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierGroup.h"
#include "scene/SceneHost.h"
#include "screens/SceneManager.h"
#include "screens/TransitionHost.h"
#include "widgets/Label.h"
#include "widgets/ModifierTextDots.h"
#include "window/GameWindow.h"

namespace Ovra {

namespace {

// How long the loading label takes to appear once its delay has run out.
constexpr int kLabelFadeInMs = 300;
// What a frame spent waiting for the loader gives back to the machine.
constexpr int kWaitSleepMs = 10;

} // namespace

// The factory's own manager wins; otherwise the active one is looked up at each call, so
// transitions from one factory can belong to different managers.
SmartPtr<iRefCountImpl> SceneTransitionFadeBlack::_Factory::create(const LuaVar& desc)
{
    SmartPtr<SceneTransitionFadeBlack> transition(
        new SceneTransitionFadeBlack(m_sceneManager ? m_sceneManager : SceneManager::active()));
    transition->setup(desc);
    // The returned pointer takes its own reference before the local one is released, so the object
    // survives the hand-over.
    return SmartPtr<iRefCountImpl>(transition.get());
}

SceneTransitionFadeBlack::SceneTransitionFadeBlack(SceneManager* sceneManager) : SceneTransition(sceneManager)
{
    setColor(Color::Black);
    setAlpha(0.0f);
    // Without a window the size is left alone and the fades still run.
    if (const GameWindow* window = hostWindow())
        Sprite::setSize(window->getUnitWidth(), window->getUnitHeight());
    setDrawStyle(DrawColor);
}

void SceneTransitionFadeBlack::setup(const LuaVar& desc)
{
    SceneTransition::setup(desc);
    if (!desc.isTable())
        return;
    // A key that is missing or not a number leaves the default. Negative numbers are kept:
    // showTime = -5 stays -5 and counts as already elapsed.
    desc.readInt("time", m_time);
    desc.readInt("showDelay", m_showDelay);
    desc.readInt("showTime", m_showTime);
}

void SceneTransitionFadeBlack::runFade(const std::shared_ptr<ModifierAlpha>& fade,
                                       void (SceneTransitionFadeBlack::*then)())
{
    ModifierPtr cursor = addAnimationGroup(this, utf8string());
    // Moving the cursor past the fade queues the step behind it instead of beside it.
    Modifier::addAndAdvance(cursor, fade);
    if (!then)
        return;
    WeakRef<SceneTransitionFadeBlack> self(this);
    Modifier::addAndAdvance(cursor, ModifierFunction::create(
                                        [self, then] {
                                            // The locked reference keeps the transition alive
                                            // until its step returns.
                                            if (const SmartPtr<SceneTransitionFadeBlack> live = self.lock())
                                                (live.get()->*then)();
                                        },
                                        SmartPtr<GameNode>(this)));
}

Label* SceneTransitionFadeBlack::getLoadingLabel() const
{
    return m_loadingLabel.get();
}

Sprite* SceneTransitionFadeBlack::findLoadingSprite() const
{
    // A node of that name that is no sprite gives null, just like a missing one.
    return dynamic_cast<Sprite*>(findChild("LOADING_SPRITE", true));
}

void SceneTransitionFadeBlack::onActivate()
{
    const SmartPtr<GameNode> self(this);
    runFade(makeModifierAlpha(self, 1.0f, m_time), &SceneTransitionFadeBlack::onFadedToBlack);
    if (Scene* source = getSource())
        source->setVisible(true);

    m_loadingLabel = dynamic_cast<Label*>(findChild("LOADING_LABEL", true));
    if (Label* label = m_loadingLabel.get()) {
        const SmartPtr<Label> held(label);
        addAnimationGroup(this, utf8string())->add(ModifierTextDots::create(held, label->getText()));
        // Without a delay tick never starts the fade-in, so the label must keep its own alpha here
        // or it would stay invisible.
        if (m_showDelay > 0)
            label->setAlpha(0.0f);
        GameNode::linkAsLastChild(label, this);
    }
    if (Sprite* sprite = findLoadingSprite()) {
        sprite->setAlpha(0.0f);
        runFade(makeModifierAlpha(SmartPtr<GameNode>(sprite), 1.0f, m_time), nullptr);
        GameNode::linkAsLastChild(sprite, this);
    }
}

void SceneTransitionFadeBlack::tick(int elapsedMs)
{
    if (m_phase == PhaseFadingToBlack) {
        // Nothing may hide the source while the screen darkens over it.
        if (Scene* source = getSource())
            source->setVisible(true);
        return;
    }
    if (m_phase != PhaseBlack)
        return;
    Label* label = m_loadingLabel.get();
    if (label) {
        // The frame that ends the delay does not count towards the show time. With 16 ms frames,
        // 1000 ends at -8 in the 63rd black frame; 1500 then takes 94 more, so the black ends in
        // the 157th.
        if (m_showDelay > 0) {
            m_showDelay -= elapsedMs;
            if (m_showDelay <= 0)
                runFade(makeModifierAlpha(SmartPtr<GameNode>(label), 0.0f, 1.0f, kLabelFadeInMs), nullptr);
        } else {
            m_showTime -= elapsedMs;
        }
    }
    // Checked after the counters, so the label's time also runs while loading. Without waiting,
    // the loader is not asked.
    if (getWait() && !transitionLoadingDone()) {
        transitionSleep(kWaitSleepMs);
        return;
    }
    // Loading that ends before the label is due never shows it; once shown, it stays up for
    // its minimum time.
    if (label && m_showDelay <= 0 && m_showTime > 0)
        return;
    // Set first, so that later ticks return early and the fade from black starts only once.
    m_phase = PhaseFadingFromBlack;
    fadeFromBlack();
}

void SceneTransitionFadeBlack::onFadedToBlack()
{
    // Done at full black, where the source's disappearance cannot be seen.
    clearSourceAway();
    m_phase = PhaseBlack;
}

void SceneTransitionFadeBlack::fadeFromBlack()
{
    // Runs before the target is built, so this pass cannot touch what show creates.
    unloadIfAsked();
    // Built now, while the screen is black; the manager activates it once the black is gone.
    const SmartPtr<Scene> target(getTarget());
    // A lost target is skipped, but the black still fades and finish still follows.
    if (target)
        target->show();
    runFade(makeModifierAlpha(SmartPtr<GameNode>(this), 1.0f, 0.0f, m_time),
            &SceneTransitionFadeBlack::finish);
    if (Scene* source = getSource())
        source->setVisible(false);
    if (target)
        target->setVisible(true);
    // Starting from the current alpha keeps a label whose delay never ran out at 0 instead of
    // flashing it up.
    if (Label* label = m_loadingLabel.get())
        runFade(makeModifierAlpha(SmartPtr<GameNode>(label), label->getAlpha(), 0.0f, m_time), nullptr);
    // Integer division: 1000 gives 250, and a time below 4 gives 0.
    if (Sprite* sprite = findLoadingSprite())
        runFade(makeModifierAlpha(SmartPtr<GameNode>(sprite), 0.0f, m_time / 4), nullptr);
}

void SceneTransitionFadeBlack::registerLuaClass(LuaState* state)
{
    // The parent class must exist before the class below it is created.
    if (!hasLuaClass("SceneTransition", state))
        SceneTransition::registerLuaClass(state);
    createLuaClass("SceneTransitionFadeBlack", state, "SceneTransition");
}

} // namespace Ovra
