// IngredientButton: construction, the state cycle, the frame (hint countdown, state timer,
// restock), the frame choice, drawing and the hit test, and the ingredients its script lists.
#include "kitchen/IngredientButton.h"

#include "kitchen/Tray.h"
#include "lua/LuaCall.h"
#include "lua/LuaTableRef.h"
#include "objects/HintManager.h"
#include "objects/iHintDialog.h"
#include "render/Quad.h"
#include "sprites/PlaySound.h"
#include "sprites/SoundPan.h"
#include "world/Level.h"
#include "world/iRestaurant.h"

#include <algorithm>
#include <cstring>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::utf8string;

// The button runs a four-state cycle on one timer, and stateNames follows the enum's order because
// states index into it. Each frame, tick passes the elapsed time to the hint countdown, the state
// timer and the restock. When the state timer runs out it goes through enterState, the same entry
// the constructor and scripts use, so callbacks, sounds and clickability stay in step with the
// state. The restock raises the stock and its displayed count, and chooseFrame and draw read the
// displayed count to pick or withhold the picture.
const char* const IngredientButton::stateNames[] = {"inactive", "prepare", "available", "decay", nullptr};

IngredientButton::IngredientButton()
{
    setLuaClass("IngredientButton");
    storeClickable(true);
    setPivotAlignment(4);
    // Runs during construction, so virtual calls made from here reach this class's overrides and
    // not those of a derived class. The description has not been applied yet; setup does that
    // later.
    enterState(Available);
    setIntroductionTextId("NEW_PRODUCT");
}

IngredientButton::~IngredientButton() = default;

void IngredientButton::setup(const Ovra::LuaVar& desc)
{
    Object::setup(desc);
    updateAppearance();
}

// ----- States ------------------------------------------------------------------------------

const char* IngredientButton::getStateName() const
{
    // enterState stores its argument unchecked, so this range test keeps the index inside the four
    // names. Index 4 would give the null terminator.
    return m_state >= 0 && m_state < StateCount ? stateNames[m_state] : "";
}

void IngredientButton::setStateByName(const Ovra::LuaVar& name)
{
    if (!name.isString())
        return;
    const utf8string text = name.toString();
    // An unknown name falls out of the loop and leaves the state and its timer untouched.
    for (int state = 0; state < StateCount; ++state)
        if (text == stateNames[state]) {
            enterState(state);
            return;
        }
}

int IngredientButton::durationOf(const char* key)
{
    return calcValueInt(key, 0);
}

utf8string IngredientButton::stringOf(const char* key) const
{
    // An empty result also means "no sound set", which enterState tests before it plays anything.
    const LuaTableRef entry(getLuaObject(), key);
    return entry.isString() ? entry.toString() : utf8string();
}

void IngredientButton::playSoundHere(const utf8string& name)
{
    playSound(name, 1.0f, calcSoundPan(getScreenLocation().x), 1.0f);
}

void IngredientButton::enterState(int state)
{
    // Stored before the callbacks run, so a script that reads the state inside one already sees
    // the new value.
    m_state = state;
    setVisible(true);
    // Clicks are withdrawn on every entry, and only the available case gives them back. The
    // appearance is refreshed only when the flag really changes.
    if (isClickable()) {
        storeClickable(false);
        updateAppearance();
    }
    m_stateTimer.setActive(true);

    // The loop, else the one-shot sound, of the state; a loop replaces any loop before it.
    const auto loopOrPlay = [this](const char* loopKey, const char* soundKey) {
        stopLoopSample();
        if (const utf8string loop = stringOf(loopKey); !loop.empty())
            loopSample(loop, 1.0f, 0.0f, 1.0f);
        else if (const utf8string sound = stringOf(soundKey); !sound.empty())
            playSoundHere(sound);
    };
    // Setting a duration keeps the time already gathered, so the reset is needed; without it the
    // previous state's time would count towards the new one.
    const auto restartTimer = [this](int duration, bool active) {
        m_stateTimer.setDuration(duration);
        m_stateTimer.reset();
        m_stateTimer.setActive(active);
    };

    switch (state) {
    case Inactive:
        setVisible(false);
        // With the timer stopped the cycle rests here until a state is set or the timer is
        // activated again.
        m_stateTimer.setActive(false);
        callHook("onDeactivate");
        stopLoopSample();
        break;
    case Prepare:
        // The timer always runs here. A duration of 0 ends the state on the next frame that the
        // timer is allowed to run, while a negative one never runs out.
        restartTimer(durationOf("prepareDuration"), true);
        callHook("onStartPreparing");
        loopOrPlay("prepareLoop", "prepareSound");
        break;
    case Available: {
        // A true preventClickable in the button's table leaves it unclickable for the whole state,
        // since clickability was taken away above.
        if (!LuaTableRef(getLuaObject(), "preventClickable").toBool() && !isClickable()) {
            storeClickable(true);
            updateAppearance();
        }
        const int delay = durationOf("decayDelay");
        // A delay of 0 or less switches the timer off, so the button stays available without
        // decaying.
        restartTimer(delay, delay > 0);
        callHook("onBecomeAvailable");
        stopLoopSample();
        if (const utf8string sound = stringOf("availableSound"); !sound.empty())
            playSoundHere(sound);
        break;
    }
    case Decay: {
        // This callback runs before the duration is read, unlike those of the prepare and
        // available states, whose timers are already restarted when theirs is called.
        callHook("onDecay");
        const int duration = durationOf("decayDuration");
        // Zero counts as a real duration here, unlike the decay delay: the state ends on the next
        // frame the timer runs. A negative value stops the timer and keeps the button decayed.
        restartTimer(duration, duration >= 0);
        loopOrPlay("decayLoop", "decaySound");
        break;
    }
    default:
        break;
    }
}

