// CuvPlayer: the fresh save layout, the statistics lookups, loading and merging the record,
// its script face, and profiles written to the players file and read back.
#include "player/CuvPlayer.h"

#include "core/Assert.h"
#include "saves/PlayerManager.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/SavedDataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::utf8string;

// Compares two Lua values deeply: tables by their keys and values.
constexpr const char* DeepEqual =
    "function deepEqual(a, b)"
    "  if type(a) ~= 'table' or type(b) ~= 'table' then return a == b end"
    "  for k, v in pairs(a) do if not deepEqual(v, b[k]) then return false end end"
    "  for k in pairs(b) do if a[k] == nil then return false end end"
    "  return true "
    "end";

class CuvPlayerTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        CuvPlayer::registerLuaClass(m_state.get());
        run(DeepEqual);
        player = std::make_unique<CuvPlayer>("cook");
        m_state->getGlobal("p") = player->getLuaObject();
    }
    void TearDown() override
    {
        run("p = nil; t = nil; deepEqual = nil");
        player.reset();
        ClassBridgeFixture::TearDown();
    }
    // The player's save table, also as the global t.
    LuaVar saved(const CuvPlayer& who)
    {
        LuaVar table = LuaVar::newTable(m_state.get());
        who.save(table);
        m_state->getGlobal("t") = table;
        return table;
    }

    std::unique_ptr<CuvPlayer> player;
};

TEST_F(CuvPlayerTest, AFreshRecordSavesItsLayout)
{
    saved(*player);
    const char* const checks[] = {
        "t.class == 'CuvPlayer' and t._name == 'cook' and t._rev == 1",
        "t._money == 0 and t.dayFailTipId == 1 and t.startDaysOfYear == -1",
        "deepEqual(t.ue, {false, false})",
        "#t.stats == 1 and #t.stats[1].sh == 4 and deepEqual(t.stats[1].seenIntroductionObjects, {})",
        "deepEqual(t.stats[1].sh[4], {foundMouse = false, highestScore = -1, numTimesShiftFinished = 0,"
        " completedLevel = 0})",
        "t.pixelsTraveled == 0 and t.timesRegisterUsed == 0 and t.targetScoreChain == 0 and"
        " t.cheeseProductsServed == 0 and t.numTimesQuickBonus == 0 and t.levelsCleanBeforeEnd == 0",
        "t.comboCheckoutChain == nil and t.nrProductsBurned == nil",
        "t.seenBonusSparkles == false and t.likeKetria == false and t.hasSeenShopUnlockAnimation == false and"
        " t.hasSeenPlayedBeforeQuestion == false and t.hasSeenExitQuestions == false and"
        " t.hasSeenEpisode1Questions == false and t.hasSeenEpisode2Questions == false and"
        " t.isEpisode2Unlocked == false",
        "t.calendarShownSinceShift4 == nil and deepEqual(t.hasSeenUnlockAnimations, {})",
        "t._unlockedRoom == 1 and t._unlockedShift == 1 and t._roomId == 1 and t._shiftId == 1",
        "t._skip == false and t._showHints == true and t._difficulty == 1 and t._metaDifficulty == 2",
        "t._losingStreak == 0 and t._winningStreak == 0",
        "deepEqual(t.neverShowHints, {}) and deepEqual(t.seenAnimations, {}) and deepEqual(t.upgrades, {})",
    };
    for (const char* check : checks)
        EXPECT_TRUE(eval(check).toBool()) << check;
}

TEST_F(CuvPlayerTest, TheCurrentStatisticsAndTheFoundMouse)
{
    struct Case
    {
        int roomId, shiftId, unlockedShift;
        int shift; // the record marked; 0 for none
    };
    const Case cases[] = {{1, 3, 1, 3}, {1, -1, 1, 0}, {1, -1, 9, 4}, {2, 1, 1, 0}, {1, 5, 1, 0}};
    for (const Case& c : cases) {
        CuvPlayer fresh;
        fresh.roomId = c.roomId;
        fresh.shiftId = c.shiftId;
        fresh.unlockedShift = c.unlockedShift;
        fresh.foundMouse();
        for (int shift = 1; shift <= 4; ++shift)
            EXPECT_EQ(fresh.roomStats[0].shiftStats[shift - 1].foundMouse, shift == c.shift)
                << c.roomId << "/" << c.shiftId << " unlocked " << c.unlockedShift << ": shift " << shift;
    }
    player->shiftId = 3;
    EXPECT_EQ(player->getCurrentShiftStats(), &player->getShiftStats(1, 3));
    run("p:foundMouse()");
    EXPECT_TRUE(
        eval("p:getShiftStats(1, 3).foundMouse and p:getShiftStats(1.5, 3.9) == p:getShiftStats(1, 3)")
            .toBool());
}

// A script credits takings but can neither set the money nor take any away.
TEST_F(CuvPlayerTest, ScriptsEarnMoneyButCannotLowerIt)
{
    player->money = 40;
    for (const char* call : {"p:earnMoney(25)", "p:earnMoney(-100)", "p:earnMoney(0)"})
        run(call);
    EXPECT_EQ(player->money, 65);
    EXPECT_EQ(eval("p.money").toNumber(), 65);
}

TEST_F(CuvPlayerTest, ScriptsReadTheStatisticsButFindNoRecordOutsideRoomOne)
{
    player->getShiftStats(1, 2).highestScore = 120;
    EXPECT_TRUE(eval("p:getShiftStats(1, 2).highestScore == 120").toBool());
    const char* const missing[] = {"p:getShiftStats(2, 5)", "p:getShiftStats(1, 0)", "p:getShiftStats(1, 5)",
                                   "p:getShiftStats(0, 1)"};
    for (const char* call : missing)
        EXPECT_TRUE(eval(call).isNil()) << call;
    run("p.gameStats:incComboCheckoutChain(); p.gameStats:incComboCheckoutChain()");
    EXPECT_EQ(player->gameStats.comboCheckoutChain, 2);
    run("p.gameStats:resetComboCheckoutChain(); p.gameStats:incNrProductsBurned(); "
        "p.gameStats:incTimesRegisterUsed()");
    EXPECT_EQ(player->gameStats.comboCheckoutChain, 0);
    EXPECT_EQ(player->gameStats.nrProductsBurned, 1);
    EXPECT_EQ(player->gameStats.timesRegisterUsed, 1);
    player->money = 30;
    EXPECT_TRUE(eval("p.money == 30").toBool());
    run("p.money = 99; p.gameStats = 1");
    EXPECT_EQ(player->money, 30);
    EXPECT_TRUE(eval("p.gameStats ~= 1").toBool());
}

TEST_F(CuvPlayerTest, TheNativeLookupReportsAPairWithoutARecord)
{
    int reports = 0;
    Ovra::setAssertionDialog([&](const Ovra::AssertionReport&) {
        ++reports;
        return static_cast<int>(Ovra::AssertIgnore);
    });
    EXPECT_EQ(&player->getShiftStats(1, 4), &player->roomStats[0].shiftStats[3]);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(&player->getShiftStats(2, 9), &player->roomStats[0].shiftStats[3]);
    EXPECT_EQ(&player->getShiftStats(1, 0), &player->roomStats[0].shiftStats[0]);
    EXPECT_EQ(reports, 2);
    Ovra::setAssertionDialog({});
}

