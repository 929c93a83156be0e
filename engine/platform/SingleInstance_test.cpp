// One running copy per game id; a second start hands its command line over and ends.
#include "platform/SingleInstance.h"

#include "core/DebugLog.h"
#include "platform/FileSizeLimit.h"
#include "testing/FakeClock.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SingleInstanceTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <ios>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Ovra;

namespace {

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ovra-instance-XXXXXX";
        m_folder = mkdtemp(pattern);
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string(m_folder));
        // The running instances of this process also look at their sockets between a second
        // start's looks for the answer, as a game's frames do.
        SingleInstanceGuard::setWhileAwaitingAnswer([this] {
            for (SingleInstanceGuard* running : m_answering)
                running->poll({});
        });
    }
    void TearDown() override
    {
        SingleInstanceGuard::setWhileAwaitingAnswer({});
        SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
        std::filesystem::remove_all(m_folder);
    }
    // A saves folder of its own inside the test's folder.
    std::string makeSavesFolder(const std::string& name)
    {
        const std::string folder = m_folder + "/" + name;
        std::filesystem::create_directory(folder);
        return folder;
    }
    // A socket file nobody listens at, as a crashed run leaves it.
    static void leaveStaleSocket(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    std::vector<std::string> received(SingleInstanceGuard& guard)
    {
        std::vector<std::string> lines;
        guard.poll([&](const utf8string& line) { lines.push_back(line.bytes()); });
        return lines;
    }
    // The guard answers the second starts of this process, as a running game does each frame.
    SingleInstanceGuard& answering(SingleInstanceGuard& guard)
    {
        m_answering.push_back(&guard);
        return guard;
    }
    std::string m_folder;
    std::vector<SingleInstanceGuard*> m_answering;
};

// What holds a saves folder's lock and listens at the socket its game binds without being the
// game: it never answers unless a test answers for it (a process the game left holding both).
class StandInHolder
{
public:
    StandInHolder(const std::string& runtimeFolder, const std::string& saves)
    {
        // The game's socket name, taken from a guard of those saves.
        {
            SingleInstanceGuard game;
            if (game.checkOtherInstance("Cuvola", "first", saves))
                return;
            for (const auto& entry : std::filesystem::directory_iterator(runtimeFolder))
                if (entry.path().extension() == ".sock")
                    m_socketPath = entry.path().string();
        }
        m_lock = open(saves.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_socketPath.empty() || m_lock < 0 || flock(m_lock, LOCK_EX | LOCK_NB) != 0)
            return;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (m_socketPath.size() >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, m_socketPath.c_str(), m_socketPath.size() + 1);
        const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener, 4) == 0)
            m_listener = listener;
        else if (listener >= 0)
            close(listener);
    }
    ~StandInHolder()
    {
        if (m_listener >= 0) {
            close(m_listener);
            unlink(m_socketPath.c_str());
        }
        if (m_lock >= 0)
            close(m_lock);
    }
    StandInHolder(const StandInHolder&) = delete;
    StandInHolder& operator=(const StandInHolder&) = delete;

    // Whether it holds the lock and listens.
    bool holds() const { return m_listener >= 0; }
    int listener() const { return m_listener; }

private:
    std::string m_socketPath;
    int m_lock = -1;
    int m_listener = -1;
};

} // namespace

TEST_F(SingleInstanceTest, SecondProcessHandsItsCommandLineToTheFirst)
{
    SingleInstanceGuard first;
    ASSERT_FALSE(first.checkOtherInstance("Cuvola", "cuvola"));
    ASSERT_TRUE(first.holdsGuard());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstanceGuard second;
        const bool other = second.checkOtherInstance("Cuvola", "cuvola --shift 3");
        _exit(other && second.handedOver() ? 0 : 1);
    }
    // The first answers as a running game does, a look each frame, while the second waits; a
    // second start still there after half a minute, far past a loaded machine's delay, waits
    // for ever.
    int status = 0;
    pid_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        first.poll({});
        usleep(5000);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_EQ(ended, child) << "the second start never ended";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second start did not hear the first take its line";
    EXPECT_EQ(received(first), std::vector<std::string>{"cuvola --shift 3"});
    EXPECT_TRUE(received(first).empty());
}

