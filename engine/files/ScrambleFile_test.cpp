// Tests of scrambling a file in place: a second run restores it, and the file is replaced whole.
#include "files/ScrambleFile.h"

#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace Ovra {
namespace {

using testing::readWhole;
using testing::TempFolder;

TEST(ScrambleFile, ASecondRunRestoresTheFileAndItsModeStays)
{
    TempFolder temp;
    const char bytes[] = "return { 'caf\xC3\xA9', 1, 2 }\n\0tail";
    // The literal holds a NUL before "tail", so the length is taken from the array, less its
    // terminator; a string made from the pointer alone would end at that NUL.
    const std::string plain(bytes, sizeof bytes - 1);
    const std::string path = temp.write("file.lua", plain);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    ASSERT_TRUE(scrambleFileInPlace(path.c_str()));
    const std::string scrambled = readWhole(path);
    EXPECT_EQ(scrambled.size(), plain.size());
    EXPECT_NE(scrambled, plain);
    ASSERT_TRUE(scrambleFileInPlace(path.c_str()));
    EXPECT_EQ(readWhole(path), plain);

    struct stat info
    {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The single entry is file.lua itself: the copy written beside it is gone after both runs.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1);
}

TEST(ScrambleFile, ALinkIsReadButNotWrittenThrough)
{
    TempFolder temp;
    const std::string target = temp.write("target.lua", "plain text");
    const std::string link = temp / "link.lua";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

    ASSERT_TRUE(scrambleFileInPlace(link.c_str()));
    EXPECT_EQ(readWhole(target), "plain text");
    struct stat info
    {};
    // lstat looks at the path itself; stat would follow a link that was still there and report its
    // regular target, so the check could not fail.
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_NE(readWhole(link), "plain text");
}

TEST(ScrambleFile, AMissingFileIsAFailure)
{
    TempFolder temp;
    EXPECT_FALSE(scrambleFileInPlace((temp / "missing.lua").c_str()));
    // An empty folder shows that the failed call left no half-made file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 0);
}

} // namespace
} // namespace Ovra