TEST_F(CuvPlayerTest, LoadingReadsOneRoomTwoFlagsAndEachAnimationOnce)
{
    player->setup(eval("{ stats = { { sh = { {highestScore = 10} } }, { sh = { {highestScore = 20} } } },"
                       "  ue = {true, 1, true}, hasSeenUnlockAnimations = {'walls', 'floor', 'walls'},"
                       "  _money = 12.5, startDaysOfYear = '3', dayFailTipId = 4, likeKetria = 1,"
                       "  isEpisode2Unlocked = true, pixelsTraveled = 2.5, numTimesQuickBonus = 3 }"));
    EXPECT_EQ(player->getShiftStats(1, 1).highestScore, 10);
    EXPECT_EQ(player->ue, (std::vector<bool>{true, true}));
    EXPECT_EQ(player->hasSeenUnlockAnimations, (std::vector<utf8string>{"walls", "floor"}));
    EXPECT_EQ(player->money, 12);
    EXPECT_EQ(player->startDaysOfYear, -1);
    EXPECT_EQ(player->dayFailTipId, 4);
    EXPECT_FALSE(player->likeKetria);
    EXPECT_TRUE(player->isEpisode2Unlocked);
    EXPECT_FLOAT_EQ(player->gameStats.pixelsTraveled, 2.5f);
    EXPECT_EQ(player->gameStats.numTimesQuickBonus, 3);

    player->setup(eval("{ ue = {false}, stats = 'none' }"));
    EXPECT_EQ(player->ue, (std::vector<bool>{false, true}));
    EXPECT_EQ(player->getShiftStats(1, 1).highestScore, 10);
}

TEST_F(CuvPlayerTest, MergingTakesTheLargerMoneyTheStatisticsAndEitherFlag)
{
    for (const bool oursFirst : {true, false}) {
        CuvPlayer ours, theirs;
        ours.money = oursFirst ? 30 : 50;
        theirs.money = oursFirst ? 50 : 30;
        ours.ue = {true, false};
        theirs.ue = {false, true};
        ours.gameStats.pixelsTraveled = 5;
        theirs.gameStats.timesRegisterUsed = 2;
        ours.getShiftStats(1, 2).highestScore = 120;
        theirs.getShiftStats(1, 2).foundMouse = true;
        theirs.roomStats[0].seenIntroductionObjects.insert("TRAY1-4");
        theirs.dayFailTipId = 7;
        theirs.likeKetria = true;
        theirs.addSeenUnlockAnimation("walls");
        ours.merge(theirs);
        EXPECT_EQ(ours.money, 50);
        EXPECT_EQ(ours.ue, (std::vector<bool>{true, true}));
        EXPECT_FLOAT_EQ(ours.gameStats.pixelsTraveled, 5);
        EXPECT_EQ(ours.gameStats.timesRegisterUsed, 2);
        EXPECT_EQ(ours.getShiftStats(1, 2).highestScore, 120);
        EXPECT_TRUE(ours.getShiftStats(1, 2).foundMouse);
        EXPECT_TRUE(ours.roomStats[0].hasSeenIntroduction("TRAY1-4"));
        EXPECT_EQ(ours.dayFailTipId, 1) << "flags and lists are not merged";
        EXPECT_FALSE(ours.likeKetria);
        EXPECT_TRUE(ours.hasSeenUnlockAnimations.empty());
    }
    CuvPlayer longer, shorter;
    longer.ue = {false, false, true};
    shorter.merge(longer);
    EXPECT_EQ(shorter.ue, (std::vector<bool>{false, false, true}));
}

// Profiles through the player manager's players file, as the game keeps them.
class CuvPlayerFileTest : public Ovra::testing::SavedDataFixture
{
protected:
    void SetUp() override
    {
        SavedDataFixture::SetUp();
        m_factory->registerSharedFactory("CuvPlayer", std::make_shared<CuvPlayer::_Factory>());
        run(DeepEqual);
        Ovra::setAtomicWriteHook({});
    }
    void releaseObjects() override
    {
        m_manager.reset();
        run("deepEqual = nil; a = nil; b = nil");
    }
    Ovra::PlayerManager& makeManager()
    {
        m_manager.reset();
        m_manager =
            std::make_unique<Ovra::PlayerManager>(m_state.get(), "1", m_factory.get(), savedDataFolder());
        return *m_manager;
    }
    // The paths of the players file's copies moved aside.
    std::vector<std::string> playersFileCopies() const
    {
        std::vector<std::string> copies;
        for (const auto& entry : std::filesystem::directory_iterator(savedDataFolder()))
            if (entry.path().filename().string().rfind("players.dat.bad-", 0) == 0)
                copies.push_back(entry.path().string());
        return copies;
    }
    static std::shared_ptr<CuvPlayer> everyFieldSet(const utf8string& name, int seed)
    {
        auto p = std::make_shared<CuvPlayer>(name);
        p->setRevision(2 + seed);
        p->addCheckpointReached("intro");
        p->unlockedRoom = 1;
        p->unlockedShift = 3 + seed;
        p->roomId = 1;
        p->shiftId = 2 + seed;
        p->skipStory = true;
        p->seenAnimations = {"_wave_1_2_1", "_bow_1_3_2"};
        p->neverShowHints = {"tray", "door\nway"};
        p->showHints = false;
        p->difficulty = 2;
        p->metaDifficulty = seed;
        p->losingStreak = 1;
        p->winningStreak = 3;
        p->selectUpgrade("oven", "steel", false);
        p->upgrades["oven"].status["gold"] = 2;
        p->selectUpgrade("lamp", "red", true);
        p->money = 250 + seed;
        p->ue = {true, seed == 1};
        p->startDaysOfYear = 140;
        p->dayFailTipId = 3;
        p->seenBonusSparkles = p->likeKetria = p->hasSeenShopUnlockAnimation = true;
        p->hasSeenPlayedBeforeQuestion = p->hasSeenExitQuestions = p->hasSeenEpisode1Questions = true;
        p->hasSeenEpisode2Questions = p->isEpisode2Unlocked = true;
        p->hasSeenUnlockAnimations = {"walls", "floor"};
        p->gameStats.pixelsTraveled = 1234.5f;
        p->gameStats.timesRegisterUsed = 4;
        p->gameStats.levelsCleanBeforeEnd = 2;
        p->gameStats.targetScoreChain = 5;
        p->gameStats.cheeseProductsServed = 6;
        p->gameStats.numTimesQuickBonus = 7;
        ShiftStatistics& shift = p->getShiftStats(1, 2);
        shift.foundMouse = true;
        shift.highestScore = 900;
        shift.numTimesShiftFinished = 3;
        shift.completedLevel = 2;
        p->roomStats[0].seenIntroductionObjects = {"TRAY1-4", "e1-singer"};
        return p;
    }

    // The text of the players file at path (as the game wrote it) with damage, statements on p
    // (the profile's entry) and playerManager, done to its table here in the test's interpreter:
    // what the game's writer makes of the result, data alone as a saved file is.
    std::string damagedText(const std::string& path, const std::string& damage)
    {
        return literalOf("playerManager", Ovra::testing::scrambledCopy(Ovra::testing::readWhole(path)) +
                                              "\nlocal p = playerManager.players[1]\n" + damage + "\n");
    }

