// Tests of the straight-line move: absolute, relative and one-axis lines, the end written once,
// the makers, and the replaceable location setter the whole location family writes through.
#include "modifiers/ModifierLocationLine.h"

#include "core/Formatting.h"
#include "modifiers/ModifierGroup.h"
#include "testing/ModifierTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

using Log = std::vector<std::string>;

// A node that writes down every location write it gets.
struct RecordingNode : GameNode
{
    void setX(float x) override
    {
        // Logged before the base call, so the log holds the values and their order exactly as the
        // modifier sent them, x before y.
        writes.push_back("x=" + doubleToShortString(x).bytes());
        GameNode::setX(x);
    }
    void setY(float y) override
    {
        writes.push_back("y=" + doubleToShortString(y).bytes());
        GameNode::setY(y);
    }
    Log writes;
};

// What a replaced setter was handed.
Log g_setterCalls;

// Logs the call and leaves the node alone, so a test can tell the setter's work from a direct
// write.
void recordingSetter(GameNode* node, float x, float y, bool applyX, bool applyY)
{
    g_setterCalls.push_back(node->getName().bytes() + " " + doubleToShortString(x).bytes() + "," +
                            doubleToShortString(y).bytes() + (applyX ? " x" : "") + (applyY ? " y" : ""));
}

using ModifierLocationLineTest = Testing::ModifierFixture;

TEST_F(ModifierLocationLineTest, LineStepsAlongAndWritesTheEndOnceInFinish)
{
    SmartPtr<RecordingNode> node(new RecordingNode());
    auto line = std::make_shared<ModifierLocationLine>(1000, PointF{0, 0}, PointF{100, 50}, EasingStyle());
    line->setClient(node);
    // The probe follows the line in the tree and logs the time it is handed once the line is done.
    m_tree->atEnd(line)->atEnd(Testing::makeProbe("next", -1, &m_log));
    step(250);
    step(250);
    step(250);
    EXPECT_EQ(node->writes, (Log{"x=25", "y=12.5", "x=50", "y=25", "x=75", "y=37.5"}));
    // Cleared so that the next check sees only what the last step wrote.
    node->writes.clear();
    // 750 ms have run, so this step passes the end by 50 ms. Update must not write a second
    // location after finish wrote the end, and the 50 ms left over go to the probe.
    step(300);
    EXPECT_EQ(node->writes, (Log{"x=100", "y=50"})) << "the end, once, by finish";
    EXPECT_EQ(m_log, (Log{"next:50"}));
    // A step after the end must add no write: the count stays at the two from finish.
    step(16);
    EXPECT_EQ(node->writes.size(), 2u);
}

TEST_F(ModifierLocationLineTest, LinesFromTheClientAbsoluteRelativeAndOnOneAxis)
{
    struct Case
    {
        const char* what;
        bool relative;
        bool applyX;
        bool applyY;
        float endX;
        float endY;
    };
    // All cases start at (5, 5) with the end given as (10, 0). Relative gives (15, 5) and absolute
    // (10, 0); a cleared flag leaves that axis at 5. In the last case y also ends at 5, since its
    // offset is 0.
    const Case cases[] = {
        {"relative: the end is added to the start", true, true, true, 15, 5},
        {"absolute: to the end itself", false, true, true, 10, 0},
        {"applyY cleared: only x moves", false, true, false, 10, 5},
        {"applyX cleared: only y moves", true, false, true, 5, 5},
    };
    for (const Case& c : cases) {
        SmartPtr<GameNode> node(new GameNode());
        node->setLocation(5, 5);
        auto line = std::make_shared<ModifierLocationLine>(100, PointF{10, 0}, c.relative, EasingStyle());
        line->setApplyX(c.applyX);
        line->setApplyY(c.applyY);
        line->setClient(node);
        m_tree->atEnd(line);
        // Two steps of 50 use up the 100 ms exactly, so the end comes from finish.
        step(50);
        step(50);
        EXPECT_FLOAT_EQ(node->getX(), c.endX) << c.what;
        EXPECT_FLOAT_EQ(node->getY(), c.endY) << c.what;
    }
}

TEST_F(ModifierLocationLineTest, MakersMoveTheAxesTheyName)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas capture nothing; each one fixes which overload
        // is called and lets the default easing apply.
        std::shared_ptr<ModifierLocationLine> (*make)(const SmartPtr<GameNode>&);
        float halfX;
        float halfY;
    };
    // Expected places at half time from (10, 20). To x 30 gives 10 + 20 * 0.5 = 20, by 30 gives 10
    // + 30 * 0.5 = 25, and an axis the maker leaves out keeps its 10 or 20.
    const Case cases[] = {
        {"vertical from a start y",
         [](const SmartPtr<GameNode>& n) { return makeModifierLocationLine(n, 100.0f, 200.0f, 100); }, 10,
         150},
        {"to a point from where it stands",
         [](const SmartPtr<GameNode>& n) { return makeModifierLocationLine(n, 30.0f, 40.0f, 100, false); },
         20, 30},
        {"by an offset",
         [](const SmartPtr<GameNode>& n) { return makeModifierLocationLine(n, 30.0f, 40.0f, 100, true); }, 25,
         40},
        {"vertical by an offset",
         [](const SmartPtr<GameNode>& n) { return makeModifierLocationLine(n, 40.0f, 100, true); }, 10, 40},
        {"to a point given as one",
         [](const SmartPtr<GameNode>& n) {
             return makeModifierLocationLine(n, PointF{0, 0}, 100);
         },
         5, 10},
        {"x only", [](const SmartPtr<GameNode>& n) { return makeModifierMoveX(n, 0.0f, 100); }, 5, 20},
    };
    for (const Case& c : cases) {
        SmartPtr<GameNode> node(new GameNode());
        node->setLocation(10, 20);
        auto line = c.make(node);
        // The client must be there before the line starts, because start reads the origin from it.
        EXPECT_EQ(line->getClient(), node) << c.what;
        m_tree->atEnd(line);
        // Half of the 100 ms, where a wrong origin would show; at the end an absolute line looks
        // the same from any origin.
        step(50);
        EXPECT_FLOAT_EQ(node->getX(), c.halfX) << c.what;
        EXPECT_FLOAT_EQ(node->getY(), c.halfY) << c.what;
    }
}