// ----- The frame ---------------------------------------------------------------------------

void IngredientButton::tick(int elapsedMs)
{
    Object::tick(elapsedMs);
    // Without a level, or while it holds its time, every clock here stands still.
    if (!currentLevel || !currentLevel->needsToAddLevelTime())
        return;
    // The countdown goes first because opening a hint restarts the state timer. In the other order
    // the button could decay in the very frame the hint was due.
    runHintCountdown(elapsedMs);
    runStateTimer(elapsedMs);
    runRestock(elapsedMs);
}

bool IngredientButton::isOnTrayStack() const
{
    // A missing level, restaurant or tray counts as not being on the stack, so it does not pause
    // the state timer.
    const iRestaurant* restaurant = currentLevel ? currentLevel->getRestaurant() : nullptr;
    const Tray* tray = restaurant ? restaurant->getTray() : nullptr;
    if (!tray)
        return false;
    const IngredientStack& stack = tray->getCurrentIngredients();
    return std::any_of(stack.begin(), stack.end(),
                       [this](const IngredientEntry& entry) { return entry.source.get() == this; });
}

void IngredientButton::runHintCountdown(int elapsedMs)
{
    // Zero or less means no countdown is set. Time counts only while the button is available, and
    // a countdown that has run out stays spent until a new value is set.
    if (m_decayTimerForHints <= 0 || m_state != Available)
        return;
    m_decayTimerForHints -= elapsedMs;
    // Looked at on this one frame only: work waiting on the button now means no hint, ever.
    if (m_decayTimerForHints > 0 || pendingWorkTaskCount() != 0)
        return;
    const utf8string ingredient = stringOf("ingredientName");
    // Both pieces must occur in the name. The countdown is used up even when they do not.
    if (!ingredient.contains("#cup#dough") || !ingredient.contains(".ready"))
        return;
    HintManager* hints = hintManager();
    if (!hints)
        return;
    if (!hints->openHint("CupcakeBurn", {0.0f, 0.0f}, this, this, HintManager::DefaultFlags,
                         iHintDialog::TipAuto, "hint", false))
        return;
    // The player gets half the decay delay again to act on the hint.
    const int half = durationOf("decayDelay") / 2;
    // Integer halving turns a delay of 9001 into 4500. If the half comes to 0, the timer is left
    // off, as on entering the available state with no delay.
    m_stateTimer.setDuration(half);
    m_stateTimer.reset();
    m_stateTimer.setActive(half > 0);
}

void IngredientButton::runStateTimer(int elapsedMs)
{
    // While paused, the status callback below is skipped as well as the clock.
    if (!m_stateTimer.isActive() || pendingWorkTaskCount() > 0 || isOnTrayStack())
        return;
    m_stateTimer.update(elapsedMs);
    // At most one state is passed per frame. With a duration of 1000, 990 gathered and 30 elapsed,
    // the next state is entered and the excess is not carried into it. The modulo leads from decay
    // (3) back to inactive (0).
    if (m_stateTimer.getDuration() >= 0 && m_stateTimer.getTime() >= m_stateTimer.getDuration())
        enterState((m_state + 1) % StateCount);
    // Called after a possible change of state, so the fraction then belongs to the new state's
    // timer.
    callHook("updateStatusObjects", m_stateTimer.fraction());
}