    std::unique_ptr<Ovra::PlayerManager> m_manager;
};

TEST_F(CuvPlayerFileTest, ProfilesComeBackEqualAndTheirNamesRunNothing)
{
    const utf8string names[] = {"a\"]] os.exit() --", "b\n]] ran = true --"};
    {
        Ovra::PlayerManager& manager = makeManager();
        manager.insertPlayer(everyFieldSet(names[0], 0), 0);
        manager.insertPlayer(everyFieldSet(names[1], 1), 1);
        ASSERT_TRUE(manager.save());
    }
    Ovra::PlayerManager& manager = makeManager();
    manager.load();
    ASSERT_EQ(manager.getPlayers().size(), 2);
    EXPECT_TRUE(eval("ran == nil").toBool());
    for (int i = 0; i < 2; ++i) {
        auto* loaded = dynamic_cast<CuvPlayer*>(manager.getPlayers()[i].get());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->getName(), names[i]);
        LuaVar original = LuaVar::newTable(m_state.get());
        everyFieldSet(names[i], i)->save(original);
        LuaVar again = LuaVar::newTable(m_state.get());
        loaded->save(again);
        m_state->getGlobal("a") = original;
        m_state->getGlobal("b") = again;
        EXPECT_TRUE(eval("deepEqual(a, b)").toBool()) << i;
        EXPECT_EQ(loaded->getShiftStats(1, 2).completedLevel, 2);
        EXPECT_EQ(loaded->upgrades.at("oven").status.at("gold"), 2);
        EXPECT_TRUE(loaded->lastEndLevelInfo == nullptr);
    }
}

// Progress read from the players file is brought into the range play can reach, and the log
// says what was changed; the next save writes the value in range.
TEST_F(CuvPlayerFileTest, ProgressNoPlayCanReachIsBroughtIntoRangeWhenLoaded)
{
    struct Case
    {
        const char* key;
        const char* saved;
        int expected;
        const char* logged; // null: nothing is said
    };
    const Case cases[] = {
        {"_unlockedRoom", "1e9", 2, "_unlockedRoom = 1e+09 is out of range (1 to 2); 2 is used"},
        {"_unlockedRoom", "-5", 1, "_unlockedRoom = -5 is out of range (1 to 2); 1 is used"},
        {"_unlockedRoom", "-2^31", 1, "_unlockedRoom = -2147483648 is out of range (1 to 2); 1 is used"},
        {"_unlockedRoom", "2", 2, nullptr},
        {"_unlockedShift", "1e9", 4, "_unlockedShift = 1e+09 is out of range (1 to 4); 4 is used"},
        {"_unlockedShift", "-5", 1, "_unlockedShift = -5 is out of range (1 to 4); 1 is used"},
        {"_unlockedShift", "-2^31", 1, "_unlockedShift = -2147483648 is out of range (1 to 4); 1 is used"},
        {"_unlockedShift", "4", 4, nullptr},
        // The range is checked on the number as stored, before it is made an int.
        {"_money", "-1e15", 0, "_money = -1e+15 is out of range (0 to 2147483647); 0 is used"},
        {"_money", "-5", 0, "_money = -5 is out of range (0 to 2147483647); 0 is used"},
        {"_money", "1e15", 2147483647,
         "_money = 1e+15 is out of range (0 to 2147483647); 2147483647 is used"},
        {"_money", "1/0", 2147483647, "_money = inf is out of range (0 to 2147483647); 2147483647 is used"},
        {"_money", "0", 0, nullptr},
        {"_difficulty", "7", 2, "_difficulty = 7 is out of range (0 to 2); 2 is used"},
        {"_metaDifficulty", "-1", 0, "_metaDifficulty = -1 is out of range (0 to 2); 0 is used"},
        {"_losingStreak", "-3", 0, "_losingStreak = -3 is out of range (0 to 2147483647); 0 is used"},
        {"_winningStreak", "5", 5, nullptr},
        // The room and shift being played were always brought to room 1 and shifts 1 to 4;
        // only a value no play can have saved is logged.
        {"_roomId", "1e9", 1, "_roomId = 1e+09 is no room the game has; 1 is used"},
        {"_roomId", "2", 1, nullptr},
        {"_roomId", "-1", 1, nullptr},
        {"_shiftId", "1e9", 4, "_shiftId = 1e+09 is out of range (1 to 4); 4 is used"},
        {"_shiftId", "-2^31", 1, "_shiftId = -2147483648 is out of range (1 to 4); 1 is used"},
        {"_shiftId", "-1", 1, nullptr},
        {"_shiftId", "3", 3, nullptr},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.key) + " = " + c.saved;
        CuvPlayer loaded("cook");
        m_log.clear();
        loaded.setup(eval(("{ " + what + " }").c_str()));
        LuaVar table = LuaVar::newTable(m_state.get());
        loaded.save(table);
        EXPECT_EQ(LuaVar(table[c.key]).toNumber(), c.expected) << what;
        if (c.logged) {
            EXPECT_NE(m_log.find("profile \"cook\": "), std::string::npos) << what << m_log;
            EXPECT_NE(m_log.find(c.logged), std::string::npos) << what << m_log;
        } else {
            EXPECT_EQ(m_log, "") << what;
        }
    }

    // Takings never carry the money past what the record holds.
    CuvPlayer rich("cook");
    rich.money = 2147483600;
    rich.earnMoney(1000);
    EXPECT_EQ(rich.money, 2147483647);
}

