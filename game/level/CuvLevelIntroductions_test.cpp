// Tests of the shift-start introductions: what is recorded and when it is shown, the order of
// the badges, their spacing, bought decorations and texts that are missing.
#include "modifiers/ModifierGroup.h"
#include "scene/SceneHost.h"
#include "sprites/SpriteExt.h"
#include "testing/StoryLevelTesting.h"
#include "widgets/Label.h"
#include "window/GameWindow.h"
#include "world/Layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;
using Testing::StoryGameLevel;

// The pointer doesn't own the picture, so it may be read only while the node still lives in the
// top layer; by the effect's timing the picture is retired 1550 ms after its badge starts.
struct Badge
{
    std::string text;
    Ovra::Sprite* picture;
};

class CuvLevelIntroductionsTest : public Testing::StoryLevelFixture
{
protected:
    // The references are dropped before the base fixture tears down. Left alone, the vector would
    // be destroyed only with the fixture object, after TearDown has finished.
    void TearDown() override
    {
        sprites.clear();
        StoryLevelFixture::TearDown();
    }

    CuvPlayer& player() { return *players->player; }
    // Reads the first room's entry whichever room the player is in, so a test that moves to
    // another room can still check that nothing was recorded here.
    std::set<Ovra::utf8string>& seen() { return player().roomStats[0].seenIntroductionObjects; }

    // A sprite below the game layer whose badge stands at (x, y).
    SpriteExt* object(StoryGameLevel& level, const char* name, const char* textId, float x, float y)
    {
        SmartPtr<SpriteExt> sprite(new SpriteExt());
        sprite->setName(name);
        sprite->setIntroductionTextId(textId);
        // The fixed place makes the sorting depend only on x and y, not on picture sizes or the
        // layer's origin.
        placeBadge(sprite.get(), x, y);
        level.getGameLayer()->addChild(sprite);
        // Keeps a reference so that the raw pointer handed back stays valid until TearDown.
        sprites.push_back(sprite);
        return sprite.get();
    }
    void placeBadge(Ovra::GameNode* node, float x, float y)
    {
        // Writes the field that introductionPosition returns before it looks at any geometry, and
        // that introductionBadgePosition returns unshifted. For 7 and 8 the evaluated text is { x
        // = 7.000000, y = 8.000000 }.
        LuaVar(node->getLuaObject())["introductionPos"] =
            eval(("{ x = " + std::to_string(x) + ", y = " + std::to_string(y) + " }").c_str());
    }
    // A bought decoration of the upgrade group.
    SpriteExt* decoration(StoryGameLevel& level, const char* group, const char* textId)
    {
        // The empty text id makes the ordinary introduction return early, so the name never enters
        // the seen set and any badge comes from the bought-decoration pass alone.
        SpriteExt* sprite = object(level, group, "", 500, 500);
        LuaVar table = sprite->getLuaObject();
        table["showBoughtEffect"] = true;
        table["upgradeGroup"] = group;
        // With a null text id the field stays unset and the level falls back to NEW_STYLE.
        if (textId)
            table["shopBoughtTextId"] = textId;
        return sprite;
    }

    // The badges on the top layer, in the order they were made.
    static std::vector<Badge> badges(StoryGameLevel& level)
    {
        std::vector<Badge> found;
        for (Ovra::GameNode* node = level.getTopLayer()->getFirstChild(); node; node = node->getSibling()) {
            // A badge is recognised by the caption that is its first child; the sparkle added
            // beside it carries no label and is passed over.
            auto* caption =
                node->getFirstChild() ? dynamic_cast<Ovra::Label*>(node->getFirstChild()) : nullptr;
            if (caption && !node->isObsolete())
                found.push_back(Badge{caption->getText().bytes(), dynamic_cast<Ovra::Sprite*>(node)});
        }
        return found;
    }
    // Counts sparkles too, which badges() leaves out, so it can show when a sparkle goes.
    static int liveChildren(Ovra::GameNode* parent)
    {
        int count = 0;
        for (Ovra::GameNode* node = parent->getFirstChild(); node; node = node->getSibling())
            count += node->isObsolete() ? 0 : 1;
        return count;
    }
    static std::vector<std::string> texts(const std::vector<Badge>& found)
    {
        std::vector<std::string> out;
        for (const Badge& badge : found)
            out.push_back(badge.text);
        return out;
    }

