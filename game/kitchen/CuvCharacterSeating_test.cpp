// Tests of the game character on a chair: sitting down with the table copy (where it goes,
// what it follows, how both are clipped, sitting twice, without a table), the seated drawing
// and standing up.
#include "actors/CuvCharacter.h"

#include "kitchen/Chair.h"
#include "kitchen/Table.h"
#include "render/BatchBuffer.h"
#include "render/Graphics.h"
#include "testing/CuvCharacterTesting.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Ovra::utf8string;

// Seats a character on a chair beside a table and checks what results: its parent, position,
// pictures, table copy, clipping and drawing. Each test calls furnish first, since it makes the
// chair, the table and the sitting pictures, and then seats the character through the chair, which
// leads to the character's own sitting code and to the copy. The tests then read both halves, the
// seated character under the chair and the copy under the table, and compare them on the screen
// because their parents stand in different places. The Lua global "ch" is the same chair, for
// tests that act from a script.
class CuvCharacterSeatingTest : public Testing::CuvCharacterFixture
{
protected:
    void SetUp() override
    {
        CuvCharacterFixture::SetUp();
        Chair::registerLuaClass(m_state.get());
    }
    // The script's reference goes first, then the fixture's own, so no chair or table is held from
    // here when the base fixture tears down.
    void TearDown() override
    {
        run("ch = nil");
        chair = nullptr;
        table = nullptr;
        CuvCharacterFixture::TearDown();
    }

    // A table at (300, 200) and its chair at (100, 200), seating at characterPos from the chair.
    void furnish(Ovra::PointF characterPos = {40.0f, 60.0f})
    {
        // With the default characterPos the seat is at (100 + 40, 200 + 60) = (140, 260) on the
        // screen; the positions expected in the tests build on that point. Each sitting picture
        // has two frames of 20 by 30, and the clipping test relies on the height of 30.
        table = SmartPtr<Table>(new Table());
        table->setLocation(300.0f, 200.0f);
        gameLayer->adoptChild(table.get());
        chair = SmartPtr<Chair>(new Chair());
        chair->setLocation(100.0f, 200.0f);
        chair->setCharacterPos(characterPos);
        chair->setTable(table.get());
        gameLayer->adoptChild(chair.get());
        m_state->getGlobal("ch") = chair->getLuaObject();
        addLevelImage("chars", "cust1_sit_right", 2, 20, 30);
        addLevelImage("chars", "cust1_sit_left", 2, 20, 30);
    }

    SmartPtr<Chair> chair;
    SmartPtr<Table> table;
};

TEST_F(CuvCharacterSeatingTest, PlacedOnAChairTheCharacterSitsWithACopyAtTheTable)
{
    furnish();
    addSound("SOUND_CUSTOMER_SITS");
    character->setSitOffset({6.0f, -4.0f});
    // A starting place far from the seat shows that sitting sets the position outright instead of
    // moving the character by some amount.
    character->setLocation(50.0f, 60.0f);
    chair->place(character.get());

    EXPECT_EQ(character->getDirection(), Character::Right);
    EXPECT_EQ(character->getImageName(), "cust1_sit_right");
    EXPECT_EQ(character->getCurrentAnimation().getName(), "sit");
    EXPECT_EQ(character->getCurrentAnimation().getCycles(), 0);
    EXPECT_EQ(character->getParent(), chair.get());
    // At the seat plus the offset on the screen, whoever carries it now.
    EXPECT_FLOAT_EQ(character->screenX(), 146.0f);
    // The seat (140, 260) plus the offset (6, -4) gives (146, 256). Taking away the chair's own
    // (100, 200) leaves (46, 56) as the position inside the chair.
    EXPECT_FLOAT_EQ(character->screenY(), 256.0f);
    EXPECT_FLOAT_EQ(character->getX(), 46.0f);
    EXPECT_FLOAT_EQ(character->getY(), 56.0f);

    CuvCharacter* copy = character->getTableCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), table.get());
    // The table stands at (300, 200), so the copy needs other local coordinates than the character
    // to cover the same spot; only screen positions can be compared.
    EXPECT_FLOAT_EQ(copy->screenX(), character->screenX());
    EXPECT_FLOAT_EQ(copy->screenY(), character->screenY());
    EXPECT_EQ(copy->getAnchor(), character->getAnchor());
    EXPECT_EQ(copy->getImageName(), "cust1_sit_right");
    EXPECT_EQ(copy->getCurrentAnimation().getCycles(), 0);

    // Two characters now show the sitting picture, but the sound is heard once.
    EXPECT_EQ(samplesPlayed(), 1);
}