TEST_F(SingleInstanceTest, SlowAndSilentPeersNeverHoldUpAPoll)
{
    Testing::FakeClock clock;
    SingleInstanceGuard guard;
    guard.setClock(clock);
    ASSERT_FALSE(guard.checkOtherInstance("Cuvola", ""));
    const int silent = Ovra::testing::connectToInstance(m_folder, "Cuvola");
    const int slow = Ovra::testing::connectToInstance(m_folder, "Cuvola");
    ASSERT_GE(silent, 0);
    ASSERT_GE(slow, 0);

    // One byte per poll, 100 ms apart: the line builds up over the polls, each of which
    // returns with what is there; the silent peer is dropped, unheard, after a second.
    const std::string line = "cuvola --shift 3";
    for (std::size_t i = 0; i < line.size(); ++i) {
        ASSERT_EQ(send(slow, &line[i], 1, MSG_NOSIGNAL), 1);
        clock.advance(100);
        EXPECT_TRUE(received(guard).empty()) << i;
        const bool silentDropped = i >= 10;
        EXPECT_EQ(guard.getPeerCount(), silentDropped ? 1u : 2u) << i;
        EXPECT_EQ(Ovra::testing::peerHasClosed(silent), silentDropped) << i;
    }
    close(slow);
    EXPECT_EQ(received(guard), std::vector<std::string>{line});
    EXPECT_EQ(guard.getPeerCount(), 0u);
    close(silent);
}

TEST_F(SingleInstanceTest, ALineIsCutAtItsCapAndTheSenderDropped)
{
    SingleInstanceGuard guard;
    ASSERT_FALSE(guard.checkOtherInstance("Cuvola", ""));
    const int peer = Ovra::testing::connectToInstance(m_folder, "Cuvola");
    ASSERT_GE(peer, 0);
    const std::string bytes(64 * 1024 + 100, 'a');
    ASSERT_EQ(send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    const std::vector<std::string> lines = received(guard);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], bytes.substr(0, 64 * 1024));
    char answer = 0;
    EXPECT_EQ(recv(peer, &answer, 1, MSG_DONTWAIT), 1) << "the line taken is answered";
    EXPECT_TRUE(Ovra::testing::peerHasClosed(peer));
    close(peer);
}

