// DayWon: the day-end screen's setup, layout and the one animation it builds from modifiers.
#include "frontend/DayWon.h"

#include <algorithm>
#include <cmath>

#include "app/Application.h"
#include "app/DataManager.h"
#include "core/DebugLog.h"
#include "core/Formatting.h"
#include "frontend/Checkbook.h"
#include "frontend/ClickHandler.h"
#include "frontend/FrontLookups.h"
#include "frontend/ShareLink.h"
#include "frontend/scenes/SceneGame.h"
#include "frontend/scenes/ShopScene.h"
#include "level/EndLevelInfo.h"
#include "lua/LuaClass.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"
#include "media/ModifierParticles.h"
#include "media/ModifierSound.h"
#include "media/ParticleEffect.h"
#include "media/SoundManager.h"
#include "modifiers/AnimTree.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierClipRect.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierFollow.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierHost.h"
#include "modifiers/ModifierLocationLine.h"
#include "modifiers/ModifierRotation.h"
#include "modifiers/ModifierScale.h"
#include "modifiers/ModifierVisible.h"
#include "net/DataGatherer.h"
#include "player/CuvPlayer.h"
#include "render/Graphics.h"
#include "resources/ResourceManager.h"
#include "scene/SceneHost.h"
#include "screens/SceneManager.h"
#include "sprites/Effects.h"
#include "sprites/PlaySound.h"
#include "widgets/Button.h"
#include "widgets/ModifierNumberSpinner.h"
#include "window/GameWindow.h"

namespace Cuv {

using Ovra::GameNode;
using Ovra::LuaVar;
using Ovra::ModifierPtr;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

constexpr int T0 = 520;
// The bar's clip, its marker, the spinning numbers and the star delays all use this one length, so
// they stay in step. A modifier given another length would drift away from the bar's edge.
constexpr int BarCountMs = 2600;
// Where the target star stands along the bar. dayEndFill returns exactly this for a score equal to
// the target, so the bar's edge stops on the star.
constexpr float TargetFraction = 0.65f;
constexpr float TwoPi = 6.2831853f;
// createAnimation registers its group under this name and finishAnimation looks it up by the same
// name to end it early.
const char* const GroupName = "DayWonGroup";
// How far above a reached star's centre the money paid for it starts, and how far it rises:
// its glyphs (18 high) stay between the score panel's header rule, 44 above the star's top (the
// stars are 40 high), and the marker riding the bar, 10 above it, so that both stay whole.
constexpr float kDecorationMoneyAbove = 41.0f;
constexpr float kDecorationMoneyRise = 10.0f;

// Paired with easeSquare as the in-curve, the blend comes out as exactly f squared.
float squareBlendOut(float x)
{
    return x * (2.0f - x);
}

// Progress is the square of the time: after half the duration a quarter of the way is covered, so
// the banner and the panel start gently and arrive fast.
Ovra::EasingStyle squaredTime()
{
    Ovra::EasingStyle style;
    style.inCurve = &Ovra::easeSquare;
    style.outCurve = &squareBlendOut;
    return style;
}

// A global that is missing or not a number counts as 0, so a star without a configured amount
// still plays and pays nothing.
int globalInt(const char* name)
{
    const LuaVar value = luaGlobal(name);
    return value.isNumber() ? Ovra::LuaIndexing::truncateToInt(value.toNumber()) : 0;
}

// Without an application or a data manager the key itself comes back, so labels still get some
// text.
utf8string text(const utf8string& key)
{
    const Ovra::DataManager* data =
        Ovra::theApplication ? Ovra::theApplication->getDataManager().get() : nullptr;
    return data ? data->getText(key) : key;
}

// False as well when there is no data manager; failTipId then falls back to the general tips.
bool hasText(const utf8string& key)
{
    const Ovra::DataManager* data =
        Ovra::theApplication ? Ovra::theApplication->getDataManager().get() : nullptr;
    return data && data->hasText(key);
}

// The moment after the count's start at which the bar's edge passes the fraction, plus 50 ms.
// F = 0 never gets there: such a star fires at the count's end.
int starDelay(float fraction, float fill)
{
    // Guards the division below. An empty bar gives 50 + 2600 = 2650 ms, just after the count.
    if (fill <= 0.0f)
        return 50 + BarCountMs;
    // Takes the bar's edge to move evenly. With the star at 0.65 and a fill of 0.8 the edge passes
    // after 2600 * 0.65 / 0.8 = 2112 ms, so the star fires at 2162. The cap keeps the quotient of
    // a tiny fill within the range of an int.
    return 50 + Ovra::LuaIndexing::truncateToInt(
                    std::min(static_cast<float>(BarCountMs) * fraction / fill, 1.0e6f));
}

// Runs over the bar's own duration, so that the number and the bar's edge arrive together.
std::shared_ptr<Ovra::ModifierNumberSpinner> spinner(Ovra::Label* label, int from, int to)
{
    auto spin = std::make_shared<Ovra::ModifierNumberSpinner>(from, to);
    spin->setDuration(BarCountMs);
    spin->setSpinMode(Ovra::ModifierNumberSpinner::ByFraction);
    spin->setNumberFormat(Ovra::ModifierNumberSpinner::Grouped);
    spin->setClient(node(label));
    return spin;
}

} // namespace