TEST_F(CuvCharacterSeatingTest, AnAbsoluteSeatIsTakenInTheGameLayer)
{
    // This is the default seat written in game layer coordinates, so the expected numbers equal
    // those of the relative case. Were it still added to the chair's place, the seat would be at
    // (240, 460).
    furnish({140.0f, 260.0f});
    chair->setCharacterPosRelative(false);
    character->setSitOffset({6.0f, -4.0f});
    chair->place(character.get());
    EXPECT_EQ(character->getParent(), chair.get());
    EXPECT_FLOAT_EQ(character->screenX(), 146.0f);
    EXPECT_FLOAT_EQ(character->screenY(), 256.0f);
    EXPECT_FLOAT_EQ(character->getX(), 46.0f);
    EXPECT_FLOAT_EQ(character->getY(), 56.0f);
}

TEST_F(CuvCharacterSeatingTest, FacingLeftMirrorsTheSitOffset)
{
    furnish();
    // The direction is set before the character is placed, because the sitting picture and the
    // side of the offset are checked straight after.
    chair->setDirection(Character::Left);
    character->setSitOffset({6.0f, -4.0f});
    chair->place(character.get());
    EXPECT_EQ(character->getImageName(), "cust1_sit_left");
    // Only the horizontal part changes sign: 140 - 6 = 134, while 260 - 4 = 256 stays as it is
    // when facing right.
    EXPECT_FLOAT_EQ(character->screenX(), 134.0f);
    EXPECT_FLOAT_EQ(character->screenY(), 256.0f);
}

TEST_F(CuvCharacterSeatingTest, TheCopyFollowsTheSeatedCharacter)
{
    furnish();
    // The later change of base animation needs a picture under the new name, facing left as the
    // character does by then.
    addLevelImage("chars", "cust2_sit_left", 2, 20, 30);
    chair->place(character.get());
    CuvCharacter* copy = character->getTableCopy();
    ASSERT_NE(copy, nullptr);

    character->setDirection(Character::Left);
    EXPECT_EQ(copy->getDirection(), Character::Left);
    EXPECT_EQ(copy->getImageName(), "cust1_sit_left");
    // The frame is set on the character alone, so finding it on the copy shows that it was passed
    // on.
    character->setFrame(1);
    EXPECT_EQ(copy->getCurrentFrame(), 1);
    // The copy does not step on its own.
    ticks(copy, 50, 100);
    EXPECT_EQ(copy->getCurrentFrame(), 1);
    character->setBaseAnimation("cust2");
    EXPECT_EQ(copy->getImageName(), "cust2_sit_left");
    character->setEmotion("happy");
    character->setGender("f");
    // The copy's appearances are searched by key, as their order is of no interest here; entries
    // under other keys are passed over.
    for (const Appearance& appearance : copy->getAppearances()) {
        if (appearance.key == "emo") {
            EXPECT_EQ(appearance.part, "happy");
        }
        if (appearance.key == CuvCharacter::GenderKey) {
            EXPECT_EQ(appearance.part, "f");
        }
    }
}

TEST_F(CuvCharacterSeatingTest, SittingTwiceReplacesTheCopy)
{
    furnish();
    chair->place(character.get());
    // Holding the first copy keeps it alive after it is replaced, so its obsolete flag can still
    // be read and its address cannot be used again for the second copy.
    const SmartPtr<CuvCharacter> first(character->getTableCopy());
    // The character sits down again directly, with no standing up in between, which is the case
    // where a copy already exists.
    character->sitDown(chair.get());
    EXPECT_TRUE(first->isObsolete());
    ASSERT_NE(character->getTableCopy(), nullptr);
    EXPECT_NE(character->getTableCopy(), first.get());
    EXPECT_FALSE(character->getTableCopy()->isObsolete());
    EXPECT_EQ(character->getTableCopy()->getParent(), table.get());
}

TEST_F(CuvCharacterSeatingTest, WithoutATableTheCopyStaysUnderTheCharacter)
{
    furnish();
    // The table is taken off the chair before anyone sits, so there is no table to adopt the copy.
    chair->setTable(nullptr);
    chair->place(character.get());
    ASSERT_NE(character->getTableCopy(), nullptr);
    EXPECT_EQ(character->getTableCopy()->getParent(), character.get());
}

