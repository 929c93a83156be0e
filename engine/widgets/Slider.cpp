// The slider: the value and the knob's place, the steps, the mouse with the drag, the
// description both ways and the Lua class "Slider".
#include "widgets/Slider.h"

#include "core/MathUtil.h"
#include "core/WeakRef.h"
#include "lua/LuaClass.h"
#include "lua/LuaSharedHandle.h"
#include "lua/LuaState.h"
#include "lua/LuaValueTypes.h"
#include "lua/LuaWrapper.h"
#include "render/Quad.h"
#include "scene/SceneHost.h"
#include "widgets/Button.h"

#include <cmath>
#include <functional>

namespace Ovra {

namespace {

// Read here, kept from the class library's copy.
const char* const SliderKeys[] = {"button",   "enabled", "vertical",       "minX",
                                  "minY",     "maxX",    "maxY",           "minValue",
                                  "maxValue", "value",   "increaseButton", "decreaseButton"};

// Fixes Slider as the self type, so that a binding names only its result and argument types.
template <typename R, typename... A, typename F> std::function<R(Slider*, A...)> onSlider(F body)
{
    return withSelf<Slider, R, A...>(body);
}

// Holds the slider while a "valueChanged" handler runs, since the handler may let go of the last
// other reference. A slider nobody references gets an empty pointer: a temporary one would be its
// first and last reference and would delete it on leaving.
SmartPtr<Slider> keepAlive(Slider* slider)
{
    return slider->isUnreferenced() ? SmartPtr<Slider>() : SmartPtr<Slider>(slider);
}

// Marked obsolete before the reference goes, because the parent node may still hold the button and
// releasing it here would not take it out of the scene.
void dropButton(SmartPtr<Button>& button)
{
    if (button) {
        button->setObsolete(true);
        button.reset();
    }
}

// The bounding rectangle of the quad, not the sprite's set width; the totals and the fitted track
// ends are measured with it.
float quadWidth(const Sprite& sprite)
{
    return sprite.getQuad()->getBoundingRect().width;
}

float quadHeight(const Sprite& sprite)
{
    return sprite.getQuad()->getBoundingRect().height;
}

// A table can only be made in a Lua state, so without one the result is an empty variable.
LuaVar pointToTable(LuaState* state, const PointF& point)
{
    if (!state)
        return LuaVar();
    LuaVar table = LuaVar::newTable(state);
    pointToLua(point, table);
    return table;
}

} // namespace

// The knob is a bare node that exists for the slider's whole life. The button that is seen and hit
// hangs under it and can be replaced without losing the place.
Slider::Slider() : m_knob(new GameNode())
{
    setLuaClass("Slider");
}

Slider::~Slider() = default;

void Slider::reset()
{
    Sprite::reset();
    iInputListener::resetFlags();
    // The fields are written directly rather than through the setters, so a reset fires no
    // "valueChanged".
    m_value = 0.0f;
    m_minValue = 0.0f;
    m_maxValue = 1.0f;
    m_enabled = true;
    m_vertical = false;
    m_minPos = m_maxPos = m_dragOrigin = PointF{};
    dropButton(m_button);
    dropButton(m_increaseButton);
    dropButton(m_decreaseButton);
}

void Slider::setup(const LuaVar& desc)
{
    {
        // The guard must cover the sprite's setup and nothing more, hence the braces: the slider
        // reads these same keys itself below.
        const OwnSetupKeys own(*this, SliderKeys);
        Sprite::setup(desc);
    }
    iInputListener::readInputSetup(desc);
    if (!desc.isTable())
        return;
    // Setup can run more than once on a slider, and the knob is adopted only the first time.
    if (!m_knob->getParent())
        adoptChild(m_knob.get());
    const LuaVar button = desc.getFirstOf("button");
    // Takes either an existing button object or a table to make one from; anything else leaves the
    // current knob button in place.
    if (carriesEngineObject(button) || button.isTable())
        setKnobButton(button);
    bool flag = true;
    if (desc.readBool("enabled", flag))
        setEnabled(flag);
    desc.readBool("vertical", m_vertical);
    desc.readFloat("minX", m_minPos.x);
    desc.readFloat("minY", m_minPos.y);
    desc.readFloat("maxX", m_maxPos.x);
    desc.readFloat("maxY", m_maxPos.y);
    float number = 0.0f;
    if (desc.readFloat("minValue", number))
        setMinValue(number);
    if (desc.readFloat("maxValue", number))
        setMaxValue(number);
    // Read after the range, so a handler called by this change already sees the new minimum and
    // maximum.
    if (desc.readFloat("value", number))
        setValue(number);
    if (m_button) {
        // The slider handles the knob's mouse; the button only shows the state.
        if (m_button->selfInputActive) {
            m_button->selfInputActive = false;
            m_button->resetInputState();
        }
        // Under the knob node, the button follows each move of the knob without being placed
        // itself.
        m_knob->adoptChild(m_button.get());
        // The value is unchanged, so this only places the knob and fires nothing.
        setValue(m_value);
    }
    const LuaVar increase = desc.getFirstOf("increaseButton");
    // Only a table is accepted here, unlike for the knob button. The old button is dropped before
    // its successor is made.
    if (increase.isTable()) {
        dropButton(m_increaseButton);
        m_increaseButton = makeStepButton(increase, &Slider::increase);
    }
    const LuaVar decrease = desc.getFirstOf("decreaseButton");
    if (decrease.isTable()) {
        dropButton(m_decreaseButton);
        m_decreaseButton = makeStepButton(decrease, &Slider::decrease);
    }
    // Left to the end because it needs the final direction, the sprite's size and both step
    // buttons.
    placeStepButtons();
    updateButtonPosition();
}

void Slider::setKnobButton(const LuaVar& value)
{
    dropButton(m_button);
    if (carriesEngineObject(value)) {
        // An object that is not a Button casts to null. The slider then has no knob button, and
        // its mouse handlers ignore the mouse.
        m_button = SmartPtr<Button>(dynamic_cast<Button*>(value.toCppObject()));
        return;
    }
    // Without a host factory the knob button stays empty, as the old one is already gone.
    if (ObjectFactory* factory = hostObjectFactory())
        m_button = factory->createAs<Button>(value);
}

// Returns an empty pointer when there is no factory or Lua state or when the button cannot be
// made; the slider then works without that step.
SmartPtr<Button> Slider::makeStepButton(const LuaVar& desc, void (Slider::*step)())
{
    ObjectFactory* factory = hostObjectFactory();
    LuaState* state = desc.getState();
    if (!factory || !state)
        return {};
    SmartPtr<Button> button = factory->createAs<Button>(desc);
    if (!button)
        return {};
    // The button lives under the slider: a weak reference keeps the two from holding each other.
    const WeakRef<Slider> weak(this);
    // The function is pushed on the Lua stack and popped at once into the handler, which leaves
    // the stack as it was. When called, it does nothing if the slider is gone; otherwise the
    // locked reference keeps the slider alive through the step and the event it fires.
    pushFunction(state, std::function<void()>([weak, step] {
                     if (SmartPtr<Slider> slider = weak.lock())
                         (slider.get()->*step)();
                 }));
    LuaVar handler(state);
    handler.popFromStack();
    // Replaces any command callback the description gave the button, so a click runs the step.
    button->getCommandCallback() = handler;
    adoptChild(button.get());
    return button;
}

// Writes only what differs from the state after reset, which keeps the table short. The three
// buttons are not written here.
void Slider::writeSetup(LuaVar& desc)
{
    Sprite::writeSetup(desc);
    if (!desc.isTable())
        return;
    iInputListener::writeInputSetup(desc);
    if (!m_enabled)
        desc["enabled"] = false;
    if (m_vertical)
        desc["vertical"] = true;
    // These six share the default 0, so one test serves them all; the maximum defaults to 1 and is
    // compared on its own below.
    const std::pair<const char*, float> numbers[] = {{"minX", m_minPos.x},     {"minY", m_minPos.y},
                                                     {"maxX", m_maxPos.x},     {"maxY", m_maxPos.y},
                                                     {"minValue", m_minValue}, {"value", m_value}};
    for (const auto& [key, number] : numbers)
        if (number != 0.0f)
            desc[key] = number;
    if (m_maxValue != 1.0f)
        desc["maxValue"] = m_maxValue;
}

void Slider::writeSetup(LuaVar& desc) const
{
    // Writing changes nothing of the slider; the sprite's writer is not const.
    const_cast<Slider*>(this)->writeSetup(desc);
}

void Slider::writeInputSetup(LuaVar& desc) const
{
    writeSetup(desc);
}

// ----- Value and knob ----------------------------------------------------------------------------

void Slider::setValue(float value)
{
    // NaN is no place on the track: it gives the low end, as the volumes do.
    if (std::isnan(value))
        value = m_minValue;
    // Compared after NaN has been replaced, so NaN given to a slider already at its minimum counts
    // as no change.
    const bool changed = value != m_value;
    m_value = value;
    updateButtonPosition();
    // Fired last, so the handler finds the value stored and the knob placed, and nothing of the
    // slider is touched after it. A handler that sets the same value again ends here, without a
    // loop.
    if (changed)
        fireEvent("valueChanged");
}

// The value is neither clamped to the new limit nor reported; only the knob moves, as its fraction
// has changed.
void Slider::setMinValue(float value)
{
    m_minValue = value;
    updateButtonPosition();
}

void Slider::setMaxValue(float value)
{
    m_maxValue = value;
    updateButtonPosition();
}

void Slider::updateButtonPosition()
{
    const float range = m_maxValue - m_minValue;
    // An empty range has no fraction: the knob rests at the start.
    const float f = range != 0.0f ? std::fabs((m_value - m_minValue) / range) : 0.0f;
    // With the range 0 to 10, the value 3 and ends at x 20 and 180, f is 0.3 and the knob goes to
    // 20 + 0.3 * 160 = 68. The fraction is not capped: a value of 15 gives 1.5 and puts the knob
    // past the end.
    m_knob->setX(m_minPos.x + f * (m_maxPos.x - m_minPos.x));
    m_knob->setY(m_minPos.y + f * (m_maxPos.y - m_minPos.y));
}

void Slider::increase()
{
    // setValue does not clamp, so the step has to. On 0 to 1, 0.95 becomes 1.05 and is cut to 1; a
    // further step changes nothing and fires no event.
    float value = m_value + (m_maxValue - m_minValue) / 10.0f;
    if (value > m_maxValue)
        value = m_maxValue;
    setValue(value);
}

void Slider::decrease()
{
    // The same towards the minimum: 0.05 on 0 to 1 would become -0.05 and stops at 0.
    float value = m_value - (m_maxValue - m_minValue) / 10.0f;
    if (value < m_minValue)
        value = m_minValue;
    setValue(value);
}

void Slider::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Any of the three may be absent, since each depends on the description.
    for (Button* button : {m_button.get(), m_increaseButton.get(), m_decreaseButton.get()})
        if (button)
            button->setEnabled(enabled);
}

