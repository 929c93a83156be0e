// Slider: a knob dragged along a straight track, mapping its place between two points to a value
// between two others, with optional step buttons of a tenth of the range. The knob and the steps
// are buttons; the slider handles the mouse for its knob itself and tells scripts of every
// change through "valueChanged". It is also the scroll panel's scroll bar.
#pragma once

#include "core/Point.h"
#include "core/SmartPtr.h"
#include "input/iInputListener.h"
#include "lua/ObjectFactory.h"
#include "scene/Sprite.h"

namespace Ovra {

class Button;

class Slider : public Sprite, public iInputListener
{
public:
    using _Factory = NodeFactory<Slider>;

    Slider();
    ~Slider() override;
    Slider(const Slider&) = delete;
    Slider& operator=(const Slider&) = delete;

    // The sprite, the input flags and the values back to their defaults; the three buttons
    // marked obsolete and let go. The knob node stays.
    void reset() override;
    void resetFlags() override { reset(); }
    // The sprite's and input keys, then "button", "enabled", "vertical", "minX", "minY",
    // "maxX", "maxY", "minValue", "maxValue", "value", "increaseButton", "decreaseButton";
    // the knob button takes no input of its own, the step buttons are placed.
    void setup(const LuaVar& desc) override;
    void readSetup(const LuaVar& desc) override { setup(desc); }
    void readInputSetup(const LuaVar& desc) override { setup(desc); }
    // The sprite's and input keys, then each of its own that differs from the default.
    void writeSetup(LuaVar& desc) override;
    void writeSetup(LuaVar& desc) const override;
    void writeInputSetup(LuaVar& desc) const override;
    bool isInputListener() const override { return true; }
    void resetInputState() override;

    bool onMouseMoved(const MouseMessageData* mouse) override;
    bool onMouseLeftDown(const MouseMessageData* mouse) override;
    bool onMouseLeftUp(const MouseMessageData* mouse) override;

    // Not clamped to the range, but NaN gives the minimum; "valueChanged" only when the value
    // changes, the knob placed in any case.
    void setValue(float value);
    float getValue() const { return m_value; }
    void setMinValue(float value);
    float getMinValue() const { return m_minValue; }
    void setMaxValue(float value);
    float getMaxValue() const { return m_maxValue; }
    // Stored only: the knob moves at the next value or range change.
    void setMinPos(float x, float y) { m_minPos = {x, y}; }
    void setMaxPos(float x, float y) { m_maxPos = {x, y}; }
    const PointF& getMinPos() const { return m_minPos; }
    const PointF& getMaxPos() const { return m_maxPos; }
    void setVertical(bool vertical) { m_vertical = vertical; }
    bool isVertical() const { return m_vertical; }
    // Mirrored onto the knob and step buttons.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // A tenth of the range up or down, stopping at its end.
    void increase();
    void decrease();
    // The knob at the value's fraction of the way from minPos to maxPos; at minPos when the
    // range is empty.
    void updateButtonPosition();
    // The step buttons just outside the track's ends.
    void placeStepButtons();
    // The track's ends from the slider's and the knob's sizes, then the knob placed.
    void fitPositionsToSize();
    // The quad's size plus the step buttons along the track.
    float totalWidth() const;
    float totalHeight() const;
    // The knob to the point of the track nearest to the screen point, the value from it;
    // "valueChanged" on every step.
    void dragTo(float x, float y);

    GameNode* getKnob() const { return m_knob.get(); }
    Button* getButton() const { return m_button.get(); }
    Button* getIncreaseButton() const { return m_increaseButton.get(); }
    Button* getDecreaseButton() const { return m_decreaseButton.get(); }

    static void registerLuaClass(LuaState* state);

private:
    bool onKnob(float x, float y) const;
    void setKnobButton(const LuaVar& value);
    // A step button made from the description, its "onClick" the given step of this slider.
    SmartPtr<Button> makeStepButton(const LuaVar& desc, void (Slider::*step)());

    bool m_enabled = true;
    float m_value = 0.0f;
    float m_minValue = 0.0f;
    float m_maxValue = 1.0f;
    bool m_vertical = false;
    PointF m_minPos;
    PointF m_maxPos;
    PointF m_dragOrigin;
    SmartPtr<GameNode> m_knob;
    SmartPtr<Button> m_button;
    SmartPtr<Button> m_increaseButton;
    SmartPtr<Button> m_decreaseButton;
};

} // namespace Ovra
