// Switch: a button with a checked state, a check box alone or a radio button in a group (checking
// one unchecks the others of its group in the same tree). The checked frames are the second half
// of its image; an optional extra sprite, such as the text beside it, belongs to its hit area.
#pragma once

#include "core/SmartPtr.h"
#include "widgets/Button.h"

namespace Ovra {

class Switch : public Button
{
public:
    using _Factory = NodeFactory<Switch>;

    static constexpr int NoGroup = -1;

    Switch();
    ~Switch() override = default;

    // The button's reset (which clears the checked bit), no group, the extra label marked
    // obsolete and let go; reactWhenChecked stays.
    void reset() override;
    void resetHitMask() override { reset(); }
    void resetFlags() override { reset(); }
    // The button's keys, then "group", "checked", "onSound" and "offSound".
    void setup(const LuaVar& desc) override;
    void readSetup(const LuaVar& desc) override { setup(desc); }
    void readHitMaskSetup(const LuaVar& desc) override { setup(desc); }
    void readInputSetup(const LuaVar& desc) override { setup(desc); }
    // The button's keys, "group" unless it is 0 (so an ungrouped -1 is written) and "checked"
    // when checked.
    void writeSetup(LuaVar& desc) override;
    void writeSetup(LuaVar& desc) const override;
    void writeHitMaskSetup(LuaVar& desc) const override;
    void writeInputSetup(LuaVar& desc) const override;

    // On the extra label, else on the button.
    bool isInside(float x, float y) const override;
    // The button's state, then the checked half of the image.
    void updateState() override;
    bool acceptsCode(int code) override { return code == 6 || code >= 8; }
    // Toggles on a release over an armed switch, with "on" or "off", and calls "onClick"
    // without the button's click (no click sound, feedback or flash).
    bool onMouseLeftUp(const MouseMessageData* mouse) override;

    // Checking a grouped switch unchecks every other switch of its group below the top-most
    // ancestor first; each change fires "checkedChanged".
    virtual void setChecked(bool checked);
    bool isChecked() const { return getStateFlags() & StateChecked; }

    // Stored only: no other switch changes until the next check.
    void setGroup(int group) { m_groupId = group; }
    int getGroup() const { return m_groupId; }
    bool isGrouped() const { return m_groupId != NoGroup; }
    bool getReactWhenChecked() const { return m_reactWhenChecked; }
    void setReactWhenChecked(bool react) { m_reactWhenChecked = react; }

    // A sprite itself; or a name looked up below the switch and then below each ancestor, the
    // root's answer deciding; anything else changes nothing.
    void setExtraLabel(const LuaVar& value);
    void setExtraLabel(const SmartPtr<Sprite>& sprite) { m_extraLabel = sprite; }
    Sprite* getExtraLabel() const { return m_extraLabel.get(); }

    static void registerLuaClass(LuaState* state);

private:
    int m_groupId = NoGroup;
    bool m_reactWhenChecked = false;
    SmartPtr<Sprite> m_extraLabel;
};

} // namespace Ovra