// Must run again after the size or the direction changes, as setVertical only stores its flag. On
// a 200 x 20 horizontal track the buttons are put at (0, 10) and (200, 10).
void Slider::placeStepButtons()
{
    const float w = getWidth();
    const float h = getHeight();
    if (m_vertical) {
        if (m_decreaseButton) {
            m_decreaseButton->setAnchorAlignment(7);
            m_decreaseButton->setLocation(w / 2, 0);
        }
        if (m_increaseButton) {
            m_increaseButton->setAnchorAlignment(1);
            m_increaseButton->setLocation(w / 2, h);
        }
    } else {
        if (m_decreaseButton) {
            m_decreaseButton->setAnchorAlignment(5);
            m_decreaseButton->setLocation(0, h / 2);
        }
        if (m_increaseButton) {
            m_increaseButton->setAnchorAlignment(3);
            m_increaseButton->setLocation(w, h / 2);
        }
    }
}

// Buttons count only along the track: a 200-wide horizontal track with two of 40 gives 280, while
// a vertical one reports its own width even if its buttons are wider.
float Slider::totalWidth() const
{
    float width = quadWidth(*this);
    if (!m_vertical)
        for (const Button* button : {m_increaseButton.get(), m_decreaseButton.get()})
            if (button)
                width += quadWidth(*button);
    return width;
}

