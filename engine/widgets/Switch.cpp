// The switch: checking and radio groups, the checked frames, the hit area with its extra label,
// the release that toggles, the description and the Lua class "Switch".
#include "widgets/Switch.h"

#include "lua/LuaClass.h"
#include "lua/LuaSharedHandle.h"
#include "lua/LuaState.h"
#include "render/Image.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace Ovra {

namespace {

// Read here, kept from the class library's copy.
const char* const SwitchKeys[] = {"group", "checked", "onSound", "offSound"};

// Holds the switch through callbacks that may drop its last reference. A switch with no references
// gets an empty pointer, because taking the first one and dropping it again would bring the count
// back to zero and destroy an object that is not owned by counting.
SmartPtr<Switch> keepAlive(Switch* self)
{
    return self->isUnreferenced() ? SmartPtr<Switch>() : SmartPtr<Switch>(self);
}

// The result and argument types are spelled out at each binding, since they cannot be deduced from
// a lambda; only F is.
template <typename R, typename... A, typename F> std::function<R(Switch*, A...)> onSwitch(F body)
{
    return withSelf<Switch, R, A...>(body);
}

} // namespace

Switch::Switch()
{
    setLuaClass("Switch");
}

void Switch::reset()
{
    Button::reset();
    m_groupId = NoGroup;
    if (m_extraLabel) {
        m_extraLabel->setObsolete(true);
        m_extraLabel.reset();
    }
}

void Switch::setup(const LuaVar& desc)
{
    {
        // The inner scope limits the guard to the button's setup; it is gone before the keys are
        // read below.
        const OwnSetupKeys own(*this, SwitchKeys);
        Button::setup(desc);
    }
    if (!desc.isTable())
        return;
    // Read before "checked", because setChecked uses the group to find the switches it must
    // uncheck.
    desc.readInt("group", m_groupId);
    bool checked = false;
    if (desc.readBool("checked", checked))
        setChecked(checked);
    utf8string sound;
    if (desc.readString("onSound", sound))
        setSoundId("on", sound);
    if (desc.readString("offSound", sound))
        setSoundId("off", sound);
}

void Switch::writeSetup(LuaVar& desc)
{
    Button::writeSetup(desc);
    if (!desc.isTable())
        return;
    if (m_groupId != 0)
        desc["group"] = m_groupId;
    if (isChecked())
        desc["checked"] = true;
}

void Switch::writeSetup(LuaVar& desc) const
{
    const_cast<Switch*>(this)->writeSetup(desc);
}

void Switch::writeHitMaskSetup(LuaVar& desc) const
{
    writeSetup(desc);
}

void Switch::writeInputSetup(LuaVar& desc) const
{
    writeSetup(desc);
}

// Setting the state it already has does nothing and fires nothing. The calls on the others pass
// false, which skips the group walk, so the recursion goes one level deep unless a script checks a
// switch itself.
void Switch::setChecked(bool checked)
{
    if (checked == isChecked())
        return;
    const SmartPtr<Switch> keep = keepAlive(this);
    if (checked && isGrouped() && getParent()) {
        GameNode* top = this;
        while (top->getParent())
            top = top->getParent();
        // Gathered first: an unchecked switch's script may change the tree under the walk.
        std::vector<Switch*> others;
        // The visitor continues at every node, so the walk covers the whole tree; nodes that are
        // not switches fail the cast and are passed over.
        GameNode::findInSubtree(top, [this, &others](GameNode* node) {
            auto* other = dynamic_cast<Switch*>(node);
            if (other && other != this && other->m_groupId == m_groupId)
                others.push_back(other);
            return static_cast<int>(VisitContinue);
        });
        // All are held before the first callback runs, since one switch's script may release
        // another that is still waiting in the list.
        std::vector<SmartPtr<Switch>> keepOthers;
        for (Switch* other : others)
            keepOthers.push_back(keepAlive(other));
        for (Switch* other : others)
            other->setChecked(false);
    }
    // Set after the others are cleared and before the event, so this switch's script sees itself
    // checked and the old choice already gone.
    setStateFlag(StateChecked, checked);
    fireEvent("checkedChanged");
}

