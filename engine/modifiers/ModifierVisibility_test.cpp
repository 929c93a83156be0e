// Tests of the visibility fade on a stand-in room: its start from the room, its description
// keys, relative ends and its text, and the room going while it runs.
#include "modifiers/ModifierVisibility.h"

#include "testing/PropertyModifierTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace Ovra {
namespace {

// What the game's room offers the fade: a visibility value.
class FakeRoom : public Sprite, public iVisibilityValue
{
public:
    float getVisibility() const override { return m_visibility; }
    void setVisibility(float visibility) override { m_visibility = visibility; }

private:
    float m_visibility = 1.0f;
};

class ModifierVisibilityTest : public Testing::PropertyModifierFixture
{
protected:
    void TearDown() override
    {
        run("d = nil");
        PropertyModifierFixture::TearDown();
    }
};

TEST_F(ModifierVisibilityTest, FadesFromTheRoomsVisibilityToTheEnd)
{
    SmartPtr<FakeRoom> room(new FakeRoom());
    room->setVisibility(0.6f);
    auto m = std::make_shared<ModifierVisibility>(200, room, 0.2f);
    m_tree->atEnd(m);
    step(100);
    EXPECT_FLOAT_EQ(m->getStartVisibility(), 0.6f);
    EXPECT_FLOAT_EQ(room->getVisibility(), 0.4f);
    EXPECT_EQ(step(110), 10);
    EXPECT_TRUE(m->isFinished());
    EXPECT_FLOAT_EQ(room->getVisibility(), 0.2f);
    const std::string text = m->toString().bytes();
    EXPECT_NE(text.find("in 200ms, progress = 200. [0.60 -> 0.20] "), std::string::npos) << text;
}

// The end first ("endVisibility" before "visibility"); a start only with an end, and
// without one the fade starts from the room.
TEST_F(ModifierVisibilityTest, DescriptionKeysSetTheEndAndThenTheStart)
{
    struct Case
    {
        const char* fields;
        float start;
        float end;
        bool fromRoom;
    };
    const Case cases[] = {
        {"startVisibility = 0.3", 1.0f, 0.5f, false},
        {"visibility = 0.2", 1.0f, 0.2f, true},
        {"endVisibility = 0.1, visibility = 0.9", 1.0f, 0.1f, true},
        {"visibility = 0.2, startVisibility = 0.7, duration = 50", 0.7f, 0.2f, false},
        {"visibility = 'dim', startVisibility = 0.7", 1.0f, 0.5f, false},
    };
    SmartPtr<FakeRoom> room(new FakeRoom());
    for (const Case& row : cases) {
        ModifierVisibility m(100, room, 0.5f);
        m.setFlag(ModifierFraction::StartFromClient, false);
        run(("d = { " + std::string(row.fields) + " }").c_str());
        m.setup(eval("d"));
        EXPECT_FLOAT_EQ(m.getStartVisibility(), row.start) << row.fields;
        EXPECT_FLOAT_EQ(m.getEndVisibility(), row.end) << row.fields;
        EXPECT_EQ(m.hasFlag(ModifierFraction::StartFromClient), row.fromRoom) << row.fields;
    }
}

TEST_F(ModifierVisibilityTest, RelativeEndAddsToTheStart)
{
    SmartPtr<FakeRoom> room(new FakeRoom());
    room->setVisibility(0.25f);
    auto m = std::make_shared<ModifierVisibility>(100, room, 0.5f);
    m->setFlag(ModifierFraction::RelativeEnd, true);
    m_tree->atEnd(m);
    step(100);
    EXPECT_FLOAT_EQ(room->getVisibility(), 0.75f);
    EXPECT_NE(m->toString().bytes().find("[0.25 -> 0.75] "), std::string::npos);
}

// The room going leaves the fade running without target: it is not done.
TEST_F(ModifierVisibilityTest, TheRoomGoingLeavesTheFadeWithoutTarget)
{
    SmartPtr<FakeRoom> room(new FakeRoom());
    auto m = std::make_shared<ModifierVisibility>(100, room, 0.0f);
    m_tree->atEnd(m);
    step(50);
    room = nullptr;
    EXPECT_FALSE(m->liveTarget());
    EXPECT_FALSE(m->getDoneFlag());
    step(30);
    EXPECT_FALSE(m->isFinished());
    step(30);
    EXPECT_TRUE(m->isFinished());

    // A node that has no visibility value is no target.
    SmartPtr<Sprite> plain = makeSprite();
    ModifierVisibility none(100, plain, 0.0f);
    EXPECT_FALSE(none.liveTarget());
}

} // namespace
} // namespace Ovra