// Maps a score to the filled part of the bar in three pieces that meet at the stars. With target
// 1000, expert 2000 and barMax 2200 the expert star is at 0.909: a score of 500 fills 0.325, 1000
// fills 0.65, 1500 about 0.78 and 2000 again 0.909.
float dayEndFill(int score, int target, int expert, int barMax, float expertFraction)
{
    float fill = 1.0f;
    if (score <= target) {
        // A target of 0 or less would divide by zero or turn the sign, so it counts as a full bar.
        fill = target > 0 ? static_cast<float>(score) / static_cast<float>(target) * TargetFraction : 1.0f;
    } else if (score < expert) {
        // Here target < score < expert holds, so the divisor is above zero.
        fill = TargetFraction + static_cast<float>(score - target) / static_cast<float>(expert - target) *
                                    (expertFraction - TargetFraction);
    } else {
        // Beyond the expert mark the score is measured against the whole bar: 2200 of 2200 fills
        // it, and higher scores stay at 1.
        fill = barMax > 0 ? std::min(static_cast<float>(score) / static_cast<float>(barMax), 1.0f) : 1.0f;
    }
    // NaN is the one value unequal to itself. It has to be caught here because std::clamp would
    // hand it on: all its comparisons with NaN are false.
    if (!(fill == fill))
        return 1.0f;
    return std::clamp(fill, 0.0f, 1.0f);
}

DayWon::DayWon()
{
    // Has to be the name under which registerLuaClass creates the class.
    setLuaClass("DayWon");
}

DayWon::~DayWon() = default;

// Searches below the given parent, or below this screen without one. The result is null both for a
// missing node and for one of another type, and either case is logged. Callers therefore test each
// result and skip the steps that need it. The pointer does not own the node.
template <class T> T* DayWon::child(const char* name, GameNode* parent) const
{
    const GameNode* from = parent ? parent : this;
    T* found = dynamic_cast<T*>(from->findChild(name, true));
    if (!found)
        Ovra::debugLog("DayWon",
                       utf8string("the day-end screen has no \"") + name + "\": its steps are skipped");
    return found;
}

void DayWon::setup(const LuaVar& desc)
{
    // The base setup goes first, so that the lookups below see whatever children it builds from
    // the description.
    Sprite::setup(desc);
    m_wonText = SmartPtr<Ovra::Sprite>(child<Ovra::Sprite>("SPRITE_WON_TEXT"));
    m_scorebarBack = SmartPtr<Ovra::Sprite>(child<Ovra::Sprite>("SPRITE_SCOREBAR_BACK"));
    // The badge is looked for inside the bar's frame. Without the frame it stays null and the
    // badge steps are left out.
    if (m_scorebarBack)
        m_targetReachedBadge =
            SmartPtr<Ovra::Sprite>(child<Ovra::Sprite>("SPRITE_TARGET_REACHED", m_scorebarBack.get()));
    // The banner's resting height is kept because createAnimation moves the banner off the top and
    // slides it back to this value.
    m_wonTextY = m_wonText ? m_wonText->getY() : 0.0f;
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    m_moneyLoop = SmartPtr<Ovra::SoundNode>(
        new Ovra::SoundNode(resources ? resources->getSound("SOUND_END_LEVEL_MONEY_LOOP:sound") : nullptr));
    m_failTip = SmartPtr<Ovra::Label>(child<Ovra::Label>("LABEL_DAY_FAILED_TIP"));
    // Hidden until showResult finds a failed day. onMoneyCounted goes by visibility to choose the
    // tip it fades in.
    if (m_failTip)
        m_failTip->setVisible(false);
    // Holds a reference to the new object until adoptChild has taken it into the tree.
    SmartPtr<Ovra::iRefCountImpl> made;
    if (Ovra::theApplication && Ovra::theApplication->getDataManager())
        made = Ovra::theApplication->getDataManager()->createFromBlueprint("checkbook");
    // The node is adopted whatever its type. If it is no Checkbook, m_checkbook is null and the
    // money steps do nothing.
    if (auto* made_node = dynamic_cast<GameNode*>(made.get())) {
        m_checkbook = SmartPtr<Checkbook>(dynamic_cast<Checkbook*>(made_node));
        adoptChild(made_node);
    }
}