// A second start ends having handed its line over only when the running game says it took it:
// a holder that listens and never answers (a process the game left its lock and socket to) and
// a holder of the lock alone (a process the game left behind) are told apart from a running
// game, by a wait bounded on the clock.
TEST_F(SingleInstanceTest, ASecondStartHandsOverOnlyToAHolderThatAnswers)
{
    enum Holder
    {
        Answers,
        NeverAnswers,
        LockAlone,
    };
    struct Case
    {
        const char* what;
        Holder holder;
        SingleInstanceGuard::Handover handover;
    };
    const Case cases[] = {
        {"a running game", Answers, SingleInstanceGuard::Handover::Delivered},
        {"a holder that never answers", NeverAnswers, SingleInstanceGuard::Handover::Unanswered},
        {"a holder of the lock alone", LockAlone, SingleInstanceGuard::Handover::Unreached},
    };
    for (const Case& c : cases) {
        const std::string saves = makeSavesFolder(c.what);
        std::optional<StandInHolder> standIn;
        if (c.holder == NeverAnswers) {
            standIn.emplace(m_folder, saves);
            ASSERT_TRUE(standIn->holds()) << c.what;
        }
        SingleInstanceGuard first;
        if (c.holder != NeverAnswers) {
            ASSERT_FALSE(first.checkOtherInstance("Cuvola", "first", saves)) << c.what;
        }
        int lockAlone = -1;
        if (c.holder == LockAlone) {
            first.release();
            lockAlone = open(saves.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_EQ(flock(lockAlone, LOCK_EX | LOCK_NB), 0) << c.what;
        }
        m_answering.clear();
        if (c.holder == Answers)
            m_answering.push_back(&first);
        Testing::FakeClock clock;
        int looks = 0;
        SingleInstanceGuard::setWhileAwaitingAnswer([&] {
            // A wait gone far past its bound is ended here, by the holder answering after all or
            // the stand-in hanging up, so that it fails with this line instead of holding the
            // program: 20 looks are 10 s.
            if (++looks == 20) {
                ADD_FAILURE() << c.what << ": the second start still waited for an answer 10 s on";
                m_answering.assign(1, &first);
                standIn.reset(); // hangs up
            }
            for (SingleInstanceGuard* running : m_answering)
                running->poll({});
            clock.advance(500);
        });
        SingleInstanceGuard second;
        second.setClock(clock);
        EXPECT_TRUE(second.checkOtherInstance("Cuvola", "cuvola again", saves)) << c.what;
        EXPECT_EQ(second.getHandover(), c.handover) << c.what;
        EXPECT_EQ(second.handedOver(), c.holder == Answers) << c.what;
        // Three seconds by the clock, at most one look past them.
        EXPECT_LE(looks, 7) << c.what;
        if (c.holder == Answers) {
            EXPECT_EQ(received(first), std::vector<std::string>{"cuvola again"}) << c.what;
        }
        if (lockAlone >= 0)
            close(lockAlone);
    }
    m_answering.clear();
}

// The running game's answer is the one byte it sends for a line it took, within three seconds
// by the clock: a holder of the lock and the socket that answers anything else, hangs up, or
// answers too late is not the game, and the second start does not take its line as delivered.
// Each look moves the clock on by 250 ms.
TEST_F(SingleInstanceTest, OnlyTheGamesAnswerWithinThreeSecondsIsAHandover)
{
    struct Case
    {
        const char* what;
        uint64_t answerAtMs; // after the second start began to wait
        std::string answer;  // empty: hangs up
        SingleInstanceGuard::Handover handover;
    };
    const Case cases[] = {
        {"the game's answer at once", 250, "T", SingleInstanceGuard::Handover::Delivered},
        {"the game's answer just within the wait", 2750, "T", SingleInstanceGuard::Handover::Delivered},
        {"the game's answer after the wait", 3250, "T", SingleInstanceGuard::Handover::Unanswered},
        {"another letter", 250, "X", SingleInstanceGuard::Handover::Unanswered},
        {"a line feed", 250, "\n", SingleInstanceGuard::Handover::Unanswered},
        {"a zero byte", 250, std::string(1, '\0'), SingleInstanceGuard::Handover::Unanswered},
        {"a hang-up", 250, "", SingleInstanceGuard::Handover::Unanswered},
    };
    for (const Case& c : cases) {
        const std::string saves = makeSavesFolder(c.what);
        // The lock and the game's socket, held by the test.
        const StandInHolder holder(m_folder, saves);
        ASSERT_TRUE(holder.holds()) << c.what;
        const int listener = holder.listener();

        Testing::FakeClock clock;
        const uint64_t start = clock.current();
        int peer = -1;
        bool answered = false;
        SingleInstanceGuard::setWhileAwaitingAnswer([&] {
            clock.advance(250);
            if (peer < 0)
                peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0 || answered || clock.current() - start < c.answerAtMs)
                return;
            answered = true;
            if (c.answer.empty())
                shutdown(peer, SHUT_RDWR);
            else
                ASSERT_EQ(send(peer, c.answer.data(), c.answer.size(), MSG_NOSIGNAL), 1) << c.what;
        });
        SingleInstanceGuard second;
        second.setClock(clock);
        EXPECT_TRUE(second.checkOtherInstance("Cuvola", "cuvola again", saves)) << c.what;
        EXPECT_EQ(second.getHandover(), c.handover) << c.what;
        // A wrong answer or a hang-up ends the wait at once; silence, after three seconds.
        if (c.answerAtMs > 3000) {
            EXPECT_GE(clock.current() - start, 3000u) << c.what << ": gave up early";
            EXPECT_LE(clock.current() - start, 3250u) << c.what << ": waited past three seconds";
        }
        SingleInstanceGuard::setWhileAwaitingAnswer({});
        if (peer >= 0)
            close(peer);
    }
}

