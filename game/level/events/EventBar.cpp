// The event bar: its parts and layout from the description, values and progress, the refresh
// that draws the fill, colour, low-progress blink and markers, and its animations in time.
#include "level/events/EventBar.h"

#include "core/Formatting.h"
#include "level/Event.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierBlink.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierHost.h"
#include "modifiers/ModifierLocationLine.h"
#include "modifiers/ModifierRoot.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "scene/SceneHost.h"
#include "screens/SceneManager.h"
#include "sprites/Effects.h"
#include "widgets/Label.h"
#include "world/Level.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Cuv {

using Ovra::GameNode;
using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::Sprite;
using Ovra::utf8string;

namespace {

const char* const kBarEmptyImage = "event_bar_empty:gamescene";
const char* const kBarClosedImage = "event_bar_closed:gamescene";
const char* const kBorderLeftImage = "event_bar_border_left:gamescene";
const char* const kBorderRightImage = "event_bar_border_right:gamescene";
// Each name serves both to create the animation group and to cancel it, so a new blink can find
// and stop the one before it.
const char* const kBarBlinkName = "eventBarBlink";
const char* const kLabelBlinkName = "eventLabelBlink";

constexpr int kCallOutShowMs = 10000;
constexpr int kCallOutPopDelayMs = 40;
// A draining bar that falls below a fifth of its progress brings the call-out back without waiting
// for its set time.
constexpr float kCallOutDrainProgress = 0.2f;
constexpr int kAnchorTopLeft = 0;
constexpr int kAnchorTopCentre = 1;
constexpr int kAnchorTopRight = 2;

// The first descendant of that name when it is a T; none otherwise.
template <typename T> SmartPtr<T> findPart(GameNode* root, const char* name)
{
    return SmartPtr<T>(dynamic_cast<T*>(root->findChild(name, true)));
}

// Anything but a number, an absent key included, counts as 0, so a description may leave out the
// positions it does not use.
float readNumber(const LuaVar& desc, const char* key)
{
    const LuaVar value = LuaVar(desc[key]);
    return value.isNumber() ? static_cast<float>(value.toNumber()) : 0.0f;
}

// A packed ARGB number of the node's own table; 0 (all channels) when absent.
Ovra::Color packedColor(Sprite* node, const char* key)
{
    const LuaVar value = LuaVar(node->getLuaObject()[key]);
    Ovra::Color color;
    color.setPacked(0);
    // The engine's reading of a packed number: one past 64 bits (or NaN) gives 0.
    if (value.isNumber())
        Ovra::colorFromLua(value, color);
    return color;
}

// The nominal width of the image's first frame.
float frameWidth(const std::shared_ptr<Ovra::Image>& image)
{
    // Without an image or a first frame the width is 0, and the borders then add nothing to the
    // bar's width.
    const std::shared_ptr<Ovra::ImageFrame> frame = image ? image->getFrame(0) : nullptr;
    return frame ? static_cast<float>(frame->getSize().x) : 0.0f;
}

utf8string integerText(float v)
{
    // The cast cuts off the fraction and does not round: 12.9 is written as "12".
    return utf8string(std::to_string(static_cast<long long>(v)));
}

utf8string decimalText(float v)
{
    return Ovra::doubleToString(false, v, 2);
}

SmartPtr<GameNode> asNode(Sprite* sprite)
{
    return SmartPtr<GameNode>(sprite);
}

} // namespace

// The two roots stay in their scene groups as long as the bar lives. Later moves and fades are
// added below them after the running ones are ended, so curtain and fade can be replaced
// independently of each other.
EventBar::EventBar()
{
    setLuaClass("EventBar");
    m_curtainAnimation = std::make_shared<Ovra::ModifierRoot>();
    Ovra::addSceneAnimationGroup("Curtain")->add(m_curtainAnimation);
    m_fadeAnimation = std::make_shared<Ovra::ModifierRoot>();
    Ovra::addSceneAnimationGroup("Trigger")->add(m_fadeAnimation);
}

EventBar::~EventBar()
{
    // The roots would outlive the bar in the scene's groups: done, they are purged.
    m_fadeAnimation->setDone(true);
    m_curtainAnimation->setDone(true);
}

// ----- Setup ---------------------------------------------------------------------------------