// A field the game cannot use as stored is replaced (by its default, or brought into range);
// the log names the field, the value as stored and what is used, and the next save keeps the
// original file beside the new one. A file whose every field is usable is never moved aside.
TEST_F(CuvPlayerFileTest, AFieldNotUsedAsStoredIsLoggedAndTheFileKeptAsideAtTheNextSave)
{
    struct Case
    {
        const char* damage; // a statement on p, the profile's entry in the file
        const char* taken;  // true of b, the loaded profile's entry as saved again
        const char* logged; // null: the file is usable whole
    };
    const Case cases[] = {
        {"", "b._money == 250 and b.stats[1].sh[2].highestScore == 900 and b._shiftId == 2", nullptr},
        {"p._money = 'lots'", "b._money == 0", "_money = \"lots\" is no number; 0 is used"},
        {"p._money = 0/0", "b._money == 0", "_money = nan is no number; 0 is used"},
        {"p._money = -1e18", "b._money == 0", "_money = -1e+18 is out of range (0 to 2147483647); 0 is used"},
        {"p._money = 1/0", "b._money == 2147483647",
         "_money = inf is out of range (0 to 2147483647); 2147483647 is used"},
        {"p._money = 1e308", "b._money == 2147483647",
         "_money = 1e+308 is out of range (0 to 2147483647); 2147483647 is used"},
        {"p._money = 2.5", "b._money == 2", "_money = 2.5 is not whole; 2 is used"},
        {"p._name = 42", "b._name == ''", "profile: _name = 42 is no text; \"\" is used"},
        {"p.stats = 5", "b.stats[1].sh[2].highestScore == -1 and b.stats[1].sh[2].completedLevel == 0",
         "stats = 5 is no table; no statistics are used"},
        {"p.stats[1] = 'x'", "b.stats[1].sh[2].highestScore == -1", "stats[1] = \"x\" is no table"},
        {"p.stats[2] = p.stats[1]", "b.stats[2] == nil and b.stats[1].sh[2].highestScore == 900",
         "stats = a table holds 2 rooms; the first 1 is used"},
        {"p.stats[1].sh[2].highestScore = 'x'", "b.stats[1].sh[2].highestScore == -1",
         "stats[1].sh[2].highestScore = \"x\" is no number; -1 is used"},
        {"p.stats[1].sh[2].completedLevel = 9", "b.stats[1].sh[2].completedLevel == 2",
         "stats[1].sh[2].completedLevel = 9 is out of range (0 to 2); 2 is used"},
        {"p.stats[1].sh[3] = true", "b.stats[1].sh[3].highestScore == -1",
         "stats[1].sh[3] = true is no table"},
        {"p.stats[1].seenIntroductionObjects[1] = 3", "b.stats[1].seenIntroductionObjects[1] == '3'",
         "stats[1].seenIntroductionObjects[1] = 3 is no text; \"3\" is used"},
        {"p._shiftId = 1e18", "b._shiftId == 4", "_shiftId = 1e+18 is out of range (1 to 4); 4 is used"},
        {"p._shiftId = -7", "b._shiftId == 1", "_shiftId = -7 is out of range (1 to 4); 1 is used"},
        {"p._shiftId = '3'", "b._shiftId == 1", "_shiftId = \"3\" is no number; 1 is used"},
        {"p._roomId = 99", "b._roomId == 1", "_roomId = 99 is no room the game has; 1 is used"},
        {"p._unlockedShift = 1e9", "b._unlockedShift == 4",
         "_unlockedShift = 1e+09 is out of range (1 to 4)"},
        {"p._difficulty = 'abc'", "b._difficulty == 0", "_difficulty = \"abc\" is no number; 0 is used"},
        {"p._skip = 1", "b._skip == false", "_skip = 1 is no boolean; false is used"},
        {"p.upgrades.oven.status.gold = 'x'", "b.upgrades.oven.status.gold == 0",
         "upgrades.oven.status.gold = \"x\" is no number; 0 is used"},
        {"p.upgrades.lamp = 5", "b.upgrades.lamp.s == ''",
         "upgrades.lamp = 5 is no table; an empty group is used"},
        {"p.neverShowHints = 'tray'", "next(b.neverShowHints) == nil",
         "neverShowHints = \"tray\" is no table; no texts are used"},
        {"p.ue = { 1, 0 }", "b.ue[1] == true and b.ue[2] == true", "ue[1] = 1 is no boolean; true is used"},
        {"p.pixelsTraveled = 1/0", "b.pixelsTraveled == 0", "pixelsTraveled = inf is not finite; 0 is used"},
        {"p.pixelsTraveled = 1e300", "b.pixelsTraveled > 3e38 and b.pixelsTraveled < 1/0",
         "pixelsTraveled = 1e+300 is out of range"},
        {"p.seenBonusSparkles = 'yes'", "b.seenBonusSparkles == false",
         "seenBonusSparkles = \"yes\" is no boolean"},
        {"p.hasSeenUnlockAnimations = { 'walls', 7 }", "b.hasSeenUnlockAnimations[2] == '7'",
         "hasSeenUnlockAnimations[2] = 7 is no text"},
        // An entry past a gap in a list is read (a set closes the gap, or merges a text it
        // holds already) or dropped, never in silence.
        {"p.neverShowHints[10] = 'coffee'", "#b.neverShowHints == 3 and b.neverShowHints[10] == nil",
         "neverShowHints[10] = \"coffee\" is past a gap in the list, after [2]; it is read all the same, and "
         "written back in the gap's place"},
        {"p.neverShowHints[10] = 'tray'", "#b.neverShowHints == 2 and b.neverShowHints[10] == nil",
         "neverShowHints[10] = \"tray\" is past a gap in the list, after [2]"},
        {"p.seenAnimations = { [2] = '_wave_1_2_1' }", "#b.seenAnimations == 1",
         "seenAnimations[2] = \"_wave_1_2_1\" is past a gap in the list, which has no [1]"},
        {"p.hasSeenUnlockAnimations = { 'walls', [4] = 'roof' }", "b.hasSeenUnlockAnimations[2] == 'roof'",
         "hasSeenUnlockAnimations[4] = \"roof\" is past a gap in the list, after [1]"},
        {"p.stats[1].seenIntroductionObjects = { [3] = 'oven' }",
         "b.stats[1].seenIntroductionObjects[1] == 'oven'",
         "stats[1].seenIntroductionObjects[3] = \"oven\" is past a gap in the list, which has no [1]"},
        {"p.stats[3] = p.stats[1]", "b.stats[3] == nil and b.stats[1].sh[2].highestScore == 900",
         "stats[3] = a table is past a gap in the list, after [1]; it is dropped"},
        {"p.stats[1].sh[7] = p.stats[1].sh[2]", "b.stats[1].sh[7] == nil and #b.stats[1].sh == 4",
         "stats[1].sh[7] = a table is past a gap in the list, after [4]; it is dropped"},
        {"p.ue[5] = true", "b.ue[5] == nil and #b.ue == 2",
         "ue[5] = true is past a gap in the list, after [2]; it is dropped"},
        // Fields the game does not know are kept (see below), unless they cannot be written back.
        {"p.secretBonus = 77 p.stats[1].sh[2].newer = { 1 } playerManager.fromTool = true", "b._money == 250",
         nullptr},
        // A table that holds itself is made by code alone: see WhatOnlyCodeMakesRefusesTheFileWhole.
    };
    const auto badCopies = [this] {
        std::vector<std::string> copies;
        for (const auto& entry : std::filesystem::directory_iterator(savedDataFolder()))
            if (entry.path().filename().string().rfind("players.dat.bad-", 0) == 0)
                copies.push_back(entry.path().string());
        return copies;
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(savedDataFolder());
        {
            Ovra::PlayerManager& writer = makeManager();
            writer.insertPlayer(everyFieldSet("Ann", 0), 0);
            ASSERT_TRUE(writer.save());
        }
        const std::string path = savedDataFolder() + "/players.dat";
        const std::string text = damagedText(path, c.damage);
        const std::string original = m_temp.write("saved/players.dat", Ovra::testing::scrambledCopy(text));
        const std::string bytes = Ovra::testing::readWhole(original);
        m_log.clear();
        Ovra::PlayerManager& manager = makeManager();
        manager.load();
        ASSERT_EQ(manager.getPlayers().size(), 1) << c.damage;
        LuaVar again = LuaVar::newTable(m_state.get());
        manager.getPlayers()[0]->save(again);
        m_state->getGlobal("b") = again;
        EXPECT_TRUE(eval(c.taken).toBool()) << c.damage;
        const bool damaged = c.logged != nullptr;
        EXPECT_EQ(m_log.find(path + " not taken whole") != std::string::npos, damaged) << c.damage << m_log;
        if (damaged) {
            EXPECT_NE(m_log.find(c.logged), std::string::npos) << c.damage << m_log;
        } else {
            EXPECT_EQ(m_log, "") << c.damage;
        }

        ASSERT_TRUE(manager.save()) << c.damage;
        ASSERT_TRUE(manager.save()) << c.damage;
        const std::vector<std::string> copies = badCopies();
        ASSERT_EQ(copies.size(), damaged ? 1u : 0u) << c.damage;
        if (damaged) {
            EXPECT_TRUE(Ovra::testing::readWhole(copies[0]) == bytes) << c.damage;
        }

        // What was saved is usable whole.
        m_log.clear();
        makeManager().load();
        EXPECT_EQ(m_log, "") << c.damage;
        run("b = nil");
    }
}

