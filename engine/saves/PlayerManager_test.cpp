// Tests of the player manager: the players file, the current player, removal and revisions,
// merging delivered copies, refusing hostile files, interrupted saves and the unique id.
#include "saves/PlayerManager.h"

#include "core/MessageData.h"
#include "core/MessageSender.h"
#include "core/Random.h"
#include "core/iMessageListener.h"
#include "files/FileSystem.h"
#include "lua/LuaClass.h"
#include "testing/SavedDataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Ovra {
namespace {

using testing::readWhole;
using testing::numberKeyedFields;
using testing::numbersCollidingInTheTablesHash;
using testing::QuickestReads;
using testing::quickestReads;
using testing::randomNumbers;
using testing::scrambledCopy;

// A profile class the way the game's own are made: it saves its own field and its class name.
struct TestPlayer : AbstractPlayer
{
    TestPlayer() { setLuaClass("TestPlayer"); }
    explicit TestPlayer(const utf8string& name) : AbstractPlayer(name) { setLuaClass("TestPlayer"); }

    void save(LuaVar& table) const override
    {
        AbstractPlayer::save(table);
        table["stars"] = stars;
        table["class"] = "TestPlayer";
        // Written only once earned, as a newer field is.
        if (medal != 0)
            table["medal"] = medal;
    }
    void merge(const AbstractPlayer& other) override
    {
        AbstractPlayer::merge(other);
        if (const auto* player = dynamic_cast<const TestPlayer*>(&other))
            stars = std::max(stars, player->stars);
    }
    void setCurrent(bool current) override { told.push_back(current); }
    void setup(const LuaVar& desc) override
    {
        AbstractPlayer::setup(desc);
        desc.readInt("stars", stars);
    }
    static void registerLuaClass(LuaState* state)
    {
        if (!hasLuaClass("AbstractPlayer", state))
            AbstractPlayer::registerLuaClass(state);
        createLuaClass("TestPlayer", state, "AbstractPlayer");
    }

    int stars = 0;
    int medal = 0;
    std::vector<bool> told;
};

struct MessageLog : iMessageListener
{
    void onMessage(const Message& message) override
    {
        const auto* datum = message.getDataAs<TemplateMessageData<bool>>();
        messages.push_back({message.getId(), datum && datum->value});
    }
    std::vector<std::pair<int, bool>> messages;
};

// One player of a players file written by hand: name, revision, checkpoints.
struct Saved
{
    Saved(const char* name, int revision = 1, std::vector<std::string> checkpoints = {})
        : name(name), revision(revision), checkpoints(std::move(checkpoints))
    {}
    std::string name;
    int revision;
    std::vector<std::string> checkpoints;
};

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The chunk the table saver would write for these players.
std::string playersChunk(const std::vector<Saved>& players, const std::string& current = "",
                         const std::string& version = "1", const std::string& revisions = "")
{
    std::ostringstream out;
    out << "playerManager = { version = " << quoted(version) << ", revisions = {" << revisions << "}";
    if (!current.empty())
        out << ", currentPlayer = " << quoted(current);
    out << ", players = {";
    for (const Saved& player : players) {
        out << "{ class = \"TestPlayer\", _name = " << quoted(player.name) << ", _rev = " << player.revision
            << ", _checkpointReached = {";
        for (const std::string& checkpoint : player.checkpoints)
            out << quoted(checkpoint) << ",";
        out << "} },";
    }
    out << "} }\n";
    return out.str();
}

class PlayerManagerTest : public testing::SavedDataFixture
{
protected:
    void SetUp() override
    {
        SavedDataFixture::SetUp();
        m_factory->registerSharedFactory("TestPlayer", std::make_shared<SharedFactoryOf<TestPlayer>>());
        m_sender.addListener(&m_messages);
        setAtomicWriteHook([this](const utf8string&, const utf8string&) {
            ++m_writes;
            return true;
        });
    }
    void releaseObjects() override { m_manager.reset(); }

    PlayerManager& makeManager(const char* version = "1")
    {
        m_manager.reset();
        m_manager = std::make_unique<PlayerManager>(m_state.get(), version, m_factory.get(),
                                                    savedDataFolder(), &m_sender);
        return *m_manager;
    }
    PlayerManager& load(const char* version = "1")
    {
        makeManager(version).load();
        return *m_manager;
    }

    std::string playersPath() const { return savedDataFolder() + "/players.dat"; }
    // The paths of the players file's copies moved aside, in name order.
    std::vector<std::string> copiesOfPlayersFile() const
    {
        std::vector<std::string> copies;
        for (const auto& entry : std::filesystem::directory_iterator(savedDataFolder()))
            if (entry.path().filename().string().rfind("players.dat.bad-", 0) == 0)
                copies.push_back(entry.path().string());
        std::sort(copies.begin(), copies.end());
        return copies;
    }
    void writePlayersFile(const std::string& chunk, bool scrambled = true)
    {
        m_temp.write("saved/players.dat", scrambled ? scrambledCopy(chunk) : chunk);
    }
    // The file as text, unscrambled.
    std::string playersFileText() const { return scrambledCopy(readWhole(playersPath())); }

    static TestPlayer& asTest(const std::shared_ptr<AbstractPlayer>& player)
    {
        return *static_cast<TestPlayer*>(player.get());
    }

    // "Ann:2[a,b]*,Bob:1[]": name, revision, checkpoints, and * on the current player.
    std::string describe() const
    {
        std::string out;
        for (const auto& player : m_manager->getPlayers()) {
            if (!out.empty())
                out += ",";
            out += player->getName().bytes() + ":" + std::to_string(player->getRevision()) + "[";
            std::string checkpoints;
            for (const utf8string& checkpoint : player->getCheckpointsReached())
                checkpoints += (checkpoints.empty() ? "" : ",") + checkpoint.bytes();
            out += checkpoints + "]";
            if (player == m_manager->getCurrentPlayer())
                out += "*";
        }
        return out;
    }

    // Ada's profile beside six fields of 300,000 empty tables each, or beside six profiles
    // holding one such field (see SixLargeFieldsBesideAProfilesOwnCostOnlyThemselves).
    void expectSixLargeValues(bool inProfiles, const char* after, const char* dropped)
    {
        std::string list = "{ ";
        for (int i = 0; i < 300'000; ++i)
            list += "{},";
        list += " }";
        std::string ada = "{ class = 'TestPlayer', _name = 'Ada', _rev = 3, stars = 4321";
        for (int i = 0; i < 6; ++i) {
            const std::string n = std::to_string(i);
            ada += inProfiles ? "" : ", j" + n + " = " + list;
        }
        ada += " }";
        for (int i = 0; inProfiles && i < 6; ++i)
            ada += ", { class = 'TestPlayer', _name = 'P" + std::to_string(i) + "', j = " + list + " }";
        writePlayersFile("playerManager = { version = '1', currentPlayer = 'Ada', revisions = { Ada = 3 }, "
                         "players = { " +
                             ada + " } }\n",
                         false);
        const std::string original = readWhole(playersPath());
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            PlayerManager& manager = load();
            ASSERT_EQ(describe(), after) << start << m_log.substr(0, 2000);
            EXPECT_EQ(asTest(manager.findPlayer("Ada")).stars, 4321) << start;
            ASSERT_TRUE(manager.save()) << start << m_log.substr(0, 2000);
            if (start == 0) {
                EXPECT_NE(m_log.find(std::string(dropped) +
                                     "a table is unknown and would take too much memory to read"),
                          std::string::npos)
                    << m_log.substr(0, 2000);
            } else {
                EXPECT_EQ(m_log, "");
            }
        }
        const std::vector<std::string> copies = copiesOfPlayersFile();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(readWhole(copies[0]) == original);
    }

