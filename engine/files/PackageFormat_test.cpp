// Tests of the package builder: what it writes reads back through a package archive.
#include "files/PackageFormat.h"

#include "files/ArchiveFile.h"
#include "testing/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Ovra {
namespace {

using testing::TempFolder;

// Builds packages from a folder and from single paths, and checks the result from outside. The
// round trip writes a small tree, packs it, opens the package as an archive and compares each
// file's bytes; the other test feeds build paths it has to refuse.
TEST(PackageBuilder, FolderRoundTripsThroughAPackage)
{
    TempFolder temp;
    // The length is given because the leading zero byte would end a C string at once. The bytes
    // include the token values, which must pass as plain content.
    const std::string binary("\0\x01\xFF\x3F\x0D\x0A\x09", 7);
    temp.write("src/top.txt", "top");
    temp.write("src/script/main.lua", "return 1");
    temp.write("src/script/levels/one.lua", binary);
    temp.write("src/empty.bin", "");

    PackageBuilder builder;
    ASSERT_TRUE(builder.addFolder((temp / "src").c_str()));
    EXPECT_EQ(builder.fileCount(), 4);
    ASSERT_TRUE(builder.writeTo((temp / "out.dat").c_str()));
    // Nothing is left beside the package, and whoever runs the game may read it.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"out.dat", "src"}));
    EXPECT_EQ(std::filesystem::status(temp / "out.dat").permissions() & std::filesystem::perms::all,
              static_cast<std::filesystem::perms>(0644));

    Archive package((temp / "out.dat").c_str(), "p", Archive::Package, false);
    const std::pair<const char*, std::string> expected[] = {{"top.txt", "top"},
                                                            {"script/main.lua", "return 1"},
                                                            {"script/levels/one.lua", binary},
                                                            {"empty.bin", ""}};
    for (const auto& [path, bytes] : expected) {
        auto file = package.openFile(path);
        ASSERT_TRUE(file) << path;
        // One byte more than the size is asked for, so a read running past the entry's end would
        // show up as a longer text.
        std::string out(file->getSize() + 1, '\0');
        out.resize(file->read(out.data(), static_cast<uint32_t>(out.size())));
        EXPECT_EQ(out, bytes) << path;
    }
    // A directory does not count as a file, and a nested file is not found by its bare name.
    EXPECT_FALSE(package.hasFile("script"));
    EXPECT_FALSE(package.hasFile("main.lua"));
}

TEST(PackageBuilder, RefusesPathsThePackageCannotHold)
{
    for (const char* path : {"a//b", "a/", "/a", ""}) {
        PackageBuilder builder;
        builder.addFile(path, "x");
        EXPECT_TRUE(builder.build().empty()) << path;
    }
    PackageBuilder builder;
    // Longer than the 65535 bytes a 16-bit name length can state.
    builder.addFile(std::string(70000, 'n'), "x");
    EXPECT_TRUE(builder.build().empty());
}

} // namespace
} // namespace Ovra