    std::vector<SmartPtr<SpriteExt>> sprites;
};

TEST_F(CuvLevelIntroductionsTest, TheFirstShiftRecordsWhatIsNewAndShowsOnlyBoughtDecorations)
{
    // On shift 1 showNew is false: introductions are recorded without a badge, while the
    // decoration pass doesn't look at the shift.
    player().shiftId = 1;
    const SmartPtr<StoryGameLevel> level = build();
    SmartPtr<StationaryCharacter> dancer(new StationaryCharacter());
    dancer->setName("dancer");
    dancer->setIntroductionTextId("DANCER_INTRO");
    level->setEntertainer(dancer);
    const SmartPtr<Tray> tray(new Tray());
    tray->setMaxSize(5);
    level->setTrayForTest(tray);
    object(*level, "oven", "OVEN_INTRO", 100, 100);
    object(*level, "chair", "", 200, 100);
    decoration(*level, "walls", "WALLS_BOUGHT");
    // The selection is the key under which the level stores status 2, so it has to be set before
    // the call.
    player().upgrades["diner_walls"].selection = "blue";

    run("level:onShiftStartEnd()");
    // The chair is missing because its text id is empty. The entertainer and tray keys carry the
    // room number, and the tray's its size as well, while a sprite is stored under its bare name.
    EXPECT_EQ(seen(), (std::set<Ovra::utf8string>{"e1-dancer", "TRAY1-5", "oven"}));
    EXPECT_EQ(texts(badges(*level)), (std::vector<std::string>{"New walls"}));
    EXPECT_EQ(player().upgrades["diner_walls"].status["blue"], 2);
    EXPECT_EQ(player().hasSeenUnlockAnimations, (std::vector<Ovra::utf8string>{"walls"}));

    // The badge pops up, holds and goes: the picture after 1550 ms, the sparkle after 2350.
    Ovra::Sprite* picture = badges(*level).front().picture;
    // The fade-in takes 200 ms and the growth 300, so the picture is fully opaque by now.
    step(300);
    EXPECT_FLOAT_EQ(picture->getAlpha(), 1.0f);
    // 1600 ms in total, past 300 growing + 950 holding + 150 for the sparkle + 150 shrinking =
    // 1550. The sparkle still has its 800 ms fade to finish, so it is part of the count taken
    // next.
    step(1300);
    EXPECT_TRUE(badges(*level).empty());
    const int before = liveChildren(level->getTopLayer());
    step(800);
    EXPECT_EQ(liveChildren(level->getTopLayer()), before - 1) << "the sparkle went last";
    dancer = nullptr;
}

TEST_F(CuvLevelIntroductionsTest, BadgesGoByRowsLeftToRightEachOneAndAHalfSecondsAfterTheLast)
{
    player().shiftId = 2;
    const SmartPtr<StoryGameLevel> level = build();
    // The first three lie less than 25 apart in y and form one row, ordered by x: 100, 200, 300.
    // The fourth is exactly 25 below the sink, which no longer counts as the same row, so it comes
    // last despite the smallest x.
    object(*level, "oven", "OVEN_INTRO", 300, 100);
    object(*level, "sink", "SINK_INTRO", 100, 105);
    object(*level, "lamp", "LAMP_INTRO", 200, 95);
    object(*level, "below", "BIGGER_TRAY", 50, 130);
    level->onShiftStartEnd();

    const std::vector<Badge> shown = badges(*level);
    EXPECT_EQ(texts(shown), (std::vector<std::string>{"The sink", "The lamp", "The oven", "Bigger tray"}));
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].picture->getX(), 100.0f);
    EXPECT_EQ(shown[3].picture->getY(), 130.0f);
    step(100);
    EXPECT_GT(shown[0].picture->getAlpha(), 0.0f);
    // Now at 1140 ms, 10 short of the second badge's start at 1150. The next step reaches 1240,
    // when the second is fading in and the third still waits for 2300.
    step(1040);
    EXPECT_FLOAT_EQ(shown[1].picture->getAlpha(), 0.0f);
    step(100);
    EXPECT_GT(shown[1].picture->getAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(shown[2].picture->getAlpha(), 0.0f);
}