// A running game is answered for while it does anything else (still loading on a slow
// machine, a long frame): the second start, here on a thread of its own, hears its line was
// taken while the game's thread waits for it to end and never looks at its socket; the game
// gets the line when it looks next.
TEST_F(SingleInstanceTest, ASecondStartIsAnsweredWhileTheRunningGameIsBusy)
{
    const std::string saves = makeSavesFolder("saves");
    SingleInstanceGuard::setWhileAwaitingAnswer({});
    SingleInstanceGuard first;
    ASSERT_FALSE(first.checkOtherInstance("Cuvola", "first", saves));
    SingleInstanceGuard::Handover handover = SingleInstanceGuard::Handover::Unreached;
    bool met = false;
    // Its wait is bounded by the steady clock: it ends, answered or not.
    std::thread second([&] {
        SingleInstanceGuard guard;
        met = guard.checkOtherInstance("Cuvola", "cuvola --busy", saves);
        handover = guard.getHandover();
    });
    second.join();
    EXPECT_TRUE(met);
    EXPECT_EQ(handover, SingleInstanceGuard::Handover::Delivered)
        << "handover " << static_cast<int>(handover) << ": the game did not answer while busy";
    EXPECT_EQ(received(first), std::vector<std::string>{"cuvola --busy"});
    EXPECT_EQ(first.getPeerCount(), 0u);
}

// A runtime folder deep enough that its socket's path passes the 107 bytes a socket's address
// holds (one in a long TMPDIR): the first start still listens, and a second start hands over.
TEST_F(SingleInstanceTest, ARuntimeFolderPastASocketPathsLengthStillHandsOver)
{
    const std::string deep = m_folder + "/" + std::string(100, 'd');
    ASSERT_TRUE(std::filesystem::create_directory(deep));
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(deep));
    SingleInstanceGuard first;
    ASSERT_FALSE(answering(first).checkOtherInstance("Cuvola", "cuvola"));
    SingleInstanceGuard second;
    EXPECT_TRUE(second.checkOtherInstance("Cuvola", "cuvola again"));
    EXPECT_TRUE(second.handedOver()) << "handover " << static_cast<int>(second.getHandover());
    EXPECT_EQ(received(first), std::vector<std::string>{"cuvola again"});
    m_answering.clear();
}

TEST_F(SingleInstanceTest, GuardIsPerGameIdAndFreedOnRelease)
{
    SingleInstanceGuard a;
    SingleInstanceGuard b;
    EXPECT_FALSE(answering(a).checkOtherInstance("One", ""));
    EXPECT_FALSE(b.checkOtherInstance("Two", ""));
    b.release();
    EXPECT_TRUE(b.checkOtherInstance("One", "x"));
    a.release();
    EXPECT_FALSE(b.checkOtherInstance("One", ""));
}

TEST_F(SingleInstanceTest, CopiesInOtherFoldersRunSideBySideAndASecondStartLearnsTheHolder)
{
    const std::string one = makeSavesFolder("one");
    const std::string two = makeSavesFolder("two");
    SingleInstanceGuard first;
    ASSERT_FALSE(answering(first).checkOtherInstance("Cuvola", "first", one));
    SingleInstanceGuard elsewhere;
    EXPECT_FALSE(elsewhere.checkOtherInstance("Cuvola", "", two)) << "another copy";
    EXPECT_TRUE(elsewhere.holdsGuard());
    EXPECT_NE(elsewhere.getLockPath(), first.getLockPath());

    SingleInstanceGuard second;
    EXPECT_TRUE(second.checkOtherInstance("Cuvola", "cuvola again", one));
    EXPECT_TRUE(second.handedOver());
    EXPECT_EQ(second.getLockPath(), first.getLockPath());
    EXPECT_EQ(second.getLockPath(), utf8string(one + "/Cuvola.lock")) << "the lock lives with the saves";
    EXPECT_EQ(second.getOtherProcessId(), getpid()) << "the holder writes its process id into the lock";
    EXPECT_EQ(received(first), std::vector<std::string>{"cuvola again"});
    EXPECT_TRUE(received(elsewhere).empty());
}

