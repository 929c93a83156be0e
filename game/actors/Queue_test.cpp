// Tests of the queue: which line holds a position and whose spots it holds, lines built from
// descriptions, closing up and balancing, the best, random and given positions, spots leaving
// their queue, and what scripts read of it. Lines are written as strings, one letter per
// position: '_' free, an upper-case letter a character that arrived, a lower-case one a
// character still on its way.
#include "actors/Queue.h"

#include "actors/Character.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "core/Random.h"
#include "objects/Object.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Lines = std::vector<std::string>;
using Ovra::LuaVar;
using Ovra::SmartPtr;

// Sorts only when let: the tests set up a queue as they want it first.
class HeldQueue : public Queue
{
public:
    void sortPositions() override
    {
        // Counted even while held, so a test can tell how often a sort was asked for; build sets
        // it back to 0 at its end.
        ++sorts;
        if (!held)
            Queue::sortPositions();
    }
    // Held from the start, because placing characters one by one already asks for sorts.
    bool held = true;
    int sorts = 0;
};

// Turns the line strings into a real queue with characters and reads it back into strings. A test
// calls build, acts on the characters or the queue, and compares lines or where with what it
// expects.
class QueueTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Character::registerLuaClass(m_state.get());
        Queue::registerLuaClass(m_state.get());
        QueueSpot::registerLuaClass(m_state.get());
        QueuePosition::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        layer = SmartPtr<SpriteExt>(new SpriteExt());
        level->setGameLayer(layer);
        // Names in a description are looked up in the current level, so an object added to its
        // game layer can serve as a position.
        currentLevel = level;
        queue = std::make_shared<HeldQueue>();
        m_state->getGlobal("q") = queue->getLuaObject();
    }
    void TearDown() override
    {
        run("q = nil; got = nil");
        // Characters go before the queue: a spot that dies calls sortPositions through its
        // position's plain queue pointer, so the queue must still be there.
        characters.clear();
        queue.reset();
        currentLevel = nullptr;
        level = nullptr;
        layer = nullptr;
        // The test of random positions installs a seeded generator; the next test must not inherit
        // it.
        Ovra::setGlobalRandom(nullptr);
        ClassBridgeFixture::TearDown();
    }

    // Lines of point positions, holding the characters the letters name; nothing sorts.
    void build(const Lines& lines, bool autoSort = false)
    {
        // The characters leave the old queue while it still lives.
        characters.clear();
        queue = std::make_shared<HeldQueue>();
        m_state->getGlobal("q") = queue->getLuaObject();
        // Each position becomes the point (index, 0), so "_A" gives "{ positions = {{{0, 0},{1,
        // 0},},} }". Lines lie on top of each other, and only the index shows in a position's
        // coordinates.
        std::string desc = "{ positions = {";
        for (const std::string& line : lines) {
            desc += "{";
            for (size_t i = 0; i < line.size(); ++i)
                desc += "{" + std::to_string(i) + ", 0},";
            desc += "},";
        }
        desc += "} }";
        // The order counts: setup stores the positions in the queue's table and init reads them
        // from there. Automatic sorting is set apart from the description, which holds only
        // positions.
        queue->setup(eval(desc.c_str()));
        queue->setAutoSort(autoSort);
        queue->init();
        for (size_t l = 0; l < lines.size(); ++l)
            for (size_t i = 0; i < lines[l].size(); ++i)
                if (lines[l][i] != '_')
                    place(lines[l][i], queue->getLines()[l][i]);
        // Released only after the last character stands. Otherwise the A of "_A" would move to the
        // front on its arrival, before the test could look at the gap.
        queue->held = false;
        queue->sorts = 0;
    }
    Character* place(char letter, const std::shared_ptr<QueuePosition>& position)
    {
        // Both cases of a letter mean one character, so placing 'c' after 'C' moves the same one
        // instead of making another.
        SmartPtr<Character>& made = characters[static_cast<char>(std::toupper(letter))];
        if (!made)
            made = SmartPtr<Character>(new Character());
        made->setQueuePosition(position);
        // Taking a position gives a spot not yet reached; the arrival has to be reported
        // separately, which is what upper case stands for.
        if (std::isupper(letter))
            made->occupyQueueSpot();
        return made.get();
    }
    Character* who(char letter) { return characters.at(letter).get(); }
    Lines lines() const
    {
        Lines shown;
        for (const Queue::Line& line : queue->getLines()) {
            std::string text;
            for (const std::shared_ptr<QueuePosition>& position : line) {
                // Read through the positions rather than the characters, so the text shows what
                // the queue itself believes. A spot whose character is not in the map shows as
                // free.
                const std::shared_ptr<QueueSpot> spot = position->getSpot();
                char letter = '_';
                for (const auto& [name, character] : characters)
                    if (spot && spot->getCharacter() == character.get())
                        letter = position->isArrived() ? name : static_cast<char>(std::tolower(name));
                text += letter;
            }
            shown.push_back(text);
        }
        return shown;
    }
    // "line,index" of a position, "none" for none.
    std::string where(const std::shared_ptr<QueuePosition>& position) const
    {
        if (!position)
            return "none";
        return std::to_string(queue->findLine(position.get())) + "," +
               std::to_string(queue->indexInLine(position.get()));
    }

    SmartPtr<Testing::TestLevel> level;
    SmartPtr<SpriteExt> layer;
    std::shared_ptr<HeldQueue> queue;
    std::map<char, SmartPtr<Character>> characters;
};

