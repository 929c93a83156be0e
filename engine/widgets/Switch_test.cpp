// Tests of the switch driven with synthetic mouse messages: radio groups and the order of their
// callbacks, toggling with its sounds, the checked frames, the disabled sounds, the extra label
// in the hit area, the description written back, and a switch without parent.
#include "widgets/Switch.h"

#include "testing/ButtonTesting.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

using Testing::InX;
using Testing::InY;
using Testing::Log;
using Testing::OutX;
using Testing::OutY;

// Adds the on and off sounds and a Lua table in which the switches' callbacks leave their notes,
// so a test can compare the order of calls across several switches.
class SwitchTest : public Testing::ButtonFixture
{
protected:
    void SetUp() override
    {
        ButtonFixture::SetUp();
        // The names that addSwitch uses for onSound and offSound.
        m_knownSounds.insert({"ON", "OFF"});
        // Must exist before a switch is built, as table.insert fails on nil.
        run("events = {}");
    }
    void TearDown() override
    {
        run("events = nil");
        ButtonFixture::TearDown();
    }
    // A switch at (x, 100) with the four-frame strip that notes "name:checked" and
    // "name:click" in the global "events".
    Switch* addSwitch(const std::string& name, const std::string& extra = "", float x = 100)
    {
        const std::string desc =
            "{class = 'Switch', name = '" + name + "', x = " + std::to_string(x) +
            ", y = 100, image = 'strip4', onSound = 'ON', offSound = 'OFF', "
            "clickSound = 'CLICK', disabledSound = 'NOPE', "
            "checkedChanged = function(self) table.insert(events, self.name .. ':checked') end, "
            "onClick = function(self) table.insert(events, self.name .. ':click') end, " +
            extra + "}";
        // Null when the description made something other than a Switch. EXPECT only records that,
        // so the caller still receives the null.
        auto* made = dynamic_cast<Switch*>(addFrom(desc));
        EXPECT_TRUE(made) << desc;
        return made;
    }
    // Copies the Lua table into a vector; Lua counts its entries from 1.
    std::vector<std::string> events()
    {
        std::vector<std::string> out;
        const LuaVar list = eval("events");
        for (int i = 1; i <= list.length(); ++i)
            out.push_back(list.getAt(i).toString().bytes());
        return out;
    }
    // Both messages are needed: the press arms the switch, and only a release over an armed one
    // toggles it.
    void clickAt(float x, float y)
    {
        mouse(MsgMouseLeftDown, x, y, MouseLeft);
        mouse(MsgMouseLeftUp, x, y);
    }
};

// The notes carry no new state, so "a:checked" twice means a went on and then off. The second
// comes before "b:checked" because the old choice is cleared first. The switch of group 4 adds no
// note.
TEST_F(SwitchTest, CheckingOneOfAGroupUnchecksTheOtherFirst)
{
    Switch* a = addSwitch("a", "group = 3");
    Switch* b = addSwitch("b", "group = 3", 200);
    Switch* stranger = addSwitch("c", "group = 4, checked = true", 300);
    // Drops whatever was noted while the switches were built, such as the one that starts checked.
    run("events = {}");
    a->setChecked(true);
    EXPECT_TRUE(a->isChecked());
    b->setChecked(true);
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(b->isChecked());
    EXPECT_TRUE(stranger->isChecked()) << "another group is left alone";
    EXPECT_EQ(events(), (std::vector<std::string>{"a:checked", "a:checked", "b:checked"}));
}

// Checking c unchecks a, whose script takes a out of the tree while the group is still being
// worked through. The check of c must still finish, with c left in the tree; b was not checked and
// so fires nothing.
TEST_F(SwitchTest, AnUncheckedSwitchsScriptMayRemoveIt)
{
    Switch* a = addSwitch("a", "group = 3, checked = true");
    addSwitch("b", "group = 3", 200);
    Switch* c = addSwitch("c", "group = 3", 300);
    LuaVar global = eval("_G");
    global["first"] = a->getLuaObject();
    // Replaces the callback that addSwitch gave this switch.
    run("first.checkedChanged = function(self) self:removeFromParent() end");
    c->setChecked(true);
    EXPECT_TRUE(c->isChecked());
    EXPECT_EQ(c->getParent(), &m_runner->root());
    run("first = nil");
}