void Switch::updateState()
{
    // Must come first: it picks the plain frame that getCurrentFrame returns below, so the half is
    // added to a fresh frame and not to one already shifted.
    Button::updateState();
    if (!isChecked())
        return;
    // A checked radio button ignores hover and press unless reactWhenChecked is set. With four
    // frames, over gives 1 + 2 = 3, or 0 + 2 = 2 for the radio button; pressed and over gives 2 +
    // 2 = 4, cut to 3.
    const int base = isGrouped() && !m_reactWhenChecked ? 0 : getCurrentFrame();
    const std::shared_ptr<Image>& image = getImage();
    const int frames = image ? image->getFrameCount() : 1;
    // Kept within the image: a frame past its end shows nothing and shrinks the switch out of
    // its own hit test, so a pressed checked switch could never be released onto.
    setFrame(std::max(0, std::min(base + frames / 2, frames - 1)));
}

bool Switch::isInside(float x, float y) const
{
    if (m_extraLabel && m_extraLabel->isInside(x, y))
        return true;
    return Button::isInside(x, y);
}

// Returns true only for a release over a pressed switch. A disabled one plays its sound and lets
// the message go on, as does a release outside.
bool Switch::onMouseLeftUp(const MouseMessageData* mouse)
{
    if (!mouse)
        return false;
    const SmartPtr<Switch> keep = keepAlive(this);
    const bool inside = isInside(mouse->x, mouse->y);
    bool over = false;
    bool result = false;
    if (inside && !isEnabled()) {
        playSound("disabled");
        over = true;
    } else if (inside && (getStateFlags() & StatePressed)) {
        // A checked radio button stays checked and says nothing.
        if (!isGrouped() || !isChecked()) {
            // Fires "checkedChanged" before any sound. The state is read again afterwards because
            // that script may have changed it.
            setChecked(!isChecked());
            if (isChecked())
                playSound("on");
            else if (!isGrouped())
                playSound("off");
        }
        // Fired even when a checked radio button was left as it is.
        fireEvent("onClick");
        result = true;
    } else if (inside) {
        over = true;
    }
    // Reached on every path, so a release outside also disarms the switch. After a click the over
    // flag stays off.
    setStateFlag(StateOver, over);
    setStateFlag(StatePressed, false);
    return result;
}

void Switch::setExtraLabel(const LuaVar& value)
{
    if (carriesEngineObject(value)) {
        if (auto* sprite = dynamic_cast<Sprite*>(value.toCppObject()))
            m_extraLabel = SmartPtr<Sprite>(sprite);
        return;
    }
    if (!value.isString())
        return;
    const utf8string name = value.toString();
    // Every level that finds the name decides anew, so the root's find wins.
    for (GameNode* node = this; node; node = node->getParent()) {
        // A node of that name that is no Sprite clears the label, because the cast yields null; a
        // level that finds nothing leaves it as it was.
        if (GameNode* found = node->findChild(name, true))
            m_extraLabel = SmartPtr<Sprite>(dynamic_cast<Sprite*>(found));
    }
}

void Switch::registerLuaClass(LuaState* state)
{
    // The class is created on top of "Button", so that one has to exist first.
    if (!hasLuaClass("Button", state))
        Button::registerLuaClass(state);
    LuaVar cls = createLuaClass("Switch", state, "Button");
    if (cls.isNil())
        return;
    bindSetter(cls, "checked", "setChecked",
               onSwitch<void, bool>([](Switch& s, bool on) { s.setChecked(on); }));
    bindGetter(cls, "checked", "isChecked", onSwitch<bool>([](Switch& s) { return s.isChecked(); }));
    bindSetter(cls, "group", "setGroup",
               onSwitch<void, int>([](Switch& s, int group) { s.setGroup(group); }));
    bindGetter(cls, "group", "getGroup", onSwitch<int>([](Switch& s) { return s.getGroup(); }));
    bindGetter(cls, "grouped", "isGrouped", onSwitch<bool>([](Switch& s) { return s.isGrouped(); }));
    // Follows from the group id, so scripts change it only through "group".
    bindReadOnly(cls, "grouped");
    bindSetter(cls, "extraSprite", "setExtraLabel",
               onSwitch<void, LuaVar>([](Switch& s, const LuaVar& value) { s.setExtraLabel(value); }));
    bindGetter(cls, "extraSprite", "getExtraLabel",
               onSwitch<Sprite*>([](Switch& s) { return s.getExtraLabel(); }));
    // Bound without method names, unlike the pairs above, so scripts use it as a plain member.
    bindSetter(cls, "reactWhenChecked", nullptr,
               onSwitch<void, bool>([](Switch& s, bool on) { s.setReactWhenChecked(on); }));
    bindGetter(cls, "reactWhenChecked", nullptr,
               onSwitch<bool>([](Switch& s) { return s.getReactWhenChecked(); }));
}

} // namespace Ovra
