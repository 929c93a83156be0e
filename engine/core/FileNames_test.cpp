// Tests of safe file names, path normalization and the parts of a path.
#include "core/FileNames.h"

#include <gtest/gtest.h>

using namespace Ovra;

namespace {

// One table row: the text passed in and the text expected back. The tables of several tests share
// it.
struct Case
{
    const char* input;
    const char* expected;
};

} // namespace

TEST(FileNames, MakeSafeFileNameEscapesWhatIsUnsafe)
{
    // The near misses matter as much as the matches: in "LPT10" the "0" after "LPT1" is neither
    // the end nor a dot, so nothing is escaped. Values are written without padding, so a tab gives
    // "#9". In the last row 0xC3 is not followed by a continuation byte, so it is escaped by its
    // own value and the "A" after it is kept.
    const Case cases[] = {
        {"", ""},
        {"Alice", "Alice"},
        {"CON.txt", "#43ON.txt"},
        {"CON", "#43ON"},
        {"CONSOLE", "CONSOLE"},
        {"CLOCK$", "#43LOCK$"},
        {"LPT1", "#4CPT1"},
        {"LPT10", "LPT10"},
        {"COM0.a.b", "#43OM0.a.b"},
        {"con", "con"},
        {"xCON", "xCON"},
        {" a", "#20a"},
        {".hidden", "#2Ehidden"},
        {"a b", "a b"},
        {"a.", "a#2E"},
        {".", "#2E"},
        {"a.b", "a.b"},
        {"\u00E9", "#E9"},
        {"Zo\u00EB", "Zo#EB"},
        {"\u20AC", "#20AC"},
        {"a/b", "a#2Fb"},
        {"a#b", "a#23b"},
        {"*+#:?[]|<>/\\\"", "#2A#2B#23#3A#3F#5B#5D#7C#3C#3E#2F#5C#22"},
        {"tab\there", "tab#9here"},
        {"del\x7F", "del#7F"},
        {"\xC3\x41\xFF", "#C3A#FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(makeSafeFileName(c.input), c.expected) << c.input;
}

TEST(FileNames, SafeNamesOfDifferentNamesDiffer)
{
    // Holds texts next to their own escaped forms. "CON" gives "#43ON", while the text "#43ON"
    // gives "#2343ON", because its "#" is escaped in turn.
    const char* names[] = {"a#2Fb", "a/b", "a#b", "a#23b", "CON", "#43ON"};
    for (const char* a : names) {
        for (const char* b : names) {
            // Compares addresses, not characters, which only serves to skip an entry paired with
            // itself. The texts in the list must therefore all be different.
            if (a != b) {
                EXPECT_NE(makeSafeFileName(a), makeSafeFileName(b)) << a << " " << b;
            }
        }
    }
}

TEST(FileNames, NormalizePathUsesSlashesAndDropsDotSegments)
{
    // "a///b" shows the single pass: the first two slashes become one and the third stays. ".../a"
    // and "a./b" contain "./" in the middle of a segment, where it has to remain.
    const Case cases[] = {
        {"", ""},
        {"a\\b\\c\\", "a/b/c"},
        {"./a/./b", "a/b"},
        {"../a", "../a"},
        {"a/../b", "a/../b"},
        {"a//b", "a/b"},
        {"a///b", "a//b"},
        {"a/b/", "a/b"},
        {"/", ""},
        {"/data/x.png", "/data/x.png"},
        {"././a", "a"},
        {"a/././b", "a/b"},
        {".../a", ".../a"},
        {"a./b", "a./b"},
        {"C:\\Games\\x.dat", "C:/Games/x.dat"},
        {"d\u00E9j\u00E0\\./vu", "d\u00E9j\u00E0/vu"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizePath(c.input), c.expected) << c.input;
    // One leading separator goes, whichever kind it was, and a path that is already relative comes
    // back unchanged.
    EXPECT_EQ(normalizeRelativePath("/data/x.png"), "data/x.png");
    EXPECT_EQ(normalizeRelativePath("\\data\\x.png"), "data/x.png");
    EXPECT_EQ(normalizeRelativePath("data/x.png"), "data/x.png");
}

TEST(FileNames, PartsOfAPath)
{
    // One path with the expected result of each of the three functions called on it below.
    struct PathCase
    {
        const char* path;
        const char* folder;
        const char* name;
        const char* bareName;
    };
    // "dir/" loses its slash before it is split, so "dir" is the name and the folder is empty. In
    // "dir/.hidden" the only dot starts the name, so nothing is left without the extension.
    const PathCase cases[] = {
        {"data\\gfx\\logo.png", "data/gfx", "logo.png", "logo"},
        {"data/gfx/logo.png", "data/gfx", "logo.png", "logo"},
        {"logo.png", "", "logo.png", "logo"},
        {"", "", "", ""},
        {"a.b/c.d.e", "a.b", "c.d.e", "c.d"},
        {"dir/noext", "dir", "noext", "noext"},
        {"dir/", "", "dir", "dir"},
        {"/x", "", "x", "x"},
        {"a//b.txt", "a", "b.txt", "b"},
        {"./music/theme.ogg", "music", "theme.ogg", "theme"},
        {"dir/.hidden", "dir", ".hidden", ""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(getFolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(getFileNameOnly(c.path), c.name) << c.path;
        EXPECT_EQ(getFileNameOnlyWithoutExtension(c.path), c.bareName) << c.path;
    }
}

TEST(FileNames, ExtensionsBelongToTheLastSegment)
{
    // Rows with a dot only in the folder part are given with both separators, since
    // getFileExtension works on the path as it stands. "file." has a dot but nothing after it.
    const Case extensions[] = {
        {"Logo.PNG", "png"},     {"a.tar.GZ", "gz"},
        {"file.", ""},           {"README", ""},
        {"dir.old/file", ""},    {"dir.old\\file", ""},
        {"dir/file.Jpg", "jpg"}, {"x.\u00C9T\u00C9", "\u00E9t\u00E9"},
    };
    for (const Case& c : extensions)
        EXPECT_EQ(getFileExtension(c.input), c.expected) << c.input;

    // Only the last extension goes, so "file.tar.gz" keeps ".tar". The backslash row must come
    // back with its backslash, because nothing is normalized here.
    const Case removed[] = {
        {"dir.old/file", "dir.old/file"},
        {"dir.old\\file", "dir.old\\file"},
        {"dir/file.png", "dir/file"},
        {"file.tar.gz", "file.tar"},
        {"file", "file"},
        {"file.", "file"},
        {"", ""},
    };
    for (const Case& c : removed)
        EXPECT_EQ(removeExtension(c.input), c.expected) << c.input;
}