// Paints a black veil over the window behind the screen's children, without drawing the sprite's
// own image.
void DayWon::draw(Ovra::Graphics* graphics)
{
    if (!graphics)
        return;
    // The whole visible area in game units, drawn at the window's scale alone, wherever the
    // screen itself stands.
    const Ovra::GameWindow* window = Ovra::hostWindow();
    // Without a window the viewport's own size is used at scale 1.
    float scale = 1.0f;
    float width = graphics->getViewport().width;
    float height = graphics->getViewport().height;
    if (window) {
        scale = window->getPixelsPerUnit();
        width = window->getUnitWidth();
        height = window->getUnitHeight();
    }
    // The screen's alpha is multiplied in by hand, because the flags below shut out the inherited
    // one. At full alpha the veil covers 40 percent, and it darkens along with the fade that
    // createAnimation starts from 0.
    Ovra::Color color(0.4f * getAlpha(), 0.0f, 0.0f, 0.0f);
    color.updatePacked();
    graphics->reset();
    graphics->setColor32(color);
    graphics->setFlag(Ovra::GraphicsSettings::IgnoreParentsColor |
                          Ovra::GraphicsSettings::IgnoreParentsAlpha |
                          Ovra::GraphicsSettings::IgnoreParentsTransform,
                      true);
    graphics->setScale(scale);
    graphics->fillRect(Ovra::RectF{0.0f, 0.0f, width, height});
}

// The first text of a day decides for the whole set: with shift 3 and n = 2 the key is
// "DAY3_FAIL_TIP2" if "DAY3_FAIL_TIP1" exists, otherwise "DAY_FAIL_TIP2". Whether the key for n
// itself has a text is left for the caller to test.
utf8string DayWon::failTipId(int shift, int n)
{
    const std::string day = "DAY" + std::to_string(shift) + "_FAIL_TIP";
    const std::string prefix = hasText(day + "1") ? day : "DAY_FAIL_TIP";
    return prefix + std::to_string(n);
}

// Sets the banner, the buttons and the tips for a won or failed day. It has to run before
// createAnimation, which reads m_evenShift, and before onMoneyCounted, which fades in the tip left
// visible here. Without a record nothing changes.
void DayWon::showResult()
{
    if (!m_endLevelInfo)
        return;
    const EndLevelInfo& info = *m_endLevelInfo;
    CuvPlayer* player = currentPlayer();
    // A score equal to the target is a won day, in line with the test in createAnimation that lets
    // the target star play.
    const bool failed = info.score < info.targetScore;
    if (m_targetReachedBadge)
        m_targetReachedBadge->setVisible(false);
    if (m_wonText)
        m_wonText->setImage(image(utf8string(failed ? "day_failed" : "day_completed") + ":score_dialog"));
    Ovra::Button* retry = child<Ovra::Button>("retry");
    Ovra::Button* next = child<Ovra::Button>("continue");
    // Both buttons start hidden. A won day then shows "continue" alone, a failed one shows "retry"
    // as well.
    if (retry)
        retry->setVisible(false);
    if (next)
        next->setVisible(false);
    if (failed) {
        if (m_failTip) {
            // Visible but fully transparent: the visibility marks it as the tip to show, and
            // onMoneyCounted brings up the alpha.
            m_failTip->setVisible(true);
            m_failTip->setAlpha(0.0f);
        }
        int n = player ? player->dayFailTipId : 1;
        utf8string tip = failTipId(info.shift, n);
        // Past the last tip the round starts again. With three tips n = 4 has no text, so tip 1 is
        // shown and 2 is stored for the next failed day.
        if (!hasText(tip)) {
            n = 1;
            tip = failTipId(info.shift, n);
        }
        if (m_failTip)
            m_failTip->setText(text(tip));
        if (player)
            player->dayFailTipId = n + 1;
        if (retry) {
            retry->setVisible(true);
            Ovra::SceneManager* manager = Ovra::SceneManager::active();
            SmartPtr<SceneGame> scene(manager ? dynamic_cast<SceneGame*>(manager->getCurrentScene())
                                              : nullptr);
            // The handler holds the scene weakly, so the button does not keep it alive, and a
            // click after the scene has gone does nothing.
            bindClick(retry, [weak = Ovra::WeakRef<SceneGame>(scene.get())] {
                if (const SmartPtr<SceneGame> game = weak.lock())
                    game->retryLevel();
            });
        }
    } else {
        // Splits the won days: after an even shift createAnimation may build the share panel,
        // after an odd one the shop tip is considered.
        m_evenShift = info.shift % 2 == 0;
        if (next)
            next->setEnabled(true);
        // Cleared first, so that a tip found for an earlier result is not faded in for this one.
        m_shopTip = nullptr;
        if (!m_evenShift && player) {
            const LuaVar shop = luaGlobal("shopDesc");
            const LuaVar room = shop.isTable() ? shop.getAt(info.room) : LuaVar();
            // Looks through slots 1 to 8 of the room's shop table. A slot that is no table is
            // skipped without ending the search, and the first affordable item ends it, since one
            // is enough for the tip.
            for (int k = 1; k <= 8 && room.isTable(); ++k) {
                const LuaVar item = room.getAt(k);
                if (!item.isTable())
                    continue;
                const LuaVar group = item["upgradeGroup"].toLuaVar();
                const LuaVar price = item["price"].toLuaVar();
                if (!group.isString() || !price.isNumber())
                    continue;
                // An upgrade with status 1 or 2 does not count, whatever its price.
                const int status = player->upgrades[group.toString()].status["upgrade"];
                if (status == 1 || status == 2)
                    continue;
                // A price equal to the player's money is affordable too.
                if (Ovra::LuaIndexing::truncateToInt(price.toNumber()) <= player->getMoney()) {
                    m_shopTip = SmartPtr<Ovra::Label>(child<Ovra::Label>("LABEL_SHOP_AVAILABLE_TIP"));
                    if (m_shopTip) {
                        m_shopTip->setVisible(true);
                        m_shopTip->setAlpha(0.0f);
                    }
                    break;
                }
            }
        }
    }
    // Runs for failed days as well, so the player can go on without retrying.
    if (next) {
        next->setVisible(true);
        bindClick(next, [weak = Ovra::WeakRef<DayWon>(this)] {
            if (const SmartPtr<DayWon> screen = weak.lock())
                screen->onContinue();
        });
    }
}

