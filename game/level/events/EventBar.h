// EventBar: the HUD element of a level's scripted event: a caption, a value label, an icon, a
// bar that fills (or drains) between a start and a target value, cut into segments by border
// markers, a curtain that hides it until the event activates it, and a call-out bubble.
#pragma once

#include "core/Color.h"
#include "core/OvVector.h"
#include "lua/ObjectFactory.h"
#include "scene/Sprite.h"
#include "sprites/Timer.h"

#include <memory>

namespace Ovra {
class Label;
class ModifierRoot;
} // namespace Ovra

namespace Cuv {

class EventBar : public Ovra::Sprite
{
public:
    using _Factory = Ovra::NodeFactory<EventBar>;

    // The two animation roots hang in new groups "Curtain" and "Trigger" of the current
    // scene, so they run (and go) with it.
    EventBar();
    ~EventBar() override;

    // The sprite's keys and children, then the parts found by name (one of another class
    // counts as absent) and the layout numbers ("labelX1" ... "valuesX2", absent reads 0).
    // Labels and bar start invisible (alpha 0), the call-out down, the curtain clipped to its
    // own rectangle; the bar's colours come from its own fields "startColor" and "endColor"
    // (packed ARGB). A missing part only skips the steps that need it.
    void setup(const Ovra::LuaVar& desc) override;
    // The call-out timer, the one scheduled call-out (or a draining bar falling below 0.2),
    // then a refresh: the bar follows its values every frame.
    void tick(int elapsedMs) override;

    // Fades in, opens the curtain, shows the call-out and schedules it once more after three
    // quarters of the level time that is left.
    virtual void activate();
    // Curtain home, call-out down, nothing scheduled; the alphas stay.
    virtual void deactivate();
    // The image of that resource name; none when it is missing.
    virtual void setIconName(const Ovra::utf8string& name);
    virtual void setIconImage(std::shared_ptr<Ovra::Image> image);
    virtual void setText(const Ovra::utf8string& text);
    // The caption from a text id; an empty id empties it.
    virtual void setDescription(const Ovra::utf8string& id);
    virtual Ovra::utf8string getText() const;

    // The setters refresh only when the value changes.
    virtual void setStartValue(float value);
    virtual float startValue() const { return m_startValue; }
    virtual void setTargetValue(float value);
    virtual float targetValue() const { return m_targetValue; }
    // A change refreshes and, for an integer value/target display of a bar that does not
    // drain, blinks the bar and the value label.
    virtual void setValue(float value);
    virtual void incValue(float x) { setValue(value() + x); }
    virtual void decValue(float x) { setValue(value() - x); }
    virtual float value() const { return m_value; }
    virtual void setProgress(float progress);
    // Where the value stands from start (0) to target (1); not clamped, and exactly 1 when
    // start and target are equal.
    virtual float progress() const;
    virtual void setShowValue(bool on);
    virtual void setShowTarget(bool on);
    virtual void setShowDescription(bool on);
    virtual void setShowAsInteger(bool on);
    virtual void setShowBar(bool on);
    // No refresh: the colour and blink follow at the next one.
    virtual void setDraining(bool on) { m_draining = on; }
    virtual bool showValue() const { return m_showValue; }
    virtual bool showTarget() const { return m_showTarget; }
    virtual bool showDescription() const { return m_showDescription; }
    virtual bool showAsInteger() const { return m_showAsInteger; }
    virtual bool showBar() const { return m_showBar; }
    // Labels, background art, fill, colour, low-progress blink and markers from the values.
    // Runs every frame: a steady bar makes no node and no modifier.
    virtual void refresh();
    // One curtain height per second, up by its height (open) or back home; replaces a move
    // under way. A curtain without height moves at once.
    virtual void moveCurtain(bool open);
    // One alpha unit per second, bar and both labels together; replaces a fade under way.
    virtual void fadeTo(float alpha);
    // Pops the bubble in (when it is down) and keeps it up another 10 s; a bubble with nothing
    // shown in it (no visible child) says nothing and stays down, as when the flag is off.
    virtual void showCallOut();
    // Pops the bubble out (when it is up) and stops its timer; nothing without its image.
    virtual void hideCallOut();