TEST_F(CuvCharacterSeatingTest, SeatedTheCharacterDrawsTheStripBelowTheTableTopAndTheCopyTheRest)
{
    furnish();
    struct Case
    {
        float clip;
        int entries; // of the character's own drawing
    };
    // The picture is 30 high and is shared between the two. At 0 the copy shows all of it and the
    // character draws nothing; at 10 the copy shows the upper 20 and the character the lower 10;
    // at 30 the copy's clip has no height and the character draws everything.
    const Case cases[] = {{0.0f, 0}, {10.0f, 1}, {30.0f, 1}};
    for (const Case& k : cases) {
        // The level value is set before sitting down, so that each case is seated with its own
        // height.
        level->values["tableClipHeight"] = k.clip;
        chair->place(character.get());
        CuvCharacter* copy = character->getTableCopy();
        ASSERT_NE(copy, nullptr);
        // The copy: the image from its top down to clip pixels above its bottom.
        const Ovra::RectF* shown = copy->getClipShape() ? copy->getClipShape()->shape() : nullptr;
        ASSERT_NE(shown, nullptr);
        const Ovra::Anchor& anchor = copy->getAnchor();
        EXPECT_EQ(*shown,
                  (Ovra::RectF{copy->getX() - anchor.x, copy->getY() - anchor.y, 20.0f, 30.0f - k.clip}))
            << k.clip;

        const std::shared_ptr<Ovra::Graphics>& graphics = renderer->getScreenGraphics();
        ASSERT_TRUE(graphics->beginFrame());
        // The depth is noted before drawing, since a clip left pushed by the character would also
        // cut whatever is drawn after it.
        const int depth = graphics->getClipDepth();
        character->draw(graphics.get());
        EXPECT_EQ(graphics->getClipDepth(), depth) << "every pushed clip is popped";
        ASSERT_EQ(graphics->getEntryCount(), k.entries) << k.clip;
        if (k.entries > 0) {
            const Ovra::GraphicsEntry& strip = graphics->getEntry(0);
            const Ovra::BatchVertex* v = strip.vertexBuffer->vertices() + strip.firstVertex;
            // The limits start far outside any picture, so the first vertex replaces both and the
            // loop ends with the real top and bottom of the strip.
            float top = 1e9f;
            float bottom = -1e9f;
            for (int i = 0; i < strip.vertexCount; ++i) {
                top = std::min(top, v[i].y);
                bottom = std::max(bottom, v[i].y);
            }
            // The character is drawn directly and not through its chair, so the vertices are
            // measured from its position inside the chair, not from its screen position.
            const float imageBottom = character->getY() - character->getAnchor().y + 30.0f;
            EXPECT_FLOAT_EQ(bottom - top, k.clip) << k.clip;
            EXPECT_FLOAT_EQ(bottom, imageBottom) << k.clip;
        }
        graphics->endFrame();
        // The chair is emptied so that the next case seats the character afresh and gets a new
        // copy.
        chair->standUp();
    }
}

TEST_F(CuvCharacterSeatingTest, StandingUpEndsTheCopyAndTheSeatedDrawing)
{
    furnish();
    // A work position away from the seat at (140, 260) tells standing at the chair's work position
    // apart from staying where the character sat.
    chair->setWorkPos({90.0f, 260.0f});
    chair->place(character.get());
    // The reference keeps the copy readable after the character has let go of it.
    const SmartPtr<CuvCharacter> copy(character->getTableCopy());
    run("ch:standUp()");
    EXPECT_EQ(character->getParent(), gameLayer.get());
    EXPECT_EQ(character->getTableCopy(), nullptr);
    EXPECT_TRUE(copy->isObsolete());
    EXPECT_EQ(character->getClipShape(), nullptr);
    EXPECT_EQ(character->getStation(), nullptr);
    EXPECT_EQ(chair->getNumOccupants(), 0);
    EXPECT_FLOAT_EQ(character->getX(), 90.0f);
    EXPECT_FLOAT_EQ(character->getY(), 260.0f);

    const std::shared_ptr<Ovra::Graphics>& graphics = renderer->getScreenGraphics();
    ASSERT_TRUE(graphics->beginFrame());
    character->draw(graphics.get());
    EXPECT_EQ(graphics->getEntryCount(), 1) << "the whole picture again";
    graphics->endFrame();
}

TEST_F(CuvCharacterSeatingTest, ASeatedCharacterThatStartsToWalkStandsUpFirst)
{
    furnish();
    chair->place(character.get());
    character->prepareForWalk();
    EXPECT_EQ(chair->getNumOccupants(), 0);
    EXPECT_EQ(character->getTableCopy(), nullptr);
    EXPECT_EQ(character->getParent(), gameLayer.get());
    // Standing, a walk touches no chair.
    const SmartPtr<CuvCharacter> other = makeCharacter();
    // Another character now holds the chair that the first one left. The first has no station any
    // more, so preparing its walk must leave the new occupant seated and the count at 1.
    chair->place(other.get());
    character->prepareForWalk();
    EXPECT_EQ(chair->getNumOccupants(), 1);
}

// ----- Shadows -----------------------------------------------------------------------------------

} // namespace
} // namespace Cuv
