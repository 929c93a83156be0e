// CuvLevel's HUD: the score bar and label, the target and expert feedback with its banners,
// the shift clock, the score floaters with their flying coins, and the angry-leave penalty.
#include "actors/Customer.h"
#include "app/Application.h"
#include "app/DataManager.h"
#include "core/Formatting.h"
#include "core/Random.h"
#include "customers/CustomerGroup.h"
#include "kitchen/Table.h"
#include "kitchen/Tray.h"
#include "level/CuvLevel.h"
#include "level/events/EventBar.h"
#include "media/ModifierParticles.h"
#include "media/ParticleEffect.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierFollow.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierScale.h"
#include "objects/iHintDialog.h"
#include "player/Player.h"
#include "scene/Dialog.h"
#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "sprites/Effects.h"
#include "sprites/PlaySound.h"
#include "sprites/ThresholdSprite.h"
#include "widgets/Label.h"
#include "widgets/LabelLetters.h"
#include "widgets/WidgetHost.h"
#include "window/GameWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// The clock starts to warn over the last 15 % of the shift.
constexpr float kClockWarnShare = 0.85f;
// Between the caption's right end and the score: about a space of the HUD's font.
constexpr float kScoreLabelGap = 6.0f;
// The coin's own scale steps in flyCoin add up to the same span: 120 ms growing, 480 ms waiting
// and 400 ms shrinking make 1000 ms. Change one side and the coin goes before it lands, or stays
// after it.
constexpr int kCoinFlightMs = 1000;
constexpr int kCountUpStepMs = 20;
// A gain counts up point by point; past this many points it counts up in equal larger parts, so
// that a script's huge amount (an infinity arrives as the largest int) cannot queue billions of
// steps.
constexpr int kCountUpMaxSteps = 500;

// Divides rounding up, so the number of parts stays within the limit: 500 gives parts of 1, 501
// gives parts of 2 (251 steps, the last one smaller), and the largest int gives 4294968 in 500
// steps. The long long argument leaves room for the addition before the division. Zero gives 1,
// but the callers' loops then do not run.
int countUpPart(long long magnitude)
{
    return magnitude <= kCountUpMaxSteps
               ? 1
               : static_cast<int>((magnitude + kCountUpMaxSteps - 1) / kCountUpMaxSteps);
}

// The sign is taken off before grouping and put back in front. The negation happens in long long
// because the lowest int has no positive int; its magnitude, 2147483648, still fits uint32_t.
utf8string grouped(int n)
{
    const utf8string digits = Ovra::groupDigits(static_cast<uint32_t>(n < 0 ? -static_cast<long long>(n) : n),
                                                Ovra::getNumberSymbol("CTEXT_DIGIT_GROUPING_SYMBOL"));
    return n < 0 ? utf8string("-") + digits : digits;
}

const Ovra::DataManager* dataManager()
{
    return Ovra::theApplication ? Ovra::theApplication->getDataManager().get() : nullptr;
}

// Without a data manager this gives an empty string, so callers need no check of their own before
// they format or show the text.
utf8string gameText(const utf8string& key)
{
    const Ovra::DataManager* data = dataManager();
    return data ? data->getText(key) : utf8string();
}

// Null both when no node has the name and when the node is of another class, so a HUD script that
// leaves out a part or gives it the wrong class just switches off the code that needs it. Each
// user of a part has to check it for null.
template <typename T> SmartPtr<T> hudPart(const CuvLevel& level, const char* name)
{
    return SmartPtr<T>(dynamic_cast<T*>(level.findChild(name, true)));
}

Ovra::Scene* currentScene()
{
    Ovra::SceneManager* manager = Ovra::SceneManager::active();
    return manager ? manager->getCurrentScene() : nullptr;
}

// Falls back to the origin when there is no window, so a banner can still be built then.
Ovra::PointF unitCentre()
{
    const Ovra::GameWindow* window = Ovra::hostWindow();
    return window ? Ovra::PointF{window->getUnitWidth() * 0.5f, window->getUnitHeight() * 0.5f}
                  : Ovra::PointF{0.0f, 0.0f};
}

// a / b, or the fallback when the span is empty (an expert score below 10 makes the maximum
// equal to it).
double share(double a, double b, double fallback)
{
    return b > 0 ? a / b : fallback;
}