// A newer version's fields, or a tool's, survive this version: in the file, in the profile and
// in the records inside it, while the game's own lists and fields stay the game's.
TEST_F(CuvPlayerFileTest, FieldsTheGameDoesNotKnowAreWrittenBackAsRead)
{
    {
        Ovra::PlayerManager& writer = makeManager();
        writer.insertPlayer(everyFieldSet("Ann", 0), 0);
        ASSERT_TRUE(writer.save());
    }
    const std::string path = savedDataFolder() + "/players.dat";
    const std::string text = damagedText(path, "playerManager.fromTool = { 'x', n = 1 }\n"
                                               "p.secretBonus = 77\n"
                                               "p.stats[1].newer = 'room'\n"
                                               "p.stats[1].sh[2].newer = { best = 3 }\n"
                                               "p.upgrades.oven.newer = false\n");
    m_temp.write("saved/players.dat", text);
    m_log.clear();
    for (int round = 0; round < 2; ++round) {
        Ovra::PlayerManager& manager = makeManager();
        manager.load();
        ASSERT_EQ(manager.getPlayers().size(), 1);
        auto* ann = dynamic_cast<CuvPlayer*>(manager.getPlayers()[0].get());
        ASSERT_NE(ann, nullptr);
        // The game's own fields win over anything kept.
        ann->money = 300 + round;
        ann->neverShowHints.erase("tray");
        ASSERT_TRUE(manager.save());
        run(Ovra::testing::scrambledCopy(Ovra::testing::readWhole(path)).c_str());
        EXPECT_TRUE(eval("playerManager.fromTool[1] == 'x' and playerManager.fromTool.n == 1").toBool())
            << round;
        run("p = playerManager.players[1]");
        EXPECT_TRUE(
            eval("p.secretBonus == 77 and p.stats[1].newer == 'room' and p.stats[1].sh[2].newer.best == 3"
                 " and p.upgrades.oven.newer == false and p.stats[1].sh[2].highestScore == 900")
                .toBool())
            << round;
        EXPECT_EQ(eval("p._money").toNumber(), 300 + round);
        EXPECT_TRUE(eval("#p.neverShowHints == 1 and p.neverShowHints[1] == 'door\\nway'").toBool()) << round;
        run("p = nil playerManager = nil");
    }
    EXPECT_EQ(m_log, "");
    for (const auto& entry : std::filesystem::directory_iterator(savedDataFolder()))
        EXPECT_EQ(entry.path().filename().string().find(".bad-"), std::string::npos) << entry.path();
}

// Inside the lists the game writes, a key that places no entry (a name, true, 0, 1.5) is the
// list's own field: written back at its place and never read as an entry (a hint id, a flag,
// a room). What cannot be written back as read is logged and the original file kept aside;
// nothing is changed silently. A file that is kept comes back the same through load and save.
TEST_F(CuvPlayerFileTest, KeysInsideTheGamesListsAreKeptOrLoggedNeverChanged)
{
    struct Case
    {
        const char* damage; // a statement on p, the profile's entry in the file
        const char* stored; // true of p, the profile's entry in the file saved after loading
        const char* logged; // null: the file is taken whole
    };
    const Case cases[] = {
        {"p.stats.statsNamed = 'named'", "p.stats.statsNamed == 'named' and count(p.stats) == 2", nullptr},
        {"p.ue.ueNamed = true", "p.ue.ueNamed == true and count(p.ue) == 3 and p.ue[1] == true", nullptr},
        {"p.stats[1].sh.shNamed = 'named'", "p.stats[1].sh.shNamed == 'named' and count(p.stats[1].sh) == 5",
         nullptr},
        {"p.neverShowHints.nshNamed = 'named'",
         "p.neverShowHints.nshNamed == 'named' and count(p.neverShowHints) == 3", nullptr},
        {"p.seenAnimations.saNamed = 'named'", "p.seenAnimations.saNamed == 'named' and count(p.seenAnimations) == 3",
         nullptr},
        {"p.hasSeenUnlockAnimations.named = 'named'",
         "p.hasSeenUnlockAnimations.named == 'named' and count(p.hasSeenUnlockAnimations) == 3", nullptr},
        {"p.stats[1].seenIntroductionObjects.named = 'named'",
         "p.stats[1].seenIntroductionObjects.named == 'named'", nullptr},
        {"p.neverShowHints[0] = 'named' p.neverShowHints[true] = 'named' p.neverShowHints[1.5] = 'named'",
         "p.neverShowHints[0] == 'named' and p.neverShowHints[true] == 'named'"
         " and p.neverShowHints[1.5] == 'named' and count(p.neverShowHints) == 5",
         nullptr},
        {"p.ue.later = { 1, x = { 'named' } }", "p.ue.later[1] == 1 and p.ue.later.x[1] == 'named'", nullptr},
        // A record kept by name under another key: taken as its text it would be stored under
        // both.
        {"p.upgrades[1] = { s = 'x', ae = true, status = { x = 1 } }",
         "p.upgrades[1] == nil and p.upgrades['1'] == nil and p.upgrades.oven.s == 'steel'",
         "upgrades[1] = a table has a key of type number; it is dropped"},
        {"p.upgrades[true] = { s = 'x' }", "p.upgrades[true] == nil and p.upgrades[''] == nil",
         "upgrades[true] = a table has a key of type boolean; it is dropped"},
        {"p.upgrades.oven.status[2] = 1", "p.upgrades.oven.status[2] == nil and p.upgrades.oven.status['2'] == nil",
         "upgrades.oven.status[2] = 1 has a key of type number; it is dropped"},
        // A function refuses the file whole: see WhatOnlyCodeMakesRefusesTheFileWhole.
    };
    const std::string path = savedDataFolder() + "/players.dat";
    const auto badCopies = [this] {
        std::vector<std::string> copies;
        for (const auto& entry : std::filesystem::directory_iterator(savedDataFolder()))
            if (entry.path().filename().string().rfind("players.dat.bad-", 0) == 0)
                copies.push_back(entry.path().string());
        return copies;
    };
    run("function count(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end");
    for (const Case& c : cases) {
        std::filesystem::remove_all(savedDataFolder());
        {
            Ovra::PlayerManager& writer = makeManager();
            writer.insertPlayer(everyFieldSet("Ann", 0), 0);
            ASSERT_TRUE(writer.save());
        }
        const std::string text = damagedText(path, c.damage);
        const std::string bytes =
            Ovra::testing::readWhole(m_temp.write("saved/players.dat", Ovra::testing::scrambledCopy(text)));
        m_log.clear();
        Ovra::PlayerManager& manager = makeManager();
        manager.load();
        ASSERT_EQ(manager.getPlayers().size(), 1) << c.damage;
        const auto* ann = dynamic_cast<CuvPlayer*>(manager.getPlayers()[0].get());
        ASSERT_NE(ann, nullptr);
        // No value of a named key became an entry of a list.
        EXPECT_TRUE(ann->mayShowHint("named")) << c.damage;
        EXPECT_EQ(ann->seenAnimations.count("named"), 0u) << c.damage;
        EXPECT_FALSE(ann->hasSeenUnlockAnimation("named")) << c.damage;
        EXPECT_FALSE(ann->roomStats[0].hasSeenIntroduction("named")) << c.damage;
        EXPECT_EQ(ann->upgrades.count("1") + ann->upgrades.count(""), 0u) << c.damage;
        const bool damaged = c.logged != nullptr;
        EXPECT_EQ(m_log.empty(), !damaged) << c.damage << m_log;
        if (damaged) {
            EXPECT_NE(m_log.find(c.logged), std::string::npos) << c.damage << m_log;
        } else {
            EXPECT_EQ(m_log, "") << c.damage;
        }

        ASSERT_TRUE(manager.save()) << c.damage;
        ASSERT_TRUE(manager.save()) << c.damage;
        const std::vector<std::string> copies = badCopies();
        ASSERT_EQ(copies.size(), damaged ? 1u : 0u) << c.damage;
        if (damaged) {
            EXPECT_TRUE(Ovra::testing::readWhole(copies[0]) == bytes) << c.damage;
        }
        const std::string saved = Ovra::testing::scrambledCopy(Ovra::testing::readWhole(path));
        run(saved.c_str());
        run("p = playerManager.players[1]");
        EXPECT_TRUE(eval(c.stored).toBool()) << c.damage << "\n" << saved;
        run("p = nil playerManager = nil");

        // What was saved is taken whole, and saved again the same.
        m_log.clear();
        makeManager().load();
        EXPECT_EQ(m_log, "") << c.damage;
        ASSERT_TRUE(m_manager->save()) << c.damage;
        EXPECT_EQ(Ovra::testing::scrambledCopy(Ovra::testing::readWhole(path)), saved) << c.damage;
        EXPECT_EQ(badCopies().size(), damaged ? 1u : 0u) << c.damage;
    }
    run("count = nil");
}