TEST_F(CuvLevelIntroductionsTest, ABiggerTrayIsIntroducedOncePerSize)
{
    const SmartPtr<StoryGameLevel> level = build();
    const SmartPtr<Tray> tray(new Tray());
    placeBadge(tray.get(), 400, 400);
    level->setTrayForTest(tray);
    struct Case
    {
        int maxSize;
        bool shown;
    };
    // Each size has its own key, so going back to 4 shows nothing: TRAY1-4 was recorded in the
    // first round. No time passes between rounds, so earlier badges stay and only the difference
    // is counted.
    const Case cases[] = {{4, true}, {5, true}, {5, false}, {4, false}};
    player().shiftId = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxSize);
        tray->setMaxSize(c.maxSize);
        const size_t before = badges(*level).size();
        level->onShiftStartEnd();
        EXPECT_EQ(badges(*level).size() - before, c.shown ? 1u : 0u);
        EXPECT_TRUE(seen().count("TRAY1-" + std::to_string(c.maxSize)));
    }
}

TEST_F(CuvLevelIntroductionsTest, WithoutStatisticsForTheRoomOnlyDecorationsAreAnnounced)
{
    player().roomId = 2;
    player().shiftId = 2;
    const SmartPtr<StoryGameLevel> level = build();
    object(*level, "oven", "OVEN_INTRO", 100, 100);
    decoration(*level, "walls", nullptr);
    level->onShiftStartEnd();
    // The second call adds no badge because the first one noted the group in the player's seen
    // unlock animations, which doesn't need room statistics.
    level->onShiftStartEnd();
    EXPECT_TRUE(seen().empty());
    EXPECT_EQ(texts(badges(*level)), (std::vector<std::string>{"New style"}));
}

TEST_F(CuvLevelIntroductionsTest, AnAnnouncedDecorationIsStillOwnedButShowsNoBadge)
{
    // Status 2 is written before the seen check, so an already announced group still gets it; only
    // the badge and a second entry in the list are skipped.
    player().addSeenUnlockAnimation("walls");
    const SmartPtr<StoryGameLevel> level = build();
    decoration(*level, "walls", nullptr);
    player().upgrades["diner_walls"].selection = "red";
    level->onShiftStartEnd();
    EXPECT_EQ(player().upgrades["diner_walls"].status["red"], 2);
    EXPECT_TRUE(badges(*level).empty());
    EXPECT_EQ(player().hasSeenUnlockAnimations.size(), 1u);
}

TEST_F(CuvLevelIntroductionsTest, ATextIdWithoutATextIsRecordedWithoutBadgeOrDelay)
{
    player().shiftId = 2;
    const SmartPtr<StoryGameLevel> level = build();
    // Sorted ahead of the oven by x. Its key is stored before the text is looked up, and the
    // effect then hands back the same step, so the oven starts at 0 ms instead of 1150.
    object(*level, "ghost", "NO_SUCH_TEXT", 100, 100);
    object(*level, "oven", "OVEN_INTRO", 200, 100);
    level->onShiftStartEnd();
    EXPECT_TRUE(seen().count("ghost"));
    const std::vector<Badge> shown = badges(*level);
    ASSERT_EQ(texts(shown), (std::vector<std::string>{"The oven"}));
    step(100);
    EXPECT_GT(shown[0].picture->getAlpha(), 0.0f) << "the oven's badge did not wait";
}