// Puts every part into its starting state at once, then builds the tree of modifiers that plays
// the screen. What is added to a modifier starts when that modifier ends, and things added to the
// same one run side by side. Returns null without a record.
std::shared_ptr<Ovra::Modifier> DayWon::createAnimation()
{
    if (!m_endLevelInfo)
        return nullptr;
    const EndLevelInfo& info = *m_endLevelInfo;
    const int score = info.score;
    const int target = info.targetScore;
    const int expert = info.expertScore;
    // The bar reaches a tenth beyond the expert score, so that the expert star stands short of its
    // end: an expert score of 2000 gives 2200 and a mark at 0.909.
    const int barMax = Ovra::LuaIndexing::truncateToInt(static_cast<double>(expert) * 1.1);
    // A bar of no length holds the expert mark at its end.
    const float expertFraction =
        barMax > 0 ? std::clamp(static_cast<float>(expert) / static_cast<float>(barMax), 0.0f, 1.0f) : 1.0f;
    const float fill = dayEndFill(score, target, expert, barMax, expertFraction);

    // Without the bar its width and position count as 0, and the steps that need the sprite are
    // skipped.
    Ovra::Sprite* bar =
        m_scorebarBack ? child<Ovra::Sprite>("SPRITE_SCOREBAR", m_scorebarBack.get()) : nullptr;
    const float barW = bar ? bar->getWidth() : 0.0f;
    const float barX = bar ? bar->getX() : 0.0f;
    const float fillW = barW * fill;

    // Starts the banner just above its parent's top edge. The slide below reads this y as its
    // starting point, so this has to come first.
    if (m_wonText)
        m_wonText->setY(-m_wonText->getHeight());
    GameNode* infoBg = child<GameNode>("INFO_BG");
    // The score parts become children of the information background, so they go along when
    // buildSharePanel slides it away.
    if (GameNode* container = child<GameNode>("SPRITE_SCORE_CONTAINER"); container && infoBg)
        infoBg->adoptChild(container);
    // A clip of width 0 shows an empty bar. The range from -1000 with a height of 3000 leaves the
    // vertical direction uncut, so the width alone decides what is seen.
    if (bar)
        bar->setClipRect(Ovra::RectF{barX, -1000.0f, 0.0f, 3000.0f});
    Ovra::Sprite* starTarget =
        m_scorebarBack ? child<Ovra::Sprite>("SPRITE_STAR_TARGET", m_scorebarBack.get()) : nullptr;
    Ovra::Sprite* starExpert =
        m_scorebarBack ? child<Ovra::Sprite>("SPRITE_STAR_EXPERT", m_scorebarBack.get()) : nullptr;
    if (starTarget)
        starTarget->setX(barX + barW * TargetFraction);
    if (starExpert)
        starExpert->setX(barX + std::floor(barW * expertFraction));
    Ovra::Label* todayCaption = child<Ovra::Label>("LABEL_SCORE_TODAY");
    Ovra::Label* today = child<Ovra::Label>("LABEL_SCORE_TODAY_SCORE");
    if (todayCaption)
        todayCaption->setText(text("SCORE_SCORE_TODAY"));
    if (today) {
        today->setText(formatMoney(score));
        // The number follows its caption, so the caption's text has to be set before its width is
        // read.
        today->setX(todayCaption ? todayCaption->getWidth() : 0.0f);
    }
    // Each mark's number stands under its star when both are parts of the bar frame.
    auto markNumber = [](Ovra::Label* label, int value, const Ovra::Sprite* star) {
        if (!label)
            return;
        label->setText(formatMoney(value));
        // The two x values share an origin only under the same parent; elsewhere the label keeps
        // its place.
        if (star && label->getParent() == star->getParent())
            label->setX(star->getX());
    };
    markNumber(child<Ovra::Label>("LABEL_SCORE_TARGET_LABEL"), target, starTarget);
    markNumber(child<Ovra::Label>("LABEL_SCORE_EXPERT_LABEL"), expert, starExpert);
    Ovra::Label* sliderLabel =
        m_scorebarBack ? child<Ovra::Label>("LABEL_SCORE_SLIDER", m_scorebarBack.get()) : nullptr;
    Ovra::Sprite* slider =
        m_scorebarBack ? child<Ovra::Sprite>("SPRITE_SCORE_SLIDER", m_scorebarBack.get()) : nullptr;
    if (sliderLabel) {
        sliderLabel->setText("0");
        sliderLabel->setX(barX);
    }
    if (slider)
        slider->setX(barX);
    setAlpha(0.0f);

    const SmartPtr<DayWon> self(this);
    // The function steps below hold the screen through this weak reference and do nothing once it
    // has gone.
    const Ovra::WeakRef<DayWon> weak(this);
    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup(GroupName);
    const ModifierPtr fadeIn = group->add(Ovra::makeModifierAlpha(node(this), 1.0f, 300));
    const Ovra::EasingStyle squared = squaredTime();
    if (m_wonText)
        fadeIn->add(Ovra::makeModifierLocationLine(node(m_wonText.get()), m_wonText->getY(), m_wonTextY, 220,
                                                   squared));
    // Without the information background the count hangs directly after the fade.
    const ModifierPtr beforeCount =
        infoBg ? fadeIn->add(Ovra::makeModifierAlpha(node(infoBg), 1.0f, 220)) : fadeIn;
    // An instant step that serves as the common zero of time: the bar, the marker, the numbers and
    // the star delays all hang on it and so start together.
    const ModifierPtr count = beforeCount->add(Ovra::makeModifierFunction([weak] {
        if (const SmartPtr<DayWon> screen = weak.lock())
            screen->startMoneyLoop();
    }));

    if (bar)
        count->add(
            Ovra::makeModifierClipRect(node(bar), Ovra::RectF{barX, -1000.0f, fillW, 3000.0f}, BarCountMs));
    if (slider)
        count->add(Ovra::makeModifierMoveX(node(slider), barX + fillW, BarCountMs));
    if (sliderLabel) {
        count->add(Ovra::makeModifierMoveX(node(sliderLabel), barX + fillW, BarCountMs));
        count->add(spinner(sliderLabel, 0, score));
    }
    if (today || todayCaption) {
        // The spinner ends as soon as it shows its target, at once for a score of 0: the
        // label goes with the count's own clock. Its caption goes with it, so that no
        // "Today's score:" is left standing with nothing after it; the score is read on the bar.
        if (today)
            count->add(spinner(today, score, 0));
        const ModifierPtr counted = count->add(Ovra::makeModifierDelay(BarCountMs));
        for (Ovra::Label* label : {today, todayCaption})
            if (label)
                counted->add(Ovra::makeModifierVisible(node(label), false));
    }
    // Started beside the count, so the loop stops as soon as it started and the "counted"
    // sound opens the count rather than closing it; kept so, the timing is the intended one.
    ModifierPtr last = count->add(Ovra::makeModifierFunction([weak] {
        if (const SmartPtr<DayWon> screen = weak.lock())
            screen->onMoneyCounted();
    }));
    // Each step is chained to the last one whose node exists, so a missing mark shortens the chain
    // without breaking it.
    if (GameNode* achieved = child<GameNode>("SPRITE_TARGET_ACHIEVED"))
        last = last->add(Ovra::makeModifierAlpha(node(achieved), 1.0f, 300));
    if (GameNode* achieved = child<GameNode>("SPRITE_TARGET_EXPERT_ACHIEVED"))
        last = last->add(Ovra::makeModifierAlpha(node(achieved), 1.0f, 300));
    last = last->add(Ovra::makeModifierDelay(1000));

    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    const auto particles = resources ? resources->getParticle("dot:particles") : nullptr;
    // Builds one star's celebration and returns its last step, which removes the enlarged copy, or
    // null when the mark is missing. The delay brings it in as the bar's edge passes the mark.
    auto star = [&](Ovra::Sprite* mark, const char* bigImage, const char* emitter, const char* sound,
                    int amount, float fraction, bool expertStar) -> ModifierPtr {
        if (!mark)
            return nullptr;
        // A copy grows and spins while the mark stays in its place. It is given the mark's parent
        // before it is moved in front, so that the two are siblings when they are ordered.
        const SmartPtr<Ovra::Sprite> big(new Ovra::Sprite(*mark));
        if (GameNode* parent = mark->getParent())
            parent->addChild(big);
        GameNode::moveInFrontOf(big.get(), mark);
        big->setVisible(false);
        big->setImage(image(bigImage));
        big->setScale(0.5f);
        ModifierPtr at = count->add(Ovra::makeModifierDelay(starDelay(fraction, fill)));
        at = at->add(Ovra::ModifierFrame::create(SmartPtr<Ovra::Sprite>(mark)));
        at->add(Ovra::ModifierParticles::create(node(mark), particles, emitter, 0.0f, 0.0f, 0, 1));
        if (m_targetReachedBadge) {
            // The two stars share one badge. The target star makes it visible; the expert star,
            // further along the bar, just swaps its picture and fades it in again.
            if (expertStar) {
                at->add(Ovra::makeModifierFunction([weak] {
                    if (const SmartPtr<DayWon> screen = weak.lock())
                        screen->showExpertBadge();
                }));
            } else {
                at->add(Ovra::makeModifierVisible(node(m_targetReachedBadge.get()), true));
            }
            at->add(Ovra::makeModifierAlpha(node(m_targetReachedBadge.get()), 0.0f, 1.0f, 100));
        }
        // The mark's centre is read when the step runs, not while the tree is built, so the coin
        // starts from where the star stands at that moment.
        at->add(Ovra::makeModifierFunction([weak, mark = SmartPtr<Ovra::Sprite>(mark), amount] {
            if (const SmartPtr<DayWon> screen = weak.lock())
                screen->addDecorationMoney(mark->getGlobalCenter(), amount);
        }));
        const ModifierPtr shown = at->add(Ovra::makeModifierVisible(node(big.get()), true));
        shown->add(Ovra::makeModifierSound(sound, "sound", 1.0f, 0.0f, 1.0f, 0));
        auto spin = std::make_shared<Ovra::ModifierRotation>(Ovra::EasingStyle(), 500, true, 0.0f);
        spin->setClient(node(big.get()));
        shown->add(spin);
        // From half size to full size in one second; the closing sound and the removal of the copy
        // wait for it.
        const ModifierPtr grown = shown->add(Ovra::makeModifierScale(node(big.get()), 1.0f, 1000));
        return grown->add(Ovra::makeModifierSound("SOUND_FOOD_ON_TRAY", "sound", 1.0f, 0.0f, 1.0f, 0))
            ->add(Ovra::makeModifierObsolete(node(big.get())));
    };

    Ovra::Button* post = nullptr;
    if (score >= target) {
        const ModifierPtr removed =
            star(starTarget, "star_target_big:score_dialog", "win_target_score", "SOUND_END_TARGET",
                 globalInt("decorationMoneyTarget"), TargetFraction, false);
        post = child<Ovra::Button>("fb_post");
        // The panel needs both an even shift and the star's last step to hang on. Otherwise the
        // post button is just disabled.
        if (m_evenShift && removed)
            buildSharePanel(removed, post);
        else if (post)
            post->setEnabled(false);
    }
    // An expert score plays both stars, and each pays its own amount.
    if (score >= expert)
        star(starExpert, "star_expert_big:score_dialog", "win_expert_score", "SOUND_END_EXPERT",
             globalInt("decorationMoneyExpert"), expertFraction, true);

    // The checkbook opens with the record's money; the stars' amounts come on top as
    // addDecorationMoney runs.
    if (m_checkbook)
        m_checkbook->setMoney(info.money);
    // This chain runs beside the bar and the stars, so its end does not mean that they have
    // finished.
    return last;
}