TEST_F(ModifierLocationLineTest, AReplacedSetterGetsEveryWriteWithTheFlags)
{
    // The log is a global, since a plain function pointer can carry no state, so entries from
    // earlier use must go first.
    g_setterCalls.clear();
    SmartPtr<GameNode> node(new GameNode("n"));
    auto line = makeModifierMoveX(node, 10.0f, 100);
    line->setLocationSetter(&recordingSetter);
    m_tree->atEnd(line);
    step(50);
    step(50);
    // The second call comes from finish, so the final write takes the replaced setter too. The y
    // value is still handed over, here 0, and the missing "y" flag tells the setter not to use it.
    EXPECT_EQ(g_setterCalls, (Log{"n 5,0 x", "n 10,0 x"}));
    EXPECT_FLOAT_EQ(node->getX(), 0) << "the node itself is left alone";
    line->setLocationSetter(nullptr);
    // Null puts the default back, so setLocation always has a function to call.
    EXPECT_EQ(line->getLocationSetter(), &ModifierLocation::defaultLocationSetter);
}

TEST_F(ModifierLocationLineTest, NoClientLookupAndNothingWrittenWithoutAClient)
{
    SmartPtr<GameNode> node(new GameNode());
    node->setLocation(3, 4);
    auto group = m_tree->addGroup("g");
    // Only the group gets the client; the line below is left without one on purpose.
    group->setClient(node);
    auto line = std::make_shared<ModifierLocationLine>(100, PointF{50, 50}, false, EasingStyle());
    group->add(line);
    // 150 ms for a 100 ms line: the time runs out although setLocation returns early at each
    // write.
    steps(3, 50);
    EXPECT_TRUE(line->isFinished()) << "it runs its time";
    EXPECT_FALSE(line->getClient()) << "and takes no client from its group";
    EXPECT_FLOAT_EQ(node->getX(), 3);
}

TEST_F(ModifierLocationLineTest, ClientThatDiedUnnoticedIsNotWritten)
{
    auto line = std::make_shared<ModifierLocationLine>(100, PointF{0, 0}, PointF{10, 10}, EasingStyle());
    {
        SmartPtr<GameNode> node(new GameNode());
        // The line's m_node keeps the address after the node is gone at the end of this block, so
        // only the live check in setLocation stands between it and the writes below.
        line->setClient(node);
    }
    // Not in a tree, so nobody told it: the write is dropped, not made through a dead pointer.
    line->update(50);
    // Finish tries to write as well, on its own path through writeFinalLocation, and must still
    // complete.
    line->finish();
    EXPECT_TRUE(line->isFinished());
}

TEST_F(ModifierLocationLineTest, RepeatCountZeroWritesOnlyWhenFinishedFromOutside)
{
    SmartPtr<RecordingNode> node(new RecordingNode());
    auto line = std::make_shared<ModifierLocationLine>(100, PointF{0, 0}, PointF{10, 20}, EasingStyle());
    // With no cycles to run, the line counts as complete from the outset, which keeps update from
    // writing.
    line->setRepeatCount(0);
    line->setClient(node);
    m_tree->atEnd(line);
    // 250 ms, well past the duration, to show that time alone brings no write.
    steps(5, 50);
    EXPECT_TRUE(node->writes.empty());
    // Finish does not ask whether the cycles are complete, so it writes the end location here,
    // once for each axis.
    line->finish();
    EXPECT_EQ(node->writes, (Log{"x=10", "y=20"}));
}

TEST_F(ModifierLocationLineTest, ScriptsSeeAFraction)
{
    auto line = std::make_shared<ModifierLocationLine>(100, PointF{0, 0}, PointF{10, 20}, EasingStyle());
    m_tree->atEnd(line);
    // 40 of 100 ms gives fraction 0.4, which the text form shows as progress 40.
    step(40);
    m_state->getGlobal("m") = line->getLuaObject();
    EXPECT_FLOAT_EQ(eval("m.fraction").toNumber(), 0.4f);
    const std::string text = eval("tostring(m)").toString().bytes();
    EXPECT_NE(text.find("in 100ms, progress = 40. "), std::string::npos) << text;
    // Drops the script's global so that it no longer refers to the line after the test.
    m_state->getGlobal("m").setNil();
}

} // namespace
} // namespace Ovra