    std::unique_ptr<PlayerManager> m_manager;
    MessageSender m_sender;
    MessageLog m_messages;
    int m_writes = 0;
};

TEST_F(PlayerManagerTest, FirstStartHasNoPlayersNoFileAndNoIdUntilOneIsAsked)
{
    PlayerManager& manager = load();
    EXPECT_TRUE(manager.getPlayers().empty());
    EXPECT_EQ(manager.getCurrentPlayer(), nullptr);
    EXPECT_TRUE(eval("player == nil").toBool());
    EXPECT_FALSE(fileExists(playersPath().c_str()));
    EXPECT_EQ(m_writes, 0);
    EXPECT_TRUE(readRegistryString(RegistryRoot::CurrentUser, PlayerManager::UniqueIdRegistryPath).empty());

    const std::string id = manager.getUniqueId().bytes();
    EXPECT_TRUE(std::regex_match(id, std::regex("[1-9][0-9]{6}:[1-9][0-9]{6}"))) << id;
    EXPECT_EQ(readRegistryString(RegistryRoot::CurrentUser, PlayerManager::UniqueIdRegistryPath).bytes(), id);
    EXPECT_EQ(manager.getUniqueId().bytes(), id);
}

TEST_F(PlayerManagerTest, PlayersFileRoundTripsScrambled)
{
    PlayerManager& manager = makeManager();
    auto ann = std::make_shared<TestPlayer>("Ann");
    ann->setRevision(3);
    ann->addCheckpointReached("intro");
    ann->addCheckpointReached("caf\xC3\xA9");
    ann->stars = 5;
    manager.insertPlayer(ann, 0);
    manager.insertPlayer(std::make_shared<TestPlayer>("Bob"), 1);
    manager.insertPlayer(std::make_shared<TestPlayer>("Cy \"the\" /cook/"), 0);
    manager.selectPlayer("Ann");
    EXPECT_EQ(describe(), "Cy \"the\" /cook/:1[],Ann:3[intro,caf\xC3\xA9]*,Bob:1[]");

    // Stored scrambled: the plain text appears only once unscrambled.
    const std::string stored = readWhole(playersPath());
    EXPECT_EQ(stored.find("playerManager"), std::string::npos);
    EXPECT_EQ(playersFileText().rfind("playerManager = ", 0), 0u);

    PlayerManager& loaded = load();
    EXPECT_EQ(describe(), "Cy \"the\" /cook/:1[],Ann:3[intro,caf\xC3\xA9]*,Bob:1[]");
    EXPECT_EQ(asTest(loaded.getCurrentPlayer()).stars, 5);
    EXPECT_EQ(loaded.getRevision("Ann"), 3);
    EXPECT_EQ(loaded.getRevision("Nobody"), 1);
    EXPECT_TRUE(eval("player.name == 'Ann' and player.stars == 5").toBool());
    // Scripts read the name but cannot change it.
    run("player.name = 'Eve'");
    EXPECT_EQ(loaded.getCurrentPlayer()->getName(), "Ann");
}

TEST_F(PlayerManagerTest, TheFilesCurrentPlayerIsChosenAndSavedElseTheLastOne)
{
    struct Case
    {
        const char* current;
        const char* expected;
        int writes;
        bool replaced; // the log names the stored name and who is current instead
    };
    const Case cases[] = {
        {"Ann", "Ann:1[]*,Bob:1[]", 1, false},   // named: selected, which saves
        {"", "Ann:1[],Bob:1[]*", 0, false},      // none named: the last, nothing written
        {"Nobody", "Ann:1[],Bob:1[]*", 1, true}, // names nobody: the last, still saved
        {"ann", "Ann:1[],Bob:1[]*", 1, true},    // selection needs the exact name
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(savedDataFolder());
        writePlayersFile(playersChunk({{"Ann"}, {"Bob"}}, c.current));
        const std::string original = readWhole(playersPath());
        m_writes = 0;
        m_log.clear();
        PlayerManager& manager = load();
        EXPECT_EQ(describe(), c.expected) << c.current;
        EXPECT_EQ(m_writes, c.writes) << c.current;
        const std::string replaced = "currentPlayer = \"" + std::string(c.current) +
                                     "\", which names none of its players (\"Bob\" is current)";
        EXPECT_EQ(m_log.find(replaced) != std::string::npos, c.replaced) << c.current << m_log;
        // The file that named nobody is kept aside as it was before the save that followed.
        const std::vector<std::string> copies = copiesOfPlayersFile();
        ASSERT_EQ(copies.size(), c.replaced ? 1u : 0u) << c.current;
        if (c.replaced) {
            EXPECT_TRUE(readWhole(copies[0]) == original) << c.current;
        }
        // Exactly one player was told it is current, and it is the current one.
        for (const auto& player : manager.getPlayers()) {
            const std::vector<bool>& told = asTest(player).told;
            const bool current = player == manager.getCurrentPlayer();
            EXPECT_EQ(!told.empty() && told.back(), current) << c.current;
        }
        EXPECT_TRUE(LuaVar(m_state->getGlobal("player")) == manager.getCurrentPlayer()->getLuaObject());
    }
}

TEST_F(PlayerManagerTest, FileSafeNamesFindPlayersButSelectionNeedsTheExactName)
{
    // A lone lead byte is escaped like the code point U+00C3 it would start.
    const utf8string stored("Zo\xC3\x83");
    const utf8string lookalike("Zo\xC3");
    PlayerManager& manager = makeManager();
    manager.insertPlayer(std::make_shared<TestPlayer>("Ann"), 0);
    manager.insertPlayer(std::make_shared<TestPlayer>(stored), 1);
    manager.setCurrentPlayer(manager.getPlayers()[0]);

    EXPECT_EQ(manager.findPlayer(lookalike), manager.getPlayers()[1]);
    EXPECT_TRUE(manager.hasPlayer(lookalike));
    EXPECT_EQ(manager.findPlayer(""), manager.getCurrentPlayer());
    EXPECT_FALSE(manager.hasPlayer(""));
    EXPECT_FALSE(manager.hasPlayer("ann"));

    manager.selectPlayer(lookalike);
    EXPECT_EQ(manager.getCurrentPlayer()->getName(), "Ann");
    manager.selectPlayer(stored);
    EXPECT_EQ(manager.getCurrentPlayer()->getName(), stored);
}

TEST_F(PlayerManagerTest, RemovalRaisesTheRevisionAndOlderCopiesDoNotBringThePlayerBack)
{
    writePlayersFile(playersChunk({{"Ann"}, {"Bob"}}, "Bob"));
    PlayerManager& manager = load();
    EXPECT_EQ(manager.getRevision("Bob"), 1);

    m_writes = 0;
    manager.removePlayer("Nobody");
    EXPECT_EQ(describe(), "Ann:1[],Bob:1[]*");
    EXPECT_EQ(m_writes, 0);

    const std::shared_ptr<AbstractPlayer> bob = manager.getCurrentPlayer();
    manager.removePlayer("Bob");
    EXPECT_EQ(describe(), "Ann:1[]");
    EXPECT_EQ(manager.getCurrentPlayer(), nullptr);
    EXPECT_TRUE(eval("player == nil").toBool());
    EXPECT_EQ(asTest(bob).told.back(), false);
    EXPECT_EQ(manager.getRevision("Bob"), 2);
    EXPECT_NE(playersFileText().find("Bob = 2"), std::string::npos);

    // A copy still listing Bob at revision 1 (or 0) is too old; one where he was made again at
    // revision 2 brings him back.
    manager.mergeFileContent(playersChunk({{"Bob", 1}, {"Bob", 0}}));
    EXPECT_EQ(describe(), "Ann:1[]");
    load();
    EXPECT_EQ(describe(), "Ann:1[]*");
    EXPECT_EQ(m_manager->getRevision("Bob"), 2);
    m_manager->mergeFileContent(playersChunk({{"Bob", 2}}));
    EXPECT_EQ(describe(), "Ann:1[]*,Bob:2[]");

    // A player whose revision grew since the last save is removed above that revision.
    const std::shared_ptr<AbstractPlayer> newBob = m_manager->findPlayer("Bob");
    newBob->setRevision(5);
    m_manager->removePlayer("Bob");
    EXPECT_EQ(m_manager->getRevision("Bob"), 6);
}

TEST_F(PlayerManagerTest, DeliveredCopiesMergeByRevision)
{
    struct Case
    {
        const char* what;
        std::vector<Saved> local;
        const char* current;
        const char* revisions;
        std::string delivered;
        const char* expected;
        bool saved;
        int message; // -1 none, else the bool datum
        bool keepsCurrentObject;
    };
    // clang-format off
    const Case cases[] = {
        {"a new name is appended", {{"Ann"}}, "Ann", "", playersChunk({{"Cy"}}), "Ann:1[]*,Cy:1[]", true, 0, true},
        {"into an empty list it becomes current", {}, "", "", playersChunk({{"Cy"}}), "Cy:1[]*", true, 0, false},
        // Only a revision that grew since the last save lets an older copy past the recorded one.
        {"an older current is skipped, the file saved again",
         {{"Ann", 2, {"a"}}}, "", "", playersChunk({{"Ann", 1, {"b"}}}), "Ann:2[a]*", true, 0, true},
        {"an equal current merges in place",
         {{"Ann", 2, {"a"}}}, "Ann", "", playersChunk({{"Ann", 2, {"b", "a"}}}), "Ann:2[a,b]*", true, 1, true},
        {"a newer current merges in place",
         {{"Ann", 2, {"a"}}}, "Ann", "", playersChunk({{"Ann", 3, {"b"}}}), "Ann:3[a,b]*", true, 1, true},
        {"a newer other player replaces it in place",
         {{"Ann"}, {"Bob", 1, {"a"}}, {"Cy"}}, "Ann", "", playersChunk({{"Bob", 2, {"b"}}}),
         "Ann:1[]*,Bob:2[b],Cy:1[]", true, 0, true},
        {"an older other player is skipped, the file saved again",
         {{"Bob", 3, {"a"}}, {"Ann"}}, "", "", playersChunk({{"Bob", 2, {"b"}}}), "Bob:3[a],Ann:1[]*", true, 0,
         true},
        {"an older copy below the recorded revision is skipped unsaved",
         {{"Bob", 3, {"a"}}, {"Ann"}}, "", "Bob = 3", playersChunk({{"Bob", 2, {"b"}}}), "Bob:3[a],Ann:1[]*", false,
         -1, true},
        {"an equal other player merges",
         {{"Ann"}, {"Bob", 2, {"a"}}}, "Ann", "", playersChunk({{"Bob", 2, {"b"}}}), "Ann:1[]*,Bob:2[a,b]", true, 0,
         true},
        {"a removed player stays removed", {{"Ann"}}, "Ann", "Bob = 2", playersChunk({{"Bob", 1}}), "Ann:1[]*",
         false, -1, true},
        {"another version is ignored", {{"Ann"}}, "Ann", "", playersChunk({{"Cy"}}, "", "0"), "Ann:1[]*", false, -1,
         true},
        {"a copy that does not read is ignored", {{"Ann"}}, "Ann", "", "playerManager = {", "Ann:1[]*", false, -1,
         true},
        {"a nameless entry is nobody's copy", {{"Ann", 1, {"a"}}}, "Ann", "", playersChunk({{"", 1, {"b"}}}),
         "Ann:1[a]*,:1[b]", true, 0, true},
        {"a scrambled copy is read", {{"Ann"}}, "Ann", "", scrambledCopy(playersChunk({{"Cy"}})),
         "Ann:1[]*,Cy:1[]", true, 0, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        writePlayersFile(playersChunk(c.local, c.current, "1", c.revisions));
        load();
        const std::shared_ptr<AbstractPlayer> currentBefore = m_manager->getCurrentPlayer();
        m_writes = 0;
        m_messages.messages.clear();

        m_manager->mergeFileContent(c.delivered);

        EXPECT_EQ(describe(), c.expected) << c.what;
        EXPECT_EQ(m_writes, c.saved ? 1 : 0) << c.what;
        if (c.message < 0) {
            EXPECT_TRUE(m_messages.messages.empty()) << c.what;
        } else {
            ASSERT_EQ(m_messages.messages.size(), 1u) << c.what;
            EXPECT_EQ(m_messages.messages[0].first, PlayerManager::PlayersMergedMessage) << c.what;
            EXPECT_EQ(m_messages.messages[0].second, c.message == 1) << c.what;
        }
        if (c.keepsCurrentObject) {
            EXPECT_EQ(m_manager->getCurrentPlayer(), currentBefore) << c.what;
        }
        // What is in memory is what a new start reads.
        if (c.saved) {
            const std::string inMemory = describe();
            load();
            EXPECT_EQ(describe(), inMemory) << c.what;
        }
    }
}

TEST_F(PlayerManagerTest, CopiesDeliveredOnAnotherThreadAreMergedByTheFrameTask)
{
    PlayerManager& manager = load();
    const std::string first = playersChunk({{"Ann"}});
    const std::string second = scrambledCopy(playersChunk({{"Bob"}}));
    std::thread service([&] {
        ObservedPlayerFile& file = *manager.getObservedFile();
        EXPECT_TRUE(file.contentChanged(first.data(), first.size(), 0));
        EXPECT_TRUE(file.contentChanged(nullptr, 10, 0));
        EXPECT_TRUE(file.contentVersionChanged(2, second.data(), second.size(), 0));
    });
    service.join();
    EXPECT_EQ(manager.getObservedFile()->getFileName(), "players.dat");
    EXPECT_EQ(manager.getObservedFile()->getQueue().size(), 2);

    manager.run(16);
    EXPECT_EQ(describe(), "Ann:1[]*,Bob:1[]");
    EXPECT_TRUE(manager.getObservedFile()->getQueue().empty());
    EXPECT_EQ(m_messages.messages.size(), 2u);
}

TEST_F(PlayerManagerTest, HostileFilesAreRefusedWithoutRunningAnything)
{
    const std::string marker = m_temp / "marker";
    const std::string players =
        "playerManager = { version = '1', players = { { class = 'TestPlayer', _name = 'Eve' } } }\n";
    LuaVar dumped = eval(("string.dump(function() " + players + " end)").c_str());
    ASSERT_TRUE(dumped.isString());

    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"precompiled", dumped.toString().bytes()},
        {"os.execute", "os.execute('touch " + marker + "') " + players},
        {"io.open", "io.open('" + marker + "', 'w'):write('x') " + players},
        {"loadstring", "loadstring(\"os.execute('touch " + marker + "')\")() " + players},
        {"endless loop", players + "while true do end"},
        {"huge string", "local s = 'x' for i = 1, 40 do s = s .. s end " + players},
        {"huge table", "local t = {} for i = 1, 1e9 do t[i] = i end " + players},
        {"metatable", "playerManager = setmetatable({}, { __index = function() os.exit(1) end })"},
        {"larger than any players file", std::string(kMaxSavedTableBytes, ' ') + players},
    };
    for (const Case& c : cases) {
        for (const bool scrambled : {false, true}) {
            writePlayersFile(c.bytes, scrambled);
            const std::string before = readWhole(playersPath());
            m_writes = 0;
            PlayerManager& manager = load();
            EXPECT_TRUE(manager.getPlayers().empty()) << c.what;
            manager.mergeFileContent(scrambled ? scrambledCopy(c.bytes) : c.bytes);
            EXPECT_TRUE(manager.getPlayers().empty()) << c.what;
            EXPECT_FALSE(fileExists(marker.c_str())) << c.what;
            EXPECT_EQ(m_writes, 0) << c.what;
            EXPECT_TRUE(readWhole(playersPath()) == before) << c.what;
        }
    }
    // The same players as plain data are read.
    writePlayersFile(players);
    EXPECT_EQ(load().getPlayers().size(), 1);
}

// The game starts afresh from a players file it does not take, but the player's bytes survive:
// the first save moves the file aside (once) and says so.
TEST_F(PlayerManagerTest, AFileThatIsNotTakenIsMovedAsideBeforeTheFirstSave)
{
    PlayerManager& writer = makeManager();
    writer.insertPlayer(std::make_shared<TestPlayer>("Ann"), 0);
    ASSERT_TRUE(writer.save());
    const std::string saved = readWhole(playersPath());
    struct Case
    {
        const char* what;
        std::function<void()> make;
        std::function<bool(const std::string& copy)> kept;
        const char* reason;
    };
    const auto bytesKept = [](std::string bytes) {
        return [bytes](const std::string& copy) { return readWhole(copy) == bytes; };
    };
    const std::string newer = scrambledCopy(playersChunk({{"Ann", 4}}, "Ann", "2"));
    const std::string garbage = "\x01\x02garbage\xff";
    const std::string truncated = saved.substr(0, saved.size() / 2);
    const std::string large(kMaxSavedTableBytes + 1, ' ');
    const Case cases[] = {
        {"newer version", [&] { m_temp.write("saved/players.dat", newer); }, bytesKept(newer), "version \"2\""},
        {"garbage", [&] { m_temp.write("saved/players.dat", garbage); }, bytesKept(garbage), "damaged"},
        {"truncated", [&] { m_temp.write("saved/players.dat", truncated); }, bytesKept(truncated), "damaged"},
        {"too large", [&] { m_temp.write("saved/players.dat", large); }, bytesKept(large), "larger"},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(playersPath().c_str(), 0600), 0); },
         [](const std::string& copy) { return std::filesystem::is_fifo(copy); }, "not a regular file"},
        {"link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", playersPath().c_str()), 0); },
         [](const std::string& copy) { return std::filesystem::read_symlink(copy) == "/dev/zero"; },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(savedDataFolder());
        std::filesystem::create_directories(savedDataFolder());
        c.make();
        m_log.clear();
        PlayerManager& manager = load();
        EXPECT_TRUE(manager.getPlayers().empty()) << c.what;
        manager.insertPlayer(std::make_shared<TestPlayer>("Bob"), 0);
        ASSERT_TRUE(manager.save()) << c.what;
        ASSERT_TRUE(manager.save()) << c.what;
        const std::vector<std::string> copies = copiesOfPlayersFile();
        ASSERT_EQ(copies.size(), 1u) << c.what;
        EXPECT_TRUE(c.kept(copies[0])) << c.what;
        EXPECT_NE(m_log.find(playersPath() + " ("), std::string::npos) << c.what << m_log;
        EXPECT_NE(m_log.find(c.reason), std::string::npos) << c.what << m_log;
        load();
        EXPECT_EQ(describe(), "Bob:1[]*") << c.what;
    }
}

