// Tests of the atomic file writer: the private temporary file, links at the path, failures that
// leave the old file whole, and nothing left behind.
#include "platform/AtomicFile.h"

#include "core/DebugLog.h"
#include "platform/FileSizeLimit.h"
#include "platform/MoveAside.h"

#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Ovra {
namespace {

using testing::readWhole;
using testing::TempFolder;

std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

unsigned modeOf(const std::string& path)
{
    struct stat info
    {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Regular files larger than limit cannot be written while it lives (SIGXFSZ ignored, so the
// write fails with EFBIG instead of ending the test program).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        struct sigaction ignore
        {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &m_oldAction);
        ::getrlimit(RLIMIT_FSIZE, &m_oldLimit);
        rlimit lowered = m_oldLimit;
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        ::sigaction(SIGXFSZ, &m_oldAction, nullptr);
    }

private:
    struct sigaction m_oldAction
    {};
    rlimit m_oldLimit{};
};

class AtomicFileTest : public ::testing::Test
{
protected:
    void TearDown() override { setAtomicWriteHook({}); }

    TempFolder m_temp;
};

TEST_F(AtomicFileTest, TheTemporaryFileIsPrivateCompleteAndBesideTheTarget)
{
    struct Case
    {
        unsigned mode;
        unsigned temporaryMode; // as the hook sees it, just before the rename
    };
    // The content is complete before the file is opened to anyone else.
    const Case cases[] = {{0600, 0600}, {0644, 0644}, {0640, 0640}};
    const std::string path = m_temp / "file.dat";
    const std::string bytes(100000, 'x');
    for (const Case& c : cases) {
        std::string temporary;
        setAtomicWriteHook([&](const utf8string& target, const utf8string& temporaryPath) {
            EXPECT_EQ(target, path.c_str());
            temporary = temporaryPath.bytes();
            EXPECT_EQ(modeOf(temporary) & 0777, c.temporaryMode);
            EXPECT_EQ(readWhole(temporary), bytes);
            return true;
        });
        ASSERT_TRUE(writeFileAtomically(path.c_str(), bytes, c.mode)) << c.mode;
        EXPECT_EQ(std::filesystem::path(temporary).parent_path(), std::filesystem::path(path).parent_path());
        EXPECT_EQ(readWhole(path), bytes);
        EXPECT_EQ(modeOf(path), c.mode);
        EXPECT_EQ(namesIn(m_temp.path()), std::set<std::string>{"file.dat"});
    }
}

TEST_F(AtomicFileTest, EachWriteTakesAFreshTemporaryName)
{
    std::set<std::string> temporaries;
    setAtomicWriteHook([&](const utf8string&, const utf8string& temporary) {
        struct stat info
        {};
        EXPECT_EQ(::lstat(temporary.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        temporaries.insert(temporary.bytes());
        return true;
    });
    const std::string path = m_temp / "file.dat";
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(writeFileAtomically(path.c_str(), std::to_string(i)));
    EXPECT_EQ(temporaries.size(), 20u);
    EXPECT_EQ(readWhole(path), "19");
}

TEST_F(AtomicFileTest, ALinkAtThePathIsReplacedNeverWrittenThrough)
{
    const std::string elsewhere = m_temp.write("elsewhere", "keep");
    struct Case
    {
        const char* name;
        std::string linkTarget;
    };
    const Case cases[] = {{"to-a-file", elsewhere}, {"dangling", m_temp / "missing"}};
    for (const Case& c : cases) {
        const std::string path = m_temp / c.name;
        ASSERT_EQ(::symlink(c.linkTarget.c_str(), path.c_str()), 0);
        ASSERT_TRUE(writeFileAtomically(path.c_str(), "new")) << c.name;
        struct stat info
        {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << c.name;
        EXPECT_EQ(readWhole(path), "new") << c.name;
    }
    EXPECT_EQ(readWhole(elsewhere), "keep");
    EXPECT_FALSE(std::filesystem::exists(m_temp / "missing"));
}

// Each failure also says why: the errno of the step that failed, not whatever errno the
// cleanup after it left.
TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileWholeAndNothingBehind)
{
    const std::string path = m_temp.write("file.dat", "old content");
    std::filesystem::create_directory(m_temp / "folder");
    const std::set<std::string> before = namesIn(m_temp.path());
    struct Case
    {
        const char* what;
        std::function<bool(int* error)> write;
        int error;
    };
    const std::string large(64 * 1024, 'n');
    const Case cases[] = {
        {"interrupted before the rename",
         [&](int* error) {
             setAtomicWriteHook([](const utf8string&, const utf8string&) { return false; });
             const bool written = writeFileAtomically(path.c_str(), large, 0600, error);
             setAtomicWriteHook({});
             return written;
         },
         ECANCELED},
        {"out of room halfway",
         [&](int* error) {
             FileSizeLimit limit(4096);
             return writeFileAtomically(path.c_str(), large, 0600, error);
         },
         EFBIG},
        {"a folder stands at the path",
         [&](int* error) { return writeFileAtomically((m_temp / "folder").c_str(), "x", 0600, error); },
         EISDIR},
        {"the folder is missing",
         [&](int* error) {
             return writeFileAtomically((m_temp / "missing/file.dat").c_str(), "x", 0600, error);
         },
         ENOENT},
        {"the folder is a file",
         [&](int* error) {
             return writeFileAtomically((m_temp / "file.dat/file.dat").c_str(), "x", 0600, error);
         },
         ENOTDIR},
        {"no name", [&](int* error) { return writeFileAtomically("", "x", 0600, error); }, EINVAL},
        {"a folder's name",
         [&](int* error) { return writeFileAtomically((m_temp / "").c_str(), "x", 0600, error); }, EINVAL},
    };
    for (const Case& c : cases) {
        int error = 0;
        EXPECT_FALSE(c.write(&error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what << ": " << describeWriteError(error).bytes();
        EXPECT_FALSE(c.write(nullptr)) << c.what;
        EXPECT_EQ(readWhole(path), "old content") << c.what;
        EXPECT_TRUE(std::filesystem::is_directory(m_temp / "folder")) << c.what;
        EXPECT_EQ(namesIn(m_temp.path()), before) << c.what;
    }
    EXPECT_EQ(describeWriteError(ENOSPC), utf8string(std::strerror(ENOSPC)));
}

TEST_F(AtomicFileTest, WritersOfOneFileNeverMixTheirContent)
{
    const std::string path = m_temp / "file.dat";
    constexpr int kWriters = 4;
    constexpr int kWrites = 10;
    std::vector<std::thread> writers;
    std::vector<int> failures(kWriters, 0);
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kWrites; ++i)
                if (!writeFileAtomically(path.c_str(), std::string(32 * 1024, static_cast<char>('a' + w))))
                    ++failures[w];
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(failures, std::vector<int>(kWriters, 0));
    const std::string result = readWhole(path);
    ASSERT_EQ(result.size(), 32u * 1024);
    EXPECT_EQ(result, std::string(result.size(), result[0]));
    EXPECT_EQ(namesIn(m_temp.path()), std::set<std::string>{"file.dat"});
}

// A kill between the temporary file's creation and its rename leaves the file behind for ever;
// the next start, holding the lock on the folder, removes such leftovers and nothing else.
TEST_F(AtomicFileTest, LeftoversOfCutWritesAreRemovedAndNothingElse)
{
    // A name the writer itself made, standing as a kill before the rename leaves it.
    std::string cut;
    setAtomicWriteHook([&](const utf8string&, const utf8string& temporary) {
        cut = temporary.bytes();
        return false;
    });
    ASSERT_FALSE(writeFileAtomically((m_temp / "players.dat").c_str(), "new"));
    setAtomicWriteHook({});
    const std::string cutName = std::filesystem::path(cut).filename().string();
    m_temp.write(cutName, "half a players file");

    const std::set<std::string> leftovers = {cutName, "players.dat.tmp-0123456789ab",
                                             "scores.tmp-ffffffffffff", "x.tmp-000000000000"};
    const std::set<std::string> keptFiles = {
        "players.dat",
        ".tmp-0123456789ab",                // no file's name before it
        "players.dat.tmp-0123456789AB",     // upper case
        "players.dat.tmp-0123456789a",      // a digit short
        "players.dat.tmp-0123456789abc",    // a digit more
        "players.dat.tmp-0123456789ag",     // not hexadecimal
        "players.dat.tmp-0123456789ab.bak", // more after the suffix
        "players.dat.tmp_0123456789ab",     // another separator
        "players.dat.TMP-0123456789ab",     // another infix
        "players.dat.bad-20261214-010203",  // a copy kept aside
    };
    for (const std::string& name : leftovers)
        m_temp.write(name, "leftover");
    for (const std::string& name : keptFiles)
        m_temp.write(name, "keep");
    // Only files in the folder itself, never through a link: a folder of that name, a file in
    // a folder below, links to a file and to a folder outside.
    TempFolder outside;
    const std::string outsideFile = outside.write("players.dat.tmp-0123456789ab", "outside");
    m_temp.write("below/players.dat.tmp-0123456789ab", "below");
    std::filesystem::create_directory(m_temp / "folder.tmp-0123456789ab");
    std::filesystem::create_symlink(outsideFile, m_temp / "link.tmp-0123456789ab");
    std::filesystem::create_directory_symlink(outside.path(), m_temp / "out");
    std::set<std::string> kept = keptFiles;
    kept.insert({"below", "folder.tmp-0123456789ab", "link.tmp-0123456789ab", "out"});

    const std::vector<utf8string> removed = removeAtomicWriteLeftovers(utf8string(m_temp.path()));
    std::set<std::string> removedNames;
    for (const utf8string& name : removed)
        removedNames.insert(name.bytes());
    EXPECT_EQ(removedNames, leftovers);
    EXPECT_EQ(namesIn(m_temp.path()), kept);
    EXPECT_EQ(readWhole(outsideFile), "outside");
    EXPECT_EQ(readWhole(m_temp / "below/players.dat.tmp-0123456789ab"), "below");
    EXPECT_TRUE(removeAtomicWriteLeftovers(utf8string(m_temp.path())).empty())
        << "nothing left the second time";
    EXPECT_TRUE(removeAtomicWriteLeftovers(utf8string(m_temp / "missing")).empty());
}

// Under a file size limit (ulimit -f) the program ignores SIGXFSZ from its start: a write past
// the limit fails with EFBIG instead of the kernel ending the program halfway through a save,
// and leaves nothing behind.
TEST_F(AtomicFileTest, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProgram)
{
    const std::string path = m_temp.write("players.dat", "old content");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ignoreFileSizeLimitSignal();
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int error = 0;
        const bool written = writeFileAtomically(path.c_str(), std::string(4096, 'n'), 0600, &error);
        _exit(!written && error == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readWhole(path), "old content");
    EXPECT_EQ(namesIn(m_temp.path()), std::set<std::string>{"players.dat"});
}

// The start-up sweep: only inside a scope, each folder once, each removal logged; a folder that
// is a link is not swept.
TEST_F(AtomicFileTest, TheSweepClearsEachNamedFolderOnceAndOnlyInsideItsScope)
{
    std::string log;
    setDebugLogSink([&](const utf8string& entry) { log += entry.bytes() + "\n"; });
    const std::string leftover = m_temp.write("players/scores.lua.tmp-0123456789ab", "cut");
    TempFolder links;
    const std::string linked = links / "players";
    std::filesystem::create_directory_symlink(m_temp / "players", linked);

    sweepAtomicWriteFolder(utf8string(m_temp / "players"));
    EXPECT_TRUE(std::filesystem::exists(leftover)) << "swept outside a scope";
    {
        AtomicWriteSweepScope scope;
        sweepAtomicWriteFolder(utf8string(linked));
        EXPECT_TRUE(std::filesystem::exists(leftover)) << "swept through a link";
        sweepAtomicWriteFolder(utf8string(m_temp / "players"));
        EXPECT_FALSE(std::filesystem::exists(leftover));
        EXPECT_EQ(log, "Files\n\tremoved scores.lua.tmp-0123456789ab, left in " + (m_temp / "players") +
                           " by a write cut short\n");
        // Named again (a later save there): a write of this run's is never taken for a leftover.
        m_temp.write("players/scores.lua.tmp-0123456789ab", "in progress");
        sweepAtomicWriteFolder(utf8string(m_temp / "players"));
        EXPECT_TRUE(std::filesystem::exists(leftover));
    }
    AtomicWriteSweepScope next;
    sweepAtomicWriteFolder(utf8string(m_temp / "players"));
    EXPECT_FALSE(std::filesystem::exists(leftover)) << "a new scope sweeps anew";
    setDebugLogSink(nullptr);
}


int countIn(const std::string& log, const std::string& text)
{
    int count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

// A copy of the game holds its saves folder; a player moves the folder away (swapping in a
// backup) and another copy makes a new one at its path and holds that. Every save of the first
// copy (the players file, the scores below it, moving a refused file aside and back) goes on
// into the folder it holds, never into the new one; once that folder is removed its saves fail.
// Each turn of events is logged once.
TEST_F(AtomicFileTest, SavesGoIntoTheGuardedFolderWhateverComesToStandAtItsPath)
{
    std::string log;
    setDebugLogSink([&](const utf8string& entry) { log += entry.bytes() + "\n"; });
    const std::string saves = m_temp / "saves";
    const std::string moved = m_temp / "saves.old";
    m_temp.write("saves/players/scores.lua", "old scores");
    m_temp.write("saves/players.dat", "old players");
    const auto newFolderNames = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(saves))
            names.insert(std::filesystem::relative(entry.path(), saves).string());
        return names;
    };
    {
        const int guardFd = ::open(saves.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(guardFd, 0);
        GuardedFolderScope guarded(utf8string(saves + "/"), guardFd);
        ::close(guardFd); // the scope keeps a descriptor of its own
        std::filesystem::rename(saves, moved);
        m_temp.write("saves/players/other copy's", "");

        for (const char* file : {"players.dat", "players/scores.lua"}) {
            ASSERT_TRUE(writeFileAtomically(utf8string(saves + "/" + file), "new")) << file;
            EXPECT_EQ(readWhole(moved + "/" + file), "new") << file;
        }
        utf8string copy;
        ASSERT_TRUE(moveFileAside(utf8string(saves + "/players.dat"), "refused", &copy));
        EXPECT_FALSE(std::filesystem::exists(moved + "/players.dat"));
        EXPECT_TRUE(putMovedFileBack(copy, utf8string(saves + "/players.dat")));
        EXPECT_EQ(readWhole(moved + "/players.dat"), "new");
        EXPECT_EQ(newFolderNames(), (std::set<std::string>{"players", "players/other copy's"}));
        EXPECT_EQ(countIn(log, saves + " was moved to " + moved + " while the game ran"), 1) << log;

        std::filesystem::remove_all(moved);
        int error = 0;
        EXPECT_FALSE(writeFileAtomically(utf8string(saves + "/players.dat"), "lost", 0600, &error));
        EXPECT_EQ(error, ENOENT);
        EXPECT_FALSE(writeFileAtomically(utf8string(saves + "/players/scores.lua"), "lost"));
        EXPECT_EQ(newFolderNames(), (std::set<std::string>{"players", "players/other copy's"}));
        EXPECT_EQ(countIn(log, saves + " was removed while the game ran"), 1) << log;
        EXPECT_EQ(countIn(log, "was moved to"), 1) << log;
    }
    // Outside the scope a path is a path again.
    ASSERT_TRUE(writeFileAtomically(utf8string(saves + "/players.dat"), "by name"));
    EXPECT_EQ(readWhole(saves + "/players.dat"), "by name");
    setDebugLogSink(nullptr);
}

// Copies with saves of their own may share a settings folder: one sweeps it only while it holds
// a lock on it, and holds that lock for as long as its scope lives, so neither removes the
// other's writes in progress. The guarded folder and those below it are swept under the
// program's own guard (whose lock on that folder is this process's, and must not stop it).
TEST_F(AtomicFileTest, AFolderIsSweptOnlyUnderAGuardOfIt)
{
    std::string log;
    setDebugLogSink([&](const utf8string& entry) { log += entry.bytes() + "\n"; });
    const std::string settings = m_temp / "settings";
    const std::string leftover = m_temp.write("settings/.values.tmp-0123456789ab", "another copy's");
    const auto lockedElsewhere = [](const std::string& folder) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0)
            ::close(fd);
        return locked;
    };

    const int otherCopy = ::open(settings.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(otherCopy, LOCK_EX | LOCK_NB), 0);
    {
        AtomicWriteSweepScope scope;
        sweepAtomicWriteFolder(utf8string(settings));
        EXPECT_TRUE(std::filesystem::exists(leftover)) << "swept while another copy holds the folder";
        EXPECT_EQ(
            countIn(log, settings + " is not swept of leftovers: another copy of the game writes there"), 1)
            << log;
    }
    ::close(otherCopy);
    {
        AtomicWriteSweepScope scope;
        sweepAtomicWriteFolder(utf8string(settings));
        EXPECT_FALSE(std::filesystem::exists(leftover));
        EXPECT_TRUE(lockedElsewhere(settings)) << "another copy could sweep this one's writes in progress";
        // A folder named before it is made (the first settings ever) is locked once it is named
        // again, before the first write into it.
        const std::string later = m_temp / "later";
        sweepAtomicWriteFolder(utf8string(later));
        const std::string laterLeftover = m_temp.write("later/.values.tmp-0123456789ab", "cut");
        sweepAtomicWriteFolder(utf8string(later));
        EXPECT_FALSE(std::filesystem::exists(laterLeftover));
        EXPECT_TRUE(lockedElsewhere(later));
    }
    EXPECT_FALSE(lockedElsewhere(settings)) << "the lock outlived the scope";

    // The saves folder, locked by this process's own guard.
    const std::string saves = m_temp / "saves";
    const std::string savesLeftovers[] = {m_temp.write("saves/players.dat.tmp-0123456789ab", "cut"),
                                          m_temp.write("saves/players/scores.lua.tmp-0123456789ab", "cut")};
    const int guardFd = ::open(saves.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(guardFd, LOCK_EX | LOCK_NB), 0);
    {
        GuardedFolderScope guarded(utf8string(saves), guardFd);
        AtomicWriteSweepScope scope;
        sweepAtomicWriteFolder(utf8string(saves));
        sweepAtomicWriteFolder(utf8string(saves + "/players"));
        for (const std::string& path : savesLeftovers)
            EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
    ::close(guardFd);
    setDebugLogSink(nullptr);
}

} // namespace
} // namespace Ovra