void EventBar::setup(const LuaVar& desc)
{
    // The base setup comes before the search for parts, because the parts are looked up among the
    // bar's descendants. Each part may be missing, and the rest of the class checks for that
    // before using it.
    Sprite::setup(desc);
    if (desc.isTable()) {
        m_labelX1 = readNumber(desc, "labelX1");
        m_labelY1 = readNumber(desc, "labelY1");
        m_labelX2 = readNumber(desc, "labelX2");
        m_labelY2 = readNumber(desc, "labelY2");
        m_valuesX1 = readNumber(desc, "valuesX1");
        m_valuesX2 = readNumber(desc, "valuesX2");
    }
    m_textLabel = findPart<Ovra::Label>(this, "EVENT_TEXT");
    // The captions and the bar start transparent; activate fades them in, or refresh does when it
    // finds the bar closed.
    if (m_textLabel)
        m_textLabel->setAlpha(0.0f);
    m_valueLabel = findPart<Ovra::Label>(this, "EVENT_VALUE");
    if (m_valueLabel)
        m_valueLabel->setAlpha(0.0f);
    m_icon = findPart<Sprite>(this, "EVENT_ICON");
    m_callOut = findPart<Sprite>(this, "EVENT_CALLOUT");
    if (m_callOut) {
        m_callOut->setVisible(false);
        // The scale doubles as the open state: showCallOut takes 0.5 or less as closed and pops
        // the call-out in, hideCallOut takes more than 0.5 as open.
        m_callOut->setScale(0.0f);
    }
    m_curtain = findPart<Sprite>(this, "EVENT_CURTAIN");
    if (m_curtain) {
        const Ovra::PointF topLeft = m_curtain->getTopLeft();
        // The clip is the curtain's rectangle at rest and is set once, while moveCurtain changes
        // just the location. The curtain therefore disappears as it slides out of this area.
        m_curtain->setClipRect(
            Ovra::RectF{topLeft.x, topLeft.y, m_curtain->getWidth(), m_curtain->getHeight()});
        // The closed position. Both ends of the movement are worked out from it and not from the
        // current y, so interrupting a move does not shift them.
        m_curtainHomeY = m_curtain->getY();
    }
    m_bar = findPart<Sprite>(this, "EVENT_BAR");
    if (m_bar) {
        m_bar->setAlpha(0.0f);
        m_startColor = packedColor(m_bar.get(), "startColor");
        m_endColor = packedColor(m_bar.get(), "endColor");
        // refresh recolours the bar only while it drains, so any other bar keeps this colour.
        m_bar->setColor(m_startColor);
    }
    m_barEmpty = findPart<Sprite>(this, "EVENT_BAR_EMPTY");
    m_callOutTimer.setDuration(kCallOutShowMs);
    // Only the length is set here; showCallOut starts the timer when there is something to show.
    m_callOutTimer.setActive(false);
    // Last, because it lays out and draws with the parts found above.
    refresh();
}

// ----- Values --------------------------------------------------------------------------------

void EventBar::setStartValue(float value)
{
    if (value == m_startValue)
        return;
    m_startValue = value;
    refresh();
}

void EventBar::setTargetValue(float value)
{
    if (value == m_targetValue)
        return;
    m_targetValue = value;
    refresh();
}

// Redraws first, then blinks the bar and its label, and only when the text has the form
// "value/target" in whole numbers. A draining bar is left out: its own low-progress blink uses the
// same group name as the bar's blink here, and the two would cancel each other.
void EventBar::setValue(float value)
{
    if (value == m_value)
        return;
    m_value = value;
    refresh();
    if (m_draining || !m_showAsInteger || !m_showTarget || !m_showValue)
        return;
    if (m_bar)
        valueBlink(m_bar, kBarBlinkName);
    if (m_valueLabel)
        valueBlink(SmartPtr<Sprite>(m_valueLabel.get()), kLabelBlinkName);
}