// One row per way of crossing a mark: the banner's image, the name given to its animation group,
// how long it stands between fade-in and fade-out, and its optional particles.
struct Crossing
{
    const char* image;
    const char* group;
    int holdMs;
    const char* daisies; // effect of "DAISIES" after the fade-in, null for none
};

// The order is fixed: announceScoreCrossing is called with the row's index, takes rows 0 and 1 as
// gains and the rest as losses, and row 0 as the expert mark. A new row has to respect that split.
constexpr Crossing kCrossings[] = {
    {"EXPERT_REACHED", "expert reached", 2000, "expert_reached"},
    {"TARGET_REACHED", "target reached", 2000, "target_reached"},
    {"TARGET_LOST", "target lost", 1000, nullptr},
    {"EXPERT_LOST", "expert lost", 1000, nullptr},
};

} // namespace

// Replaces the first %d or %i of a text with the amount, without handing the text itself to
// printf. Other directives pass through as plain characters, so "%s left %d" with -5 gives "%s
// left -5" and no absent argument is read. A space counts as a flag, so a literal percent sign
// before a word is best written as %%.
utf8string formatAmountTemplate(const utf8string& text, int amount)
{
    const std::string& in = text.bytes();
    std::string out;
    bool used = false;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 1 < in.size() && in[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Runs past the flags and then the width; j ends on the conversion letter, or on the
        // text's end for a trailing percent sign. A precision is not accepted: the dot ends the
        // scan and the directive is copied as text.
        size_t j = i + 1;
        while (j < in.size() && std::string("-+ #0").find(in[j]) != std::string::npos)
            ++j;
        while (j < in.size() && in[j] >= '0' && in[j] <= '9')
            ++j;
        if (!used && j < in.size() && (in[j] == 'd' || in[j] == 'i')) {
            // The flags and width keep their printf meaning; only the one int is passed.
            const std::string spec = in.substr(i, j - i) + 'd';
            // A width in the text can ask for more than the buffer holds; snprintf then cuts the
            // result at 63 characters.
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, spec.c_str(), amount);
            out += buffer;
            used = true;
            i = j;
            continue;
        }
        // Just the percent sign is copied here. The loop goes on with the character after it, so
        // the flags, width and letter of a directive left alone follow as ordinary text.
        out += '%';
    }
    return utf8string(out);
}

// Builds the HUD through the base class, then looks up its parts by name in the level's whole tree
// and keeps them in members. Without a HUD those members are not assigned here. The two refreshes
// at the end check each part they use, so they can run in either case.
SmartPtr<Ovra::Sprite> CuvLevel::createHud(const LuaVar& description)
{
    SmartPtr<Ovra::Sprite> hud = Level::createHud(description);
    // The event bar is looked for even without a HUD: a level may bring its own.
    m_eventBar = hudPart<EventBar>(*this, "EVENTBAR");
    // The global is written also when no bar was found, which sets it to nil; otherwise scripts
    // would go on using the bar of an earlier HUD.
    if (Ovra::LuaState* state = getLuaObject().getState())
        state->getGlobal("eventBar") = m_eventBar ? m_eventBar->getLuaObject() : LuaVar(state);
    if (hud) {
        m_scoreValueLabel = hudPart<Ovra::Label>(*this, "SCORE_VALUE");
        if (m_scoreValueLabel)
            m_scoreValueLabel->setText(grouped(0));
        m_scoreTextLabel = hudPart<Ovra::Label>(*this, "SCORE_TEXT");
        m_targetScoreLabel = hudPart<Ovra::Label>(*this, "TARGET_SCORE");
        m_expertScoreLabel = hudPart<Ovra::Label>(*this, "EXPERT_SCORE");
        m_targetIndicator = hudPart<Ovra::Sprite>(*this, "TARGET_INDICATOR");
        m_expertIndicator = hudPart<Ovra::Sprite>(*this, "EXPERT_INDICATOR");
        m_scoreBar = hudPart<Ovra::Sprite>(*this, "SCORE_BAR");
        m_clockFrame = hudPart<Ovra::Sprite>(*this, "CLOCK_FRAME");
        m_clockPointer = hudPart<Ovra::Sprite>(*this, "CLOCK_POINTER");
        // This part must be a ThresholdSprite, since updateClock drives its progress and swaps its
        // threshold image. A plain sprite of this name binds as null and the whole clock stands
        // still.
        m_clockRing = hudPart<ThresholdSprite>(*this, "CLOCK_RING");
        m_tray = hudPart<Tray>(*this, "TRAY");
    }
    updateScoreDisplay();
    updateClock();
    return hud;
}