// A file that holds one profile thousands of times, or lists longer than play makes, is taken
// only up to each list's bound, said in the log, and kept aside at the first save, which writes
// what was taken; the next start takes that whole. Lists at their bound are taken whole.
TEST_F(PlayerManagerTest, ListsPastTheirBoundsAreTakenThatFarAndTheFileKeptAside)
{
    const auto players = [](int count, const std::string& checkpoints, const std::string& revisions) {
        const std::string player =
            "{ class = 'TestPlayer', _name = 'Ann', _checkpointReached = {" + checkpoints + "} },";
        std::string text = "playerManager = { version = '1', revisions = {" + revisions + "}, players = {";
        for (int i = 0; i < count; ++i)
            text += player;
        return text + "} }";
    };
    const int listBound = SavedFields::kMaxListEntries;
    std::string checkpoints;
    for (int i = 1; i <= listBound + 1; ++i)
        checkpoints += "'c" + std::to_string(i) + "',";
    std::string unknownFields = "{ class = 'TestPlayer', _name = 'Ann'";
    for (int i = 1; i <= 3 * listBound; ++i)
        unknownFields += ", x" + std::to_string(i) + " = 1";
    unknownFields =
        "playerManager = { version = '1', players = { " + unknownFields + " }, " + unknownFields + " } } }";
    // Numbered, they are met before the game's own fields: a profile written with as many as are
    // kept is taken whole.
    std::string numberedFields =
        "playerManager = { version = '1', players = { { class = 'TestPlayer', _name = 'Ann'";
    for (int i = 1; i <= listBound; ++i)
        numberedFields += ", 1";
    numberedFields += " } } }";
    struct Case
    {
        const char* what;
        std::string text;
        int players;
        std::size_t checkpoints;
        const char* said; // empty when taken whole
    };
    const Case cases[] = {
        {"players at their bound", players(PlayerManager::kMaxPlayers, "", ""), PlayerManager::kMaxPlayers, 0,
         ""},
        {"one player too many", players(PlayerManager::kMaxPlayers + 1, "", ""), PlayerManager::kMaxPlayers,
         0, "more than 100 players, of which only the first 100 are read"},
        {"one player 20,000 times", players(20000, "", ""), PlayerManager::kMaxPlayers, 0,
         "more than 100 players, of which only the first 100 are read"},
        {"checkpoints past their bound", players(1, checkpoints, ""), 1, std::size_t(listBound),
         "profile \"Ann\": _checkpointReached = a table holds more than 1000 entries; only the first 1000 "
         "are read"},
        {"a profile of more unknown fields than are kept", unknownFields, 2, 0,
         "profile \"Ann\": its fields = a table holds more than 500 fields the game does not know; only the "
         "first "
         "500 are kept"},
        {"a profile of more numbered unknown fields than are kept", numberedFields, 1, 0,
         "profile \"Ann\": its fields = a table holds more than 500 fields the game does not know"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(savedDataFolder());
        const std::string bytes = readWhole(m_temp.write("saved/players.dat", c.text));
        const bool whole = std::string(c.said).empty();
        m_log.clear();
        PlayerManager& manager = load();
        ASSERT_EQ(manager.getPlayers().size(), c.players) << c.what;
        EXPECT_EQ(manager.getPlayers()[0]->getCheckpointsReached().size(), c.checkpoints) << c.what;
        if (!whole) {
            EXPECT_NE(m_log.find(c.said), std::string::npos) << c.what << m_log.substr(0, 2000);
        }
        EXPECT_EQ(m_log.find("not taken whole") == std::string::npos, whole)
            << c.what << m_log.substr(0, 2000);
        ASSERT_TRUE(manager.save()) << c.what << m_log;
        std::vector<std::string> copies;
        for (const auto& entry : std::filesystem::directory_iterator(savedDataFolder()))
            if (entry.path().filename().string().rfind("players.dat.bad-", 0) == 0)
                copies.push_back(readWhole(entry.path().string()));
        EXPECT_EQ(copies, whole ? std::vector<std::string>{} : std::vector<std::string>{bytes}) << c.what;
        m_log.clear();
        EXPECT_EQ(load().getPlayers().size(), c.players) << c.what;
        EXPECT_EQ(m_log.find("not taken whole"), std::string::npos) << c.what << m_log;
    }
}

// A refused players file stays where it is until a new one can take its place.
TEST_F(PlayerManagerTest, ARefusedFileIsPutBackWhenTheSaveCannotBeWritten)
{
    const std::string garbage = "\x01\x02garbage\xff";
    m_temp.write("saved/players.dat", garbage);
    const auto copies = [this] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(savedDataFolder()))
            count += entry.path().filename().string().rfind("players.dat.bad-", 0) == 0 ? 1 : 0;
        return count;
    };
    PlayerManager& manager = load();
    manager.insertPlayer(std::make_shared<TestPlayer>("Bob"), 0);
    setAtomicWriteHook([](const utf8string&, const utf8string&) { return false; });
    m_log.clear();
    EXPECT_FALSE(manager.save());
    EXPECT_TRUE(readWhole(playersPath()) == garbage);
    EXPECT_EQ(copies(), 0);
    EXPECT_NE(m_log.find("was put back to " + playersPath()), std::string::npos) << m_log;

    setAtomicWriteHook({});
    EXPECT_TRUE(manager.save());
    EXPECT_EQ(copies(), 1);
    load();
    EXPECT_EQ(describe(), "Bob:1[]*");
}

// A players file that exists but cannot be read is never written over, until it is gone.
TEST_F(PlayerManagerTest, AFileThatCannotBeReadIsKept)
{
    // A link loop cannot be opened even by the superuser, whom permissions do not stop.
    std::filesystem::create_directories(savedDataFolder());
    ASSERT_EQ(::symlink(playersPath().c_str(), playersPath().c_str()), 0);
    m_log.clear();
    PlayerManager& manager = load();
    // The log says why, as the system does.
    EXPECT_NE(m_log.find(playersPath() + " cannot be read (" + std::strerror(ELOOP) + "): it is not read"),
              std::string::npos)
        << m_log;
    manager.insertPlayer(std::make_shared<TestPlayer>("Ann"), 0);
    m_log.clear();
    EXPECT_FALSE(manager.save());
    EXPECT_EQ(std::filesystem::read_symlink(playersPath()), playersPath());
    EXPECT_NE(m_log.find(playersPath() + " not saved"), std::string::npos) << m_log;
    EXPECT_EQ(m_writes, 0);

    std::filesystem::remove(playersPath());
    EXPECT_TRUE(manager.save());
    load();
    EXPECT_EQ(describe(), "Ann:1[]*");
}

TEST_F(PlayerManagerTest, EntriesOfOtherClassesAreSkipped)
{
    writePlayersFile("playerManager = { version = '1', players = {"
                     "{ class = 'LuaObject', _name = 'Obj' }, { class = 'NoSuchClass', _name = 'Nobody' },"
                     "{ _name = 'Classless' }, 'text', { class = 'TestPlayer', _name = 'Ann' } } }");
    EXPECT_EQ(load().getPlayers().size(), 1);
    EXPECT_EQ(describe(), "Ann:1[]*");
    EXPECT_TRUE(m_platform->getShownBoxes().empty());
}

// A file the game reads but cannot use whole goes on with what it could take; the original
// is kept beside it (once) before the first save writes only that part, and the log says so.
TEST_F(PlayerManagerTest, AFileTakenOnlyInPartIsLoggedAndKeptBesideTheNextSave)
{
    const std::string ann = "{ class = 'TestPlayer', _name = 'Ann', stars = 3 }";
    struct Case
    {
        const char* what;
        std::string players;   // the file's players entry
        std::string revisions; // the file's revisions entry
        const char* taken;     // what the game goes on with
        const char* dropped;   // what the log names; null when the file is taken whole
    };
    const Case cases[] = {
        {"taken whole", "{" + ann + "}", "{ Ann = 1 }", "Ann:1[]*", nullptr},
        {"a class that does not exist", "{ { class = 'NoSuchClass', _name = 'Bob' }, " + ann + " }", "{}",
         "Ann:1[]*",
         "1 of its 2 player(s), which could not be made (players[1] \"Bob\" of class \"NoSuchClass\")"},
        {"the only player of no class", "{ { _name = 'Bob' } }", "{}", "",
         "1 of its 1 player(s), which could not be made (players[1] \"Bob\" of no class)"},
        {"entries that are no players", "{ 'text', { class = 'LuaObject' }, " + ann + " }", "{}", "Ann:1[]*",
         "2 of its 3 player(s), which could not be made (players[1] = \"text\", players[2] of class "
         "\"LuaObject\")"},
        {"players that are no list", "'x'", "{}", "", "its players, which are no list"},
        {"a player past the list", "{ " + ann + ", later = { class = 'TestPlayer', _name = 'Bob' } }", "{}",
         "Ann:1[]*",
         "1 of its 2 player(s), which could not be made (players.later \"Bob\" of class \"TestPlayer\", past "
         "the list)"},
        {"a revision that is no number", "{" + ann + "}", "{ Bob = '2' }", "Ann:1[]*",
         "1 revision(s) that are no number (revisions.Bob = \"2\")"},
        {"revisions that are no number", "{" + ann + "}", "{ Ann = 1, Bob = '2', Cy = true }", "Ann:1[]*",
         "2 revision(s) that are no number (revisions."},
        // Revisions are kept by name, as whole numbers: nothing else is taken silently.
        {"a revision keyed by true", "{" + ann + "}", "{ Ann = 1, [true] = 4 }", "Ann:1[]*",
         "players file: revisions[true] = 4 has a key of type boolean; it is dropped"},
        {"a revision keyed by a number", "{" + ann + "}", "{ Ann = 1, [5] = 2 }", "Ann:1[]*",
         "players file: revisions[5] = 2 has a key of type number; it is dropped"},
        {"a revision that is not whole", "{" + ann + "}", "{ Ann = 1, Bob = 2.5 }", "Ann:1[]*",
         "players file: revisions.Bob = 2.5 is not whole; 2 is used"},
        {"a revision past int", "{" + ann + "}", "{ Ann = 1, Cy = 1e300 }", "Ann:1[]*",
         "players file: revisions.Cy = 1e+300 is out of range (-2147483648 to 2147483647); 2147483647 is "
         "used"},
        // Fields the game does not know are kept as they are: no damage.
        {"a field the game does not know",
         "{ { class = 'TestPlayer', _name = 'Ann', stars = 3, secretBonus = 77, newer = { a = { 1, 'x' } } } "
         "}",
         "{ Ann = 1 }", "Ann:1[]*", nullptr},
        // A table that holds itself is made by code alone: see WhatOnlyCodeMakesRefusesTheFileWhole.
        {"an unknown field keyed by a table", "{ { class = 'TestPlayer', _name = 'Ann', [{}] = 1 } }", "{}",
         "Ann:1[]*", "profile \"Ann\": [a table] = 1 has a key of type table; it is dropped"},
        {"revisions that are no table", "{" + ann + "}", "7", "Ann:1[]*",
         "its revisions, which are no table"},
        // A field a profile cannot use as stored: the log names it, the value and what is used.
        {"a name that is no text", "{ { class = 'TestPlayer', _name = 42 } }", "{}", ":1[]*",
         "profile: _name = 42 is no text; \"\" is used"},
        {"a revision past int", "{ { class = 'TestPlayer', _name = 'Ann', _rev = 1e10 } }", "{}",
         "Ann:2147483647[]*",
         "profile \"Ann\": _rev = 1e+10 is out of range (-2147483648 to 2147483647); 2147483647 is used"},
        {"a revision that is not whole", "{ { class = 'TestPlayer', _name = 'Ann', _rev = 2.5 } }", "{}",
         "Ann:2[]*", "profile \"Ann\": _rev = 2.5 is not whole; 2 is used"},
        {"a revision that is no number", "{ { class = 'TestPlayer', _name = 'Ann', _rev = '3' } }", "{}",
         "Ann:1[]*", "profile \"Ann\": _rev = \"3\" is no number; 1 is used"},
        {"checkpoints that are no list",
         "{ { class = 'TestPlayer', _name = 'Ann', _checkpointReached = 'a' } }", "{}", "Ann:1[]*",
         "_checkpointReached = \"a\" is no table; no checkpoints are used"},
        {"a checkpoint that is no text",
         "{ { class = 'TestPlayer', _name = 'Ann', _checkpointReached = { 'a', 5 } } }", "{}", "Ann:1[a,5]*",
         "_checkpointReached[2] = 5 is no text; \"5\" is used"},
        {"a checkpoint past the list",
         "{ { class = 'TestPlayer', _name = 'Ann', _checkpointReached = { 'a', x = 'b' } } }", "{}",
         "Ann:1[a]*", "_checkpointReached.x = \"b\" is past the list; it is dropped"},
        {"every field usable",
         "{ { class = 'TestPlayer', _name = 'Ann', _rev = 3, _checkpointReached = { 'a' } } }", "{ Ann = 3 }",
         "Ann:3[a]*", nullptr},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(savedDataFolder());
        std::filesystem::create_directories(savedDataFolder());
        writePlayersFile("playerManager = { version = '1', revisions = " + c.revisions + ", players = " + c.players +
                         " }");
        const std::string original = readWhole(playersPath());
        m_log.clear();
        PlayerManager& manager = load();
        EXPECT_EQ(describe(), c.taken) << c.what;
        const bool dropsSome = c.dropped != nullptr;
        EXPECT_EQ(m_log.find(playersPath() + " not taken whole") != std::string::npos, dropsSome) << c.what << m_log;
        if (dropsSome) {
            EXPECT_NE(m_log.find(c.dropped), std::string::npos) << c.what << m_log;
        }

        // The game saves (twice, as it does): the original is kept once, under its dated name.
        ASSERT_TRUE(manager.save()) << c.what;
        ASSERT_TRUE(manager.save()) << c.what;
        const std::vector<std::string> copies = copiesOfPlayersFile();
        ASSERT_EQ(copies.size(), dropsSome ? 1u : 0u) << c.what;
        if (dropsSome) {
            EXPECT_TRUE(readWhole(copies[0]) == original) << c.what;
            EXPECT_NE(m_log.find(playersPath() + " (not taken whole"), std::string::npos) << c.what << m_log;
        }
        load();
        EXPECT_EQ(describe(), c.taken) << c.what;
    }
}