TEST_F(QueueTest, LinesAreSearchedForPositionsAndTheCharactersOfTheirSpots)
{
    Ovra::SmartPtr<Character> first(new Character());
    Ovra::SmartPtr<Character> second(new Character());
    // A plain queue that is never held, hiding the fixture's one; the spots below are linked by
    // hand, without the characters' own methods.
    Queue queue;
    auto front = std::make_shared<QueuePosition>(Ovra::PointF{0, 0}, &queue);
    auto back = std::make_shared<QueuePosition>(Ovra::PointF{0, 40}, &queue);
    auto side = std::make_shared<QueuePosition>(Ovra::PointF{40, 0}, &queue);
    auto elsewhere = std::make_shared<QueuePosition>(Ovra::PointF{90, 0}, nullptr);
    queue.addLine({front, back});
    queue.addLine({});
    queue.addLine({side});

    EXPECT_EQ(queue.getNumLines(), 3);
    EXPECT_EQ(queue.findLine(back.get()), 0);
    EXPECT_EQ(queue.findLine(side.get()), 2) << "an empty line is still counted";
    EXPECT_EQ(queue.findLine(elsewhere.get()), -1);
    EXPECT_EQ(queue.findLine(nullptr), -1);
    EXPECT_TRUE(queue.containsPosition(front.get()));
    EXPECT_FALSE(queue.containsPosition(elsewhere.get()));

    EXPECT_FALSE(queue.holdsCharacter(first.get())) << "every position is free";
    auto spot = std::make_shared<QueueSpot>(side, second.get());
    side->setSpot(spot);
    auto outside = std::make_shared<QueueSpot>(elsewhere, first.get());
    elsewhere->setSpot(outside);
    EXPECT_TRUE(queue.holdsCharacter(second.get()));
    EXPECT_FALSE(queue.holdsCharacter(first.get())) << "a spot on a position of no line";
    // Free positions have no character either, yet null must not match them.
    EXPECT_FALSE(queue.holdsCharacter(nullptr));
    // The dying spot makes the queue sort, but its line has a single position, so nothing can
    // move.
    spot.reset();
    EXPECT_FALSE(queue.holdsCharacter(second.get())) << "the position does not keep its spot";
}

TEST_F(QueueTest, SortingClosesUpBehindArrivedCharactersThenBalances)
{
    struct Case
    {
        Lines before;
        bool autoSort;
        Lines after;
    };
    // Without balancing, "_wA" stays, as the walking w stands directly ahead of A. In "_w_A" the
    // place ahead of A is free, and A ends at the front, past w. With balancing, lines of 3 and 0
    // become 2 and 1: the last character of the longest line changes over. A line without
    // positions never receives anyone.
    const Case cases[] = {
        {{"_AB"}, false, {"AB_"}},
        {{"_wA"}, false, {"_wA"}},
        {{"_w_A"}, false, {"Aw__"}},
        {{"ABC", "___"}, true, {"AB_", "C__"}},
        {{"ABC", "___"}, false, {"ABC", "___"}},
        {{"AB_", "C__", "___"}, true, {"A__", "C__", "B__"}},
        // The gap is in the deepest line itself: that line closes it up, no other.
        {{"_wAB", "CD__"}, true, {"_wAB", "CD__"}},
        {{"", "_A"}, true, {"", "A_"}},
    };
    for (const Case& k : cases) {
        build(k.before, k.autoSort);
        queue->sortPositions();
        EXPECT_EQ(lines(), k.after) << k.before[0] << (k.autoSort ? " sorted" : "");
    }
}