float Slider::totalHeight() const
{
    float height = quadHeight(*this);
    if (m_vertical)
        for (const Button* button : {m_increaseButton.get(), m_decreaseButton.get()})
            if (button)
                height += quadHeight(*button);
    return height;
}

// Overwrites both ends, including any a description gave. Half a knob is left free at each end: a
// 16 x 200 vertical track with a 20-high knob runs from (8, 10) to (8, 190). Without a knob button
// the whole length is used.
void Slider::fitPositionsToSize()
{
    const float w = quadWidth(*this);
    const float h = quadHeight(*this);
    const float knobW = m_button ? quadWidth(*m_button) : 0.0f;
    const float knobH = m_button ? quadHeight(*m_button) : 0.0f;
    if (m_vertical) {
        m_minPos = {w / 2, knobH / 2};
        m_maxPos = {w / 2, h - knobH / 2};
    } else {
        m_minPos = {knobW / 2, h / 2};
        m_maxPos = {w - knobW / 2, h / 2};
    }
    updateButtonPosition();
}

// ----- Mouse -------------------------------------------------------------------------------------

bool Slider::onKnob(float x, float y) const
{
    return m_button && m_button->isInside(x, y);
}

void Slider::dragTo(float x, float y)
{
    const SmartPtr<Slider> keep = keepAlive(this);
    // Screen coordinates become the slider's own by subtracting the origin noted at the press,
    // which also carries the grip's offset.
    const PointF local{x - m_dragOrigin.x, y - m_dragOrigin.y};
    PointF knob = m_minPos;
    // The distance across the track is dropped: with ends (20, 10) and (180, 10), the point (100,
    // 40) gives (100, 10), which is 80 of 160 and so half the range.
    projectPointOnSegment(m_minPos, m_maxPos, local, &knob);
    m_knob->setLocation(knob.x, knob.y);
    const float length = std::hypot(m_maxPos.x - m_minPos.x, m_maxPos.y - m_minPos.y);
    // A track of no length has only its start.
    const float f = length > 0.0f ? std::hypot(knob.x - m_minPos.x, knob.y - m_minPos.y) / length : 0.0f;
    // Stored directly instead of through setValue, because the knob is already placed and the
    // event is wanted on each drag step, even when the value stays the same.
    m_value = m_minValue + (m_maxValue - m_minValue) * f;
    fireEvent("valueChanged");
}