// A newer version's fields, or a tool's, survive this version: in the file itself and in a
// profile, through load, save and the merge of a delivered copy. The game's own fields win.
TEST_F(PlayerManagerTest, FieldsTheGameDoesNotKnowAreWrittenBackAsRead)
{
    writePlayersFile("playerManager = { version = '1', revisions = { Ann = 1 }, currentPlayer = 'Ann',"
                     " fromTool = { list = { 1, 'two', true }, [5] = { deep = 0.5 } }, [7] = 'seven',"
                     " players = { { class = 'TestPlayer', _name = 'Ann', stars = 2, secretBonus = 77,"
                     " _rev = 1, [3] = false } } }\n",
                     false);
    PlayerManager& manager = load();
    EXPECT_EQ(describe(), "Ann:1[]*");
    asTest(manager.getCurrentPlayer()).stars = 5;
    manager.mergeFileContent(scrambledCopy("playerManager = { version = '1', players = {"
                                           " { class = 'TestPlayer', _name = 'Ann', fromCopy = 'c',"
                                           " secretBonus = 1 } } }"));
    ASSERT_TRUE(manager.save());
    for (int round = 0; round < 2; ++round) {
        run(playersFileText().c_str());
        EXPECT_TRUE(
            eval("playerManager.fromTool.list[2] == 'two' and playerManager.fromTool.list[3] == true"
                 " and playerManager.fromTool[5].deep == 0.5 and playerManager[7] == 'seven'"
                 " and playerManager.players[1].secretBonus == 77"
                 " and playerManager.players[1].fromCopy == 'c' and playerManager.players[1][3] == false"
                 " and playerManager.players[1].stars == 5 and playerManager.version == '1'")
                .toBool())
            << round << playersFileText();
        run("playerManager = nil");
        load();
        ASSERT_TRUE(m_manager->save());
    }
    EXPECT_EQ(m_log.find("not taken whole"), std::string::npos) << m_log;
    for (const auto& entry : std::filesystem::directory_iterator(savedDataFolder()))
        EXPECT_EQ(entry.path().filename().string().find(".bad-"), std::string::npos) << entry.path();
}

TEST_F(PlayerManagerTest, ASaveInterruptedBeforeTheRenameKeepsTheOldFile)
{
    PlayerManager& manager = makeManager();
    manager.insertPlayer(std::make_shared<TestPlayer>("Ann"), 0);
    manager.save();
    const std::string before = readWhole(playersPath());

    std::string temporary;
    setAtomicWriteHook([&](const utf8string&, const utf8string& path) {
        temporary = path.bytes();
        return false;
    });
    manager.insertPlayer(std::make_shared<TestPlayer>("Bob"), 1);
    manager.save();
    EXPECT_EQ(readWhole(playersPath()), before);
    ASSERT_FALSE(temporary.empty());
    EXPECT_FALSE(fileExists(temporary.c_str()));
    load();
    EXPECT_EQ(describe(), "Ann:1[]*");

    // What a crash at that point would have left stands in no later save's way, and is not
    // written through.
    FILE* leftover = std::fopen(temporary.c_str(), "wb");
    ASSERT_NE(leftover, nullptr);
    std::fputs("leftover", leftover);
    std::fclose(leftover);
    setAtomicWriteHook({});
    m_manager->insertPlayer(std::make_shared<TestPlayer>("Cy"), 1);
    m_manager->save();
    EXPECT_EQ(readWhole(temporary), "leftover");
    load();
    EXPECT_EQ(describe(), "Ann:1[]*,Cy:1[]");
}

TEST_F(PlayerManagerTest, TheStoredUniqueIdIsKeptWhateverThePlayersFileHolds)
{
    struct Case
    {
        const char* what;
        std::string file; // empty: no file
    };
    const Case cases[] = {
        {"no players file", ""},
        {"a file of another version", playersChunk({{"Ann"}}, "", "0")},
        {"a refused file", "playerManager = {"},
        {"a good file", playersChunk({{"Ann"}})},
    };
    for (const Case& c : cases) {
        std::remove(playersPath().c_str());
        if (!c.file.empty())
            writePlayersFile(c.file);
        ASSERT_TRUE(writeRegistryString("1234567:7654321", RegistryRoot::CurrentUser,
                                        PlayerManager::UniqueIdRegistryPath));
        EXPECT_EQ(load().getUniqueId(), "1234567:7654321") << c.what;
        EXPECT_EQ(readRegistryString(RegistryRoot::CurrentUser, PlayerManager::UniqueIdRegistryPath),
                  "1234567:7654321")
            << c.what;
        // Asked without a load first, the id is read too.
        EXPECT_EQ(makeManager().getUniqueId(), "1234567:7654321") << c.what;
    }
}

// A field read from a few megabytes can take several times that to write back. Such a field, or
// one nested past what the reader takes, is dropped and named; the profile and the rest of the
// file are used, over start after start, and the original is kept aside once.
TEST_F(PlayerManagerTest, AnUnknownFieldThatCannotBeWrittenBackIsDroppedAndTheProfileKept)
{
    std::string tenths = "{ ";
    for (int i = 0; i < 1200000; ++i)
        tenths += "0.1,";
    tenths += " }";
    struct Case
    {
        const char* what;
        const char* field;
        std::string value;
        bool inProfile;
        const char* why;
    };
    // Far past what a file keeps of fields the game does not know.
    const char* const tooLarge = "would take more than what is left of the 1048576 bytes a file keeps of such fields";
    const Case cases[] = {
        {"1.2 million tenths", "manyTenths", tenths, false, tooLarge},
        {"5 MiB of raw high bytes", "rawBytes", "'" + std::string(5u << 20, '\x80') + "'", true, tooLarge},
        {"tables nested past the reader's depth", "deepUnknown",
         std::string(151, '{') + std::string(151, '}'), true, "is nested too deep"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(savedDataFolder());
        std::filesystem::create_directories(savedDataFolder());
        const std::string field = std::string(c.field) + " = " + c.value;
        writePlayersFile("playerManager = { version = '1', currentPlayer = 'Ada', " +
                             (c.inProfile ? "" : field + ", ") +
                             "players = { { class = 'TestPlayer', _name = 'Ada', stars = 5, kept = 'k'" +
                             (c.inProfile ? ", " + field : "") + " } } }\n",
                         false);
        const std::string original = readWhole(playersPath());
        // Two starts, each ended by the save at quit.
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            PlayerManager& manager = load();
            ASSERT_EQ(describe(), "Ada:1[]*") << c.what << start << m_log.substr(0, 2000);
            EXPECT_EQ(asTest(manager.getCurrentPlayer()).stars, 5) << c.what << start;
            const std::string named = (c.inProfile ? "profile \"Ada\": " : "players file: ") + std::string(c.field) +
                                      " = ";
            EXPECT_EQ(m_log.find(named) != std::string::npos, start == 0) << c.what << start << m_log;
            if (start == 0) {
                EXPECT_NE(m_log.find(std::string(c.why) + ", so it cannot be kept; it is dropped"), std::string::npos)
                    << c.what << m_log;
            }
            ASSERT_TRUE(manager.save()) << c.what << start << m_log;
        }
        const std::vector<std::string> copies = copiesOfPlayersFile();
        ASSERT_EQ(copies.size(), 1u) << c.what;
        EXPECT_TRUE(readWhole(copies[0]) == original) << c.what;
        // What is written keeps the rest of the profile, and none of the field.
        const std::string text = playersFileText();
        EXPECT_NE(text.find("kept = \"k\""), std::string::npos) << c.what;
        EXPECT_EQ(text.find(c.field), std::string::npos) << c.what;
    }
}