// The saves folder is moved away while a copy runs, and another copy holds a new folder at its
// path: it listens at the same socket name. The first copy's end leaves that socket alone, so a
// later start still reaches the copy that holds the saves at that path.
TEST_F(SingleInstanceTest, AnEndingCopyLeavesTheSocketOfTheNewHolderOfItsPath)
{
    const std::string saves = makeSavesFolder("saves");
    SingleInstanceGuard first;
    ASSERT_FALSE(first.checkOtherInstance("Cuvola", "first", saves));
    std::filesystem::rename(saves, saves + ".old");
    makeSavesFolder("saves");
    SingleInstanceGuard holder;
    ASSERT_FALSE(answering(holder).checkOtherInstance("Cuvola", "holder", saves));
    ASSERT_TRUE(holder.holdsGuard());
    first.release();

    SingleInstanceGuard later;
    EXPECT_TRUE(later.checkOtherInstance("Cuvola", "later", saves));
    EXPECT_TRUE(later.handedOver());
    EXPECT_EQ(received(holder), std::vector<std::string>{"later"});
}

// A copy started in another login session or a sandbox has a runtime folder of its own, and so
// cannot reach the running copy's socket; it shares the saves all the same, so it still meets
// the lock and must not run. Nor does it wait for an answer that cannot come.
TEST_F(SingleInstanceTest, ASecondStartWithAnotherRuntimeFolderMeetsTheLockWithTheSaves)
{
    const std::string saves = makeSavesFolder("saves");
    SingleInstanceGuard first;
    ASSERT_FALSE(first.checkOtherInstance("Cuvola", "first", saves));
    char pattern[] = "/tmp/ovra-instance-other-XXXXXX";
    const std::string otherRuntime = mkdtemp(pattern);
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(otherRuntime));
    // Nothing at the socket's name, then a socket nobody listens at (left by a crash).
    for (const bool staleSocket : {false, true}) {
        if (staleSocket)
            for (const auto& entry : std::filesystem::directory_iterator(m_folder))
                if (entry.path().extension() == ".sock")
                    leaveStaleSocket(otherRuntime + "/" + entry.path().filename().string());
        SingleInstanceGuard second;
        EXPECT_TRUE(second.checkOtherInstance("Cuvola", "cuvola again", saves)) << staleSocket;
        EXPECT_FALSE(second.handedOver()) << staleSocket;
        EXPECT_FALSE(second.holdsGuard()) << staleSocket;
        EXPECT_EQ(second.getLockPath(), first.getLockPath()) << staleSocket;
        EXPECT_EQ(second.getOtherProcessId(), getpid()) << staleSocket;
    }
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(m_folder));
    EXPECT_TRUE(received(first).empty());
    std::filesystem::remove_all(otherRuntime);
}

// The guard is held on the saves folder: nothing done to the lock file while the first copy
// runs lets a second one in beside it.
TEST_F(SingleInstanceTest, TheGuardHoldsWhateverBecomesOfTheLockFile)
{
    const std::string saves = makeSavesFolder("saves");
    const std::string lock = saves + "/Cuvola.lock";
    const std::string elsewhere = m_folder + "/elsewhere";
    std::ofstream(elsewhere) << "4242\n";
    struct Case
    {
        const char* what;
        void (*change)(const std::string& lock, const std::string& elsewhere);
    };
    const Case cases[] = {
        {"lock file deleted", [](const std::string& lock, const std::string&) { unlink(lock.c_str()); }},
        {"lock path is a directory",
         [](const std::string& lock, const std::string&) { mkdir(lock.c_str(), 0700); }},
        {"lock path is a link",
         [](const std::string& lock, const std::string& elsewhere) {
             symlink(elsewhere.c_str(), lock.c_str());
         }},
        {"lock file replaced by another",
         [](const std::string& lock, const std::string&) { std::ofstream(lock) << "1\n"; }},
    };
    SingleInstanceGuard first;
    ASSERT_FALSE(answering(first).checkOtherInstance("Cuvola", "first", saves));
    for (const Case& c : cases) {
        std::filesystem::remove_all(lock);
        c.change(lock, elsewhere);
        SingleInstanceGuard second;
        EXPECT_TRUE(second.checkOtherInstance("Cuvola", "cuvola again", saves)) << c.what;
        EXPECT_FALSE(second.holdsGuard()) << c.what;
        EXPECT_TRUE(second.handedOver()) << c.what;
        EXPECT_EQ(received(first), std::vector<std::string>{"cuvola again"}) << c.what;
    }
    std::filesystem::remove_all(lock);
    first.release();
    SingleInstanceGuard after;
    EXPECT_FALSE(after.checkOtherInstance("Cuvola", "", saves)) << "released with its holder";
    EXPECT_TRUE(after.holdsGuard());
}