bool Slider::onMouseMoved(const MouseMessageData* mouse)
{
    if (!mouse || !m_enabled || !m_button)
        return false;
    // The pressed flag is the only record of a drag, so the drag goes on while the pointer is
    // outside the slider. The move itself is never claimed.
    if (m_button->getStateFlags() & Button::StatePressed)
        dragTo(mouse->x, mouse->y);
    else
        m_button->setStateFlag(Button::StateOver, m_button->isInside(mouse->x, mouse->y));
    return false;
}

bool Slider::onMouseLeftDown(const MouseMessageData* mouse)
{
    // Without a knob there is nothing to drag: the press belongs to whatever lies below.
    if (!mouse || !m_enabled || !m_button)
        return false;
    const bool knob = onKnob(mouse->x, mouse->y);
    if (!knob && !isInside(mouse->x, mouse->y))
        return false;
    const SmartPtr<Slider> keep = keepAlive(this);
    m_dragOrigin = getScreenLocation();
    if (knob) {
        // The knob keeps the grip's offset instead of jumping under the pointer.
        const PointF knobAt = m_knob->getScreenLocation();
        // With the slider at x 100, the knob at 150 and the press at 153, the origin becomes 103.
        // dragTo then gets 153 - 103 = 50, the knob's own place, and it does not move. A press on
        // the bare track skips this, and the knob goes to the pointer.
        m_dragOrigin.x += mouse->x - knobAt.x;
        m_dragOrigin.y += mouse->y - knobAt.y;
    }
    dragTo(mouse->x, mouse->y);
    // Asked again because the handler called from dragTo may have reset the slider and dropped its
    // button.
    if (m_button)
        m_button->setStateFlag(Button::StatePressed | Button::StateOver, true);
    return true;
}

