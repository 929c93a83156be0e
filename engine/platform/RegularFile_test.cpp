// Tests of opening only regular files: FIFOs and devices are refused without waiting, sizes are
// capped, and the reason of a failure tells a missing file from one that cannot be read.
#include "platform/RegularFile.h"

#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Ovra {
namespace {

using testing::TempFolder;

TEST(RegularFile, OnlyRegularFilesAreOpenedAndNothingWaits)
{
    TempFolder temp;
    const std::string plain = temp.write("plain.txt", "hello");
    const std::string fifo = temp / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = temp / "zero";
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const std::string toPlain = temp / "link";
    ASSERT_EQ(::symlink(plain.c_str(), toPlain.c_str()), 0);
    const std::string loop = temp / "loop";
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);

    struct Case
    {
        std::string path;
        FileOpenFailure expected;
    };
    // A link to a regular file is read; a FIFO without a writer would block a plain open.
    const Case cases[] = {
        {plain, FileOpenFailure::None},       {toPlain, FileOpenFailure::None},
        {fifo, FileOpenFailure::NotRegular},  {zero, FileOpenFailure::NotRegular},
        {temp.path(), FileOpenFailure::NotRegular}, {temp / "none", FileOpenFailure::Missing},
        {temp / "plain.txt/x", FileOpenFailure::Missing}, {loop, FileOpenFailure::Unreadable},
        {"", FileOpenFailure::Missing},
    };
    for (const Case& c : cases) {
        FileOpenFailure failure = FileOpenFailure::Unreadable;
        FILE* stream = openRegularFileStream(c.path.c_str(), &failure);
        EXPECT_EQ(failure, c.expected) << c.path;
        EXPECT_EQ(stream != nullptr, c.expected == FileOpenFailure::None) << c.path;
        if (stream != nullptr) {
            char bytes[8] = {};
            EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, stream), 5u);
            std::fclose(stream);
        }
        std::string whole = "stale";
        EXPECT_EQ(readRegularFile(c.path.c_str(), 100, whole, &failure), c.expected == FileOpenFailure::None);
        EXPECT_EQ(failure, c.expected) << c.path;
        EXPECT_EQ(whole, c.expected == FileOpenFailure::None ? "hello" : "") << c.path;
    }
}

TEST(RegularFile, ReadingStopsAtTheLimit)
{
    TempFolder temp;
    const std::string path = temp.write("big", std::string(1000, 'x'));
    std::string bytes;
    FileOpenFailure failure = FileOpenFailure::None;
    EXPECT_TRUE(readRegularFile(path.c_str(), 1000, bytes, &failure));
    EXPECT_EQ(bytes.size(), 1000u);
    EXPECT_FALSE(readRegularFile(path.c_str(), 999, bytes, &failure));
    EXPECT_EQ(failure, FileOpenFailure::TooLarge);
    EXPECT_TRUE(bytes.empty());
    EXPECT_STREQ(describeFileOpenFailure(failure), "larger than such a file can be");
}

TEST(RegularFile, FileWithoutReadPermissionIsUnreadableNotMissing)
{
    TempFolder temp;
    const std::string path = temp.write("locked", "secret");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // Permissions do not bind the superuser: the open is tried by a child that drops to nobody.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        FileOpenFailure failure = FileOpenFailure::None;
        const int fd = openRegularFile(path.c_str(), &failure);
        // The log's text gives the system's cause.
        std::string bytes;
        FileOpenFailure readFailure = FileOpenFailure::None;
        const bool read = readRegularFile(path.c_str(), 100, bytes, &readFailure);
        const bool said = !read && describeFileOpenFailure(readFailure, errno) ==
                                       utf8string("cannot be read (") + std::strerror(EACCES) + ")";
        ::_exit(fd >= 0 ? 101 : !said ? 102 : static_cast<int>(failure));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(FileOpenFailure::Unreadable));
}

} // namespace
} // namespace Ovra