// Three clicks for each case. Alone, the switch goes on, off and on again. In a group the first
// click checks it and the other two change nothing, so "ON" is played once.
TEST_F(SwitchTest, ClicksToggleAndPlayTheirSounds)
{
    struct Case
    {
        const char* what;
        const char* extra;
        std::vector<bool> checkedAfter;
        Log sounds;
    };
    const std::vector<Case> cases = {
        {"an ungrouped switch toggles", "", {true, false, true}, {"ON", "OFF", "ON"}},
        {"a checked radio button stays checked and says nothing", "group = 2", {true, true, true}, {"ON"}},
    };
    for (const Case& c : cases) {
        Switch* s = addSwitch("s", c.extra);
        // Both logs are emptied per case, since the fixture keeps them through the whole loop.
        m_plays.clear();
        run("events = {}");
        for (std::size_t i = 0; i < c.checkedAfter.size(); ++i) {
            clickAt(InX, InY);
            EXPECT_EQ(s->isChecked(), c.checkedAfter[i]) << c.what << " click " << i;
        }
        EXPECT_EQ(m_plays, c.sounds) << c.what << ": no click sound either";
        int clicked = 0;
        for (const std::string& e : events())
            clicked += e == "s:click";
        // "onClick" comes with every click, also with the two that leave the radio button as it
        // was.
        EXPECT_EQ(clicked, 3) << c.what;
        EXPECT_TRUE(m_backdrop->passed.empty()) << c.what;
        s->setObsolete(true);
    }
}

// The strip has four frames, so a checked switch adds 2 to the button's frame: over is 1 + 2 = 3.
// In a group the button's frame counts as 0 unless reactWhenChecked is set, so hovering stays at
// 2.
TEST_F(SwitchTest, CheckedFramesAreTheImagesSecondHalf)
{
    const int over = Button::StateOver;
    struct Case
    {
        const char* extra;
        bool checked;
        int flags;
        int frame;
    };
    const Case cases[] = {
        {"", false, 0, 0},
        {"", false, over, 1},
        {"", true, 0, 2},
        {"", true, over, 3},
        {"group = 1", true, 0, 2},
        {"group = 1", true, over, 2},
        {"group = 1, reactWhenChecked = true", true, over, 3},
        // Pressed and over is frame 2 of a button; its checked twin would lie past the image.
        {"", true, over | Button::StatePressed, 3},
    };
    for (const Case& c : cases) {
        Switch* s = addSwitch("s", c.extra);
        s->setChecked(c.checked);
        // The flags are set directly, without mouse messages; 0 stands for an idle switch.
        s->setStateFlag(c.flags, true);
        EXPECT_EQ(s->getCurrentFrame(), c.frame)
            << c.extra << " checked " << c.checked << " flags " << c.flags;
        // Retired so that the next case's grouped switch has no older member of group 1 to
        // uncheck.
        s->setObsolete(true);
    }
}

// Joining a group leaves two checked members side by side, because setGroup only stores the id.
TEST_F(SwitchTest, SetGroupUnchecksNothingUntilTheNextCheck)
{
    Switch* a = addSwitch("a", "checked = true");
    Switch* b = addSwitch("b", "checked = true", 200);
    a->setGroup(5);
    b->setGroup(5);
    EXPECT_TRUE(a->isChecked());
    EXPECT_TRUE(b->isChecked());
    // Needed first: b is already checked, and checking it again would return at once without
    // touching a.
    b->setChecked(false);
    b->setChecked(true);
    EXPECT_FALSE(a->isChecked());
}

// The press and the release each play the disabled sound, hence two entries. The switch is not
// toggled and no callback runs.
TEST_F(SwitchTest, DisabledSwitchSaysSoOnPressAndRelease)
{
    Switch* s = addSwitch("s", "enabled = false");
    clickAt(InX, InY);
    EXPECT_EQ(m_plays, (Log{"NOPE", "NOPE"}));
    EXPECT_FALSE(s->isChecked());
    EXPECT_TRUE(events().empty());
}

