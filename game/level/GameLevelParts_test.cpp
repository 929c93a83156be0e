// Tests of what the game level hands the layers below it through the level core: a plain level
// has no shift, counters, restaurant or products and shows no floaters; the game level answers
// all four from its own state.
#include "level/CuvLevel.h"

#include "kitchen/Tray.h"
#include "level/Event.h"
#include "testing/ClassBridgeTesting.h"
#include "world/Room.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Opens the parts the restaurant answers with to the test.
class PartsLevel : public CuvLevel
{
public:
    // Writes the inherited m_tray directly, which lets a test change what getRestaurant() answers
    // without loading a level.
    void setTray(const SmartPtr<Tray>& tray) { m_tray = tray; }
    // Takes a plain pointer, so the test keeps its own reference to the room and sets null here
    // before that reference goes.
    void setRoom(Room* room) { m_currentRoom = room; }
};

// The Lua classes are registered after the base SetUp, because they need the fixture's Lua state,
// and before a test creates a level, tray or event. currentLevel is a global that would outlive
// the test, so it is cleared while the base fixture is still up.
class GameLevelPartsTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        CuvLevel::registerLuaClass(m_state.get());
        Tray::registerLuaClass(m_state.get());
        Event::registerLuaClass(m_state.get());
    }
    void TearDown() override
    {
        currentLevel = nullptr;
        ClassBridgeFixture::TearDown();
    }
};

// A plain Level answers null for all four parts, so code that asks through Level has to check the
// pointer before using it.
TEST_F(GameLevelPartsTest, APlainLevelHasNoneAndShowsNoFloater)
{
    SmartPtr<Level> plain(new Level());
    EXPECT_EQ(plain->getShift(), nullptr);
    EXPECT_EQ(plain->getShiftStatistics(), nullptr);
    EXPECT_EQ(plain->getRestaurant(), nullptr);
    EXPECT_EQ(plain->getProductCatalog(), nullptr);
    // Both calls have to do nothing on a plain level, the second one even with a null customer.
    // The 25 points must not reach the score, which stays 0, and asking for a floater must not
    // bring a floater layer into being.
    plain->showScoreFloater(25, 10.0f, 20.0f, true, 0);
    plain->onAngryCustomerLeaves(nullptr);
    EXPECT_EQ(plain->getScore().value, 0);
    EXPECT_EQ(plain->getFloaterLayer(), nullptr);
}

// The getters are called through a Level reference, as the layers below do, so the overrides of
// the game level have to answer. The casts matter for the comparison: an interface base can sit at
// another address than the object itself, and each cast gives the address of that one base.
TEST_F(GameLevelPartsTest, TheGameLevelIsItsOwnShiftCountersRestaurantAndCatalog)
{
    SmartPtr<PartsLevel> game(new PartsLevel());
    Level& level = *game;
    ASSERT_EQ(level.getShift(), static_cast<iShift*>(game.get()));
    ASSERT_EQ(level.getShiftStatistics(), static_cast<iShiftStatistics*>(game.get()));
    ASSERT_EQ(level.getRestaurant(), static_cast<const iRestaurant*>(game.get()));
    ASSERT_EQ(level.getProductCatalog(), static_cast<const iProductCatalog*>(game.get()));
}

// Runs the shift through ten states and reads it through iShift. Finished and staff time over are
// separate answers, neither of which can be derived from the other.
TEST_F(GameLevelPartsTest, TheShiftAnswersFromTheShiftState)
{
    SmartPtr<PartsLevel> game(new PartsLevel());
    iShift* shift = static_cast<Level&>(*game).getShift();
    struct Case
    {
        int state;
        bool finished;
        bool staffTimeOver;
    };
    // ShiftClosing and ShiftWaitingForGuests are the rows to watch. While closing, the shift has
    // finished but the staff still has time; while waiting for guests it is the other way round.
    // In the other eight rows both answers agree.
    const Case cases[] = {
        {CuvLevel::ShiftNew, false, false},
        {CuvLevel::ShiftGameStarted, false, false},
        {CuvLevel::ShiftStarting, false, false},
        {CuvLevel::ShiftRunning, false, false},
        {CuvLevel::ShiftClosing, true, false},
        {CuvLevel::ShiftStaffLeaving, true, true},
        {CuvLevel::ShiftWaitingForGuests, false, true},
        {CuvLevel::ShiftPostShift, true, true},
        {CuvLevel::ShiftFinished, true, true},
        {CuvLevel::ShiftWaitingForStaff, true, true},
    };
    for (const Case& c : cases) {
        game->setShiftState(c.state);
        EXPECT_EQ(shift->hasShiftFinished(), c.finished) << c.state;
        // The interface and the level's own method must give the same answer, so a change to one
        // of them cannot drift from the other.
        EXPECT_EQ(shift->hasShiftFinished(), game->hasShiftFinished()) << c.state;
        EXPECT_EQ(shift->isStaffTimeOver(), c.staffTimeOver) << c.state;
    }
    // The flag is written through the interface and read back from the level, which proves that
    // both work on one value. It is set and then cleared, so a setter that ignores its argument
    // fails.
    shift->setExitAllCharactersRequested(true);
    EXPECT_TRUE(game->getExitAllCharactersRequested());
    shift->setExitAllCharactersRequested(false);
    EXPECT_FALSE(game->getExitAllCharactersRequested());
}