// Prepares the share panel and hangs its entrance on the given step, the end of the target star.
// The record is used without a test here, because createAnimation has already returned if there is
// none.
void DayWon::buildSharePanel(const ModifierPtr& after, Ovra::Button* post)
{
    const EndLevelInfo& info = *m_endLevelInfo;
    GameNode* panel = child<GameNode>("fb");
    if (!panel)
        return;
    // Two shifts make an episode: shift 2 gives (2 - 1) / 2 + 1 = 1 and shift 4 gives 2, the
    // division dropping the rest.
    const int episode = (info.shift - 1) / 2 + 1;
    if (Ovra::Label* label = child<Ovra::Label>("fb_text", panel))
        label->setText(fillTemplate(text("FACEBOOK_EPISODE_END"), std::to_string(episode)));
    if (Ovra::Sprite* icon = child<Ovra::Sprite>("fb_icon", panel))
        icon->setImage(image("p3_story_fbpost_ep" + std::to_string(episode) + "-" +
                             (info.isExpert() ? "expert" : "target") + ":score_dialog"));
    if (post) {
        bindClick(post, [weak = Ovra::WeakRef<DayWon>(this)] {
            if (const SmartPtr<DayWon> screen = weak.lock())
                screen->postToFacebook();
        });
        post->setVisible(true);
        // Stays disabled until the step after the 500 ms delay enables it, so that the panel
        // cannot be used before it starts to appear.
        post->setEnabled(false);
    }
    panel->setVisible(true);
    // A panel that is no Sprite has no known size: it is faded in without the clip, and the trail
    // gets no width to cross.
    auto* panelSprite = dynamic_cast<Ovra::Sprite*>(panel);
    const float left = panel->getX();
    const float width = panelSprite ? panelSprite->getWidth() : 0.0f;
    const float height = panelSprite ? panelSprite->getHeight() : 0.0f;
    if (panelSprite)
        panelSprite->setClipRect(Ovra::RectF{left, -1000.0f, 0.0f, 3000.0f});

    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    const SmartPtr<Ovra::ParticleEffect> trail(new Ovra::ParticleEffect(
        resources ? resources->getParticle("dot:particles") : nullptr, utf8string("fairy_trail")));
    trail->setTimeFactor(1.3f);
    // The tree owns the trail from here on, while the function steps keep references of their own.
    adoptChild(trail.get());

    const Ovra::EasingStyle squared = squaredTime();
    // The background and the banner get the same slide, so they leave their places together and
    // make room for the panel.
    if (GameNode* infoBg = child<GameNode>("INFO_BG"))
        after->add(Ovra::makeModifierLocationLine(node(infoBg), 0.0f, -100.0f, 500, true, squared));
    if (m_wonText)
        after->add(Ovra::makeModifierLocationLine(node(m_wonText.get()), 0.0f, -100.0f, 500, true, squared));
    const ModifierPtr shown = after->add(Ovra::makeModifierDelay(500));
    if (post)
        shown->add(Ovra::makeModifierFunction(
            [button = SmartPtr<Ovra::Button>(post)] { button->setEnabled(true); }));
    shown->add(Ovra::makeModifierAlpha(node(panel), 1.0f, 500));
    // The clip opens over the same 1000 ms in which the trail crosses the panel's width, so the
    // sparkle accompanies the edge that uncovers it.
    if (panelSprite)
        after->add(
            Ovra::makeModifierClipRect(node(panelSprite), Ovra::RectF{left, -1000.0f, width, 3000.0f}, 1000));
    after->add(Ovra::makeModifierFunction([trail] { trail->play(); }));
    // The path is fixed while the tree is built, so the trail does not follow a panel moved later.
    // It runs 50 above the panel's middle: for a height of 300 that is 100 below its top.
    const Ovra::PointF origin = panel->getScreenLocation();
    const Ovra::PointF from{origin.x, origin.y + height / 2.0f - 50.0f};
    const Ovra::PointF to{origin.x + width, from.y};
    const ModifierPtr arrived = after->add(
        Ovra::makeModifierFollow(node(trail.get()), nullptr, from, Ovra::PointF{}, to, Ovra::PointF{}, 1000));
    // Emission stops on arrival, but the node stays for another 1500 ms so that particles already
    // out can play on before the 400 ms fade.
    arrived->add(Ovra::makeModifierFunction([trail] { trail->setEmitting(false); }));
    arrived->add(Ovra::makeModifierDelay(1500))->add(Ovra::makeModifierAlpha(node(trail.get()), 0.0f, 400));
}