bool Slider::onMouseLeftUp(const MouseMessageData* mouse)
{
    if (!mouse || !m_button)
        return false;
    const bool knob = onKnob(mouse->x, mouse->y);
    // Worked out before the flags are cleared below, since it depends on the pressed one. The
    // flags are cleared even for a disabled slider or a release outside, so the drag ends in
    // either case.
    const bool result = m_enabled && (m_button->getStateFlags() & Button::StatePressed) &&
                        (knob || isInside(mouse->x, mouse->y));
    m_button->setStateFlag(Button::StateOver, knob);
    m_button->setStateFlag(Button::StatePressed, false);
    return result;
}

// Ends a drag without a release; the value reached so far stays.
void Slider::resetInputState()
{
    if (m_button) {
        m_button->setStateFlag(Button::StateOver, false);
        m_button->setStateFlag(Button::StatePressed, false);
    }
}

// ----- Lua ---------------------------------------------------------------------------------------

void Slider::registerLuaClass(LuaState* state)
{
    // The parent class has to exist before the slider's is made from it, and Button because three
    // getters hand buttons to scripts.
    if (!hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    if (!hasLuaClass("Button", state))
        Button::registerLuaClass(state);
    LuaVar cls = createLuaClass("Slider", state, "Sprite");
    if (cls.isNil())
        return;
    iInputListener::bindLuaMembers(cls);
    bindSetter(cls, "enabled", "setEnabled",
               onSlider<void, bool>([](Slider& s, bool on) { s.setEnabled(on); }));
    bindGetter(cls, "enabled", "isEnabled", onSlider<bool>([](Slider& s) { return s.isEnabled(); }));
    bindSetter(cls, "value", "setValue", onSlider<void, float>([](Slider& s, float v) { s.setValue(v); }));
    bindGetter(cls, "value", "getValue", onSlider<float>([](Slider& s) { return s.getValue(); }));
    bindSetter(cls, "minValue", "setMinValue",
               onSlider<void, float>([](Slider& s, float v) { s.setMinValue(v); }));
    bindGetter(cls, "minValue", "getMinValue", onSlider<float>([](Slider& s) { return s.getMinValue(); }));
    bindSetter(cls, "maxValue", "setMaxValue",
               onSlider<void, float>([](Slider& s, float v) { s.setMaxValue(v); }));
    bindGetter(cls, "maxValue", "getMaxValue", onSlider<float>([](Slider& s) { return s.getMaxValue(); }));
    bindSetter(cls, "vertical", "setVertical",
               onSlider<void, bool>([](Slider& s, bool on) { s.setVertical(on); }));
    bindGetter(cls, "vertical", "isVertical", onSlider<bool>([](Slider& s) { return s.isVertical(); }));
    bindSetter(cls, "minPos", "setMinPos",
               onSlider<void, float, float>([](Slider& s, float x, float y) { s.setMinPos(x, y); }));
    // Scripts get a new table on each call, so changing its fields does not move the track; the
    // setter takes the two numbers instead.
    bindGetter(cls, "minPos", "getMinPos", onSlider<LuaVar>([](Slider& s) {
                   return pointToTable(s.getLuaObject().getState(), s.getMinPos());
               }));
    bindSetter(cls, "maxPos", "setMaxPos",
               onSlider<void, float, float>([](Slider& s, float x, float y) { s.setMaxPos(x, y); }));
    bindGetter(cls, "maxPos", "getMaxPos", onSlider<LuaVar>([](Slider& s) {
                   return pointToTable(s.getLuaObject().getState(), s.getMaxPos());
               }));
    bindGetter(cls, "button", "getButton", onSlider<Button*>([](Slider& s) { return s.getButton(); }));
    bindGetter(cls, "increaseButton", "getIncreaseButton",
               onSlider<Button*>([](Slider& s) { return s.getIncreaseButton(); }));
    bindGetter(cls, "decreaseButton", "getDecreaseButton",
               onSlider<Button*>([](Slider& s) { return s.getDecreaseButton(); }));
    bindGetter(cls, "totalWidth", "getTotalWidth", onSlider<float>([](Slider& s) { return s.totalWidth(); }));
    bindGetter(cls, "totalHeight", "getTotalHeight",
               onSlider<float>([](Slider& s) { return s.totalHeight(); }));
    // These five have a getter but no setter.
    for (const char* readOnly : {"button", "increaseButton", "decreaseButton", "totalWidth", "totalHeight"})
        bindReadOnly(cls, readOnly);
}

} // namespace Ovra