// What stands at the lock file's name is never opened unless it is a regular file: a link is
// not followed (its target neither written nor read), a FIFO or a folder is left alone. The
// guard holds without the process id, and the log says why it is missing.
TEST_F(SingleInstanceTest, TheLockFileIsNeverOpenedThroughALinkNorWhenNoRegularFile)
{
    std::string log;
    setDebugLogSink([&](const utf8string& entry) { log += entry.bytes() + "\n"; });
    const std::string target = m_folder + "/target";
    struct Case
    {
        const char* what;
        void (*make)(const std::string& lock, const std::string& target);
        const char* cause;
    };
    const Case cases[] = {
        {"a link to a file",
         [](const std::string& lock, const std::string& target) { symlink(target.c_str(), lock.c_str()); },
         "Too many levels of symbolic links"},
        {"a link to a FIFO",
         [](const std::string& lock, const std::string& target) {
             const std::string fifo = target + ".fifo";
             mkfifo(fifo.c_str(), 0600);
             symlink(fifo.c_str(), lock.c_str());
         },
         "Too many levels of symbolic links"},
        {"a FIFO", [](const std::string& lock, const std::string&) { mkfifo(lock.c_str(), 0600); },
         "not a regular file"},
        {"a directory", [](const std::string& lock, const std::string&) { mkdir(lock.c_str(), 0700); },
         "Is a directory"},
    };
    for (const Case& c : cases) {
        const std::string saves = makeSavesFolder(std::string("saves ") + c.what);
        const std::string lock = saves + "/Cuvola.lock";
        std::ofstream(target) << "4242\n";
        c.make(lock, target);
        log.clear();
        SingleInstanceGuard first;
        m_answering = {&first};
        ASSERT_FALSE(first.checkOtherInstance("Cuvola", "first", saves)) << c.what;
        EXPECT_TRUE(first.holdsGuard()) << c.what;
        EXPECT_NE(log.find("cannot open the lock file " + lock + ": " + c.cause), std::string::npos)
            << c.what << "\n"
            << log;
        std::ifstream written(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "4242\n") << c.what;

        SingleInstanceGuard second;
        EXPECT_TRUE(second.checkOtherInstance("Cuvola", "", saves)) << c.what;
        EXPECT_EQ(second.getOtherProcessId(), 0) << c.what << ": read through the link";
    }
    m_answering.clear();
    setDebugLogSink(nullptr);
}