// Works on both marks and both labels together: if one of them or the bar is absent, nothing
// changes. It reads the three scores as they are now, so it has to be called again after they
// change.
void CuvLevel::initScoreIndicators()
{
    if (!m_scoreBar || !m_targetIndicator || !m_targetScoreLabel || !m_expertIndicator || !m_expertScoreLabel)
        return;
    const bool shown = m_targetScore != 0 && m_expertScore != 0 && m_maximumScore != 0;
    m_targetIndicator->setVisible(shown);
    m_expertIndicator->setVisible(shown);
    m_targetScoreLabel->setVisible(shown);
    m_expertScoreLabel->setVisible(shown);
    if (shown) {
        m_targetScoreLabel->setText(grouped(m_targetScore));
        m_expertScoreLabel->setText(grouped(m_expertScore));
    }
}

// Clips the bar to the score and refreshes the label. The booked value picks the segment, while
// the shown value, which lags during a count-up, sets the place within it. With marks at 1/4 and
// 3/4 of a 200 wide bar, target 100, expert 200, value 120 and 90 shown, the fill is 0.25 - 0.1 *
// 0.5 = 0.2, or 40 units.
void CuvLevel::updateScoreDisplay()
{
    if (m_scoreBar && m_targetIndicator && m_expertIndicator && m_maximumScore > 0) {
        const Ovra::PointF topLeft = m_scoreBar->getTopLeft();
        const float width = m_scoreBar->getWidth();
        // The segments' ends come from where the marks stand on the bar, not from the scores'
        // ratio, so moving a mark in the HUD script also moves the fill. A bar without width gives
        // 0 instead of a division by zero.
        const double tFrac = width > 0 ? (m_targetIndicator->getX() - topLeft.x) / width : 0.0;
        const double eFrac = width > 0 ? (m_expertIndicator->getX() - topLeft.x) / width : 0.0;
        const double v = m_score.value;
        const double d = m_score.displayed;
        double fill;
        if (v < m_targetScore)
            fill = share(d, m_targetScore, 0.0) * tFrac;
        else if (v < m_expertScore)
            fill = tFrac + share(d - m_targetScore, m_expertScore - m_targetScore, 1.0) * (eFrac - tFrac);
        else
            fill = eFrac + share(d - m_expertScore, m_maximumScore - m_expertScore, 1.0) * (1.0 - eFrac);
        // The fill is not capped: a score of 400 with a maximum of 300 in the layout above gives
        // 0.75 + 2 * 0.25 = 1.25, a clip 250 wide on a bar of 200. flyCoin therefore limits the
        // width it reads back from this clip.
        m_scoreBar->setClipRect(
            Ovra::RectF{topLeft.x, topLeft.y, static_cast<float>(width * fill), m_scoreBar->getHeight()});
    }
    if (m_scoreValueLabel) {
        m_scoreValueLabel->setText(grouped(m_score.displayed));
        // The number is placed anew at each refresh from the caption's scaled width, so it follows
        // a caption of another length or scale.
        if (m_scoreTextLabel)
            m_scoreValueLabel->setX(m_scoreTextLabel->getTopLeft().x +
                                    m_scoreTextLabel->getWidth() * m_scoreTextLabel->getScaleX() +
                                    kScoreLabelGap);
    }
    updateScoreFeedback();
}

