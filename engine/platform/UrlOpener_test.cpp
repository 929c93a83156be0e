// The opener of web addresses run as a child process: fake openers (shell scripts in a temporary
// folder) that succeed, fail, die or are missing, each waited for without reaping it before the
// opener is polled, so no test sleeps.
#include "platform/UrlOpener.h"

#include "testing/ScopedEnvironment.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace Ovra {
namespace {

class UrlOpenerTest : public ::testing::Test
{
protected:
    // An executable script of that name whose body runs with the address as "$@".
    std::string opener(const std::string& name, const std::string& body)
    {
        const std::string path = m_folder.write(name, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0700);
        return path;
    }
    // Blocks until the child has ended, leaving it for the opener to reap.
    static void awaitEnd(int child)
    {
        siginfo_t info{};
        ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    }
    // Whether the process is still ours to reap (a zombie or running).
    static bool unreaped(int child) { return ::waitpid(child, nullptr, WNOHANG) >= 0; }
    std::string read(const std::string& relative) const
    {
        std::ifstream in(m_folder / relative);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testing::TempFolder m_folder;
};

TEST_F(UrlOpenerTest, EachRunIsToldOnceAsItEndedAndReaped)
{
    struct Case
    {
        const char* body;
        bool opened;
    };
    const Case cases[] = {{"exit 0", true},
                          {"exit 1", false},
                          // What xdg-open answers where no browser is found.
                          {"exit 3", false},
                          {"kill -9 $$", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        UrlOpener urls(opener("open", c.body));
        const int child = urls.start("https://example.com/");
        ASSERT_GT(child, 0);
        awaitEnd(child);
        const OvVector<UrlOpenOutcome> ended = urls.poll();
        ASSERT_EQ(ended.size(), 1);
        EXPECT_EQ(ended[0].open, child);
        EXPECT_EQ(ended[0].opened, c.opened);
        EXPECT_FALSE(unreaped(child));
        EXPECT_EQ(urls.poll().size(), 0);
        EXPECT_EQ(urls.runningCount(), 0);
    }
}

TEST_F(UrlOpenerTest, ARunningOpenerIsNotWaitedFor)
{
    // It ends once the test writes a line into its pipe.
    const std::string fifo = m_folder / "go";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    UrlOpener urls(opener("open", "read line < '" + fifo + "'; exit 1"));
    const int child = urls.start("https://example.com/");
    ASSERT_GT(child, 0);
    EXPECT_EQ(urls.poll().size(), 0);
    EXPECT_EQ(urls.runningCount(), 1);
    {
        std::ofstream go(fifo);
        go << "go\n";
    }
    awaitEnd(child);
    const OvVector<UrlOpenOutcome> ended = urls.poll();
    ASSERT_EQ(ended.size(), 1);
    EXPECT_FALSE(ended[0].opened);
}

TEST_F(UrlOpenerTest, AMissingOrUnrunnableOpenerStartsNothing)
{
    EXPECT_EQ(UrlOpener(m_folder / "absent").start("https://example.com/"), 0);
    const std::string plain = m_folder.write("plain", "#!/bin/sh\nexit 0\n");
    UrlOpener unrunnable(plain);
    EXPECT_EQ(unrunnable.start("https://example.com/"), 0);
    EXPECT_EQ(unrunnable.runningCount(), 0);
}

// The game names the opener alone ("xdg-open"); it is found on PATH as a shell finds it.
TEST_F(UrlOpenerTest, AProgramNamedAloneIsFoundOnThePath)
{
    opener("fake-open", "exit 0");
    UrlOpener urls("fake-open");
    int child = 0;
    {
        testing::ScopedEnvironment path("PATH", ("/nonexistent:" + m_folder.path()).c_str());
        child = urls.start("https://example.com/");
    }
    ASSERT_GT(child, 0) << "fake-open was not found on PATH";
    awaitEnd(child);
    const OvVector<UrlOpenOutcome> ended = urls.poll();
    ASSERT_EQ(ended.size(), 1);
    EXPECT_TRUE(ended[0].opened);
}

TEST_F(UrlOpenerTest, TheAddressIsOneArgumentAndNothingOfTheGameIsInherited)
{
    // As the game has it: a descriptor left open across exec (a lock, a socket), SIGPIPE ignored
    // and a signal blocked.
    constexpr int kInherited = 57;
    ASSERT_EQ(::dup2(STDERR_FILENO, kInherited), kInherited);
    // The game's output and errors go to a file the opener must not hold: a browser it starts
    // would keep a reader of the game's output waiting after the game ended. Its input (a
    // terminal, a pipe from a launcher) is not the opener's to read either.
    const std::string output = m_folder.write("output", "");
    const std::string input = m_folder.write("input", "typed for the game\n");
    const int savedIn = ::dup(STDIN_FILENO);
    const int savedOut = ::dup(STDOUT_FILENO);
    const int savedErr = ::dup(STDERR_FILENO);
    const int inputFd = ::open(input.c_str(), O_RDONLY);
    ASSERT_GE(inputFd, 0);
    if (inputFd != STDIN_FILENO) {
        ::dup2(inputFd, STDIN_FILENO);
        ::close(inputFd);
    }
    const int outputFd = ::open(output.c_str(), O_WRONLY);
    ASSERT_GE(outputFd, 0);
    std::fflush(stdout);
    ::dup2(outputFd, STDOUT_FILENO);
    ::dup2(outputFd, STDERR_FILENO);
    ::close(outputFd);
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous{};
    ::sigaction(SIGPIPE, &ignore, &previous);
    sigset_t blocked;
    sigset_t previousMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);

    // The signal state is read by a program the shell became, as a browser would be.
    const std::string report = "'" + (m_folder / "report") + "'";
    UrlOpener urls(opener("open", "{ echo \"$#\"; echo \"$1\"; ls /proc/$$/fd | tr '\\n' ' '; echo; } > " + report +
                                      "\nin=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2); printf '%s\\n%s\\n%s\\n' \"$in\" \"$out\" \"$err\" >> " +
                                      report +
                                      "\nexec grep -E '^Sig(Blk|Ign)' /proc/self/status >> " + report));
    const std::string address = "https://example.com/a b;$(touch '" + (m_folder / "x") + "')&c=\"d\"";
    const int child = urls.start(address);
    if (savedIn >= 0)
        ::dup2(savedIn, STDIN_FILENO);
    else
        ::close(STDIN_FILENO);
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    if (savedIn >= 0)
        ::close(savedIn);
    ::close(savedOut);
    ::close(savedErr);
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    ::sigaction(SIGPIPE, &previous, nullptr);
    ::close(kInherited);
    ASSERT_GT(child, 0);
    awaitEnd(child);
    ASSERT_EQ(urls.poll().size(), 1);

    std::istringstream lines(read("report"));
    std::string count, argument, descriptors, inputLine, outputLine, errorLine, blockedLine, ignoredLine;
    std::getline(lines, count);
    std::getline(lines, argument);
    std::getline(lines, descriptors);
    std::getline(lines, inputLine);
    std::getline(lines, outputLine);
    std::getline(lines, errorLine);
    std::getline(lines, blockedLine);
    std::getline(lines, ignoredLine);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, address);
    EXPECT_EQ((" " + descriptors).find(" " + std::to_string(kInherited) + " "), std::string::npos) << descriptors;
    EXPECT_EQ(inputLine, "/dev/null");
    EXPECT_EQ(outputLine, "/dev/null");
    EXPECT_EQ(errorLine, "/dev/null");
    EXPECT_EQ(read("output"), "");
    EXPECT_EQ(blockedLine, "SigBlk:\t0000000000000000");
    // glibc's spawn itself leaves its two internal signals (32 and 33) ignored.
    ASSERT_EQ(ignoredLine.rfind("SigIgn:\t", 0), 0u) << ignoredLine;
    EXPECT_EQ(std::stoull(ignoredLine.substr(8), nullptr, 16) & ~0x180000000ull, 0u) << ignoredLine;
    EXPECT_FALSE(std::ifstream(m_folder / "x").good());
}

} // namespace
} // namespace Ovra