TEST_F(CuvLevelIntroductionsTest, RowsThatDisagreeStillSortIntoAPermutation)
{
    const SmartPtr<StoryGameLevel> level = build();
    // a before b and b before c by rows, but c before a: no order fits all three.
    SpriteExt* a = object(*level, "a", "", 10, 0);
    // b is 20 above a, within one row, so x decides; b and c are 40 apart, so y decides; c and a
    // are 20 apart, so x decides again and closes the circle.
    SpriteExt* b = object(*level, "b", "", 20, -20);
    SpriteExt* c = object(*level, "c", "", 0, 20);
    ASSERT_TRUE(level->introductionOrder(a, b) && level->introductionOrder(b, c) &&
                level->introductionOrder(c, a));
    struct Case
    {
        std::vector<SpriteExt*> in;
        std::vector<SpriteExt*> out;
    };
    // The result depends on the input order. From c, b, a the sort swaps b ahead of c, then leaves
    // a last because c precedes it, giving b, c, a. From b, a, c it swaps the first two and stops,
    // since c doesn't precede b.
    const Case cases[] = {{{a, b, c}, {a, b, c}}, {{c, b, a}, {b, c, a}}, {{b, a, c}, {a, b, c}}};
    for (const Case& k : cases) {
        Ovra::OvVector<SpriteExt*> list;
        for (SpriteExt* s : k.in)
            list.pushBack(s);
        level->sortForIntroduction(list);
        EXPECT_EQ(std::vector<SpriteExt*>(list.begin(), list.end()), k.out);
    }
}

TEST_F(CuvLevelIntroductionsTest, WithoutAGivenPlaceTheBadgeStandsOnThePictureCentre)
{
    const SmartPtr<StoryGameLevel> level = build();
    SmartPtr<Ovra::Sprite> sprite(new Ovra::Sprite(50, 60, 20, 10));
    level->getTopLayer()->addChild(sprite);
    // Half of the 20 x 10 picture is added to its corner: 50 + 10 and 60 + 5.
    EXPECT_EQ(level->introductionPosition(sprite.get()), (Ovra::PointF{60, 65}));
    placeBadge(sprite.get(), 7, 8);
    EXPECT_EQ(level->introductionPosition(sprite.get()), (Ovra::PointF{7, 8}));
}

// A badge (176 high) on a thing just under the HUD strip would reach into it and hide the thing:
// it stands under the thing; on one at the window's bottom, over it; elsewhere on its centre, and
// a given place is kept.
TEST_F(CuvLevelIntroductionsTest, TheBadgeStandsClearOfTheHudStripAndTheWindowsBottom)
{
    const SmartPtr<StoryGameLevel> level = build();
    const Ovra::GameWindow* window = Ovra::hostWindow();
    ASSERT_TRUE(window);
    const float bottom = window->getUnitHeight();
    struct Case
    {
        const char* what;
        float top;
        float badgeY;
    };
    // The things are 40 high: their centre is 20 below their top; a moved badge stands 20 + 88
    // from it.
    const Case cases[] = {
        {"an oven under the HUD", 110.0f, 130.0f + 108.0f},
        {"a table in the room", 300.0f, 320.0f},
        {"a tray at the bottom", bottom - 50.0f, bottom - 30.0f - 108.0f},
    };
    for (const Case& c : cases) {
        SmartPtr<Ovra::Sprite> sprite(new Ovra::Sprite(200, c.top, 60, 40));
        level->getTopLayer()->addChild(sprite);
        EXPECT_EQ(level->introductionBadgePosition(sprite.get()), (Ovra::PointF{230, c.badgeY})) << c.what;
        // At y = 8 the strip rule would push the badge down; a given place returns before that
        // rule is tried.
        placeBadge(sprite.get(), 7, 8);
        EXPECT_EQ(level->introductionBadgePosition(sprite.get()), (Ovra::PointF{7, 8})) << c.what;
    }
}

} // namespace
} // namespace Cuv