void DayWon::startMoneyLoop()
{
    if (m_moneyLoop)
        m_moneyLoop->play(m_moneyLoop->getVolume(), m_moneyLoop->getPan(), m_moneyLoop->getPitch(), true);
}

void DayWon::onMoneyCounted()
{
    if (Ovra::soundAvailable() && m_moneyLoop)
        m_moneyLoop->stop(true);
    playSound("SOUND_END_LEVEL_MONEY_COUNTED", 1.0f, 0.0f, 1.0f);
    GameNode* tip = nullptr;
    // One tip at most is faded in, the shop tip first. Both were left at alpha 0 by showResult.
    if (m_shopTip && m_shopTip->isVisible())
        tip = m_shopTip.get();
    else if (m_failTip && m_failTip->isVisible())
        tip = m_failTip.get();
    if (tip)
        Ovra::addSceneAnimationGroup(utf8string())->add(Ovra::makeModifierAlpha(node(tip), 1.0f, 400));
}

void DayWon::showExpertBadge()
{
    if (m_targetReachedBadge)
        m_targetReachedBadge->setImage(image("expert_score:score_dialog"));
}

// The new total is counted from the checkbook's own figure, not from the record's money, which
// would leave out what an earlier star paid. For a star centred at y = 200, with its top at 180,
// the amount starts at 159 and rises to 149.
void DayWon::addDecorationMoney(Ovra::PointF point, int amount)
{
    if (m_checkbook)
        m_checkbook->flyCoin(m_checkbook->getMoney() + amount, point);
    // The amount rises from above the star's top, so the star it was paid for stays in sight.
    Effects::labelFloater(this, "label_floater_deco_money", "+" + formatMoney(amount), point.x + 10.0f,
                          point.y - kDecorationMoneyAbove, 0, kDecorationMoneyRise);
}