// A saved file is read as data, never run: what only code can make (a function, a name used as
// a value, a table that holds itself or one shared along 2^40 paths) refuses the players file
// whole. The log says what was met and on which line, no profile of it is taken, and the first
// save keeps it aside before writing; the next start takes that whole.
TEST_F(CuvPlayerFileTest, WhatOnlyCodeMakesRefusesTheFileWhole)
{
    const std::string dag = Ovra::testing::tableSharedAlong2To40PathsCode();
    struct Case
    {
        const char* what;
        std::string before;    // ahead of the file's text
        std::string inProfile; // ahead of the profile's first field
        std::string after;     // after the file's text
        const char* met;
    };
    const Case cases[] = {
        {"a function", "", "f = function() end, ", "", "function"},
        {"a function as a key", "", "[function() end] = true, ", "", "function"},
        {"a name as a value", "", "_money = math.huge, ", "", "math"},
        {"a table that holds itself", "", "", "local p = playerManager.players[1]\np.stats[1].loop = p\n",
         "local"},
        {"a table shared along 2^40 paths", dag, "dagUnknown = t40, ", "", "local"},
    };
    const std::string path = savedDataFolder() + "/players.dat";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(savedDataFolder());
        {
            Ovra::PlayerManager& writer = makeManager();
            writer.insertPlayer(everyFieldSet("Ann", 0), 0);
            ASSERT_TRUE(writer.save());
        }
        std::string text = Ovra::testing::scrambledCopy(Ovra::testing::readWhole(path));
        std::size_t code = text.size();
        text += c.after;
        if (!c.inProfile.empty()) {
            code = text.find("class = \"CuvPlayer\"");
            ASSERT_NE(code, std::string::npos) << text;
            text.insert(code, c.inProfile);
        }
        if (!c.before.empty()) {
            code = 0;
            text.insert(0, c.before);
        }
        const std::string line = std::to_string(std::count(text.begin(), text.begin() + code, '\n') + 1);
        const std::string bytes =
            Ovra::testing::readWhole(m_temp.write("saved/players.dat", Ovra::testing::scrambledCopy(text)));
        m_log.clear();
        Ovra::PlayerManager& manager = makeManager();
        manager.load();
        EXPECT_TRUE(manager.getPlayers().empty());
        EXPECT_NE(m_log.find(path + " refused: not data: `" + c.met + "` at line " + line), std::string::npos)
            << m_log;
        EXPECT_TRUE(Ovra::testing::readWhole(path) == bytes);
        manager.insertPlayer(std::make_shared<CuvPlayer>("Bob"), 0);
        ASSERT_TRUE(manager.save()) << m_log;
        std::vector<std::string> copies;
        for (const auto& entry : std::filesystem::directory_iterator(savedDataFolder()))
            if (entry.path().filename().string().rfind("players.dat.bad-", 0) == 0)
                copies.push_back(entry.path().string());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(Ovra::testing::readWhole(copies[0]) == bytes);
        m_log.clear();
        makeManager().load();
        ASSERT_EQ(m_manager->getPlayers().size(), 1);
        EXPECT_EQ(m_manager->getPlayers()[0]->getName(), utf8string("Bob"));
        EXPECT_EQ(m_log, "");
    }
}

// What the game keeps of a players file must come back: a field read from a few megabytes that
// would be written several times larger, and one nested past what the reader takes, are each
// dropped and named, while the profile and its money survive start after start, and the
// original is kept aside once.
TEST_F(CuvPlayerFileTest, AFieldThatCannotBeWrittenBackCostsNeitherTheProfileNorItsMoney)
{
    std::string tenths = "{ ";
    for (int i = 0; i < 1200000; ++i)
        tenths += "0.1,";
    tenths += " }";
    struct Case
    {
        const char* field;
        std::string value;
        bool inProfile; // else a field of the file's table
    };
    const Case cases[] = {
        {"manyTenths", tenths, false},
        {"rawBytes", "'" + std::string(5u << 20, '\x80') + "'", true},
        {"deepUnknown", std::string(151, '{') + std::string(151, '}'), true},
    };
    const std::string path = savedDataFolder() + "/players.dat";
    for (const Case& c : cases) {
        std::filesystem::remove_all(savedDataFolder());
        {
            Ovra::PlayerManager& writer = makeManager();
            auto ada = std::make_shared<CuvPlayer>("Ada");
            ada->money = 4321;
            writer.insertPlayer(ada, 0);
            ASSERT_TRUE(writer.save());
        }
        // The field is written into the table as text, ahead of the game's own fields.
        std::string text = Ovra::testing::scrambledCopy(Ovra::testing::readWhole(path));
        const std::size_t at = c.inProfile ? text.find("class = \"CuvPlayer\"") : text.find('{') + 1;
        ASSERT_NE(at, std::string::npos) << text;
        text.insert(at, " " + std::string(c.field) + " = " + c.value + (c.inProfile ? ", " : ","));
        const std::string original = Ovra::testing::readWhole(m_temp.write("saved/players.dat", text));
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            Ovra::PlayerManager& manager = makeManager();
            manager.load();
            ASSERT_EQ(manager.getPlayers().size(), 1) << c.field << start << m_log.substr(0, 2000);
            auto* ada = dynamic_cast<CuvPlayer*>(manager.getPlayers()[0].get());
            ASSERT_NE(ada, nullptr);
            EXPECT_EQ(ada->getName(), utf8string("Ada")) << c.field << start;
            EXPECT_EQ(ada->money, 4321) << c.field << start;
            EXPECT_EQ(m_log.find(std::string(c.field) + " = ") != std::string::npos, start == 0)
                << c.field << start << m_log.substr(0, 2000);
            ASSERT_TRUE(manager.save()) << c.field << start << m_log.substr(0, 2000);
        }
        std::vector<std::string> copies;
        for (const auto& entry : std::filesystem::directory_iterator(savedDataFolder()))
            if (entry.path().filename().string().rfind("players.dat.bad-", 0) == 0)
                copies.push_back(entry.path().string());
        ASSERT_EQ(copies.size(), 1u) << c.field;
        EXPECT_TRUE(Ovra::testing::readWhole(copies[0]) == original) << c.field;
    }
}