void IngredientButton::runRestock(int elapsedMs)
{
    if (!m_restockTimer.isActive() || m_restockTimer.getDuration() < 0)
        return;
    m_restockTimer.update(elapsedMs);
    const int interval = m_restockTimer.getDuration();
    const int gathered = m_restockTimer.getTime();
    // Also keeps a zero interval away from the division below.
    if (interval <= 0 || gathered < interval)
        return;
    // A unit for every whole interval strictly below the time gathered; the remainder lies
    // in (0, interval], so exactly one interval waits for the next frame.
    const int units = (gathered - 1) / interval;
    // With an interval of 1000, 2500 gathered gives 2 units and leaves 500, while exactly 2000
    // gives 1 unit and leaves 1000. The timer is settled before the loop, so the script callbacks
    // see the remainder.
    m_restockTimer.setTime(gathered - units * interval);
    // Units are added singly, so the script is told once per unit, after the stock has been raised
    // and before the display follows.
    for (int unit = 0; unit < units; ++unit) {
        m_stock.add(1);
        LuaTableRef(getLuaObject(), "onStockChange").callMethod();
        displayStockIncrease(1);
    }
}

// ----- Look and hit test -------------------------------------------------------------------

void IngredientButton::updateAppearance()
{
    Object::updateAppearance();
    chooseFrame();
}

void IngredientButton::chooseFrame()
{
    const int frames = getFrameCount();
    // With both flags off, the frame stays whatever was set from elsewhere.
    if (frames <= 1 || !(m_doButtonBehavior || m_matchStockFrame))
        return;
    // Rows of maxStock frames, one row per highlight state, indexed by the display stock
    // (from 1 when empty buttons are hidden).
    long long frame = m_doButtonBehavior ? getHighlightState() : 0;
    if (m_matchStockFrame && m_stock.bounded) {
        // With a maximum of 5, 3 displayed and highlight state 1, this gives 3 + 5 = 8, or 7 when
        // empty buttons are hidden and the row starts at one unit.
        frame = m_stock.displayed + frame * m_stock.maximum;
        if (m_hideWhenStockEmpty && m_stock.displayed > 0)
            --frame;
    }
    // The wide type keeps a large maximum from overflowing the product before it is capped at the
    // last frame.
    setFrame(static_cast<int>(std::min<long long>(frame, frames - 1)));
}

void IngredientButton::draw(Ovra::Graphics* graphics)
{
    // Tests the displayed count, which can trail the real stock while an animation is pending, so
    // the picture comes and goes with what the player sees.
    if (m_hideWhenStockEmpty && m_stock.bounded && m_stock.displayed <= 0)
        return;
    Object::draw(graphics);
}

bool IngredientButton::def_isInside(float x, float y)
{
    if (SpriteExt::def_isInside(x, y))
        return true;
    const std::shared_ptr<Ovra::Quad>& quad = getQuad();
    if (!quad)
        return false;
    // The picture's own coordinates, so the grown rectangle lies round the picture whatever
    // the anchor.
    Ovra::RectF area = quad->getBoundingRect();
    // Grows a local copy, so the quad's own rectangle keeps its size.
    area.inflate(8.0f, 8.0f);
    return area.contains(toLocal(x, y));
}

// ----- Stock and ingredients ---------------------------------------------------------------

bool IngredientButton::checkStock() const
{
    // Uses the real stock, not the displayed count, so units still waiting to be shown already
    // count.
    return !(m_stock.bounded && m_stock.value < 1);
}

Ovra::OvVector<utf8string> IngredientButton::listPossibleIngredients() const
{
    Ovra::OvVector<utf8string> names;
    const LuaTableRef method(getLuaObject(), "listPossibleIngredients");
    if (!method.toBool())
        return names;
    const Ovra::LuaVar listed = method.callMethod();
    if (!listed.isTable())
        return names;
    // Keys are dropped and duplicates kept; a value without a text form still takes its place as
    // an empty entry.
    for (auto it = listed.begin(); it != listed.end(); ++it)
        names.pushBack(it.value().toString());
    return names;
}

} // namespace Cuv