// Counts go in through iShiftStatistics and are read back from the level. Table wait and compound
// quit are raised twice while the others are raised once, so a counter that only stores 1, or two
// that are mixed up, would show.
TEST_F(GameLevelPartsTest, TheCountersCountInTheLevelsAnalyticsCounters)
{
    SmartPtr<PartsLevel> game(new PartsLevel());
    iShiftStatistics* statistics = static_cast<Level&>(*game).getShiftStatistics();
    statistics->incAngryLeaveCount();
    statistics->incTableWaitLeaveCount();
    statistics->incTableWaitLeaveCount();
    statistics->incEntertainCount();
    statistics->incFullOrderAtOnceCount();
    statistics->incCustomerChainCount();
    statistics->incMoodNeverDroppedCount();
    statistics->incCompoundQuitCount();
    statistics->incCompoundQuitCount();
    // The argument chooses the checkout counter. Three calls leave one ecstatic and one angry
    // count and nothing in the happy, neutral and annoyed counters, so one of the values 4, 0 and
    // 9 lands in none of the five.
    statistics->incCheckoutCount(4);
    statistics->incCheckoutCount(0);
    statistics->incCheckoutCount(9);
    EXPECT_EQ(game->getAngryLeaveCount(), 1);
    EXPECT_EQ(game->getTableWaitLeaveCount(), 2);
    EXPECT_EQ(game->getEntertainCount(), 1);
    EXPECT_EQ(game->getFullOrderAtOnceCount(), 1);
    EXPECT_EQ(game->getCustomerChainCount(), 1);
    EXPECT_EQ(game->getMoodNeverDroppedCount(), 1);
    EXPECT_EQ(game->getCompoundQuitCount(), 2);
    EXPECT_EQ(game->getCheckoutEcstaticCount(), 1);
    EXPECT_EQ(game->getCheckoutAngryCount(), 1);
    EXPECT_EQ(
        game->getCheckoutHappyCount() + game->getCheckoutNeutralCount() + game->getCheckoutAnnoyedCount(), 0);
}

// The restaurant is asked twice through the same pointer, first on an empty level and then with a
// tray and a room set. It therefore has to read the level's state at each call and not keep what
// it saw at first.
TEST_F(GameLevelPartsTest, TheRestaurantIsTheLevelsRoomTrayAndStaff)
{
    SmartPtr<PartsLevel> game(new PartsLevel());
    const iRestaurant* restaurant = static_cast<Level&>(*game).getRestaurant();
    EXPECT_EQ(restaurant->getTray(), nullptr);
    EXPECT_EQ(restaurant->getCurrentRoom(), nullptr);
    EXPECT_EQ(restaurant->counter(), nullptr) << "no room, no counter";
    EXPECT_EQ(restaurant->entertainer(), nullptr);
    EXPECT_EQ(restaurant->cleaner(), nullptr) << "neither staff nor hero";
    // Without a room there are no tables to search, so the answer is null instead of a failure.
    EXPECT_EQ(restaurant->findFreeTable(2, true), nullptr);
    SmartPtr<Tray> tray(new Tray());
    SmartPtr<Room> room(new Room());
    game->setTray(tray);
    game->setRoom(room.get());
    EXPECT_EQ(restaurant->getTray(), tray.get());
    EXPECT_EQ(restaurant->getCurrentRoom(), room.get());
    // Locals are destroyed in reverse order, so the room's reference goes before the level does.
    // The level lets go of the room first.
    game->setRoom(nullptr);
}

// With no current event the list of product names is empty; with one, the names come from the
// event's Lua side.
TEST_F(GameLevelPartsTest, TheCatalogAsksTheRunningEventForItsProducts)
{
    SmartPtr<PartsLevel> game(new PartsLevel());
    const iProductCatalog* products = static_cast<Level&>(*game).getProductCatalog();
    EXPECT_TRUE(products->eventProductNames().empty()) << "no event";
    auto event = std::make_shared<Event>();
    // The function is put on the Lua object of this one event, where the catalog finds it by name.
    // The names must come back in table order, with the part after the # kept.
    event->getLuaObject()["getProductNames"] = eval("function() return { 'soup#garlic', 'tea' } end");
    game->setCurrentEvent(event);
    const Ovra::OvVector<Ovra::utf8string> names = products->eventProductNames();
    // An assertion and not an expectation, since the lines below index the list and would read
    // past its end if it were short.
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0], "soup#garlic");
    EXPECT_EQ(names[1], "tea");
    // A level without products knows none, but still answers an icon name.
    EXPECT_FALSE(products->isValidProduct("tea", false));
    EXPECT_EQ(products->productIconName("tea"), "icontea");
    game->setCurrentEvent(nullptr);
}

} // namespace
} // namespace Cuv