// The frames of the two marks remember what has been announced: frame 1 means reached. Comparing
// them with the booked value finds a crossing once, on the first refresh after it. The booked
// value is used, so the banner does not wait for the label to finish counting.
void CuvLevel::updateScoreFeedback()
{
    Ovra::Scene* scene = currentScene();
    // Returning before the frames are set matters: a crossing made while this dialog exists stays
    // unannounced and is found again on the first refresh after it has gone.
    if ((scene && scene->findDialog("shift_close")) || !m_isGamePlayLevel || m_targetScore <= 0 ||
        !m_targetIndicator || !m_expertIndicator)
        return;
    const bool target = m_score.value >= m_targetScore;
    const bool expert = m_score.value >= m_expertScore;
    const bool t1 = m_targetIndicator->getCurrentFrame() == 1;
    const bool e1 = m_expertIndicator->getCurrentFrame() == 1;
    // At most one banner comes per refresh, and the order decides which: a jump past both marks
    // announces the expert one, a fall below both the loss of the target. Both frames are set
    // below, so the skipped crossing is not announced later.
    if (expert && !e1)
        announceScoreCrossing(0);
    else if (target && !t1)
        announceScoreCrossing(1);
    else if (!target && t1)
        announceScoreCrossing(2);
    else if (!expert && e1)
        announceScoreCrossing(3);
    m_targetIndicator->setFrame(target ? 1 : 0);
    m_expertIndicator->setFrame(expert ? 1 : 0);
}

// Shows the banner of one table row, and for a gain also particles at the mark and its own sound.
// The row is used as an index without a check, and rows 0 and 1 need both marks bound, which
// updateScoreFeedback has made sure of.
void CuvLevel::announceScoreCrossing(int row)
{
    const Crossing& c = kCrossings[row];
    const Ovra::PointF centre = unitCentre();
    const SmartPtr<Ovra::Sprite> banner(new Ovra::Sprite(centre.x, centre.y, Ovra::hostImage(c.image)));
    banner->setAnchorAlignment(4);
    banner->setAlpha(0.0f);
    Layer* top = getTopLayer();
    // The banner becomes a sibling in front of the top layer, so it covers all of the level's
    // layers. That needs the layer to have a parent.
    if (top && top->getParent())
        Ovra::GameNode::moveInFrontOf(banner.get(), top);
    const SmartPtr<Ovra::GameNode> client(banner.get());

    const Ovra::ModifierPtr group = Ovra::addSceneAnimationGroup(c.group);
    // The cursor moves on to each modifier added, so the next one starts when that one ends, while
    // also() runs a second one beside it. A lost mark takes 400 + 1000 + 400 = 1800 ms this way.
    Ovra::ModifierPtr cursor = group;
    Ovra::Modifier::addAndAdvance(cursor, Ovra::makeModifierAlpha(client, 1.0f, 400))
        ->also(Ovra::ModifierScale::create(client, 0.0f, 1.0f, 1.0f, 1.0f, 400, Ovra::EasingStyle()));
    // If the particle library is not there, the cursor stays on the fade-in and the hold follows
    // it directly; the banner's course does not depend on the effect.
    if (c.daisies && top)
        if (std::shared_ptr<Ovra::ParticleLibrary> daisies = Ovra::hostParticle("DAISIES"))
            Ovra::Modifier::addAndAdvance(
                cursor, Ovra::ModifierParticles::create(SmartPtr<Ovra::GameNode>(top), daisies, c.daisies,
                                                        centre.x, centre.y, 0, 1));
    Ovra::Modifier::addAndAdvance(cursor, Ovra::makeModifierDelay(c.holdMs));
    Ovra::Modifier::addAndAdvance(cursor, Ovra::makeModifierAlpha(client, 0.0f, 400))
        ->also(Ovra::ModifierScale::create(client, 1.0f, 1.0f, 0.0f, 1.0f, 400, Ovra::EasingStyle()));
    Ovra::Modifier::addAndAdvance(cursor, Ovra::makeModifierObsolete(client));

    if (row <= 1) {
        Ovra::Sprite* indicator = row == 0 ? m_expertIndicator.get() : m_targetIndicator.get();
        // The sparkle at the mark has an unnamed group of its own, so it starts at once and does
        // not wait in the banner's chain.
        if (std::shared_ptr<Ovra::ParticleLibrary> dot = Ovra::hostParticle("dot"))
            Ovra::addSceneAnimationGroup(utf8string())
                ->add(Ovra::ModifierParticles::create(SmartPtr<Ovra::GameNode>(indicator), dot,
                                                      row == 0 ? "got_expert" : "got_target", 0.0f, 0.0f, 0,
                                                      1));
        // The banner's words say it once: a floating text of the same words from the mark
        // showed them twice at once, the floater drifting over the room below the HUD.
        playSound(row == 0 ? "SOUND_EXPERT_REACHED" : "SOUND_TARGET_REACHED", 1.0f, 0.0f, 1.0f);
    } else {
        playSound("SOUND_TARGET_LOST", 1.0f, 0.0f, 1.0f);
    }
}