// A copy that holds only the lock file (an earlier version, or one on a file system that cannot
// lock a folder) runs all the same.
TEST_F(SingleInstanceTest, AHolderOfTheLockFileAloneIsMet)
{
    const std::string saves = makeSavesFolder("saves");
    const int held = open((saves + "/Cuvola.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(write(held, "4242\n", 5), 5);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    SingleInstanceGuard second;
    EXPECT_TRUE(second.checkOtherInstance("Cuvola", "", saves));
    EXPECT_EQ(second.getOtherProcessId(), 4242);
    close(held);
    SingleInstanceGuard after;
    EXPECT_FALSE(after.checkOtherInstance("Cuvola", "", saves));
    EXPECT_TRUE(after.holdsGuard());
}

// A saves folder that cannot be guarded is never passed silently: the check says so and why,
// and holds nothing. Without a saves folder there is nothing to guard.
TEST_F(SingleInstanceTest, AGuardThatCannotBeTakenSaysWhy)
{
    const std::string file = m_folder + "/file";
    std::ofstream(file) << "x";
    struct Case
    {
        std::string saves;
        std::string failure;
    };
    const Case cases[] = {
        {m_folder + "/missing", "cannot open " + m_folder + "/missing: No such file or directory"},
        {file, "cannot open " + file + ": Not a directory"},
    };
    for (const Case& c : cases) {
        SingleInstanceGuard guard;
        EXPECT_FALSE(guard.checkOtherInstance("Cuvola", "", c.saves)) << c.saves;
        EXPECT_FALSE(guard.holdsGuard()) << c.saves;
        EXPECT_EQ(guard.getGuardFailure(), utf8string(c.failure));
    }
    SingleInstanceGuard guard;
    EXPECT_FALSE(guard.checkOtherInstance("Cuvola", ""));
    EXPECT_TRUE(guard.getGuardFailure().empty());
}

// A process id that cannot be written (no space, a file size limit) is logged with its cause;
// the guard holds all the same.
TEST_F(SingleInstanceTest, AProcessIdNotWrittenIsLoggedWithItsCause)
{
    const std::string saves = makeSavesFolder("saves");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string log;
        setDebugLogSink([&](const utf8string& entry) { log += entry.bytes(); });
        ignoreFileSizeLimitSignal();
        const rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        SingleInstanceGuard guard;
        const bool other = guard.checkOtherInstance("Cuvola", "", saves);
        const bool said = log.find("cannot write the process id into the lock file " + saves +
                                   "/Cuvola.lock: File too large") != std::string::npos;
        _exit(!other && guard.holdsGuard() && said ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SingleInstanceTest, GameIdCannotNameAFileOutsideTheRuntimeFolder)
{
    SingleInstanceGuard guard;
    EXPECT_FALSE(guard.checkOtherInstance("../../escape", ""));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_folder).parent_path() / "escape.lock"));
    SingleInstanceGuard untitled;
    EXPECT_FALSE(untitled.checkOtherInstance("", ""));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(m_folder) / "Untitled.lock"));
}

// Anyone who can write to a shared runtime folder could hold the lock there or listen in the
// game's place; only a folder private to the user is taken.
TEST(SingleInstanceRuntimeFolder, OnlyAPrivateXdgRuntimeDirIsTrusted)
{
    char pattern[] = "/tmp/ovra-runtime-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    Ovra::testing::ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.c_str());
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    EXPECT_EQ(SingleInstanceGuard::runtimeFolder(), utf8string(folder));
    for (const mode_t shared : {0777, 01777, 0770, 0720}) {
        ASSERT_EQ(chmod(folder.c_str(), shared), 0);
        const utf8string chosen = SingleInstanceGuard::runtimeFolder();
        EXPECT_NE(chosen, utf8string(folder)) << std::oct << shared;
        EXPECT_EQ(chosen, utf8string("/tmp/ovra-" + std::to_string(getuid()))) << std::oct << shared;
    }
    std::filesystem::remove_all(folder);
}

// A lock held by another user's process in the runtime folder is no instance of ours: the
// second start runs and sends it nothing. A lock in the saves folder is held by whoever writes
// those saves: the second start still sends nothing, but does not run.
TEST_F(SingleInstanceTest, ALockHeldByAnotherUserGetsNoCommandLine)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a process of another user, which only the superuser can start";
    // Opened up as a careless or hostile holder would leave them.
    ASSERT_EQ(chmod(m_folder.c_str(), 0777), 0);
    const std::string saves = makeSavesFolder("saves");
    ASSERT_EQ(chmod(saves.c_str(), 0777), 0);
    struct Case
    {
        const char* where;
        std::string savesFolder;
        bool secondRuns;
    };
    const Case cases[] = {{"runtime folder", "", true}, {"saves folder", saves, false}};
    for (const Case& c : cases) {
        SingleInstanceGuard foreign;
        ASSERT_FALSE(foreign.checkOtherInstance("Cuvola", "root", c.savesFolder)) << c.where;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder))
            ASSERT_EQ(chmod(entry.path().c_str(), 0777), 0) << entry.path();

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(2);
            SingleInstanceGuard second;
            const bool other = second.checkOtherInstance("Cuvola", "secret command line", c.savesFolder);
            _exit(other == !c.secondRuns && !second.handedOver() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.where;
        EXPECT_TRUE(received(foreign).empty()) << c.where;
    }
}

TEST(ProcessCommandLine, IsTheArgumentsJoinedByBlanks)
{
    const utf8string line = getProcessCommandLine();
    EXPECT_TRUE(line.contains("platform_tests")) << line;
}