void EventBar::valueBlink(const SmartPtr<Sprite>& node, const char* name)
{
    // A second change can arrive while the first blink still runs, and two animations would then
    // work on the same alpha. Without a tree there is nothing to cancel.
    if (const std::shared_ptr<Ovra::AnimTree> tree = Ovra::modifierHost().animTree.lock())
        tree->cancelAnimationByName(name);
    const SmartPtr<GameNode> client = asNode(node.get());
    Ovra::ModifierPtr cursor = Ovra::addSceneAnimationGroup(name);
    // The cursor moves on to each added modifier, so the three form a chain: to full alpha, blink,
    // and to full alpha again. The last step keeps the blink from leaving the part half
    // transparent.
    Ovra::Modifier::addAndAdvance(cursor, Ovra::makeModifierAlpha(client, 1.0f, 100));
    Ovra::Modifier::addAndAdvance(cursor, Ovra::makeModifierBlink(client, 1.0f, 0.0f, 300, 300, 0, 0, 2));
    Ovra::Modifier::addAndAdvance(cursor, Ovra::makeModifierAlpha(client, 1.0f, 300));
}

void EventBar::setProgress(float progress)
{
    // Linear between start and target and not clamped: from 20 to 100 a progress of 0.25 sets 40.
    // It goes through setValue, so an unchanged result does nothing and a changed one may blink.
    setValue(m_startValue + (m_targetValue - m_startValue) * progress);
}

float EventBar::progress() const
{
    // Equal start and target would divide by zero, so such a bar counts as complete.
    if (m_targetValue == m_startValue)
        return 1.0f;
    // Works for falling values too: from 100 to 0 a value of 25 gives -75 / -100 = 0.75. A value
    // beyond either end gives a result outside 0 to 1, which refresh clamps for drawing.
    return (m_value - m_startValue) / (m_targetValue - m_startValue);
}

void EventBar::setShowValue(bool on)
{
    if (on == m_showValue)
        return;
    m_showValue = on;
    refresh();
}

void EventBar::setShowTarget(bool on)
{
    if (on == m_showTarget)
        return;
    m_showTarget = on;
    refresh();
}

void EventBar::setShowDescription(bool on)
{
    if (on == m_showDescription)
        return;
    m_showDescription = on;
    refresh();
}

void EventBar::setShowAsInteger(bool on)
{
    if (on == m_showAsInteger)
        return;
    m_showAsInteger = on;
    refresh();
}

void EventBar::setShowBar(bool on)
{
    if (on == m_showBar)
        return;
    m_showBar = on;
    refresh();
}

void EventBar::setNumBarSpaces(int count)
{
    if (count == m_numBarSpaces)
        return;
    m_numBarSpaces = count;
    refresh();
}

void EventBar::setBarMaxWidth(float width)
{
    if (width == m_barMaxWidth)
        return;
    m_barMaxWidth = width;
    refresh();
}

// ----- Refresh -------------------------------------------------------------------------------

void EventBar::refresh()
{
    // One missing condition is enough to close the bar: the empty-bar part, the wish to show a
    // bar, a current level, or a current event in it.
    const bool closed = !(m_barEmpty && m_showBar && currentLevel && currentLevel->getCurrentEvent());
    if (m_textLabel && closed) {
        // The caption of a bar without an event shows by itself, once.
        if (m_textLabel->getTag() == 0) {
            // The tag remembers that the fade was started. Since tick calls refresh each time, the
            // fade would otherwise start over on every tick.
            m_textLabel->setTag(1);
            fadeTo(1.0f);
        }
    }
    layoutLabels(closed);
    if (m_barEmpty)
        m_barEmpty->setImage(Ovra::hostImage(closed ? kBarClosedImage : kBarEmptyImage));
    if (!m_bar)
        return;
    m_bar->setVisible(!closed);
    if (closed) {
        // Markers are kept and not removed, so they have to be hidden here; the return below skips
        // placeMarkers, which would otherwise set their visibility.
        for (const SmartPtr<Sprite>& marker : m_markers)
            marker->setVisible(false);
        return;
    }
    const float p = std::clamp(progress(), 0.0f, 1.0f);
    // A negative count asks for one segment per whole unit of the target, so 5.8 gives 5. The
    // minimum of 1 on the next line keeps a zero or negative count from becoming a division by
    // zero in placeMarkers.
    int segments = m_numBarSpaces < 0 ? Ovra::LuaIndexing::truncateToInt(m_targetValue) : m_numBarSpaces;
    segments = std::max(segments, 1);
    const std::shared_ptr<Ovra::Image> left = Ovra::hostImage(kBorderLeftImage);
    const std::shared_ptr<Ovra::Image> right = Ovra::hostImage(kBorderRightImage);
    // The border widths go into the bar's width, so without both images the clips and markers stay
    // as they were.
    if (!left || !right)
        return;
    const float maxWidth = m_barMaxWidth > 0.0f ? m_barMaxWidth : m_bar->getWidth();
    // The bar is widened when its borders would not fit: 10 segments with borders of 4 and 4 need
    // 80, which beats a maximum width of 60, while 5 segments need 40 and leave it at 60.
    const float width = std::max(segments * (frameWidth(left) + frameWidth(right)), maxWidth);
    m_bar->setVisible(m_showBar);
    // Progress is drawn by clipping and not by scaling: at width 200 and progress 0.25 the first
    // 50 units are visible. The very tall rectangle leaves the height uncut. The empty bar below
    // is clipped to the full width.
    m_bar->setClipRect(Ovra::RectF{m_bar->getX(), -1000.0f, width * p, 3000.0f});
    if (m_barEmpty)
        m_barEmpty->setClipRect(Ovra::RectF{m_barEmpty->getX(), -1000.0f, width, 3000.0f});
    if (m_draining) {
        // Full shows the start colour, empty the end colour.
        m_bar->setColor(m_endColor.interpolate(m_startColor, 1.0f - p));
        updateDrainBlink();
    }
    placeMarkers(width, segments);
}