// Sets ring, pointer and warning from the elapsed share of the shift. A shift of length zero
// counts as over. The pointer's share is capped at one full turn when time runs past the end.
void CuvLevel::updateClock()
{
    if (!m_clockRing || !m_clockFrame || !m_clockPointer)
        return;
    const float elapsed = m_elapsedTime;
    const float r = m_levelDuration == 0 ? 1.0f : elapsed / static_cast<float>(m_levelDuration);
    const float t = std::min(r, 1.0f);
    m_clockRing->setProgress(1.0f - r);
    m_clockPointer->setRotation(t * (2.0f * std::numbers::pi_v<float>));

    const float warnFrom = kClockWarnShare * static_cast<float>(m_levelDuration);
    const float span = static_cast<float>(m_levelDuration) - warnFrom;
    // Runs from 0 where the warning starts to 1 at the shift's end, and is negative before. At 900
    // of 1000 it is 50 / 150 = 0.33. A zero length would divide by zero, so it counts as the end:
    // red, without a blink.
    const float u = span == 0.0f ? 1.0f : (elapsed - warnFrom) / span;
    const SmartPtr<Ovra::GameNode> frame(m_clockFrame.get());
    if (u > 0.0f && u < 1.0f) {
        // The hold time shrinks from 1500 ms towards 100 ms as the end comes near; at 900 of 1000
        // it is 1033 ms.
        const int w = static_cast<int>(1500.0f - 1400.0f * u);
        // A running blink just gets new hold times. Making it anew on each update would restart it
        // each time, and the frame would not get to blink.
        if (m_clockBlink) {
            m_clockBlink->setHoldRanges({w, w}, {w, w});
        } else {
            // The old modifiers have to go before the new ones are added, since this call clears
            // everything on the frame, the new blink included.
            Ovra::GameNode::removeAllModifiers(m_clockFrame.get());
            makeModifierVariableBlink(m_clockBlink, m_clockFrame.get(), 1.0f, 0.0f, {0, 0}, {0, 0}, {w, w},
                                      {w, w});
            Ovra::addSceneAnimationGroup(utf8string())
                ->add(Ovra::makeModifierAlpha(frame, 1.0f, 100))
                ->add(m_clockBlink);
        }
    } else if (m_clockBlink) {
        // The blink may stop while the frame is faded, so a short fade brings it back to full.
        // Resetting the pointer lets a later warning start a new blink.
        Ovra::GameNode::removeAllModifiers(m_clockFrame.get());
        m_clockBlink.reset();
        Ovra::addSceneAnimationGroup(utf8string())->add(Ovra::makeModifierAlpha(frame, 1.0f, 100));
    }
    const int red = u >= 0.0f ? 1 : 0;
    // The ring's tag holds which image is set, so the image is fetched when the colour changes and
    // not on each update.
    if (red != m_clockRing->getTag()) {
        m_clockRing->setTag(red);
        m_clockRing->setThresholdImage(
            Ovra::hostImage(red ? "CLOCK_RING_RED:gamescene" : "CLOCK_RING:gamescene"));
    }
}