TEST_F(QueueTest, AWalkingCharacterIsPassedOnceItArrives)
{
    build({"_wA"});
    queue->sortPositions();
    EXPECT_EQ(lines(), (Lines{"_wA"}));
    // The arrival itself makes the queue sort, with no call from the test: W takes index 0 and A
    // the index 1 that W left.
    who('W')->occupyQueueSpot();
    EXPECT_EQ(lines(), (Lines{"WA_"}));
    // The spots moved; the characters keep their arrival and walk to the new places.
    EXPECT_EQ(who('W')->getQueueSpot()->getTarget().getWorldPos(), (Ovra::PointF{0.0f, 0.0f}));
    EXPECT_EQ(who('A')->getQueueSpot()->getTarget().getWorldPos(), (Ovra::PointF{1.0f, 0.0f}));
    EXPECT_TRUE(who('A')->isQueueSpotOccupied());
}

TEST_F(QueueTest, ADroppedSpotLetsTheLineCloseUp)
{
    build({"ABC_"});
    who('B')->resetQueueSpot();
    EXPECT_EQ(lines(), (Lines{"AC__"}));
    // One dropped spot asks for one sort. Closing up moves the spot of C from index 2 to 1 without
    // destroying it, so no further sort follows.
    EXPECT_EQ(queue->sorts, 1);
    // A destroyed character leaves the same way.
    characters.erase('A');
    EXPECT_EQ(lines(), (Lines{"C___"}));
    // Taking another position leaves the first one.
    who('C')->setQueuePosition(queue->getLines()[0][2]);
    // The new spot is not reached yet, hence the lower case, and a character still walking is not
    // pulled forward to the free front.
    EXPECT_EQ(lines(), (Lines{"__c_"}));
}

TEST_F(QueueTest, ACharacterTakingAPlaceInItsOwnLineKeepsIt)
{
    // Leaving the old place closes the line up; the new place is already taken by then, so
    // nobody else is moved onto it.
    build({"_wCA"});
    // C leaves index 2 for the front, and A closes up from 3 to 2. The walking w keeps index 1.
    place('c', queue->getLines()[0][0]);
    EXPECT_EQ(lines(), (Lines{"cwA_"}));
    EXPECT_EQ(who('A')->getQueuePosition(), queue->getLines()[0][2]);
    EXPECT_EQ(queue->getLines()[0][0]->getSpot(), who('C')->getQueueSpot());
    // The same place again gives a new spot that still stands there.
    place('c', queue->getLines()[0][0]);
    // Old and new spot share one position here. The old spot's destructor finds a live spot on it
    // and leaves it alone; clearing it regardless would free a place that C holds.
    EXPECT_EQ(lines(), (Lines{"cwA_"}));
}

TEST_F(QueueTest, TheBestPositionIsBehindTheShortestLineOrNearestAFront)
{
    struct Case
    {
        Lines lines;
        bool autoSort;
        const char* best;
    };
    // With sorting, the shortest line is chosen first and searched from its occupied count. In
    // "_A" the count is 1 and index 1 is taken, so there is no result although the front is free;
    // in "_a_" the search goes on to index 2. A line without positions has the lowest count and
    // wins, but offers nothing. Without sorting, the smallest free index counts, and the earlier
    // line wins a tie.
    const Case cases[] = {
        {{"AB", "__"}, true, "1,0"},  {{"_A", "BC"}, true, "none"},  {{"A_", "_B"}, false, "1,0"},
        {{"A_", "B_"}, false, "0,1"}, {{"AB", "CD"}, false, "none"}, {{"AB", "CD"}, true, "none"},
        {{"", "__"}, true, "none"},   {{"A__", "B__"}, true, "0,1"}, {{"_a_", "B__"}, true, "0,2"},
    };
    for (const Case& k : cases) {
        build(k.lines, k.autoSort);
        EXPECT_EQ(where(queue->getBestQueuePosition()), k.best) << k.lines[0] << " " << k.lines[1];
    }
}

TEST_F(QueueTest, RandomPositionsAreDrawnEvenlyAmongTheFreeOnes)
{
    build({"A__", "_B"});
    // Listed line by line from each front, the order in which the queue numbers its free positions
    // for the draw.
    const std::vector<std::shared_ptr<QueuePosition>> free = {
        queue->getLines()[0][1], queue->getLines()[0][2], queue->getLines()[1][0]};
    Ovra::setGlobalRandom(std::make_shared<Ovra::Random>(1234, 5));
    // Same seeds as the queue's generator, so both give the same sequence as long as each position
    // takes exactly one draw.
    Ovra::Random twin(1234, 5);
    std::vector<std::string> drawn;
    std::vector<int> counts(3, 0);
    for (int i = 0; i < 3000; ++i) {
        const std::shared_ptr<QueuePosition> position = queue->getRandomQueuePosition();
        // Each of the three free positions covers 10000 values: a draw of 12345 gives 1, the
        // second free position, "0,2".
        const int expected = twin.getInt(0, 30000) / 10000;
        ASSERT_EQ(position, free[expected]) << i;
        ++counts[expected];
        if (i < 6)
            drawn.push_back(where(position));
    }
    // The generator's sequence, pinned.
    EXPECT_EQ(drawn, (std::vector<std::string>{"0,2", "0,1", "1,0", "0,2", "1,0", "0,2"}));
    for (int count : counts)
        EXPECT_NEAR(count, 1000, 100);

    build({"AB"});
    EXPECT_EQ(queue->getRandomQueuePosition(), nullptr);
}