// A profile whose sets and upgrade lists are all longer than play makes is taken only up to each
// list's bound, each cut noted (and the first ones logged): the start walks no more of a list
// than it takes, once per list and per profile.
TEST_F(CuvPlayerFileTest, ListsPastTheirBoundsAreTakenThatFarAndLogged)
{
    const int textBound = Ovra::SavedFields::kMaxListEntries;
    std::string longList = "{";
    for (int i = 1; i <= 3 * textBound; ++i)
        longList += "'t" + std::to_string(i) + "',";
    longList += "}";
    std::string status = "{";
    for (int i = 1; i <= 3 * Player::MaxUpgradeItems; ++i)
        status += "i" + std::to_string(i) + " = 1,";
    status += "}";
    std::string groups = "{";
    for (int i = 1; i <= 3 * Player::MaxUpgradeGroups; ++i)
        groups += "g" + std::to_string(i) + " = { s = 'i1', status = " + status + " },";
    groups += "}";
    const std::string player = "{ class = 'CuvPlayer', _name = 'Ann', neverShowHints = " + longList +
                               ", seenAnimations = " + longList + ", hasSeenUnlockAnimations = " + longList +
                               ", _checkpointReached = " + longList + ", upgrades = " + groups +
                               ", stats = { { seenIntroductionObjects = " + longList + " } } }";
    const std::string text =
        "playerManager = { version = '1', players = { " + player + ", " + player + " } }";
    m_temp.write("saved/players.dat", text);
    m_log.clear();
    Ovra::PlayerManager& manager = makeManager();
    manager.load();
    ASSERT_EQ(manager.getPlayers().size(), 2);
    const auto* loaded = dynamic_cast<CuvPlayer*>(manager.getPlayers()[0].get());
    ASSERT_NE(loaded, nullptr);
    struct Case
    {
        const char* list;
        std::size_t taken;
        int bound;
    };
    const Case cases[] = {
        {"neverShowHints", loaded->neverShowHints.size(), textBound},
        {"seenAnimations", loaded->seenAnimations.size(), textBound},
        {"hasSeenUnlockAnimations", loaded->hasSeenUnlockAnimations.size(), textBound},
        {"_checkpointReached", static_cast<std::size_t>(loaded->getCheckpointsReached().size()), textBound},
        {"stats[1].seenIntroductionObjects", loaded->roomStats[0].seenIntroductionObjects.size(), textBound},
        {"upgrades", loaded->upgrades.size(), Player::MaxUpgradeGroups},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.taken, static_cast<std::size_t>(c.bound)) << c.list;
        EXPECT_TRUE(loaded->getLoadedFields().wasNoted(c.list)) << c.list;
    }
    for (const auto& [name, group] : loaded->upgrades) {
        ASSERT_EQ(group.status.size(), static_cast<std::size_t>(Player::MaxUpgradeItems)) << name.bytes();
        ASSERT_TRUE(loaded->getLoadedFields().wasNoted("upgrades." + name + ".status")) << name.bytes();
    }
    EXPECT_NE(
        m_log.find("profile \"Ann\": neverShowHints = a table holds more than 1000 entries; only the first "
                   "1000 are read"),
        std::string::npos)
        << m_log;
    EXPECT_NE(m_log.find("players.dat not taken whole"), std::string::npos) << m_log;
}

// Plain data past what play makes, each a file the game could once be made to write and then
// carried from save to save: a million revisions, a second profile whose name (and so its
// revision's key) is 6 MiB, and a hundred hint ids of 128 KiB. The first start takes the
// record to its bounds, says so and keeps the original aside; Ada and her money live on, and
// the second start reads a small file, taken whole.
TEST_F(CuvPlayerFileTest, ARecordPastItsBoundsIsCutOnceAndTheNextStartReadsASmallFile)
{
    const auto file = [](const std::string& revisions, const std::string& adaFields,
                         const std::string& more) {
        return "playerManager = { version = \"1\", currentPlayer = \"Ada\", revisions = { Ada = 3, " +
               revisions +
               "},\n    players = { { class = \"CuvPlayer\", _name = \"Ada\", _rev = 3, _money = 4321" +
               adaFields + " }, " + more + "} }\n";
    };
    std::string revisions;
    for (int i = 1; i <= 1000000; ++i)
        revisions += "p" + std::to_string(i) + "=1,";
    const std::string longName(6u << 20, 'n');
    std::string hints;
    for (int i = 0; i < 100; ++i)
        hints += "\"" + std::to_string(i) + std::string(128u << 10, 'h') + "\",";
    struct Case
    {
        const char* what;
        std::string text;
        const char* said; // at the first start
    };
    const Case cases[] = {
        {"a second profile of a 6 MiB name",
         file("[\"" + longName + "\"] = 1,", "",
              "{ class = \"CuvPlayer\", _name = \"" + longName + "\", _money = 5 },"),
         "its name is longer than 256 bytes"},
        {"a hundred hint ids of 128 KiB", file("", ", neverShowHints = { " + hints + "}", ""),
         "neverShowHints[1] = \"0hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh...\" is longer than 256 bytes; it "
         "is "
         "dropped"},
        {"a million revisions", file(revisions, "", ""),
         "more than 1000 revisions, of which only 1000 are read (its own players' first)"},
    };
    const std::string path = savedDataFolder() + "/players.dat";
    for (const Case& c : cases) {
        ASSERT_LT(c.text.size(), Ovra::kMaxSavedTableBytes) << c.what;
        std::filesystem::remove_all(savedDataFolder());
        const std::string original = Ovra::testing::readWhole(m_temp.write("saved/players.dat", c.text));
        for (int start = 0; start < 2; ++start) {
            if (start == 1) {
                EXPECT_LT(std::filesystem::file_size(path), 64u << 10) << c.what;
            }
            m_log.clear();
            Ovra::PlayerManager& manager = makeManager();
            manager.load();
            ASSERT_EQ(manager.getPlayers().size(), 1) << c.what << start << m_log.substr(0, 2000);
            auto* ada = dynamic_cast<CuvPlayer*>(manager.getCurrentPlayer().get());
            ASSERT_NE(ada, nullptr) << c.what << start;
            EXPECT_EQ(ada->getName(), utf8string("Ada")) << c.what << start;
            EXPECT_EQ(ada->money, 4321) << c.what << start;
            EXPECT_EQ(manager.getRevision("Ada"), 3) << c.what << start;
            EXPECT_EQ(m_log.find(c.said) != std::string::npos, start == 0)
                << c.what << start << m_log.substr(0, 2000);
            EXPECT_EQ(m_log.find("not taken whole") != std::string::npos, start == 0)
                << c.what << start << m_log.substr(0, 2000);
            // One damaged field fills no log.
            EXPECT_LT(m_log.size(), 16u << 10) << c.what << start;
            // The quit's save.
            ASSERT_TRUE(manager.save()) << c.what << start << m_log.substr(0, 2000);
        }
        const std::vector<std::string> copies = playersFileCopies();
        ASSERT_EQ(copies.size(), 1u) << c.what;
        EXPECT_TRUE(Ovra::testing::readWhole(copies[0]) == original) << c.what;
    }
}