TEST_F(SwitchTest, WriteSetupWritesGroupUnlessZero)
{
    LuaVar desc;
    // An ungrouped switch holds -1, which differs from 0 and is therefore written; an unchecked
    // state is left out.
    addSwitch("s")->writeSetup(desc);
    EXPECT_EQ(desc["group"].toLuaVar().toNumber(), -1);
    EXPECT_TRUE(desc["checked"].toLuaVar().isNil());

    LuaVar zero;
    addSwitch("z", "group = 0, checked = true")->writeSetup(zero);
    EXPECT_TRUE(zero["group"].toLuaVar().isNil());
    EXPECT_TRUE(zero["checked"].toLuaVar().toBool());

    // Group 0 is not written, so what reads it back is ungrouped.
    Switch* copy = addSwitch("c");
    // The description has no "group", so the switch keeps the -1 it was built with.
    copy->setup(zero);
    EXPECT_EQ(copy->getGroup(), -1);
    EXPECT_TRUE(copy->isChecked());
}

TEST_F(SwitchTest, ParentlessSwitchUnchecksNobody)
{
    Switch* inTree = addSwitch("a", "group = 3, checked = true");
    // Never put into a tree, so this SmartPtr is what keeps the switch alive.
    SmartPtr<Switch> loose = m_factory->createAs<Switch>(eval("{class = 'Switch', group = 3}"));
    ASSERT_TRUE(loose);
    // Without a parent no group walk takes place, so the switch of the same group in the tree
    // keeps its check.
    loose->setChecked(true);
    EXPECT_TRUE(loose->isChecked());
    EXPECT_TRUE(inTree->isChecked());
}

// The caption is a child of the root and not of the switch, so the name is found only once the
// search has climbed to the parent.
TEST_F(SwitchTest, ExtraLabelIsPartOfTheSwitch)
{
    Switch* s = addSwitch("s");
    // A sprite of the strip's size to the right of the switch, found by name from the switch.
    const SmartPtr<iRefCountImpl> caption =
        m_factory->create(eval("{class = 'Sprite', name = 'caption', x = 300, y = 300, image = 'strip1'}"));
    ASSERT_TRUE(caption.dynamicCast<Sprite>());
    m_runner->root().adoptChild(caption.dynamicCast<Sprite>().get());
    s->setExtraLabel(eval("'caption'"));
    ASSERT_NE(s->getExtraLabel(), nullptr);
    EXPECT_EQ(s->getExtraLabel()->getName(), "caption");
    // This point lies outside the button itself. Both the press and the release count because the
    // hit test asks the extra sprite first.
    clickAt(OutX + 5, OutY + 5);
    EXPECT_TRUE(s->isChecked());
    EXPECT_EQ(m_plays, (Log{"ON"}));

    // Something else than a sprite or a name changes nothing; an unknown name clears it.
    s->setExtraLabel(eval("42"));
    EXPECT_NE(s->getExtraLabel(), nullptr);
    // The search runs up to the root without a match, and the caption set before stays.
    s->setExtraLabel(eval("'nowhere'"));
    EXPECT_NE(s->getExtraLabel(), nullptr) << "no level finds it: nothing decides";
}

// Sets the check through the method and the other two through members, then reads the state both
// ways, so both forms have to reach the same switch.
TEST_F(SwitchTest, LuaMembers)
{
    Switch* s = addSwitch("s");
    LuaVar global = eval("_G");
    global["sw"] = s->getLuaObject();
    run("sw:setChecked(true); sw.group = 7; sw.reactWhenChecked = true");
    EXPECT_TRUE(s->isChecked());
    EXPECT_EQ(s->getGroup(), 7);
    EXPECT_TRUE(s->getReactWhenChecked());
    EXPECT_TRUE(eval("sw.grouped and sw.checked and sw:isChecked() and sw.reactWhenChecked").toBool());
    EXPECT_EQ(eval("sw:getGroup()").toNumber(), 7);
    // Clears the global so that Lua no longer holds the switch when the fixture is torn down.
    run("sw = nil");
}

} // namespace
} // namespace Ovra