// Copies moved aside earlier named ahead of the clock (it ran ahead, then was set right), or
// under names the game does not make: the refused file's copy is the one kept, not removed as
// the oldest once the new file is in place, and the copies a person named are kept too.
TEST_F(PlayerManagerTest, TheRefusedFilesCopyIsKeptWhenTheClockIsBehindTheOlderCopies)
{
    const std::time_t ahead = std::time(nullptr) + 3600;
    std::tm utc{};
    ::gmtime_r(&ahead, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::vector<std::vector<std::string>> cases = {
        {std::string(stamp), std::string(stamp) + "-01", std::string(stamp) + "-02"},
        {"old", "older", "oldest"},
    };
    const std::string garbage = "\x01\x02garbage\xff";
    for (const std::vector<std::string>& older : cases) {
        std::filesystem::remove_all(savedDataFolder());
        for (const std::string& name : older)
            m_temp.write("saved/players.dat.bad-" + name, name);
        m_temp.write("saved/players.dat", garbage);
        m_log.clear();
        PlayerManager& manager = load();
        ASSERT_TRUE(manager.save()) << older[0] << m_log;
        std::vector<std::string> held;
        for (const auto& entry : std::filesystem::directory_iterator(savedDataFolder()))
            if (entry.path().filename().string().rfind("players.dat.bad-", 0) == 0)
                held.push_back(readWhole(entry.path().string()));
        std::sort(held.begin(), held.end());
        const bool stamps = older[0] == stamp;
        std::vector<std::string> expected = {garbage, older[1], older[2]};
        if (!stamps)
            expected.push_back(older[0]);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(held, expected) << older[0] << "\n" << m_log;
    }
}

// A copy a person renamed and one named after the last second a name can hold stand beside
// the players file: over three starts that each find a file the game does not take, the
// copies of the first two stay (their 4321 and 5555), and the person's copy is never touched.
TEST_F(PlayerManagerTest, CopiesTheGameDidNotNamePushOutNoneOfItsOwn)
{
    m_temp.write("saved/players.dat.bad-zzz", "renamed by hand");
    m_temp.write("saved/players.dat.bad-99991231-235959-99", "the last stamp");
    std::vector<std::string> starts;
    for (const char* stars : {"4321", "5555", "6666"}) {
        starts.push_back(stars);
        writePlayersFile(std::string("playerManager = { version = '2', players = { { class = 'TestPlayer', "
                                     "_name = 'Ada', _rev = 1, stars = ") +
                         stars + " } } }\n");
        m_log.clear();
        PlayerManager& manager = load();
        ASSERT_TRUE(manager.save()) << stars << m_log;
        std::set<std::string> held;
        for (const std::string& copy : copiesOfPlayersFile()) {
            const std::string text = scrambledCopy(readWhole(copy));
            for (const std::string& kept : starts)
                if (text.find("stars = " + kept) != std::string::npos)
                    held.insert(kept);
        }
        EXPECT_EQ(held, std::set<std::string>(starts.begin(), starts.end())) << stars << "\n" << m_log;
        EXPECT_EQ(readWhole(m_temp / "saved/players.dat.bad-zzz"), "renamed by hand") << stars;
    }
}

// Touching the players file, setting its mode again or linking to it (a backup tool) while the
// game runs leaves its bytes as the game read them: session after session the save writes over
// it without a copy, and the copy kept of a file the game refused before, which alone holds the
// player's progress, outlives them all.
TEST_F(PlayerManagerTest, AFileOnlyTouchedWhileTheGameRunsIsWrittenOverWithoutACopy)
{
    for (const testing::MetadataChange change : testing::kMetadataChanges) {
        std::filesystem::remove_all(savedDataFolder());
        writePlayersFile(
            "playerManager = { version = '2', players = { { class = 'TestPlayer', _name = 'Ada', "
            "_rev = 3, stars = 4321 } } }\n");
        const std::string refused = readWhole(playersPath());
        ASSERT_TRUE(load().save()) << testing::describe(change);
        const std::vector<std::string> copies = copiesOfPlayersFile();
        ASSERT_EQ(copies.size(), 1u) << testing::describe(change) << "\n" << m_log;
        for (int session = 0; session < 4; ++session) {
            PlayerManager& manager = load();
            testing::changeOnlyMetadata(playersPath(), change);
            m_log.clear();
            ASSERT_TRUE(manager.save()) << testing::describe(change) << " " << session;
            EXPECT_EQ(copiesOfPlayersFile(), copies) << testing::describe(change) << " " << session << "\n"
                                                     << m_log;
            EXPECT_EQ(m_log.find("moved aside"), std::string::npos) << testing::describe(change) << "\n"
                                                                    << m_log;
        }
        EXPECT_EQ(readWhole(copies[0]), refused) << testing::describe(change);
    }
}

// Another program replaces the players file while the game runs (a copy restored from a
// backup, another version of the game): the save keeps that file aside and writes the game's.
TEST_F(PlayerManagerTest, AFileReplacedWhileTheGameRunsIsKeptAsideByTheSave)
{
    const auto profile = [](const char* version, const char* name, const char* stars) {
        return std::string("playerManager = { version = '") + version +
               "', players = { { class = 'TestPlayer', _name = '" + name + "', _rev = 1, stars = " + stars +
               " } } }\n";
    };
    for (const char* version : {"1", "2"}) {
        std::filesystem::remove_all(savedDataFolder());
        writePlayersFile(profile("1", "Ada", "4321"));
        PlayerManager& manager = load();
        ASSERT_EQ(describe(), "Ada:1[]*") << version;
        const std::string replacement = scrambledCopy(profile(version, "Bob", "9999"));
        m_temp.write("saved/players.new", replacement);
        std::filesystem::rename(m_temp / "saved/players.new", playersPath());
        m_log.clear();
        ASSERT_TRUE(manager.save()) << version;
        const std::vector<std::string> copies = copiesOfPlayersFile();
        ASSERT_EQ(copies.size(), 1u) << version << "\n" << m_log;
        EXPECT_EQ(readWhole(copies[0]), replacement) << version;
        EXPECT_NE(m_log.find("changed on disk since the game read it"), std::string::npos)
            << version << m_log;
        EXPECT_NE(playersFileText().find("stars = 4321"), std::string::npos) << version;
        ASSERT_TRUE(manager.save()) << version;
        EXPECT_EQ(copiesOfPlayersFile().size(), 1u) << version;
    }
}

// Of the unknown fields of a profile, only the one that nests too deep is dropped and named; the
// others are kept whole, among them one nested as deep as the reader takes.
TEST_F(PlayerManagerTest, OnlyTheUnknownFieldThatNestsTooDeepIsDropped)
{
    // In the profile (depth 4 of the chunk's globals), s nests 90 levels: whole where it is a
    // field; d nests ten levels more, too deep.
    const auto nested = [](int levels) { return std::string(levels, '{') + std::string(levels, '}'); };
    const std::string s = nested(90);
    const std::string d = nested(100);
    struct Case
    {
        const char* what;
        std::string fields; // unknown fields of the profile
        const char* dropped;
    };
    const Case cases[] = {
        {"beside it", "shallow = " + s + ", deep = " + d, "deep"},
        {"below it", "shallow = " + s + ", deep = { " + d + " }", "deep"},
        {"in a list", "list = { 1, " + d + " }, shallow = " + s, "list"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(savedDataFolder());
        std::filesystem::create_directories(savedDataFolder());
        writePlayersFile("playerManager = { version = '1', currentPlayer = 'Ada', players = { { class = "
                         "'TestPlayer', _name = 'Ada', stars = 5, kept = 'k', " +
                             c.fields + " } } }\n",
                         false);
        m_log.clear();
        PlayerManager& manager = load();
        ASSERT_EQ(describe(), "Ada:1[]*") << c.what << m_log.substr(0, 2000);
        EXPECT_NE(
            m_log.find("profile \"Ada\": " + std::string(c.dropped) +
                       " = a table is unknown and is nested too deep, so it cannot be kept; it is dropped"),
            std::string::npos)
            << c.what << m_log.substr(0, 2000);
        ASSERT_TRUE(manager.save()) << c.what << m_log.substr(0, 2000);
        EXPECT_EQ(m_log.find("with the fields the game does not know"), std::string::npos)
            << c.what << m_log.substr(0, 2000);
        run(("saved = nil " + playersFileText() + " saved = playerManager.players[1]").c_str());
        EXPECT_EQ(eval("saved.kept").toString(), utf8string("k")) << c.what;
        run("levels = 0 local t = saved.shallow while type(t) == 'table' do levels = levels + 1 "
            "t = t[1] end");
        EXPECT_EQ(eval("levels").toNumber(), 90) << c.what;
        EXPECT_TRUE(eval(("saved." + std::string(c.dropped) + " == nil").c_str()).toBool()) << c.what;
        // What was written is taken whole.
        m_log.clear();
        load();
        EXPECT_EQ(m_log, "") << c.what;
    }
}

// Unknown fields that can each be written back, but together with the profiles are more than
// the reader takes: the one that makes it so is dropped at the save (the profile's, after the
// file's own), rather than the profiles or the other; the file that held it is kept aside once.
TEST_F(PlayerManagerTest, UnknownFieldsTooLargeTogetherAreDroppedAtTheSave)
{
    // Each kept at the read: the file's bound on them set past their text.
    const testing::ScopedUnknownFieldsBound bound(32u << 20);
    // Bytes the saver writes as \128 each: 1 MiB of text in the file's field, 15.5 MiB in the
    // profile's, which the file can hold alone but not with the other.
    const std::string small = "'" + std::string(1u << 18, '\x80') + "'";
    const std::string large = "'" + std::string(31u << 17, '\x80') + "'";
    writePlayersFile("playerManager = { version = '1', currentPlayer = 'Ada', first = " + small +
                         ", players = { { class = 'TestPlayer', _name = 'Ada', stars = 5, second = " + large +
                         " } } }\n",
                     false);
    const std::string original = readWhole(playersPath());
    for (int start = 0; start < 2; ++start) {
        m_log.clear();
        PlayerManager& manager = load();
        ASSERT_EQ(describe(), "Ada:1[]*") << start << m_log.substr(0, 2000);
        EXPECT_EQ(asTest(manager.getCurrentPlayer()).stars, 5) << start;
        EXPECT_EQ(m_log.find("not taken whole"), std::string::npos) << start << m_log.substr(0, 2000);
        ASSERT_TRUE(manager.save()) << start << m_log.substr(0, 2000);
        ASSERT_TRUE(manager.save()) << start << m_log.substr(0, 2000);
        EXPECT_EQ(m_log.find(" with profile \"Ada\": second, a field the game does not know, the table would be "
                             "larger than a saved table can be read back") != std::string::npos,
                  start == 0)
            << start << m_log.substr(0, 2000);
        const std::string text = playersFileText();
        EXPECT_NE(text.find("first = "), std::string::npos) << start;
        EXPECT_EQ(text.find("second = "), std::string::npos) << start;
    }
    const std::vector<std::string> copies = copiesOfPlayersFile();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(readWhole(copies[0]) == original);
}

// What a file keeps of fields the game does not know is bounded by their text (1 MiB, written on
// one line; smaller here but in the first case): the fields met once it is spent are dropped,
// logged, and the file kept aside once, its profiles kept. What is written then is read whole at
// the next start, which makes no copy; fields within the bound are written back.
TEST_F(PlayerManagerTest, UnknownFieldsPastTheFilesBoundAreDroppedAndTheProfilesKept)
{
    // x = { {}, {}, ... }: 4 bytes a table.
    const auto emptyTables = [](std::size_t count) {
        std::string text = "{";
        for (std::size_t i = 0; i < count; ++i)
            text += "{},";
        return text + "}";
    };
    struct Case
    {
        const char* what;
        std::size_t bound;
        std::string file, profile; // unknown fields of the file and of Ada's profile
        const char* kept;          // true of the file written
        const char* said;          // null when nothing is
    };
    const Case cases[] = {
        {"a file's field of empty tables past the bound", UnknownFields::kMaxFileBytes,
         "x = " + emptyTables((UnknownFields::kMaxFileBytes >> 2) + 1), "", "playerManager.x == nil",
         "players file: x = a table is unknown and would take more than what is left of the 1048576 bytes a "
         "file keeps of such fields, so it cannot be kept; it is dropped"},
        {"at it", 1000, "x = " + emptyTables(250), "", "#playerManager.x == 250", nullptr},
        {"a profile's field past what the file's own left", 1000, "y = '" + std::string(600, 'y') + "'",
         "z = '" + std::string(500, 'z') + "'", "#playerManager.y == 600 and ada.z == nil",
         "profile \"Ada\": z = \"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...\" is unknown and would take more "
         "than what is left of the 1000 bytes a file keeps of such fields"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::ScopedUnknownFieldsBound bound(c.bound);
        std::filesystem::remove_all(savedDataFolder());
        std::filesystem::create_directories(savedDataFolder());
        writePlayersFile("playerManager = { version = '1', currentPlayer = 'Ada', revisions = { Ada = 3 }, " +
                             c.file + (c.file.empty() ? "" : ", ") +
                             "players = { { class = 'TestPlayer', _name = 'Ada', _rev = 3, stars = 4321, " +
                             c.profile + " } } }\n",
                         false);
        const std::string original = readWhole(playersPath());
        // Two starts, each ended by the save at quit.
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            PlayerManager& manager = load();
            ASSERT_EQ(describe(), "Ada:3[]*") << start << m_log.substr(0, 2000);
            EXPECT_EQ(asTest(manager.getCurrentPlayer()).stars, 4321) << start;
            if (start == 0 && c.said != nullptr) {
                EXPECT_NE(m_log.find(c.said), std::string::npos) << m_log.substr(0, 2000);
                EXPECT_NE(m_log.find("not taken whole"), std::string::npos) << m_log.substr(0, 2000);
            } else {
                EXPECT_EQ(m_log, "") << start;
            }
            ASSERT_TRUE(manager.save()) << start << m_log.substr(0, 2000);
            const std::string text = playersFileText();
            run(("ada = nil " + text + " ada = playerManager.players[1]").c_str());
            EXPECT_TRUE(eval(c.kept).toBool()) << start;
            run("ada = nil playerManager = nil");
            if (c.said != nullptr) {
                EXPECT_LT(text.size(), 2 * c.bound) << start;
            }
            const std::vector<std::string> copies = copiesOfPlayersFile();
            ASSERT_EQ(copies.size(), c.said != nullptr ? 1u : 0u) << start;
            if (!copies.empty()) {
                EXPECT_TRUE(readWhole(copies[0]) == original) << start;
            }
        }
    }
}

// Many tables in unknown fields (70000 in one, or 200 in each of 400) are data like any other:
// kept, written back and read whole at the next start, and the profile with them. (A few hundred
// bytes of code once made such files; the next start refused what was written back, which had
// a table for each place a loop had put one.)
TEST_F(PlayerManagerTest, ManyTablesInUnknownFieldsAreKeptWithTheProfile)
{
    const char* const head =
        "playerManager = { version = '1', currentPlayer = 'Ada', revisions = { Ada = 3 },\n"
        "    players = { { class = 'TestPlayer', _name = 'Ada', _rev = 3, stars = 4321 } }";
    struct Case
    {
        const char* what;
        std::string chunk; // run here; the file is what the game's writer makes of it
        std::size_t tables;
    };
    const Case cases[] = {
        {"70000 tables in one field",
         std::string(head) + ",\n    x = { y = { z = {} } } }\n"
                             "for i = 1, 70000 do playerManager.x.y.z[i] = { a = 1 } end\n",
         70000},
        // At most 500 unknown fields of a record are kept: 400 of 200 tables each.
        {"80000 tables in fields of the file",
         std::string(head) + " }\nfor i = 1, 400 do local f = {} for j = 1, 200 do f[j] = { a = 1 } end "
                             "playerManager[i] = f end\n",
         80000},
        {"80000 tables in fields of the profile",
         std::string(head) + " }\nfor i = 1, 400 do local f = {} for j = 1, 200 do f[j] = { a = 1 } end "
                             "playerManager.players[1][i] = f end\n",
         80000},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(savedDataFolder());
        std::filesystem::create_directories(savedDataFolder());
        writePlayersFile(literalOf("playerManager", c.chunk), false);
        // Two starts, each ended by the save at quit.
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            PlayerManager& manager = load();
            ASSERT_EQ(describe(), "Ada:3[]*") << c.what << start << m_log.substr(0, 2000);
            EXPECT_EQ(asTest(manager.getCurrentPlayer()).stars, 4321) << c.what << start;
            ASSERT_TRUE(manager.save()) << c.what << start << m_log.substr(0, 2000);
            EXPECT_EQ(m_log, "") << c.what << start;
        }
        EXPECT_TRUE(copiesOfPlayersFile().empty()) << c.what;
        const std::string text = playersFileText();
        std::size_t kept = 0;
        for (std::size_t at = text.find("a = 1"); at != std::string::npos; at = text.find("a = 1", at + 1))
            ++kept;
        EXPECT_EQ(kept, c.tables) << c.what;
    }
}

// A field keyed by numbers chosen to collide in the interpreter's hash costs what its size says:
// the file reads about as fast as one of as many random keys (each key was a walk of one chain,
// and a start and its save's read-back took half a minute). Past the bound on number keys
// outside a list the field is dropped alone, logged, the original kept aside once; the profile
// stays.
TEST_F(PlayerManagerTest, NumberKeysChosenToCollideCostNoMoreThanOthers)
{
    const auto fileWith = [](const std::vector<double>& keys) {
        return "playerManager = { version = '1', currentPlayer = 'Ada', revisions = { Ada = 3 },\n"
               "  players = { { class = 'TestPlayer', _name = 'Ada', _rev = 3, stars = 4321,\n"
               "    x = {" +
               numberKeyedFields(keys) + "} } } }\n";
    };
    const std::string colliding = fileWith(numbersCollidingInTheTablesHash(40'000));
    const std::string random = fileWith(randomNumbers(40'000));
    const QuickestReads quickest = quickestReads(*m_state, m_temp.write("timed/colliding.dat", colliding),
                                                 m_temp.write("timed/random.dat", random), "playerManager", 4, 0.1);
    EXPECT_LT(quickest.first, 4 * quickest.second + 0.1)
        << "colliding keys " << quickest.first << " s, random ones " << quickest.second << " s";

    for (const std::string& text : {colliding, random}) {
        std::filesystem::remove_all(savedDataFolder());
        std::filesystem::create_directories(savedDataFolder());
        writePlayersFile(text, false);
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            PlayerManager& manager = load();
            ASSERT_EQ(describe(), "Ada:3[]*") << start << m_log.substr(0, 2000);
            EXPECT_EQ(asTest(manager.getCurrentPlayer()).stars, 4321) << start;
            ASSERT_TRUE(manager.save()) << start << m_log.substr(0, 2000);
            if (start == 0) {
                EXPECT_NE(m_log.find("profile \"Ada\": x = a table is unknown and holds too many number keys "
                                     "outside a list, so it cannot be kept; it is dropped"),
                          std::string::npos)
                    << m_log.substr(0, 2000);
            } else {
                EXPECT_EQ(m_log, "");
            }
        }
        const std::vector<std::string> copies = copiesOfPlayersFile();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(readWhole(copies[0]) == text);
    }
}

// A value whose reading passes the reader's memory bound is dropped alone, as one nested too deep
// is: the profile and its money stay, the original is kept aside once, and the next start reads
// what was written whole.
TEST_F(PlayerManagerTest, AFieldPastTheMemoryBoundIsDroppedAndTheProfileKept)
{
    struct Restore
    {
        const std::size_t bound = setSavedTableMemoryBound(2u << 20);
        ~Restore() { setSavedTableMemoryBound(bound); }
    } restore;
    std::string tables;
    for (int i = 0; i < 30'000; ++i)
        tables += "{},";
    writePlayersFile("playerManager = { version = '1', currentPlayer = 'Ada', revisions = { Ada = 3 },\n"
                     "  players = { { class = 'TestPlayer', _name = 'Ada', _rev = 3, stars = 4321, x = { " +
                         tables + " }, kept = 'k' } } }\n",
                     false);
    const std::string original = readWhole(playersPath());
    for (int start = 0; start < 2; ++start) {
        m_log.clear();
        PlayerManager& manager = load();
        ASSERT_EQ(describe(), "Ada:3[]*") << start << m_log.substr(0, 2000);
        EXPECT_EQ(asTest(manager.getCurrentPlayer()).stars, 4321) << start;
        ASSERT_TRUE(manager.save()) << start << m_log.substr(0, 2000);
        EXPECT_EQ(m_log.find("profile \"Ada\": x = a table is unknown and would take too much memory to read") !=
                      std::string::npos,
                  start == 0)
            << start << m_log.substr(0, 2000);
        if (start == 1) {
            EXPECT_EQ(m_log, "");
        }
    }
    EXPECT_NE(playersFileText().find("kept = \"k\""), std::string::npos);
    const std::vector<std::string> copies = copiesOfPlayersFile();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(readWhole(copies[0]) == original);
}

// Values that each hold far less than the memory bound but pass it together (six fields of
// 300,000 empty tables, 26 MB each as the reader counts) cost only themselves, at the real bound:
// the largest go, never the record or the list holding them. Over two starts, Ada keeps her
// stars; the log names memory as the reason (dropped: the first value left out, as it names
// it); the original is kept aside once, and the next start is quiet. Each file takes a second
// to read: one test each.
TEST_F(PlayerManagerTest, SixLargeFieldsBesideAProfilesOwnCostOnlyThemselves)
{
    expectSixLargeValues(false, "Ada:3[]*", "profile \"Ada\": j0 = ");
}

TEST_F(PlayerManagerTest, SixProfilesOfLargeFieldsBesideAnotherCostOnlyThemselves)
{
    expectSixLargeValues(true, "Ada:3[]*,P0:1[],P1:1[],P2:1[],P3:1[],P4:1[],P5:1[]", "profile \"P0\": j = ");
}

// Small values side by side past the memory bound go a run at a time, never the list or the
// record holding them (40,000 empty tables after Ada in the players, or in her record; 1,300
// fields of 20 empty tables each beside her own fields, none of which can go alone): over two
// starts Ada keeps her stars, the original is kept aside once, and the next start is quiet.
// (What went lies past what the game reads of the list or the unknown fields.)
TEST_F(PlayerManagerTest, ManySmallValuesBesideAProfileCostOnlyThemselves)
{
    struct Restore
    {
        const std::size_t bound = setSavedTableMemoryBound(2u << 20);
        ~Restore() { setSavedTableMemoryBound(bound); }
    } restore;
    const auto many = [](const std::string& form, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) {
            std::string item = form;
            if (const std::size_t at = item.find('#'); at != std::string::npos)
                item.replace(at, 1, std::to_string(i));
            text += item + ", ";
        }
        return text;
    };
    const std::string ada = "class = 'TestPlayer', _name = 'Ada', _rev = 3, stars = 4321, ";
    const std::string cases[] = {
        "{ " + ada + "}, " + many("{}", 40'000),
        "{ " + ada + many("{}", 40'000) + "}",
        "{ " + ada + many("f# = { " + many("{}", 20) + "}", 1300) + "}",
    };
    for (const std::string& players : cases) {
        SCOPED_TRACE(players.substr(0, 120));
        std::filesystem::remove_all(savedDataFolder());
        std::filesystem::create_directories(savedDataFolder());
        writePlayersFile("playerManager = { version = '1', currentPlayer = 'Ada', revisions = { Ada = 3 }, "
                         "players = { " +
                             players + "} }\n",
                         false);
        const std::string original = readWhole(playersPath());
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            PlayerManager& manager = load();
            ASSERT_EQ(describe(), "Ada:3[]*") << start << m_log.substr(0, 2000);
            EXPECT_EQ(asTest(manager.findPlayer("Ada")).stars, 4321) << start;
            ASSERT_TRUE(manager.save()) << start << m_log.substr(0, 2000);
            EXPECT_EQ(m_log.empty(), start == 1) << m_log.substr(0, 2000);
        }
        const std::vector<std::string> copies = copiesOfPlayersFile();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(readWhole(copies[0]) == original);
    }
}

// Where nothing inside it can go instead, the value the reader leaves out past the memory bound
// is the list, record or table of many small values holding it (values of a list that free
// nothing apart from it): whatever it stood for (the players, a profile, the revisions or one of
// them, a profile's field, the file's whole table, a name the file assigns beside it), the log
// says that memory is why it went, and the original is kept aside.
TEST_F(PlayerManagerTest, WhatTheMemoryBoundLeftOutIsSaidSo)
{
    struct Restore
    {
        const std::size_t bound = setSavedTableMemoryBound(2u << 20);
        ~Restore() { setSavedTableMemoryBound(bound); }
    } restore;
    // 140,000 numbers in a list: over 2 MiB as the reader counts, and none frees anything alone.
    std::string numbers;
    for (int i = 0; i < 140'000; ++i)
        numbers += "1, ";
    const std::string ann = "{ class = 'TestPlayer', _name = 'Ann', stars = 3 }";
    struct Case
    {
        const char* what;
        std::string file; // the players table's fields
        const char* taken;
        const char* said;
    };
    const Case cases[] = {
        {"the players", "revisions = {}, players = { " + numbers + "}",
         "", "its players, which would take too much memory to read"},
        {"a profile",
         "revisions = {}, players = { " + ann + ", { class = 'TestPlayer', " + numbers + "} }",
         "Ann:1[]*", "players[2] = a table, which would take too much memory to read"},
        {"the revisions", "revisions = { " + numbers + "}, players = { " + ann + " }", "Ann:1[]*",
         "its revisions, which would take too much memory to read"},
        {"a profile's field",
         "revisions = {}, players = { { class = 'TestPlayer', _name = 'Ann', _checkpointReached = { " +
             numbers + "} } }",
         "Ann:1[]*",
         "profile \"Ann\": _checkpointReached = a table would take too much memory to read; no checkpoints "
         "are used"},
        {"the file's table", "players = { " + ann + " }, " + numbers, "",
         "its players table, which would take too much memory to read"},
        {"a value in the revisions", "revisions = { Ann = 1, Old = { " + numbers + "} }, players = { " + ann + " }",
         "Ann:1[]*", "revisions.Old = a table, which would take too much memory to read"},
        {"a name beside the file's table", "players = { " + ann + " } } other = { " + numbers + "",
         "Ann:1[]*", "names at its top level that the game does not use (other, which would take too much memory to read)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(savedDataFolder());
        std::filesystem::create_directories(savedDataFolder());
        writePlayersFile("playerManager = { version = '1', " + c.file + " }\n", false);
        const std::string original = readWhole(playersPath());
        m_log.clear();
        PlayerManager& manager = load();
        EXPECT_EQ(describe(), c.taken);
        ASSERT_TRUE(manager.save());
        EXPECT_NE(m_log.find(c.said), std::string::npos) << m_log.substr(0, 3000);
        const std::vector<std::string> copies = copiesOfPlayersFile();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(readWhole(copies[0]) == original);
    }
}

// A saved file is read as data, never run. What only code can make (a table that holds itself,
// one shared along 2^40 paths or put in 70000 places by a few hundred bytes of locals and loops,
// a statement on a table) refuses the file whole: the log says what was met and on which line,
// none of its profiles are taken, and the file stays as it is until the first save, which keeps
// it aside; the next start takes what was saved whole.
TEST_F(PlayerManagerTest, WhatOnlyCodeMakesRefusesTheFileWhole)
{
    const std::string players = "playerManager = { version = '1', currentPlayer = 'Ada', players = {\n"
                                "    { class = 'TestPlayer', _name = 'Ada', stars = 5 } } }\n";
    const std::string dag = testing::tableSharedAlong2To40PathsCode();
    struct Case
    {
        const char* what;
        std::string text;
        const char* said;
    };
    const Case cases[] = {
        {"an unknown field that holds itself",
         "playerManager = { version = '1', players = { { class = 'TestPlayer', _name = 'Ada',\n"
         " loop = (function() local t = {} t.self = t return t end)() } } }",
         "not data: `(` at line 2"},
        {"a profile that holds the file's table", players + "playerManager.players[1].up = playerManager\n",
         "not data: `.` at line 3"},
        {"a table shared along 2^40 paths",
         dag + "playerManager = { version = '1', currentPlayer = 'Ada', dagUnknown = t40, players = {"
               " { class = 'TestPlayer', _name = 'Ada', stars = 5 } } }\n",
         "not data: `local` at line 1"},
        {"one table in 70000 places",
         "local e = { a = 1 }\nlocal t = {}\nfor i = 1, 70000 do t[i] = e end\n" + players +
             "playerManager.x = { y = { z = t } }\n",
         "not data: `local` at line 1"},
        {"a loop after the players", players + "for i = 1, 400 do playerManager[i] = {} end\n",
         "not data: `for` at line 3"},
    };
    for (const Case& c : cases) {
        for (const bool scrambled : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (scrambled ? ", scrambled" : ""));
            std::filesystem::remove_all(savedDataFolder());
            std::filesystem::create_directories(savedDataFolder());
            writePlayersFile(c.text, scrambled);
            const std::string bytes = readWhole(playersPath());
            m_log.clear();
            PlayerManager& manager = load();
            EXPECT_TRUE(manager.getPlayers().empty());
            EXPECT_NE(m_log.find(playersPath() + " refused: " + c.said), std::string::npos) << m_log;
            EXPECT_TRUE(readWhole(playersPath()) == bytes);
            EXPECT_TRUE(copiesOfPlayersFile().empty());
            manager.insertPlayer(std::make_shared<TestPlayer>("Bob"), 0);
            ASSERT_TRUE(manager.save()) << m_log;
            const std::vector<std::string> copies = copiesOfPlayersFile();
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_TRUE(readWhole(copies[0]) == bytes);
            EXPECT_NE(m_log.find(playersPath() + " (damaged"), std::string::npos) << m_log;
            m_log.clear();
            load();
            EXPECT_EQ(describe(), "Bob:1[]*");
            EXPECT_EQ(m_log, "");
        }
    }
}

// A save that fails after the refused file was moved aside puts it back, and has cost none of
// the older copies: they go only once the new file is in place.
TEST_F(PlayerManagerTest, AFailedSaveCostsNoOlderCopy)
{
    const std::vector<std::string> older = {"players.dat.bad-20000101-000000", "players.dat.bad-20010101-000000",
                                            "players.dat.bad-20020101-000000"};
    for (const std::string& name : older)
        m_temp.write("saved/" + name, name);
    const std::string garbage = "\x01\x02garbage\xff";
    m_temp.write("saved/players.dat", garbage);
    const auto copies = [this] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(savedDataFolder()))
            if (entry.path().filename().string().rfind("players.dat.bad-", 0) == 0)
                names.insert(entry.path().filename().string());
        return names;
    };
    PlayerManager& manager = load();
    manager.insertPlayer(std::make_shared<TestPlayer>("Bob"), 0);
    setAtomicWriteHook([](const utf8string&, const utf8string&) { return false; });
    EXPECT_FALSE(manager.save());
    EXPECT_TRUE(readWhole(playersPath()) == garbage);
    EXPECT_EQ(copies(), std::set<std::string>(older.begin(), older.end())) << m_log;
    for (const std::string& name : older)
        EXPECT_EQ(readWhole(m_temp / ("saved/" + name)), name);

    // Once a save goes through, the newest three remain: the oldest makes way for the original.
    setAtomicWriteHook({});
    EXPECT_TRUE(manager.save());
    const std::set<std::string> after = copies();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after.count(older[0]), 0u);
    EXPECT_EQ(after.count(older[1]), 1u);
    EXPECT_EQ(after.count(older[2]), 1u);
    EXPECT_TRUE(readWhole(m_temp / ("saved/" + *after.rbegin())) == garbage);
}

// A field the game writes only at times may be stored as an unknown one before the game writes
// it (an older version, another machine): what the game writes then wins over what was kept.
TEST_F(PlayerManagerTest, AFieldTheGameWritesLaterWinsOverTheOneKept)
{
    writePlayersFile("playerManager = { version = '1', tool = 'old', players = {"
                     " { class = 'TestPlayer', _name = 'Ann', medal = 7, newer = 'n' } } }\n");
    PlayerManager& manager = load();
    ASSERT_EQ(describe(), "Ann:1[]*");
    asTest(manager.getCurrentPlayer()).medal = 2;
    ASSERT_TRUE(manager.save());
    run(playersFileText().c_str());
    EXPECT_EQ(eval("playerManager.players[1].medal").toNumber(), 2) << playersFileText();
    EXPECT_EQ(eval("playerManager.players[1].newer").toString(), utf8string("n")) << playersFileText();
    run("playerManager = nil");
}

TEST_F(PlayerManagerTest, FreshMachinesWithoutASeedGetDifferentIds)
{
    // Without a "Random" entry the game's generator starts from the same fixed seed on every
    // machine; the id must not follow it, nor take numbers out of the game's sequence.
    std::set<std::string> ids;
    for (const char* machine : {"first", "second"}) {
        setRegistryRootFolder(RegistryRoot::CurrentUser, (m_temp / (std::string(machine) + "-user")).c_str());
        setGlobalRandom(nullptr); // the default generator, seeded with 0, 0
        const uint64_t gameSequence = getGlobalRandom()->state();
        PlayerManager manager(m_state.get(), "1", m_factory.get(), m_temp / (std::string(machine) + "-saved"),
                              &m_sender);
        manager.load();
        const std::string id = manager.getUniqueId().bytes();
        EXPECT_TRUE(std::regex_match(id, std::regex("[1-9][0-9]{6}:[1-9][0-9]{6}"))) << id;
        EXPECT_EQ(getGlobalRandom()->state(), gameSequence) << machine;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 2u);
    setGlobalRandom(nullptr);
}

// Revisions are kept for every name ever played, removed players' too (their revision keeps a
// merged copy from bringing them back), but no more than kMaxRevisions: the file's own
// players' always, others up to the bound, none under a name no profile can have. Past that
// the rest is dropped, said, and the file kept aside once; a save writes no more than a start
// takes, so the next start takes it whole.
TEST_F(PlayerManagerTest, RevisionsPastTheirBoundAreDroppedButNeverTheFilesOwnPlayers)
{
    const int bound = PlayerManager::kMaxRevisions;
    const std::string longKey(PlayerManager::kMaxRevisionKeyBytes + 1, 'k');
    const auto file = [&](int others, bool withLongKey) {
        std::string revisions = "Ann = 7, Bob = 9, ";
        if (withLongKey)
            revisions += "[\"" + longKey + "\"] = 4, ";
        for (int i = 1; i <= others; ++i)
            revisions += "r" + std::to_string(i) + " = 1, ";
        // No current player named: the start does not save at once, and the revisions read are seen.
        return playersChunk({{"Ann", 7}, {"Bob", 2}}, "", "1", revisions);
    };
    run("function count(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end");
    const char* const tooMany =
        "more than 1000 revisions, of which only 1000 are read (its own players' first)";
    struct Case
    {
        const char* what;
        int others;
        bool longKey;
        int written;      // revisions in the file saved after the start
        const char* said; // empty when taken whole
    };
    const Case cases[] = {
        {"at the bound", bound - 2, false, bound, ""},
        {"one past it", bound - 1, false, bound, tooMany},
        {"twenty times the bound", 20 * bound, false, bound, tooMany},
        {"one under a name too long", 0, true, 2, "1 revision(s) under a name longer than 768 bytes"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(savedDataFolder());
        std::filesystem::create_directories(savedDataFolder());
        writePlayersFile(file(c.others, c.longKey), false);
        const std::string original = readWhole(playersPath());
        const bool whole = std::string(c.said).empty();
        m_log.clear();
        PlayerManager& manager = load();
        EXPECT_EQ(describe(), "Ann:7[],Bob:2[]*") << c.what;
        EXPECT_EQ(manager.getRevision("Ann"), 7) << c.what;
        EXPECT_EQ(manager.getRevision("Bob"), 9) << c.what;
        if (!whole) {
            EXPECT_NE(m_log.find(c.said), std::string::npos) << c.what << m_log;
        }
        EXPECT_EQ(m_log.find("not taken whole") == std::string::npos, whole) << c.what << m_log;
        EXPECT_LT(m_log.size(), 4096u) << c.what;
        ASSERT_TRUE(manager.save()) << c.what << m_log;
        run(playersFileText().c_str());
        EXPECT_EQ(eval("count(playerManager.revisions)").toNumber(), c.written) << c.what;
        EXPECT_TRUE(eval("playerManager.revisions.Ann == 7 and playerManager.revisions.Bob == 2").toBool())
            << c.what;
        run("playerManager = nil");
        std::vector<std::string> copies;
        for (const std::string& copy : copiesOfPlayersFile())
            copies.push_back(readWhole(copy));
        EXPECT_EQ(copies, whole ? std::vector<std::string>{} : std::vector<std::string>{original}) << c.what;
        m_log.clear();
        load();
        EXPECT_EQ(m_log.find("not taken whole"), std::string::npos) << c.what << m_log;
    }

    // A new player at the bound: a save drops another's revision rather than write more than
    // a start takes, and says so.
    std::filesystem::remove_all(savedDataFolder());
    std::filesystem::create_directories(savedDataFolder());
    writePlayersFile(file(bound - 2, false), false);
    PlayerManager& manager = load();
    manager.insertPlayer(std::make_shared<TestPlayer>("Cy"), 2);
    m_log.clear();
    ASSERT_TRUE(manager.save());
    EXPECT_NE(m_log.find("1 revision(s) are not saved: more than 1000 (the players' own are kept)"),
              std::string::npos)
        << m_log;
    run(playersFileText().c_str());
    EXPECT_EQ(eval("count(playerManager.revisions)").toNumber(), bound);
    EXPECT_TRUE(eval("playerManager.revisions.Ann == 7 and playerManager.revisions.Bob == 2 and "
                     "playerManager.revisions.Cy == 1")
                    .toBool());
    run("playerManager = nil count = nil");
    m_log.clear();
    load();
    EXPECT_EQ(describe(), "Ann:7[],Bob:2[]*,Cy:1[]");
    EXPECT_EQ(m_log, "");
}

// A profile whose own record the players file cannot hold (too large alone, or with the
// others) is left out of the save, alone: the largest goes first, the current player last.
// The first save that leaves it out says so and keeps the file there aside (which holds the
// profile's last record); later saves say nothing more and keep no other copy.
TEST_F(PlayerManagerTest, AProfileTheFileCannotHoldIsLeftOutAndTheOthersAreSaved)
{
    const std::string large(5u << 20, 'x');
    struct Case
    {
        const char* what;
        std::vector<int> large; // 5 MiB checkpoints of Ann (current), Bob and Cy
        const char* written;
        const char* said;
    };
    const Case cases[] = {
        {"one too large alone",
         {0, 4, 0},
         "Ann*,Cy",
         "profile \"Bob\" is left out of the save: its record alone would make the file larger than a saved "
         "table can be read back (16777216 bytes); the other profiles are saved, and the file there is kept "
         "aside"},
        {"too large together: the largest goes",
         {1, 2, 1},
         "Ann*,Cy",
         "profile \"Bob\" is left out of the save: with the other profiles the file would be larger than a "
         "saved table can be read back"},
        {"the current player goes last", {2, 1, 1}, "Ann*,Cy", "profile \"Bob\" is left out of the save"},
    };
    const auto names = [this] {
        std::string out;
        for (const auto& player : m_manager->getPlayers())
            out += (out.empty() ? "" : ",") + player->getName().bytes() +
                   (player == m_manager->getCurrentPlayer() ? "*" : "");
        return out;
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(savedDataFolder());
        std::filesystem::create_directories(savedDataFolder());
        writePlayersFile(playersChunk({{"Ann"}, {"Bob"}, {"Cy"}}, "Ann"));
        PlayerManager& manager = load();
        // Selecting the file's current player saved it.
        const std::string original = readWhole(playersPath());
        ASSERT_EQ(names(), "Ann*,Bob,Cy") << c.what;
        for (int i = 0; i < 3; ++i)
            for (int n = 0; n < c.large[i]; ++n)
                manager.getPlayers()[i]->addCheckpointReached(large);
        asTest(manager.getPlayers()[0]).stars = 4321;
        for (int save = 0; save < 2; ++save) {
            m_log.clear();
            ASSERT_TRUE(manager.save()) << c.what << save << m_log;
            EXPECT_EQ(m_log.find(c.said) != std::string::npos, save == 0) << c.what << save << m_log;
            EXPECT_EQ(m_log.find("not saved"), std::string::npos) << c.what << save << m_log;
            const std::vector<std::string> copies = copiesOfPlayersFile();
            ASSERT_EQ(copies.size(), 1u) << c.what << save;
            EXPECT_TRUE(readWhole(copies[0]) == original) << c.what << save;
        }
        load();
        EXPECT_EQ(names(), c.written) << c.what;
        EXPECT_EQ(asTest(m_manager->getCurrentPlayer()).stars, 4321) << c.what;
    }
}

// A profile whose name is longer than a start takes (a script can give one) is left out of the
// save, said once; the next start takes the others whole, saying nothing and keeping no copy. A
// name at the bound is saved and read back.
TEST_F(PlayerManagerTest, AProfileNamedPastTheTextBoundIsLeftOutOfTheSave)
{
    const std::size_t bound = SavedFields::kMaxTextBytes;
    for (const std::size_t length : {bound, bound + 1}) {
        SCOPED_TRACE(length);
        std::filesystem::remove_all(savedDataFolder());
        std::filesystem::create_directories(savedDataFolder());
        writePlayersFile(playersChunk({{"Ada", 3}}, "Ada"));
        PlayerManager& manager = load();
        const std::string name(length, 'n');
        manager.insertPlayer(std::make_shared<TestPlayer>(name), 0);
        asTest(manager.getPlayers()[1]).stars = 4321;
        m_log.clear();
        ASSERT_TRUE(manager.save()) << m_log;
        ASSERT_TRUE(manager.save()) << m_log;
        const std::string leftOut = "is left out of the save: its name is longer than 256 bytes";
        const std::size_t said = m_log.find(leftOut);
        EXPECT_EQ(said != std::string::npos, length > bound) << m_log;
        EXPECT_EQ(m_log.find(leftOut, said + 1), std::string::npos) << m_log;
        const std::size_t copies = copiesOfPlayersFile().size();
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            load();
            EXPECT_EQ(describe(), length > bound ? "Ada:3[]*" : name + ":1[],Ada:3[]*") << start;
            EXPECT_EQ(asTest(m_manager->getPlayers().back()).stars, 4321) << start;
            EXPECT_EQ(m_log, "") << start;
            ASSERT_TRUE(m_manager->save()) << start;
            EXPECT_EQ(copiesOfPlayersFile().size(), copies) << start;
        }
    }
}

// "[1.5] = 1, [2.5] = 1, ...": count number keys outside a list.
std::string looseNumberKeys(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "[" + std::to_string(i) + ".5] = 1, ";
    return text;
}

// A list with a hole in a field the game does not know is written back as it was read, nil in
// the hole, and costs nothing of the file's bound on number keys outside a list: the profiles
// and every unknown field of the file stay over start after start, and nothing is kept aside.
TEST_F(PlayerManagerTest, AListWithAHoleInAnUnknownFieldIsWrittenBackAsRead)
{
    std::string x = "{ ";
    for (int i = 1; i <= 6001; ++i)
        x += i == 1001 ? "nil, " : "1, ";
    x += "}";
    writePlayersFile("playerManager = { version = '1', currentPlayer = 'Ada', revisions = { Ada = 3, Bob = 1 },"
                     " own = \"the file's\", players = {"
                     " { class = 'TestPlayer', _name = 'Ada', _rev = 3, stars = 4321, keep = 'me', x = " + x + " },"
                     " { class = 'TestPlayer', _name = 'Bob', _rev = 1, note = \"Bob's own note\" } } }\n");
    // Two starts, each ended by the save at quit.
    for (int start = 0; start < 2; ++start) {
        m_log.clear();
        PlayerManager& manager = load();
        EXPECT_EQ(describe(), "Ada:3[]*,Bob:1[]") << start;
        EXPECT_EQ(asTest(manager.getPlayers()[0]).stars, 4321) << start;
        ASSERT_TRUE(manager.save()) << start << m_log.substr(0, 2000);
        EXPECT_EQ(m_log, "") << start;
        const std::string text = playersFileText();
        EXPECT_EQ(text.find("[1002]"), std::string::npos) << start;
        run(("ada = nil bob = nil " + text + " ada = playerManager.players[1] bob = playerManager.players[2]").c_str());
        EXPECT_TRUE(eval("ada.keep == 'me' and bob.note == \"Bob's own note\" and playerManager.own == \"the file's\"")
                        .toBool())
            << start;
        EXPECT_TRUE(eval("(function() local n = 0 for k, v in pairs(ada.x) do if v ~= 1 or k % 1 ~= 0 or k < 1 or "
                         "k > 6001 or k == 1001 then return false end n = n + 1 end return n == 6000 end)()")
                        .toBool())
            << start;
        run("ada = nil bob = nil playerManager = nil");
    }
    EXPECT_TRUE(copiesOfPlayersFile().empty());
}

// A field the save cannot write back with the profiles and the fields before it (a delivered
// copy's, past the bound on number keys outside a list together with the file's; a list whose
// holes are too many to write as nils) is dropped alone, logged, and the file kept aside once
// when that loses any of it: the profiles and every other unknown field stay, and the next start
// takes what was written.
TEST_F(PlayerManagerTest, AnUnknownFieldTheSaveCannotWriteBackIsDroppedAlone)
{
    std::string holes = "{ ";
    for (int i = 1; i <= 9097; ++i)
        holes += i <= 5000 ? "nil, " : "1, ";
    holes += "}";
    struct Case
    {
        const char* what;
        std::string ada;       // Ada's unknown fields
        std::string delivered; // a copy of the players file merged before the save, if any
        const char* kept;      // true of the file written
        const char* dropped;   // the field said to be dropped
        const char* why;       // and why
        bool keptAside;        // whether the original is lost otherwise
    };
    const Case cases[] = {
        {"a delivered copy's field past the bound with the file's", "x = { " + looseNumberKeys(3000) + "}",
         "playerManager = { version = '1', players = { { class = 'TestPlayer', _name = 'Bob', _rev = 1, y = { " +
             looseNumberKeys(3000) + "} } } }",
         "ada.x[3000.5] == 1 and bob.y == nil", "profile \"Bob\": y",
         "the table would hold more than 4096 number keys outside a list beside the record and the fields kept "
         "before it (more than the next start reads); it is dropped",
         false},
        {"a list with more holes than entries", "x = " + holes, "", "ada.x == nil", "profile \"Ada\": x",
         "the table would not be read back (refused: more than 4096 number keys outside a list); it is dropped alone",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(savedDataFolder());
        std::filesystem::create_directories(savedDataFolder());
        writePlayersFile("playerManager = { version = '1', currentPlayer = 'Ada', revisions = { Ada = 3, Bob = 1 },"
                         " own = \"the file's\", players = {"
                         " { class = 'TestPlayer', _name = 'Ada', _rev = 3, stars = 4321, keep = 'me', " +
                         c.ada + " },"
                         " { class = 'TestPlayer', _name = 'Bob', _rev = 1, note = \"Bob's own note\" } } }\n");
        const std::string original = readWhole(playersPath());
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            PlayerManager& manager = load();
            if (start == 0 && !c.delivered.empty())
                manager.mergeFileContent(c.delivered);
            ASSERT_TRUE(manager.save()) << start << m_log.substr(0, 2000);
            EXPECT_EQ(describe(), "Ada:3[]*,Bob:1[]") << start;
            EXPECT_EQ(m_log.find(playersPath() + " with " + c.dropped + ", a field the game does not know, " + c.why +
                                 ", and the file is kept aside before the save") != std::string::npos,
                      start == 0)
                << start << m_log.substr(0, 2000);
            if (start == 1) {
                EXPECT_EQ(m_log, "");
            }
            run(("ada = nil bob = nil " + playersFileText() +
                 " ada = playerManager.players[1] bob = playerManager.players[2]")
                    .c_str());
            EXPECT_TRUE(eval(c.kept).toBool()) << start;
            EXPECT_TRUE(eval("ada.keep == 'me' and ada.stars == 4321 and bob.note == \"Bob's own note\" and "
                             "playerManager.own == \"the file's\"")
                            .toBool())
                << start;
            run("ada = nil bob = nil playerManager = nil");
        }
        // What the file held is what was written, but for what a copy brought: nothing to keep.
        const std::vector<std::string> copies = copiesOfPlayersFile();
        ASSERT_EQ(copies.size(), c.keptAside ? 1u : 0u);
        if (c.keptAside) {
            EXPECT_TRUE(readWhole(copies[0]) == original);
        }
    }
}

// The profiles of one delivered copy share one bound on the fields the game does not know, as a
// file's do: of two with 600 bytes each under a bound of 1000, the second's field is dropped
// (logged), and the first's is written with the profiles.
TEST_F(PlayerManagerTest, TheProfilesOfADeliveredCopyShareTheBoundOnUnknownFields)
{
    const testing::ScopedUnknownFieldsBound bound(1000);
    writePlayersFile(playersChunk({{"Ada"}}, "Ada"));
    PlayerManager& manager = load();
    m_log.clear();
    manager.mergeFileContent("playerManager = { version = '1', players = {"
                             " { class = 'TestPlayer', _name = 'Bob', _rev = 1, b = '" + std::string(598, 'b') + "' },"
                             " { class = 'TestPlayer', _name = 'Cy', _rev = 1, c = '" + std::string(598, 'c') + "' } } }");
    EXPECT_EQ(describe(), "Ada:1[]*,Bob:1[],Cy:1[]");
    EXPECT_NE(m_log.find("profile \"Cy\": c = \"cccccccccc"), std::string::npos) << m_log;
    EXPECT_NE(m_log.find("is unknown and would take more than what is left of the 1000 bytes a file keeps of such "
                         "fields, so it cannot be kept; it is dropped"),
              std::string::npos)
        << m_log;
    run(("bob = nil cy = nil " + playersFileText() +
         " bob = playerManager.players[2] cy = playerManager.players[3]")
            .c_str());
    EXPECT_TRUE(eval("#bob.b == 598 and cy._name == 'Cy' and cy.c == nil").toBool()) << playersFileText();
    run("bob = nil cy = nil playerManager = nil");
}

// The save writes the one table the game reads: other names the file assigns beside it (a tool's,
// a newer version's) would go without a word. They are logged at the start and the original kept
// aside once; a last return of the table is no other name.
TEST_F(PlayerManagerTest, OtherNamesAtTheFilesTopLevelAreLoggedAndTheFileKeptAside)
{
    struct Case
    {
        const char* what;
        const char* after; // what follows the players table in the file
        const char* said;  // null when nothing is
    };
    const Case cases[] = {
        {"a table", "other = { 1, 2, 3 }", "names at its top level that the game does not use (other)"},
        {"several", "b = 2 a = 'one' c = { x = 1 }", "names at its top level that the game does not use (a, b and c)"},
        {"a name set to nil", "other = nil", nullptr},
        {"a return of the table", "return playerManager", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(savedDataFolder());
        std::filesystem::create_directories(savedDataFolder());
        writePlayersFile(playersChunk({{"Ada", 3}}, "Ada") + c.after + "\n", false);
        const std::string original = readWhole(playersPath());
        for (int start = 0; start < 2; ++start) {
            m_log.clear();
            PlayerManager& manager = load();
            EXPECT_EQ(describe(), "Ada:3[]*") << start;
            if (start == 0 && c.said != nullptr)
                EXPECT_NE(m_log.find(playersPath() + " not taken whole: " + c.said +
                                     "; the file is moved aside before the next save"),
                          std::string::npos)
                    << m_log;
            else
                EXPECT_EQ(m_log, "") << start;
            ASSERT_TRUE(manager.save()) << start << m_log;
        }
        const std::vector<std::string> copies = copiesOfPlayersFile();
        ASSERT_EQ(copies.size(), c.said != nullptr ? 1u : 0u);
        if (!copies.empty()) {
            EXPECT_EQ(readWhole(copies[0]), original);
        }
    }
}

// Ada's file with 500 fields the game does not know, five of them lists no record can take back
// (see fiveHundredFieldsWithFiveUnwritableLists), beside Bob's note: over two starts the five go,
// each said alone, and Ada's 4321, Bob's note and the 495 other fields stay; the file read is
// kept aside once.
TEST_F(PlayerManagerTest, OnlyTheFieldsNoRecordCanTakeBackGoHoweverManyTheFileHolds)
{
    writePlayersFile("playerManager = { version = '1', currentPlayer = 'Ada', revisions = { Ada = 3, Bob = 1 },"
                     " players = { { class = 'TestPlayer', _name = 'Ada', _rev = 3, stars = 4321, " +
                         testing::fiveHundredFieldsWithFiveUnwritableLists() +
                         " }, { class = 'TestPlayer', _name = 'Bob', _rev = 1, note = \"Bob's own note\" } } }\n",
                     false);
    const std::string original = readWhole(playersPath());
    for (int start = 0; start < 2; ++start) {
        m_log.clear();
        PlayerManager& manager = load();
        ASSERT_EQ(describe(), "Ada:3[]*,Bob:1[]") << start << m_log.substr(0, 2000);
        EXPECT_EQ(asTest(manager.findPlayer("Ada")).stars, 4321) << start;
        ASSERT_TRUE(manager.save()) << start << m_log.substr(0, 2000);
        if (start == 0) {
            for (const char* name : testing::kFiveUnwritableLists)
                EXPECT_NE(m_log.find(playersPath() + " with profile \"Ada\": " + name +
                                     ", a field the game does not know, the table would not be read back (refused: "
                                     "more than 4096 number keys outside a list); it is dropped alone, and the file "
                                     "is kept aside before the save\n"),
                          std::string::npos)
                    << name << m_log.substr(0, 3000);
            std::size_t dropped = 0;
            for (std::size_t at = m_log.find("dropped"); at != std::string::npos; at = m_log.find("dropped", at + 1))
                ++dropped;
            EXPECT_EQ(dropped, 5u) << m_log.substr(0, 3000);
        } else {
            EXPECT_EQ(m_log, "");
        }
        run(("ada = nil bob = nil " + playersFileText() +
             " ada = playerManager.players[1] bob = playerManager.players[2]")
                .c_str());
        EXPECT_TRUE(eval("ada.stars == 4321 and bob.note == \"Bob's own note\"").toBool()) << start;
        EXPECT_EQ(eval("(function() local n = 0 for k, v in pairs(ada) do if k:match('^a%d%d%d$') then "
                       "if v ~= k then return -1 end n = n + 1 end end return n end)()")
                      .toNumber(),
                  495)
            << start;
        run("ada = nil bob = nil playerManager = nil");
    }
    const std::vector<std::string> copies = copiesOfPlayersFile();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(readWhole(copies[0]) == original);
}

// 100 profiles of 449 fields { nil, nil, 1 } (a list with a few holes, written back as one), 50
// sparse fields (a list of ten holes and a value, written back with a number key outside a list)
// and a note: of the sparse fields, as many as the file holds stay (4096), the first in the order
// they were read, and only such fields go, said on one line; every list, note and profile stays.
TEST_F(PlayerManagerTest, FieldsPastTheNumberKeysTogetherGoAndNoOtherField)
{
    std::string players;
    for (int p = 0; p < 100; ++p) {
        const std::string name = (p < 10 ? "P0" : "P") + std::to_string(p);
        players += "{ class = 'TestPlayer', _name = '" + name + "', _rev = 1, note = '" + name + "'";
        for (int i = 0; i < 499; ++i) {
            char field[8];
            if (i < 449)
                std::snprintf(field, sizeof field, "b%03d", i);
            else
                std::snprintf(field, sizeof field, "s%02d", i - 449);
            players += std::string(", ") + field +
                       (i < 449 ? " = { nil, nil, 1 }" : " = { nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, 1 }");
        }
        players += " },\n";
    }
    writePlayersFile("playerManager = { version = '1', currentPlayer = 'P00', players = {\n" + players + "} }\n",
                     false);
    for (int start = 0; start < 2; ++start) {
        m_log.clear();
        PlayerManager& manager = load();
        ASSERT_EQ(manager.getPlayers().size(), 100) << start << m_log.substr(0, 2000);
        ASSERT_TRUE(manager.save()) << start << m_log.substr(0, 2000);
        if (start == 0) {
            EXPECT_NE(m_log.find(playersPath() + " with profile \"P81\": s46, profile \"P81\": s47, profile "
                                                 "\"P81\": s48, profile \"P81\": s49, profile \"P82\": s00 and "
                                                 "899 more, fields the game does not know, the table would hold "
                                                 "more than 4096 number keys outside a list beside the record and "
                                                 "the fields kept before them (more than the next start reads); "
                                                 "they are dropped, "
                                                 "and the file is kept aside before the save\n"),
                      std::string::npos)
                << m_log.substr(0, 3000);
            EXPECT_EQ(m_log.find("dropped"), m_log.rfind("dropped")) << m_log.substr(0, 3000);
        } else {
            EXPECT_EQ(m_log, "");
        }
        run(("playerManager = nil " + playersFileText()).c_str());
        EXPECT_TRUE(eval("(function() local lists, sparse, notes = 0, 0, 0 "
                         "for i, p in ipairs(playerManager.players) do "
                         "if p.note == p._name then notes = notes + 1 end for k, v in pairs(p) do "
                         "if k:match('^b%d%d%d$') then if v[3] ~= 1 or #v ~= 3 or next(v, next(v)) then return false end "
                         "lists = lists + 1 end "
                         "if k:match('^s%d%d$') then if v[11] ~= 1 or next(v, next(v)) then return false end "
                         "sparse = sparse + 1 end "
                         "end end return lists == 44900 and sparse == 4096 and notes == 100 and "
                         "playerManager.players[82].s45 ~= nil and playerManager.players[82].s46 == nil end)()")
                        .toBool())
            << start;
        run("playerManager = nil");
    }
}

} // namespace
} // namespace Ovra
