// Tests of archive registration, the path macros and the lookup order.
#include "files/ArchiveManager.h"

#include "core/Scrambler.h"
#include "files/FileSystem.h"
#include "files/PackageFormat.h"
#include "platform/SystemInfo.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace Ovra {
namespace {

using testing::TempFolder;

// Checks which archives get registered, under which ids, and which one answers when several hold
// the same path. The tests build folders, zips and packages in a temporary folder, register them,
// and compare the id list from ids() and the text from contentOf() with what the order should
// give. Each file's text names the place it came from, so a wrong order shows up as a wrong text.
// Most paths are relative, so ArchiveManagerTest has to change the current folder before a manager
// is used.
std::string contentOf(const ArchiveManager& manager, const char* path)
{
    auto file = manager.openFile(path);
    if (!file)
        return "<missing>";
    std::string out(file->getSize(), '\0');
    // getSize leaves the position of a folder file at its end, so without this seek the read would
    // return nothing.
    file->seek(0, 0);
    out.resize(file->read(out.data(), static_cast<uint32_t>(out.size())));
    return out;
}

std::string ids(const ArchiveManager& manager)
{
    std::string out;
    for (const auto& archive : manager.getArchives())
        out += (out.empty() ? "" : " ") + archive->getId().bytes();
    return out;
}

void writePackage(const std::string& path, std::initializer_list<std::pair<const char*, const char*>> files)
{
    PackageBuilder builder;
    for (const auto& [name, bytes] : files)
        builder.addFile(name, bytes);
    // A failed ASSERT returns from this helper only; the calling test carries on and fails later
    // on its lookups as well.
    ASSERT_TRUE(builder.writeTo(path.c_str()));
}

class ArchiveManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // "%w" and the "root" archive both depend on the current folder, so it is moved to the
        // temporary one and put back in TearDown.
        m_previous = getCurrentDir();
        ASSERT_TRUE(setCurrentDir(m_temp.path().c_str()));
    }
    void TearDown() override { setCurrentDir(m_previous); }

    // The start-up archives of the application, in their order.
    static void addStartupArchives(ArchiveManager& manager)
    {
        manager.addArchive("work", "%w", false);
        manager.addArchive("main_pkg", "%w/main%L.dat", false);
        manager.addArchive("loc1", "%w/%l", false);
        manager.addArchive("loc2", "%w/localization/%l", false);
    }

    TempFolder m_temp;
    utf8string m_previous;
};

TEST_F(ArchiveManagerTest, StartupArchivesAreSearchedInOrder)
{
    // These names and the "English.lproj" folders match only while getLanguage() answers English,
    // which this test does not set itself.
    writePackage(m_temp / "main_english.dat", {{"d/a", "localized package"}, {"d/b", "localized package"}});
    writePackage(m_temp / "main.dat",
                 {{"d/a", "package"}, {"d/b", "package"}, {"d/c", "package"}, {"loose/x", "package"}});
    m_temp.write("English.lproj/d/c", "loc1");
    m_temp.write("English.lproj/d/e", "loc1");
    m_temp.write("localization/English.lproj/d/e", "loc2");
    m_temp.write("localization/English.lproj/d/f", "loc2");
    m_temp.write("loose/x", "loose file");

    ArchiveManager manager;
    addStartupArchives(manager);
    // Five calls give six archives, counting "root" and the extra "main_pkg_loc" from the "%L"
    // path. Index 2 below is that localized package.
    EXPECT_EQ(ids(manager), "root work main_pkg_loc main_pkg loc1 loc2");
    EXPECT_EQ(manager.getArchives()[2]->getKind(), Archive::Package);
    EXPECT_EQ(manager.getArchives()[2]->getLocation(), utf8string((m_temp / "main_english.dat").c_str()));

    // "loose/x" is also in main.dat, but the folder archives "root" and "work" are asked before
    // the packages.
    EXPECT_EQ(contentOf(manager, "loose/x"), "loose file");
    EXPECT_EQ(contentOf(manager, "d/a"), "localized package");
    // "d/c" exists in main.dat and in the English folder; the package is registered before "loc1"
    // and wins.
    EXPECT_EQ(contentOf(manager, "d/c"), "package");
    EXPECT_EQ(contentOf(manager, "English.lproj/d/e"), "loc1") << "root and work come first";
    EXPECT_EQ(contentOf(manager, "d/e"), "loc1");
    EXPECT_EQ(contentOf(manager, "d/f"), "loc2");
    EXPECT_EQ(contentOf(manager, "d/g"), "<missing>");
    EXPECT_TRUE(manager.hasFile("d/f"));
    EXPECT_FALSE(manager.hasFile("d/g"));
}