void EventBar::layoutLabels(bool closed)
{
    const bool anyValue = m_showTarget || m_showValue;
    // The labels have two heights, the second for when a bar is shown.
    const float y = m_showBar ? m_labelY2 : m_labelY1;
    if (m_textLabel) {
        m_textLabel->setVisible(m_showDescription);
        if (closed) {
            if (m_valueLabel)
                m_valueLabel->setVisible(false);
            if (m_bar)
                m_bar->setVisible(false);
        }
        // A description with neither values nor bar beside it is centred on its second x; in
        // company it starts at the first x.
        const bool descriptionOnly = m_showDescription && !anyValue && !m_showBar;
        m_textLabel->setAnchorAlignment(descriptionOnly ? kAnchorTopCentre : kAnchorTopLeft);
        m_textLabel->setLocation(descriptionOnly ? m_labelX2 : m_labelX1, y);
    }
    if (m_valueLabel) {
        m_valueLabel->setVisible(!closed);
        // The mirror case of the description: values standing alone are centred on their second x,
        // otherwise their right edge is at the first, so longer numbers grow to the left.
        const bool valuesOnly = anyValue && !m_showDescription && !m_showBar;
        m_valueLabel->setAnchorAlignment(valuesOnly ? kAnchorTopCentre : kAnchorTopRight);
        m_valueLabel->setLocation(valuesOnly ? m_valuesX2 : m_valuesX1, y);
        writeValueText();
    }
}

// Needs a value label; layoutLabels calls it inside its check for one. With value 3.7 and target
// 10 as integers the text is "3/10"; when neither is shown it is empty, which clears the label.
void EventBar::writeValueText()
{
    const float v = value();
    const float t = targetValue();
    utf8string text;
    if (m_showAsInteger) {
        if (m_showTarget && m_showValue)
            text = integerText(v) + "/" + integerText(t);
        else if (m_showTarget)
            text = integerText(t);
        else if (m_showValue)
            text = integerText(v);
    } else {
        if (m_showTarget && m_showValue)
            text = decimalText(v) + "/" + decimalText(t);
        else if (m_showTarget)
            text = decimalText(t);
        else if (m_showValue)
            text = decimalText(v);
    }
    // Written only when it changes: the label lays its text out anew on every write.
    if (m_valueLabel->getText() != text)
        m_valueLabel->setText(text);
}

void EventBar::updateDrainBlink()
{
    const float p = progress();
    const std::shared_ptr<Ovra::AnimTree> tree = Ovra::modifierHost().animTree.lock();
    const SmartPtr<GameNode> client = asNode(m_bar.get());
    // The flag lets the animation change only when the threshold is crossed. refresh comes here on
    // every tick of a draining bar, and without the flag the blink would be cancelled and
    // restarted before it could be seen.
    if (p < m_barBlinkThreshold && !m_barBlinking) {
        m_barBlinking = true;
        if (tree)
            tree->cancelAnimationByName(kBarBlinkName);
        Ovra::addSceneAnimationGroup(kBarBlinkName)
            ->add(Ovra::makeModifierAlpha(client, 0.0f, 100))
            ->add(Ovra::makeModifierBlink(client, 0.0f, 1.0f, 300, 300, 0, 0, 0));
    } else if (p >= m_barBlinkThreshold && m_barBlinking) {
        m_barBlinking = false;
        if (tree)
            tree->cancelAnimationByName(kBarBlinkName);
        // The cancelled blink may have stopped at any alpha, so the bar is brought back to full.
        Ovra::addSceneAnimationGroup(kBarBlinkName)->add(Ovra::makeModifierAlpha(client, 1.0f, 100));
    }
}