// Books an amount and plays its feedback. The booked value changes at once in any case; a gain
// that is not immediate raises the shown value later, step by step, with a coin. Losses and
// immediate amounts show at once. The delay holds back the coin alone, not the count-up. Zero
// plays the negative sound and books nothing.
void CuvLevel::showScoreFloater(int amount, float x, float y, bool immediate, int delay)
{
    if (immediate) {
        playSound("SOUND_FLOATER_POSITIVE_1:sound", 1.0f, 0.0f, 1.0f);
    } else {
        const std::shared_ptr<Ovra::ModifierGroup> countUp = Ovra::addSceneAnimationGroup(utf8string());
        if (amount <= 0) {
            playSound("SOUND_FLOATER_NEGATIVE_1:sound", 1.0f, 0.0f, 1.0f);
        } else {
            if (m_scoreBar && m_scoreBar->getParent())
                flyCoin(x, y, delay);
            // The queued steps can run for nearly ten seconds (499 * 20 ms), so each holds a
            // reference that keeps the level alive until it has run.
            const SmartPtr<Level> self(this);
            const int part = countUpPart(amount);
            int i = 0;
            for (long long left = amount; left > 0; left -= part, ++i) {
                const int shown = static_cast<int>(std::min<long long>(part, left));
                // The delays all start together in the group, so each is measured from now: step i
                // fires at i * 20 ms, the first one right away.
                countUp->add(Ovra::makeModifierDelay(kCountUpStepMs * i))
                    ->add(Ovra::makeModifierFunction([self, shown] { self->addDisplayedScore(shown); }));
            }
        }
    }
    // Widened before the absolute value is taken, because the lowest int cannot be negated as an
    // int.
    const long long magnitude = std::llabs(static_cast<long long>(amount));
    const int sign = amount < 0 ? -1 : 1;
    const int part = countUpPart(magnitude);
    const bool showNow = immediate || amount < 0;
    // Books the amount in the same parts that the queued steps show, so both sides add up to the
    // same sum. The last part takes just what is left.
    for (long long left = magnitude; left > 0; left -= part)
        addScore(sign * static_cast<int>(std::min<long long>(part, left)), showNow);
}

// Sends a coin with a particle trail from a point to the end of the bar's fill. The bar must exist
// and have a parent; showScoreFloater checks both before calling.
void CuvLevel::flyCoin(float x, float y, int delay)
{
    const SmartPtr<Ovra::Sprite> coin(new Ovra::Sprite(x, y, Ovra::hostImage("ROTATE_COIN:default")));
    coin->setAnchorAlignment(4);
    coin->setScale(0.0f);
    SmartPtr<Ovra::ParticleEffect> trail(new Ovra::ParticleEffect(Ovra::hostParticle("dot"), "expert_score"));
    trail->setX(x);
    trail->setY(y);
    trail->setEmitterLocation(x, y);

    // The coin lands just past the bar's filled end; the flight follows the bar on the screen.
    float dx = 10.0f;
    if (const std::shared_ptr<Ovra::ClipShape>& clip = m_scoreBar->getClipShape(); clip && clip->shape())
        dx = clip->shape()->width + 10.0f;
    // Keeps the landing point on the bar when the fill is almost full or reaches past it. A fill
    // of 40 lands at 50; one of 250 on a bar of 200 lands at 200.
    dx = std::min(dx, m_scoreBar->getWidth());
    const Ovra::PointF target{dx, 0.5f * m_scoreBar->getHeight()};
    // The arc: 2 t (1 - t) (0, h) on top of the straight line, up 300.5 to 400 at the middle.
    const float h = static_cast<float>(Ovra::getGlobalRandom()->getInt(0, 200) - 800);
    const Ovra::PointF bend{0.0f, h};
    const Ovra::PointF start{x, y};

    const SmartPtr<Ovra::GameNode> coinNode(coin.get());
    const SmartPtr<Ovra::GameNode> trailNode(trail.get());
    // The trail stays where it is; its emission point flies with the coin.
    const std::shared_ptr<Ovra::ModifierFollow> trailFlight =
        Ovra::makeModifierFollow(trailNode, m_scoreBar.get(), start, bend, target, bend, kCoinFlightMs);
    // With this setter the follow modifier moves the emission point instead of the node, so
    // particles already out stay where they were emitted.
    trailFlight->setLocationSetter(&Ovra::ParticleEffect::setEmitterLocation);
    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup("Coins fly");
    const Ovra::ModifierPtr wait = group->add(Ovra::makeModifierDelay(delay));
    // Kept in a variable because the rest of the coin's life hangs on its end, while the flight
    // and the trail run beside it.
    const Ovra::ModifierPtr grow = Ovra::makeModifierScale(coinNode, 1.5f, 120);
    wait->add(Ovra::makeModifierFunction([] { playSound("SOUND_COINSTOBAR:sound", 1.0f, 0.0f, 1.0f); }))
        ->also(Ovra::makeModifierFollow(coinNode, m_scoreBar.get(), start, bend, target, bend, kCoinFlightMs))
        ->also(trailFlight)
        ->also(Ovra::ModifierFrame::create(coin, 10, 10, 0))
        ->also(Ovra::makeModifierFunction([trail] { trail->play(); }))
        ->also(grow);
    // The coin is dropped as the flight ends. At the same moment the trail just stops emitting, so
    // it is not cut off together with the coin.
    grow->add(Ovra::makeModifierDelay(480))
        ->add(Ovra::makeModifierScale(coinNode, 0.3f, 400))
        ->add(Ovra::makeModifierObsolete(coinNode))
        ->also(Ovra::makeModifierFunction([trail] { trail->setEmitting(false); }));

    // The order counts: the trail goes in front of the bar first, then the coin in front of the
    // trail, which leaves them as bar, trail, coin.
    Ovra::GameNode::moveInFrontOf(trail.get(), m_scoreBar.get());
    Ovra::GameNode::moveInFrontOf(coin.get(), trail.get());
}