// Inside the game scene the animation is ended and the scene leaves the day end itself; under
// another scene the shop is opened directly.
void DayWon::onContinue()
{
    // Keeps the screen alive to the end of this method, even if changing the scene drops the other
    // references to it.
    const SmartPtr<DayWon> keep(this);
    Ovra::SceneManager* manager = Ovra::SceneManager::active();
    if (!manager)
        return;
    if (const SmartPtr<SceneGame> scene(dynamic_cast<SceneGame*>(manager->getCurrentScene())); scene) {
        const std::shared_ptr<Ovra::ModifierGroup> group = finishAnimation();
        // Leaving is a step of the new group rather than a direct call, and the scene is held
        // weakly in case it goes first.
        group->add(Ovra::makeModifierFunction([weak = Ovra::WeakRef<SceneGame>(scene.get())] {
            if (const SmartPtr<SceneGame> game = weak.lock())
                game->leaveDayEnd(false);
        }));
        return;
    }
    manager->setTransition("defaultTransition");
    Ovra::Scene* made = manager->createScene("shop", utf8string());
    if (auto* shop = dynamic_cast<ShopScene*>(made)) {
        // The shop is told its room before it is entered, so that it opens at the one just played.
        if (m_endLevelInfo)
            shop->setRoom(m_endLevelInfo->room);
        manager->gotoScene(SmartPtr<Ovra::Scene>(shop));
    }
}