void EventBar::placeMarkers(float width, int segments)
{
    // A left and a right border for each segment, stored side by side: segment k has markers 2k
    // and 2k + 1. The list only grows; when the count falls, the surplus is hidden and kept for
    // later.
    const int wanted = segments * 2;
    if (m_markers.size() < wanted) {
        const LuaVar pos = LuaVar(getLuaObject()["markersPos"]);
        const float y = pos.isTable() ? readNumber(pos, "y") : 0.0f;
        const std::shared_ptr<Ovra::Image> left = Ovra::hostImage(kBorderLeftImage);
        const std::shared_ptr<Ovra::Image> right = Ovra::hostImage(kBorderRightImage);
        while (m_markers.size() < wanted) {
            SmartPtr<Sprite> l(new Sprite(0.0f, y, left));
            SmartPtr<Sprite> r(new Sprite(0.0f, y, right));
            // Anchored at its right edge, so its x can be the end of the segment whatever the
            // width of the image.
            r->setAnchorAlignment(kAnchorTopRight);
            addChild(SmartPtr<GameNode>(l.get()));
            addChild(SmartPtr<GameNode>(r.get()));
            m_markers.pushBack(l);
            m_markers.pushBack(r);
        }
    }
    const LuaVar pos = LuaVar(getLuaObject()["markersPos"]);
    const float x = pos.isTable() ? readNumber(pos, "x") : 0.0f;
    for (int i = 0; i + 1 < m_markers.size(); i += 2) {
        const int k = i / 2;
        Sprite& l = *m_markers[i];
        // Multiplied before dividing and then floored, so a segment's right border and the next
        // one's left border get the same x: width 100 in 3 segments puts the joints at 33 and 66.
        l.setX(std::floor(static_cast<float>(k) * width / static_cast<float>(segments)) + x);
        // The very first left border stays hidden, as do pairs past the wanted count: with 4
        // wanted and 6 markers the pair at i = 4 is not shown.
        l.setVisible(i > 0 && i < wanted);
        Sprite& r = *m_markers[i + 1];
        r.setX(std::floor(static_cast<float>(k + 1) * width / static_cast<float>(segments)) + x);
        r.setVisible(i < wanted);
    }
}

// ----- Animations ----------------------------------------------------------------------------

void EventBar::activate()
{
    fadeTo(1.0f);
    moveCurtain(true);
    showCallOut();
    if (currentLevel) {
        const float elapsed = currentLevel->getElapsedTime();
        const float duration = static_cast<float>(currentLevel->getLevelDuration());
        // Three quarters of the way through the time that is left, not of the whole level:
        // activated at 40 of 120, the call-out returns at 40 + 80 * 0.75 = 100.
        m_callOutTime = elapsed + (duration - elapsed) * 0.75f;
    }
}

void EventBar::deactivate()
{
    moveCurtain(false);
    hideCallOut();
    // Disarms the second call-out, since tick looks at the time only while it is above 0.
    m_callOutTime = -1.0f;
}

void EventBar::moveCurtain(bool open)
{
    if (!m_curtain)
        return;
    const float height = m_curtain->getHeight();
    // Opening lifts the curtain by its own height, closing brings it back to its resting place.
    const float targetY = open ? m_curtainHomeY - height : m_curtainHomeY;
    // A curtain without height has no speed to travel at: it moves at once.
    const int duration =
        height > 0.0f
            ? Ovra::LuaIndexing::truncateToInt(1000.0f * std::fabs(targetY - m_curtain->getY()) / height)
            : 0;
    // Ends the move in progress before adding the new one, so that two of them do not pull the
    // curtain different ways.
    m_curtainAnimation->setDescendantsDone();
    m_curtainAnimation->add(Ovra::makeModifierLocationLine(
        asNode(m_curtain.get()), Ovra::PointF{0.0f, targetY}, duration, Ovra::EasingStyle()));
}