TEST_F(ArchiveManagerTest, OnlyTheArchivesThatExistAreRegistered)
{
    writePackage(m_temp / "main.dat", {{"d/a", "package"}});
    ArchiveManager manager;
    addStartupArchives(manager);
    // The localized package and both language folders do not exist, so three of the archives are
    // dropped without an error.
    EXPECT_EQ(ids(manager), "root work main_pkg");

    ArchiveManager other;
    other.addArchive("none", "%w/nothing_here.dat", false);
    // An empty path is not a missing one: it registers a folder archive with an empty location,
    // just as "root" has.
    other.addArchive("empty", "", false);
    EXPECT_EQ(ids(other), "root empty");
    EXPECT_EQ(other.getArchives()[1]->getKind(), Archive::Folder);
    EXPECT_EQ(other.getArchives()[1]->getLocation(), "");
}

TEST_F(ArchiveManagerTest, ZipFilesAndLanguagesAreRecognized)
{
    ASSERT_TRUE(testing::writeZip(m_temp / "extra_french.zip", {{"t/text.txt", "bonjour"}}));
    ASSERT_TRUE(testing::writeZip(m_temp / "extra.zip", {{"t/text.txt", "hello"}, {"t/other.txt", "other"}}));
    m_temp.write("French.lproj/t/only.txt", "french folder");

    setLanguageSource([] { return std::optional<utf8string>("French"); });
    ArchiveManager manager;
    manager.addArchive("extra", "%w/extra%L.zip", false);
    manager.addArchive("loc", "%l", false);
    // The language is read while addArchive runs, so the source can be reset before the lookups,
    // and it does not carry over into other tests.
    setLanguageSource({});
    EXPECT_EQ(ids(manager), "root extra_loc extra loc");
    EXPECT_EQ(manager.getArchives()[1]->getKind(), Archive::Zip);
    // The zip stores "t/text.txt"; the match shows that ASCII case is ignored in zips. Both zips
    // hold the name, and the localized one was registered first.
    EXPECT_EQ(contentOf(manager, "T/Text.txt"), "bonjour");
    EXPECT_EQ(contentOf(manager, "t/other.txt"), "other");
    EXPECT_EQ(contentOf(manager, "t/only.txt"), "french folder");
}

// A FIFO or a device where a package, a zip or a data file should be is never read: nothing
// waits for a writer, and no endless bytes come in.
TEST_F(ArchiveManagerTest, FifosAndDevicesAreNeverRead)
{
    ASSERT_EQ(::mkfifo((m_temp / "main.dat").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((m_temp / "extra.zip").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((m_temp / "loose.txt").c_str(), 0600), 0);
    // A device that never ends, reached through a link: reading it to its end would not finish.
    ASSERT_EQ(::symlink("/dev/zero", (m_temp / "zero.txt").c_str()), 0);
    m_temp.write("plain.txt", "plain");

    ArchiveManager manager;
    addStartupArchives(manager);
    manager.addArchive("extra", "%w/extra.zip", false);
    for (const char* path : {"loose.txt", "zero.txt", "d/a"})
        EXPECT_EQ(contentOf(manager, path), "<missing>") << path;
    // An ordinary file beside them is still found, so the missing results above do not come from a
    // lookup that fails for everything.
    EXPECT_EQ(contentOf(manager, "plain.txt"), "plain");
}

class ReadArchives : public Testing::LuaFixture
{
protected:
    TempFolder m_temp;
};

TEST_F(ReadArchives, DescriptionEntriesAreAddedWithTheirEncFlag)
{
    m_temp.write("plain/a.txt", "plain");
    std::string secret = "secret";
    // The descrambling routine is used here to scramble: applied to the plain text, it gives bytes
    // that a second pass turns back into "secret".
    descrambleBuffer(secret.data(), secret.size());
    m_temp.write("enc/a.txt", secret);
    run(("description = { archives = { { id = 'enc', path = '" + m_temp / "enc" +
         "', enc = 1 }, { id = 'plain', path = '" + m_temp / "plain" +
         "', enc = false },"
         " { path = '" +
         m_temp / "none" + "' }, { id = 'cwd' }, 'not a table' } }")
            .c_str());
    ArchiveManager manager;
    manager.readArchives(eval("description"));
    // An "archives" value that is no table adds nothing, so the ids below come from the first call
    // alone.
    manager.readArchives(eval("{ archives = 5 }"));
    // The entry for "none" is dropped because its path does not exist. The text entry has an empty
    // id and path, which registers the current folder and leaves the trailing space.
    EXPECT_EQ(ids(manager), "root enc plain cwd ") << "an entry that is no table counts as one without texts";
    EXPECT_TRUE(manager.getArchives()[1]->isEnc());
    EXPECT_FALSE(manager.getArchives()[2]->isEnc());
    EXPECT_EQ(manager.getArchives()[3]->getLocation(), "");
    // Both folders hold "a.txt". The scrambled one is registered first, and its content comes back
    // readable because of its enc flag.
    EXPECT_EQ(contentOf(manager, "a.txt"), "secret");
}

} // namespace
} // namespace Ovra