// Completes the running count, if there is one, and returns a new group in which the caller can
// place what follows. The loop is stopped after that, because completing the tree may still run
// the step that starts it.
std::shared_ptr<Ovra::ModifierGroup> DayWon::finishAnimation()
{
    if (const std::shared_ptr<Ovra::AnimTree> tree = Ovra::modifierHost().animTree.lock())
        if (const ModifierPtr running = tree->findAnimation(GroupName))
            tree->completeAnimation(running);
    if (Ovra::soundAvailable() && m_moneyLoop)
        m_moneyLoop->stop(true);
    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup(utf8string());
    group->add(Ovra::makeModifierSound("SOUND_END_LEVEL_MONEY_COUNTED", "sound", 1.0f, 0.0f, 1.0f, 0));
    return group;
}

void DayWon::postToFacebook()
{
    if (!m_endLevelInfo)
        return;
    const EndLevelInfo& info = *m_endLevelInfo;
    // Numbers the episodes across rooms, two to each: room 1 with shift 2 gives (2 + 4 - 3) / 2 =
    // 1, and room 2 with shift 2 gives 7 / 2 = 3. A score equal to the expert score already counts
    // as expert.
    const utf8string code = std::to_string((info.shift + 4 * info.room - 3) / 2) +
                            (info.score < info.expertScore ? "-target" : "-expert");
    openShareLink(buildShareLink("fbpost", "ep" + code));
    if (Ovra::theApplication && Ovra::theApplication->getDataGatherer()) {
        // The link is opened first and does not depend on the record, which is filled in only if
        // the gatherer returned a table.
        LuaVar record = Ovra::theApplication->getDataGatherer()->addSessionRecord("ingame_post");
        if (record.isTable())
            record["subjectID"] = "ep" + code;
    }
}

void DayWon::showFacebookError(const utf8string& failure)
{
    showShareFailure(failure);
}

void DayWon::registerLuaClass(Ovra::LuaState* state)
{
    // The parent class has to exist before createLuaClass can name it, so Sprite is registered
    // here if nobody has done so yet.
    if (!Ovra::hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("DayWon", state, "Sprite");
    // Without a class table there is nothing to bind the input members to.
    if (cls.isNil())
        return;
    Ovra::iInputListener::bindLuaMembers(cls);
}

} // namespace Cuv