// Books the penalty and shows its text, but just for a negative amount and a given group; a zero
// or positive value leaves the score alone. The angry sound plays in all cases.
void CuvLevel::onAngryCustomerLeaves(CustomerGroup* group)
{
    const int money = calcValueI("moneyAngryCustomerLeaves", 0, nullptr);
    if (money < 0 && group) {
        const utf8string text = formatAmountTemplate(gameText("TEXT_MONEY_ANGRY_CUSTOMER_LEAVES"), money);
        Ovra::PointF at{0.0f, 0.0f};
        if (Customer* main = group->getMain())
            at = main->getFloaterWorldPosition();
        // The table's place wins over the main customer's when the group has one. With neither,
        // the floater starts at the origin.
        if (Table* table = group->getTable())
            at = table->getFloaterWorldPosition();
        showScoreFloater(money, at.x, at.y, false, 0);
        if (getFloaterLayer())
            Effects::spriteLabelFloater(getFloaterLayer(), text, at.x, at.y, money, 0);
    }
    playSound("SOUND_CUSTOMER_LEAVES_ANGRY", 1.0f, 0.0f, 1.0f);
}

// Opens the hint window for "eventHint" and then passes each trigger, this one too, on to the base
// class. The result is false whatever the base class returns.
bool CuvLevel::handleTrigger(const utf8string& name, const LuaVar& data)
{
    if (name == "eventHint") {
        const LuaVar given = data.isTable() ? data["name"].toLuaVar() : LuaVar();
        utf8string id = given.isString() ? given.toString() : utf8string();
        // Without a usable name the id is built from the player's place: room 1 and shift 2 give
        // "EVENT12", and no player gives "EVENT00".
        if (id.empty()) {
            const Player* player = Player::getCurrent();
            id = utf8string("EVENT") + Ovra::intToString(player ? player->getCurrentRoom() : 0) +
                 Ovra::intToString(player ? player->getCurrentShift() : 0);
        }
        const Ovra::DataManager* data = dataManager();
        Ovra::Scene* scene = currentScene();
        // An id without a text opens nothing, so a shift that has no event text needs no special
        // case in the scripts.
        if (data && scene && data->hasText(id)) {
            Ovra::SmartPtr<Ovra::Dialog> dialog = scene->findDialog("hint");
            iHintDialog* hint = dynamic_cast<iHintDialog*>(dialog.get());
            // A hint window the scene already has is filled again instead of a second one being
            // made. A new one is kept just when it really is a hint dialog.
            if (!hint) {
                Ovra::Dialog* made = scene->createDialog("hint");
                hint = dynamic_cast<iHintDialog*>(made);
                dialog = Ovra::SmartPtr<Ovra::Dialog>(hint ? made : nullptr);
            }
            if (hint) {
                hint->setHintId(id);
                // Overrides what the dialog's script says, so the game is not blocked while the
                // hint is open.
                dialog->modal = false;
                if (Ovra::Label* header = hint->getHeaderLabel())
                    header->setText(data->getText("EVENT"));
                hint->setHintText(data->getText(id));
                hint->placeAt(0.0f, 0.0f, iHintDialog::TipNone);
                scene->openDialog(dialog);
                playSound("SOUND_HINT_OPEN:sound", 1.0f, 0.0f, 1.0f);
            }
        }
    }
    Level::handleTrigger(name, data);
    return false;
}

} // namespace Cuv