// Each text the game keeps of a profile is taken up to SavedFields::kMaxTextBytes: a longer
// name drops the profile (never the file), a longer hint id, animation, checkpoint, upgrade
// group or item drops that entry, and a longer selection leaves it empty; each is logged and
// the file kept aside, and what is written then is taken whole.
TEST_F(CuvPlayerFileTest, TextsPastTheirBoundDropOnlyWhatHoldsThem)
{
    const std::size_t bound = Ovra::SavedFields::kMaxTextBytes;
    const std::string atBound(bound, 'a');
    const std::string past(bound + 1, 'b');
    const std::string alsoPast(bound + 1, 'c');
    const auto q = [](const std::string& text) { return "\"" + text + "\""; };
    struct Case
    {
        const char* what;
        std::string ann;    // fields of Ann's entry
        std::string second; // a second entry, if any
        std::string taken;  // true of b, Ann's entry as saved again
        int players;
        const char* logged; // null: taken whole
    };
    const Case cases[] = {
        {"texts at the bound",
         ", neverShowHints = { " + q(atBound) + " }, seenAnimations = { " + q(atBound) + " }, upgrades = { " +
             atBound + " = { s = " + q(atBound) + ", status = { " + atBound +
             " = 1 } } }, _checkpointReached = { " + q(atBound) + " }",
         "{ class = \"CuvPlayer\", _name = " + q(atBound) + " }",
         "#b.neverShowHints == 1 and #b.seenAnimations == 1 and #b._checkpointReached == 1", 2, nullptr},
        {"a name past it", "", "{ class = \"CuvPlayer\", _name = " + q(past) + ", _money = 9 }",
         "b._money == 4321", 1,
         "players[2] \"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb...\" of class \"CuvPlayer\", its name is "
         "longer "
         "than 256 bytes"},
        {"a hint id past it", ", neverShowHints = { \"tray\", " + q(past) + " }", "",
         "#b.neverShowHints == 1 and b.neverShowHints[1] == 'tray'", 1, "neverShowHints[2] = \"bbb"},
        {"an animation past it", ", seenAnimations = { " + q(past) + " }", "", "#b.seenAnimations == 0", 1,
         "seenAnimations[1] = \"bbb"},
        {"an unlock animation past it", ", hasSeenUnlockAnimations = { " + q(past) + ", \"walls\" }", "",
         "#b.hasSeenUnlockAnimations == 1 and b.hasSeenUnlockAnimations[1] == 'walls'", 1,
         "hasSeenUnlockAnimations[1] = \"bbb"},
        {"a checkpoint past it", ", _checkpointReached = { " + q(past) + ", \"intro\" }", "",
         "#b._checkpointReached == 1 and b._checkpointReached[1] == 'intro'", 1,
         "_checkpointReached[1] = \"bbb"},
        {"an upgrade group past it",
         ", upgrades = { " + past + " = { s = \"x\" }, oven = { s = \"steel\" } }", "",
         "b.upgrades.oven.s == 'steel' and b.upgrades." + past + " == nil", 1,
         "has a key that is longer than 256 bytes; it is dropped"},
        {"an item past it",
         ", upgrades = { oven = { s = \"steel\", status = { steel = 1, " + past + " = 2 } } }", "",
         "b.upgrades.oven.status.steel == 1 and b.upgrades.oven.status." + past + " == nil", 1,
         "upgrades.oven.status.bbb"},
        {"a selection past it", ", upgrades = { oven = { s = " + q(past) + " } }", "",
         "b.upgrades.oven.s == ''", 1, "upgrades.oven.s = \"bbb"},
        // The walk goes on past a key it drops: the next one is dropped too, not kept as a
        // field the game does not know and written back.
        {"two upgrade groups past it",
         ", upgrades = { " + past + " = { s = \"x\" }, oven = { s = \"steel\" }, " + alsoPast +
             " = { s = \"y\" }, grill = { s = \"iron\" } }",
         "",
         "b.upgrades.oven.s == 'steel' and b.upgrades.grill.s == 'iron' and b.upgrades." + past +
             " == nil and b.upgrades." + alsoPast + " == nil",
         1, "has a key that is longer than 256 bytes; it is dropped"},
        {"two items past it",
         ", upgrades = { oven = { s = \"steel\", status = { " + past + " = 2, steel = 1, " + alsoPast +
             " = 3, iron = 4 } } }",
         "",
         "b.upgrades.oven.status.steel == 1 and b.upgrades.oven.status.iron == 4 and b.upgrades.oven.status." +
             past + " == nil and b.upgrades.oven.status." + alsoPast + " == nil",
         1, "upgrades.oven.status.bbb"},
    };
    const std::string path = savedDataFolder() + "/players.dat";
    for (const Case& c : cases) {
        std::filesystem::remove_all(savedDataFolder());
        const std::string text = "playerManager = { version = \"1\", currentPlayer = \"Ann\", players = {"
                                 " { class = \"CuvPlayer\", _name = \"Ann\", _money = 4321" +
                                 c.ann + " }, " + c.second + " } }\n";
        const std::string original = Ovra::testing::readWhole(m_temp.write("saved/players.dat", text));
        m_log.clear();
        Ovra::PlayerManager& manager = makeManager();
        manager.load();
        ASSERT_EQ(manager.getPlayers().size(), c.players) << c.what << m_log;
        EXPECT_EQ(manager.getCurrentPlayer()->getName(), utf8string("Ann")) << c.what;
        const bool damaged = c.logged != nullptr;
        EXPECT_EQ(m_log.find("not taken whole") != std::string::npos, damaged) << c.what << m_log;
        if (damaged) {
            EXPECT_NE(m_log.find(c.logged), std::string::npos) << c.what << m_log;
        }
        ASSERT_TRUE(manager.save()) << c.what << m_log;
        run(Ovra::testing::scrambledCopy(Ovra::testing::readWhole(path)).c_str());
        run("b = playerManager.players[1]");
        EXPECT_TRUE(eval(c.taken.c_str()).toBool()) << c.what;
        run("b = nil playerManager = nil");
        const std::vector<std::string> copies = playersFileCopies();
        ASSERT_EQ(copies.size(), damaged ? 1u : 0u) << c.what;
        if (damaged) {
            EXPECT_TRUE(Ovra::testing::readWhole(copies[0]) == original) << c.what;
        }
        m_log.clear();
        makeManager().load();
        EXPECT_EQ(m_manager->getPlayers().size(), c.players) << c.what;
        EXPECT_EQ(m_log, "") << c.what;
    }
}

} // namespace
} // namespace Cuv