void EventBar::fadeTo(float alpha)
{
    // The caption sets the pace; without one the first part there is.
    Sprite* pace = m_textLabel ? static_cast<Sprite*>(m_textLabel.get())
                               : (m_valueLabel ? static_cast<Sprite*>(m_valueLabel.get()) : m_bar.get());
    if (!pace)
        return;
    // The time follows the change still to make: from alpha 0.4 to 1 it is about 600 ms. All parts
    // get the pace part's time, so they finish together even when they start from different
    // alphas.
    const int duration = Ovra::LuaIndexing::truncateToInt(1000.0f * std::fabs(alpha - pace->getAlpha()));
    m_fadeAnimation->setDescendantsDone();
    Ovra::ModifierPtr previous;
    Sprite* const parts[] = {m_bar.get(), m_valueLabel.get(), m_textLabel.get()};
    for (Sprite* part : parts) {
        if (!part)
            continue;
        const Ovra::ModifierPtr fade = Ovra::makeModifierAlpha(asNode(part), alpha, duration);
        // The first fade goes under the root and the following ones are joined with also, to run
        // beside it and not after it.
        previous = previous ? previous->also(fade) : m_fadeAnimation->add(fade);
    }
}

bool EventBar::callOutHasContent() const
{
    // A call-out whose children are all hidden counts as empty, and so does a missing one, as the
    // loop then has no first child.
    for (const Ovra::GameNode* child = m_callOut ? m_callOut->getFirstChild() : nullptr; child;
         child = child->getSibling())
        if (child->isVisible())
            return true;
    return false;
}

void EventBar::showCallOut()
{
    if (!m_doCallOut || !callOutHasContent())
        return;
    // Restarted even when the call-out is already open: showing it again extends its time and
    // skips the pop.
    m_callOutTimer.reset();
    m_callOutTimer.setActive(true);
    if (m_callOut && m_callOut->getScaleY() <= 0.5f) {
        m_callOut->setVisible(false);
        Effects::pop(m_callOut.get(), kCallOutPopDelayMs, 0, false, true, false, false);
    }
}

void EventBar::hideCallOut()
{
    if (!m_callOut || !m_callOut->getImage())
        return;
    if (m_callOut->getScaleY() > 0.5f)
        Effects::pop(m_callOut.get(), 0, 0, false, false, false, true);
    m_callOutTimer.setActive(false);
}

void EventBar::tick(int elapsedMs)
{
    // The base ticks first; refresh stands at the end of the method so that it draws what this
    // tick has changed.
    Sprite::tick(elapsedMs);
    if (m_callOutTimer.running() && m_callOutTimer.update(elapsedMs))
        hideCallOut();
    if (m_callOutTime > 0.0f) {
        const bool drained = m_draining && progress() < kCallOutDrainProgress;
        if (drained || (currentLevel && m_callOutTime <= currentLevel->getElapsedTime())) {
            // Disarmed before showing, so the call-out returns at most once per activation,
            // whichever of the two conditions came first.
            m_callOutTime = -1.0f;
            showCallOut();
        }
    }
    // The level's current event can change without a call to any setter here, so the open or
    // closed state is worked out anew on each tick.
    refresh();
}

// ----- Icon and caption ----------------------------------------------------------------------

void EventBar::setIconName(const utf8string& name)
{
    setIconImage(Ovra::hostImage(name));
}

void EventBar::setIconImage(std::shared_ptr<Ovra::Image> image)
{
    // Without an icon part the image is dropped, and icon() keeps answering null.
    if (m_icon)
        m_icon->setImage(std::move(image));
}

std::shared_ptr<Ovra::Image> EventBar::icon() const
{
    return m_icon ? m_icon->getImage() : nullptr;
}

void EventBar::setText(const utf8string& text)
{
    if (m_textLabel)
        m_textLabel->setText(text);
}

utf8string EventBar::getText() const
{
    return m_textLabel ? m_textLabel->getText() : utf8string();
}

void EventBar::setDescription(const utf8string& id)
{
    if (!m_textLabel)
        return;
    // An empty id clears the caption directly and is not looked up as a text.
    if (id.empty())
        m_textLabel->setText(utf8string());
    else
        m_textLabel->setTextById(id);
}

} // namespace Cuv