TEST_F(QueueTest, GivenPositionsMustBeInsideTheLinesAndFree)
{
    build({"A_", "___"});
    struct Case
    {
        int line;
        int index;
        const char* expected;
    };
    // Index 2 exists in the second line but is past the end of the first, so each index is checked
    // against its own line.
    const Case cases[] = {{0, 1, "0,1"},  {1, 2, "1,2"},  {0, 0, "none"}, {-1, 0, "none"},
                          {2, 0, "none"}, {0, 2, "none"}, {1, -1, "none"}};
    for (const Case& k : cases)
        EXPECT_EQ(where(queue->getQueuePosition(k.line, k.index)), k.expected) << k.line << "," << k.index;
    EXPECT_TRUE(eval("q:getQueuePosition(0, 0) == nil and q:getQueuePosition(0, 5) == nil").toBool());
    EXPECT_TRUE(eval("getmetatable(q:getQueuePosition(1, 0)) == getClass('QueuePosition')").toBool());
}

TEST_F(QueueTest, LinesAreBuiltOnceFromNamesAndPoints)
{
    SmartPtr<Object> stool(new Object());
    stool->setName("STOOL");
    layer->addChild(stool);
    // The word 'yes' is not a boolean and leaves sorting off. 'NOBODY' names no object and is left
    // out, so the point after it moves up to index 1 and the line has two positions. The empty
    // table still makes a line.
    queue->setup(eval(
        "{ autoSort = 'yes', positions = { { 'STOOL', 'NOBODY', { x = 5, y = 6 } }, {}, { { 7, 8 } } } }"));
    EXPECT_FALSE(queue->getAutoSort());
    EXPECT_TRUE(eval("type(q.positions) == 'table' and q.positions[1][1] == 'STOOL'").toBool());
    queue->init();
    // The second call must not add the lines again: there are still three below.
    queue->init();
    ASSERT_EQ(queue->getNumLines(), 3);
    ASSERT_EQ(queue->getLines()[0].size(), 2);
    EXPECT_EQ(queue->getLines()[0][0]->getTarget().getObject(), stool.get());
    EXPECT_EQ(queue->getLines()[0][1]->getTarget().getWorldPos(), (Ovra::PointF{5.0f, 6.0f}));
    EXPECT_EQ(queue->getLines()[1].size(), 0);
    EXPECT_EQ(queue->getLines()[2][0]->getTarget().getWorldPos(), (Ovra::PointF{7.0f, 8.0f}));
    EXPECT_EQ(queue->getLines()[2][0]->getQueue(), queue.get());
    EXPECT_EQ(eval("q.numLines").toNumber(), 3);

    queue->setup(eval("{ autoSort = true }"));
    EXPECT_TRUE(queue->getAutoSort());
    run("q.autoSort = false");
    EXPECT_FALSE(queue->getAutoSort());
}

TEST_F(QueueTest, ScriptsSeeTheSpotsFrontFirst)
{
    // Nothing asks for a sort after build, so the gap ahead of A stays.
    build({"_Ab", "C__", "D"});
    m_state->getGlobal("a") = who('A')->getLuaObject();
    m_state->getGlobal("b") = who('B')->getLuaObject();
    m_state->getGlobal("c") = who('C')->getLuaObject();
    m_state->getGlobal("d") = who('D')->getLuaObject();
    // C and D both stand at index 0, and the earlier line wins; A comes first in the list of spots
    // but is at index 1.
    EXPECT_TRUE(eval("q.firstSpot.inQueueCharacter == c").toBool());
    EXPECT_TRUE(
        eval("#q.spots == 4 and q.spots[1].inQueueCharacter == a and q.spots[2].inQueueCharacter == b "
             "and q.spots[3].inQueueCharacter == c and q.spots[4].inQueueCharacter == d")
            .toBool());
    EXPECT_TRUE(eval("q.hasFreePosition").toBool());
    // The script's references go before the next build drops the characters.
    run("a = nil; b = nil; c = nil; d = nil");
    build({"A", "B"});
    EXPECT_TRUE(eval("q.hasFreePosition == false").toBool());
    build({"__"});
    // A null spot reaches scripts as nil, while the list of spots is an empty table, not nil.
    EXPECT_TRUE(eval("q.firstSpot == nil and #q.spots == 0 and q.hasFreePosition == true").toBool());
}

} // namespace
} // namespace Cuv