    void setNumBarSpaces(int count);
    void setBarMaxWidth(float width);
    void setDoCallOut(bool on) { m_doCallOut = on; }
    bool doBarBlink() const { return m_doBarBlink; }
    void setDoBarBlink(bool on) { m_doBarBlink = on; }
    bool doLabelBlink() const { return m_doLabelBlink; }
    void setDoLabelBlink(bool on) { m_doLabelBlink = on; }
    // The icon's image; none without an icon.
    std::shared_ptr<Ovra::Image> icon() const;

    bool isDraining() const { return m_draining; }
    bool isBarBlinking() const { return m_barBlinking; }
    float callOutTime() const { return m_callOutTime; }
    const Timer& callOutTimer() const { return m_callOutTimer; }
    float curtainHomeY() const { return m_curtainHomeY; }
    const Ovra::Color& startColor() const { return m_startColor; }
    const Ovra::Color& endColor() const { return m_endColor; }
    const Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>>& markers() const { return m_markers; }
    const std::shared_ptr<Ovra::ModifierRoot>& curtainAnimation() const { return m_curtainAnimation; }
    const std::shared_ptr<Ovra::ModifierRoot>& fadeAnimation() const { return m_fadeAnimation; }

    // "EventBar" on "Sprite" with the script interface (EventBar_lua.cpp).
    static void registerLuaClass(Ovra::LuaState* state);

private:
    bool callOutHasContent() const;
    void layoutLabels(bool closed);
    void writeValueText();
    void updateDrainBlink();
    void placeMarkers(float width, int segments);
    // Cancels the running animation of that name and starts a blink chain on the node in a
    // new group of it: to alpha 1, two blinks, back to alpha 1.
    void valueBlink(const Ovra::SmartPtr<Ovra::Sprite>& node, const char* name);

    Ovra::SmartPtr<Ovra::Label> m_textLabel;
    Ovra::SmartPtr<Ovra::Label> m_valueLabel;
    Ovra::SmartPtr<Ovra::Sprite> m_icon;
    Ovra::SmartPtr<Ovra::Sprite> m_curtain;
    Ovra::SmartPtr<Ovra::Sprite> m_bar;
    Ovra::SmartPtr<Ovra::Sprite> m_barEmpty;
    Ovra::SmartPtr<Ovra::Sprite> m_callOut;
    Timer m_callOutTimer{0, true};
    float m_callOutTime = -1.0f;
    float m_startValue = 0.0f;
    float m_targetValue = 0.0f;
    float m_value = 0.0f;
    float m_barBlinkThreshold = 0.16f;
    bool m_doCallOut = true;
    float m_curtainHomeY = 0.0f;
    float m_labelX1 = -1.0f;
    float m_labelY1 = -1.0f;
    float m_labelX2 = -1.0f;
    float m_labelY2 = -1.0f;
    float m_valuesX1 = -1.0f;
    float m_valuesX2 = -1.0f;
    bool m_showValue = true;
    bool m_showTarget = true;
    bool m_showDescription = true;
    bool m_showBar = true;
    bool m_showAsInteger = true;
    bool m_doBarBlink = false;
    bool m_doLabelBlink = false;
    bool m_draining = false;
    bool m_barBlinking = false;
    Ovra::Color m_startColor = Ovra::Color::Green;
    Ovra::Color m_endColor = Ovra::Color::Red;
    int m_numBarSpaces = -1;
    float m_barMaxWidth = 0.0f;
    Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>> m_markers;
    std::shared_ptr<Ovra::ModifierRoot> m_curtainAnimation;
    std::shared_ptr<Ovra::ModifierRoot> m_fadeAnimation;
};

} // namespace Cuv
