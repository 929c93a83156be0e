// Tests of the three archive kinds and of reading their files.
#include "files/Archive.h"

#include "core/DebugLog.h"
#include "core/Scrambler.h"
#include "files/ArchiveFile.h"
#include "files/ArchiveManager.h"
#include "files/PackageFormat.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/MeasuredChild.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>

namespace Ovra {
namespace {

using testing::TempFolder;

// Hand-made package directories, for packages the builder would never write.
std::string u16(uint16_t v)
{
    // Low byte first: 0x0102 becomes the bytes 02 01. The braces build a string of exactly two
    // characters, so zero bytes are kept as well.
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string u32(uint32_t v)
{
    // Low half first, so all four bytes run from lowest to highest: 0x01020304 becomes 04 03 02
    // 01.
    return u16(static_cast<uint16_t>(v & 0xFFFF)) + u16(static_cast<uint16_t>(v >> 16));
}
std::string dirToken(const std::string& name)
{
    // Opens a directory: a type byte, the name's length in two bytes, then the name. Tokens that
    // follow belong to this directory until kUp closes it.
    return "\x0D" + u16(static_cast<uint16_t>(name.size())) + name;
}
std::string fileToken(const std::string& name, uint32_t offset, uint32_t size)
{
    // Describes one file in the directory that is open at this point. The token is 11 bytes plus
    // the name. The offset counts from the first byte of the package, magic included, so 5 is the
    // first byte behind "QVPKG".
    return "\x0A" + u16(static_cast<uint16_t>(name.size())) + name + u32(offset) + u32(size);
}
// Closes the current directory, so the next token belongs to its parent.
const std::string kUp = "\x09";
// Ends the whole listing, even with directories still open.
const std::string kEnd = "\x3F";

std::string readAll(ArchiveFile& file)
{
    std::string out(file.getSize(), '\0');
    // Needed after getSize(): on a fresh folder file asking for the size leaves the position at
    // the end, and the read below would give nothing.
    file.seek(0, 0);
    // Shrinks the string to the count really read, so a short read shows up as a shorter string
    // and not as trailing zero bytes.
    out.resize(file.read(out.data(), static_cast<uint32_t>(out.size())));
    return out;
}

std::string readEntry(Archive& archive, const std::string& path)
{
    auto file = archive.openFile(path);
    // The marker keeps an entry that does not open apart from one that opens with no content,
    // which gives an empty string.
    return file ? readAll(*file) : std::string("<missing>");
}

TEST(PackageArchive, LaterDuplicatesWinAndDirectoriesNest)
{
    TempFolder temp;
    // Data first, directory after it: offsets may point anywhere in the file.
    const std::string data = "12345";
    // The data fills offsets 5 to 9, so offset 5 is '1' and offset 9 is '5'. The first kUp leaves
    // sub and returns to d, which makes b a file of d; the second leaves d, so e lies beside it.
    const std::string package = "QVPKG" + data + dirToken("d") + fileToken("a", 5, 1) + fileToken("a", 6, 1) +
                                dirToken("sub") + fileToken("x", 7, 2) + kUp + fileToken("b", 9, 1) + kUp +
                                dirToken("e") + fileToken("a", 5, 3) + kUp + kEnd;
    Archive archive(temp.write("p.dat", package), "p", Archive::Package, false);
    // Both tokens named a are in range, at offsets 5 and 6; the answer "2" comes from the second.
    EXPECT_EQ(readEntry(archive, "d/a"), "2");
    EXPECT_EQ(readEntry(archive, "d/sub/x"), "34");
    EXPECT_EQ(readEntry(archive, "d/b"), "5");
    // The same file name in another directory is an entry of its own and does not replace d/a.
    EXPECT_EQ(readEntry(archive, "e/a"), "123");
    // Lookups need the full path from the root: x is found neither in the parent of its directory
    // nor under sub alone.
    EXPECT_FALSE(archive.hasFile("d/x"));
    EXPECT_FALSE(archive.hasFile("sub/x"));
}

TEST(PackageArchive, MagicOnlyPackageIsOpenAndEmpty)
{
    TempFolder temp;
    ArchiveManager manager;
    manager.addArchive("pkg", temp.write("only.dat", "QVPKG"), false);
    // The manager holds one archive before anything is added, so the package is at index 1.
    ASSERT_EQ(manager.getArchives().size(), 2);
    Archive& archive = *manager.getArchives()[1];
    // No kind was passed to addArchive; the manager has to find it out by itself.
    EXPECT_EQ(archive.getKind(), Archive::Package);
    EXPECT_FALSE(archive.hasFile("a"));
    EXPECT_EQ(archive.findEntry("a/b"), nullptr);
}

TEST(PackageArchive, DirectoryCutShortServesWhatCameBeforeAndIsReadOnce)
{
    TempFolder temp;
    const std::string head =
        "QVPKG" + std::string("helloworld") + dirToken("d") + fileToken("a", 5, 5) + fileToken("b", 10, 5);
    // The first four bytes of this token are the type byte, the length 01 00 and the name c. Cut
    // there, the entry has a name but neither offset nor size.
    const std::string third = fileToken("c", 5, 10);
    // Cut in the middle of the third file token's name.
    const std::string path = temp.write("cut.dat", head + third.substr(0, 4));
    Archive archive(path, "cut", Archive::Package, false);
    EXPECT_EQ(readEntry(archive, "d/a"), "hello");
    EXPECT_EQ(readEntry(archive, "d/b"), "world");
    // An entry whose token is incomplete is not added at all, while the two complete ones before
    // it stay usable without an end token.
    EXPECT_FALSE(archive.hasFile("d/c"));

    // The directory is not read again on later lookups, even when the file changes.
    temp.write("cut.dat", head + third + kEnd);
    // The file on disk now holds a complete token for c with a valid range, bytes 5 to 14, so only
    // the tree kept from the first lookup can explain the miss.
    EXPECT_FALSE(archive.hasFile("d/c"));
}

TEST(PackageArchive, WrongMagicIsAnEmptyArchive)
{
    TempFolder temp;
    // Only the fifth byte of the magic is wrong. The directory behind it is well formed and its
    // entry in range, so the magic alone decides.
    const std::string path = temp.write("bad.dat", "QVPKX" + dirToken("d") + fileToken("a", 0, 1) + kEnd);
    Archive archive(path, "bad", Archive::Package, false);
    EXPECT_FALSE(archive.hasFile("d/a"));
    EXPECT_EQ(archive.openFile("d/a"), nullptr);
}

TEST(PackageArchive, EntriesReachingPastTheEndAreLeftOut)
{
    TempFolder temp;
    std::string package = "QVPKG" + dirToken("d");
    // Built ahead of the edge entry, whose offset depends on it: 9 bytes so far, 15 for the edge
    // token and 78 here make 102, the length of the finished file. A token's length depends only
    // on its name, so edge can be measured with zeros.
    const std::string tail = fileToken("beyond", 1000, 1) + fileToken("long", 5, 1000) +
                             fileToken("wraps", UINT32_MAX, 2) + fileToken("last", 0, 0) +
                             fileToken("ok", 0, 5) + kUp + kEnd;
    // An empty entry placed exactly at the end of the file is intact.
    const std::size_t edgeTokenSize = fileToken("edge", 0, 0).size();
    package += fileToken("edge", static_cast<uint32_t>(package.size() + edgeTokenSize + tail.size()), 0);
    package += tail;
    Archive archive(temp.write("p.dat", package), "p", Archive::Package, false);
    // beyond starts past the end, and long starts inside but runs out of the file. For wraps,
    // 4294967295 + 2 is 1 in 32-bit arithmetic, so a range check summed in 32 bits would take it
    // for an entry near the start.
    for (const char* name : {"d/beyond", "d/long", "d/wraps"})
        EXPECT_FALSE(archive.hasFile(name)) << name;
    EXPECT_TRUE(archive.hasFile("d/last"));
    EXPECT_TRUE(archive.hasFile("d/edge"));
    // Offset 0 is allowed and reaches the magic itself, as offsets are not relative to the data
    // behind it.
    EXPECT_EQ(readEntry(archive, "d/ok"), "QVPKG");
}

TEST(PackageArchive, EntriesOpenSideBySide)
{
    TempFolder temp;
    PackageBuilder builder;
    builder.addFile("d/one", "aaaa");
    builder.addFile("d/two", "bbbb");
    // The archive is made before its file exists. The package therefore has to be opened at first
    // use and not in the constructor.
    Archive archive(temp / "p.dat", "p", Archive::Package, false);
    ASSERT_TRUE(builder.writeTo(archive.getLocation()));
    auto one = archive.openFile("d/one");
    auto two = archive.openFile("d/two");
    ASSERT_TRUE(one && two);
    char a[3] = {}, b[3] = {};
    EXPECT_EQ(one->read(a, 2), 2u);
    EXPECT_EQ(two->read(b, 2), 2u);
    // Each file keeps its own position: had the two shared one, this read would carry on inside
    // d/two and give "bb".
    EXPECT_EQ(one->read(a, 2), 2u);
    EXPECT_STREQ(a, "aa");
    EXPECT_STREQ(b, "bb");
    // Two reads of two bytes used up the four bytes of the entry, so a further read gives 0.
    EXPECT_EQ(one->read(a, 2), 0u);
}

// Each row: a path asked for, and whether folder, zip and package archives holding
// "Script/Main.lua" find it.
TEST(Archives, CaseAndSeparatorRulesPerKind)
{
    TempFolder temp;
    const std::string content = "return 1";
    temp.write("folder/Script/Main.lua", content);
    ASSERT_TRUE(testing::writeZip(temp / "z.zip", {{"Script/Main.lua", content}}));
    PackageBuilder builder;
    builder.addFile("Script/Main.lua", content);
    ASSERT_TRUE(builder.writeTo(temp / "p.dat"));

    Archive folder(temp / "folder", "f", Archive::Folder, false);
    Archive zip(temp / "z.zip", "z", Archive::Zip, false);
    Archive package(temp / "p.dat", "p", Archive::Package, false);

    struct Case
    {
        const char* path;
        bool inFolder, inZip, inPackage;
    };
    // Zip lookups ignore case, while folder and package lookups need it exact. A backslash works
    // as a separator only for folders. A shortened name or the bare file name without its
    // directory is found by none of them.
    const Case cases[] = {
        {"Script/Main.lua", true, true, true},   {"script/main.lua", false, true, false},
        {"SCRIPT/MAIN.LUA", false, true, false}, {"Script\\Main.lua", true, false, false},
        {"Script/Main.lu", false, false, false}, {"Main.lua", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folder.hasFile(c.path), c.inFolder) << c.path;
        EXPECT_EQ(zip.hasFile(c.path), c.inZip) << c.path;
        EXPECT_EQ(package.hasFile(c.path), c.inPackage) << c.path;
        // openFile has to follow the same rules as hasFile, so a path that is reported present can
        // also be opened.
        EXPECT_EQ(folder.openFile(c.path) != nullptr, c.inFolder) << c.path;
        EXPECT_EQ(zip.openFile(c.path) != nullptr, c.inZip) << c.path;
        EXPECT_EQ(package.openFile(c.path) != nullptr, c.inPackage) << c.path;
    }
    EXPECT_EQ(readEntry(zip, "SCRIPT/main.LUA"), content);
}

TEST(FolderArchive, PathsThatLeaveTheFolderAreRefused)
{
    TempFolder temp;
    // Lies beside the archive's folder and really exists, so a miss below is a refusal and not
    // just a missing file.
    temp.write("secret.txt", "secret");
    temp.write("data/inside.txt", "inside");
    temp.write("data/sub/x.txt", "x");
    Archive folder(temp / "data", "data", Archive::Folder, false);
    // The location gains a closing slash that the constructor's argument did not have.
    EXPECT_EQ(folder.getLocation(), utf8string((temp / "data/").c_str()));
    EXPECT_TRUE(folder.hasFile("inside.txt"));
    EXPECT_TRUE(folder.hasFile("sub/x.txt"));
    // A path with ".." is refused even where it would end inside the folder, as sub/../inside.txt
    // does. Absolute paths, the empty path and the name of a folder are refused too.
    for (const std::string& path :
         {std::string("../secret.txt"), std::string("sub/../../secret.txt"), std::string("..\\secret.txt"),
          std::string("sub/../inside.txt"), temp / "secret.txt", std::string(""), std::string("sub")}) {
        EXPECT_FALSE(folder.hasFile(path)) << path;
        EXPECT_EQ(folder.openFile(path), nullptr) << path;
    }

    // The root archive takes paths as they are, absolute ones included.
    Archive root("", "root", Archive::Folder, false);
    // With an empty location there is no folder to stay inside, so the absolute path refused above
    // opens here.
    EXPECT_EQ(readEntry(root, temp / "secret.txt"), "secret");
}

// Each byte's value equals its index, so one byte read tells the position it came from.
std::string hundredBytes()
{
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

TEST(ArchiveFile, SeeksClampAndCountBackwardsFromTheEnd)
{
    TempFolder temp;
    const std::string bytes = hundredBytes();
    temp.write("folder/e.bin", bytes);
    ASSERT_TRUE(testing::writeZip(temp / "z.zip", {{"e.bin", bytes}}));
    PackageBuilder builder;
    // A second entry, so that the package holds other data besides the file under test.
    builder.addFile("pad", "padding");
    builder.addFile("d/e.bin", bytes);
    ASSERT_TRUE(builder.writeTo(temp / "p.dat"));
    Archive folder(temp / "folder", "f", Archive::Folder, false);
    Archive zip(temp / "z.zip", "z", Archive::Zip, false);
    Archive package(temp / "p.dat", "p", Archive::Package, false);

    // The same content reached in four ways: folder stream, zip entry, package entry and plain
    // file. All must seek and read alike.
    for (auto file : {folder.openFile("e.bin"), zip.openFile("e.bin"), package.openFile("d/e.bin"),
                      ArchiveFile::openPlain((temp / "folder/e.bin").c_str())}) {
        ASSERT_TRUE(file);
        // Printed with a failing check to tell which of the four files it was.
        const int state = file->getState();
        EXPECT_EQ(file->getSize(), 100u) << state;
        // Origin 2 counts back from the end, so a positive 10 gives 100 - 10 = 90. This is the
        // reverse of fseek, where going back from the end takes a negative offset.
        EXPECT_EQ(file->seek(10, 2), 90u) << state;
        char byte = 0;
        EXPECT_EQ(file->read(&byte, 1), 1u);
        EXPECT_EQ(byte, 90) << state;
        // A target before the start stops at 0.
        EXPECT_EQ(file->seek(-5, 0), 0u) << state;
        // From position 0 the target would be 500; it stops at the size, 100, where the next read
        // gives nothing.
        EXPECT_EQ(file->seek(500, 1), 100u) << state;
        EXPECT_EQ(file->read(&byte, 1), 0u) << state;
        EXPECT_EQ(file->seek(40, 0), 40u);
        EXPECT_EQ(file->seek(7, 9), 40u) << "an unknown origin changes nothing";
        // Origin 1 counts from the current position and takes negative steps: 40 - 10 = 30.
        EXPECT_EQ(file->seek(-10, 1), 30u);
        char block[200];
        // 200 bytes are asked for, but only those from 30 to 99 are left, which makes 70.
        EXPECT_EQ(file->read(block, sizeof block), 70u) << state;
        EXPECT_EQ(block[0], 30);
        EXPECT_EQ(file->getPosition(), 100u);
        // Into memory: the position stays, the content is whole.
        file->seek(60, 0);
        uint8_t* buffer = file->loadIntoMemory();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(std::memcmp(buffer, bytes.data(), 100), 0) << state;
        EXPECT_EQ(file->getPosition(), 60u);
        // Reading goes on at byte 60 after the load, as if the source had not changed.
        EXPECT_EQ(file->read(&byte, 1), 1u);
        EXPECT_EQ(byte, 60) << state;
    }
}

TEST(ArchiveFile, SizeOfAFreshFolderFileLeavesThePositionAtTheEnd)
{
    TempFolder temp;
    temp.write("a.txt", "abc");
    Archive folder(temp.path(), "f", Archive::Folder, false);
    auto file = folder.openFile("a.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getState(), ArchiveFile::FolderStream);
    EXPECT_EQ(file->getSize(), 3u);
    char out[4] = {};
    // The size query moved the position to 3, so nothing is left to read until the seek below.
    EXPECT_EQ(file->read(out, 3), 0u);
    file->seek(0, 0);
    EXPECT_EQ(file->read(out, 3), 3u);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(file->getFullPath(), utf8string((temp.path() + "/a.txt").c_str()));

    // A seek also learns the size, but counts from where reading had got to.
    auto fresh = folder.openFile("a.txt");
    EXPECT_EQ(fresh->read(out, 1), 1u);
    // One byte was read, so one step on from 1 gives 2. Counted from the end that finding the size
    // reaches, it would be clamped to 3 and the next read would give nothing.
    EXPECT_EQ(fresh->seek(1, 1), 2u);
    EXPECT_EQ(fresh->read(out, 3), 1u);
    EXPECT_EQ(out[0], 'c');

    // A memory buffer made from a stream ends in two zero bytes.
    uint8_t* buffer = file->getBuffer();
    ASSERT_NE(buffer, nullptr);
    // getBuffer does more than hand out a pointer: it turns the folder stream into a memory file.
    EXPECT_EQ(file->getState(), ArchiveFile::InMemory);
    // Compares five bytes for a file of three, so the last two are the added zeros.
    EXPECT_EQ(std::memcmp(buffer, "abc\0\0", 5), 0);
}

TEST(ArchiveFile, DescrambleRunsOnce)
{
    TempFolder temp;
    std::string stored = "plain text";
    // The same function scrambles and unscrambles: run on plain text it gives the stored form, and
    // run on that it gives the text back.
    descrambleBuffer(stored.data(), stored.size());
    temp.write("s.txt", stored);
    Archive folder(temp.path(), "f", Archive::Folder, false);
    auto file = folder.openFile("s.txt");
    ASSERT_TRUE(file);
    // The archive was made with false as its last argument, so opening leaves the bytes scrambled
    // and the work to an explicit call.
    EXPECT_TRUE(file->isScramblePending());
    EXPECT_TRUE(file->descramble());
    // A second run would scramble the text again, so the call reports false and leaves the content
    // alone.
    EXPECT_FALSE(file->descramble());
    EXPECT_EQ(readAll(*file), "plain text");
}

TEST(ArchiveFile, EncArchivesUnscrambleFoldersAndZipsButNotPackages)
{
    TempFolder temp;
    std::string stored = "local t = {}\nreturn t\n";
    descrambleBuffer(stored.data(), stored.size());
    temp.write("folder/s.lua", stored);
    ASSERT_TRUE(testing::writeZip(temp / "z.zip", {{"s.lua", stored}}));
    PackageBuilder builder;
    builder.addFile("d/s.lua", stored);
    ASSERT_TRUE(builder.writeTo(temp / "p.dat"));

    // The last argument is true for all three archives, and each holds the same scrambled bytes.
    Archive folder(temp / "folder", "f", Archive::Folder, true);
    Archive zip(temp / "z.zip", "z", Archive::Zip, true);
    Archive package(temp / "p.dat", "p", Archive::Package, true);
    for (auto file : {folder.openFile("s.lua"), zip.openFile("s.lua")}) {
        ASSERT_TRUE(file);
        EXPECT_FALSE(file->isScramblePending());
        char head[5] = {};
        // Unscrambling happens while the file is opened and must leave the position at 0, or the
        // first characters would be lost to the caller.
        EXPECT_EQ(file->read(head, 4), 4u) << "reading starts at the beginning";
        EXPECT_STREQ(head, "loca");
        EXPECT_EQ(readAll(*file), "local t = {}\nreturn t\n");
    }
    auto packed = package.openFile("d/s.lua");
    ASSERT_TRUE(packed);
    // A package ignores the flag: the file comes out as stored and is still marked as pending.
    EXPECT_TRUE(packed->isScramblePending());
    EXPECT_EQ(readAll(*packed), stored);
}

TEST(ArchiveFile, FilesOutliveTheirArchiveDetachedAndEmpty)
{
    TempFolder temp;
    temp.write("a.txt", "abc");
    // Held by a shared pointer so that the archive can be destroyed while a file from it is still
    // in hand.
    auto archive = std::make_shared<Archive>(temp.path(), "f", Archive::Folder, false);
    auto kept = archive->openFile("a.txt");
    {
        // This file is released before the archive, so the archive's end meets one file still held
        // and one already gone.
        auto dropped = archive->openFile("a.txt");
    }
    ASSERT_TRUE(kept);
    archive.reset();
    // The archive clears the link to itself when it goes, so the file holds no dangling pointer.
    EXPECT_EQ(kept->getArchive(), nullptr);
    char out[4];
    EXPECT_EQ(kept->read(out, 3), 0u);
    EXPECT_EQ(kept->getBuffer(), nullptr);
    // Opening again cannot bring the content back, since the archive it came from is gone.
    kept->open();
    EXPECT_EQ(kept->read(out, 3), 0u);
}

TEST(ZipArchive, DamagedEntryOpensWithoutContent)
{
    TempFolder temp;
    std::string bytes;
    // The numbers start 0, 919, 838, 757 and do not repeat for 1000 steps, so the compressed entry
    // is long enough to contain the bytes changed below.
    for (int i = 0; i < 4000; ++i)
        bytes += std::to_string(i * 7919 % 1000);
    ASSERT_TRUE(testing::writeZip(temp / "z.zip", {{"a.txt", bytes}, {"b.txt", "fine"}}));
    // With a five-letter name the header takes 35 bytes, so bytes 200 to 259 fall in the data. XOR
    // with a nonzero value changes every one of them.
    std::string zipBytes = testing::readWhole(temp / "z.zip");
    // Flip bytes inside the first entry's compressed data (its local header is 30 bytes + name).
    for (std::size_t i = 200; i < 260; ++i)
        zipBytes[i] = static_cast<char>(zipBytes[i] ^ 0x5A);
    temp.write("z.zip", zipBytes);

    Archive zip(temp / "z.zip", "z", Archive::Zip, false);
    auto damaged = zip.openFile("a.txt");
    // Damage shows only in the content: the entry is found and a file object returned, but its
    // buffer is null and reads give 0.
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->getBuffer(), nullptr);
    char out[8];
    EXPECT_EQ(damaged->read(out, sizeof out), 0u);
    // The damage stays with its entry; others in the same zip still read normally.
    EXPECT_EQ(readEntry(zip, "b.txt"), "fine");
}

TEST(PackageArchive, DeepDirectoriesStopAtTheLimitWithALogLineInBoundedMemory)
{
    TempFolder temp;
    // 300,000 nested directories of empty names, 900 KB: freed by recursion, the tree ended
    // the process when the archive went.
    std::string deep = "QVPKG";
    // Each token takes 3 bytes and no directory is ever closed, so every one lies inside the one
    // before.
    for (int i = 0; i < 300000; ++i)
        deep += dirToken("");
    const std::string path = temp.write("deep.dat", deep + kEnd);
    // Run in a child process, so that a crash shows as an unfinished outcome and does not end the
    // test program, and the memory growth is measured apart from other tests.
    const testing::ChildOutcome outcome = testing::runMeasuredChild([&] {
        std::vector<std::string> log;
        setDebugLogSink([&](const utf8string& entry) { log.push_back(entry.bytes()); });
        bool found = true;
        {
            // The inner scope destroys the archive before the sink is removed, so freeing the tree
            // is part of what is run and measured.
            Archive archive(path.c_str(), "deep", Archive::Package, false);
            found = archive.hasFile("a");
        }
        // The sink refers to the local log and must not outlive it.
        setDebugLogSink(nullptr);
        // One line for the whole package, not one for each of the many levels past the limit.
        return !found && log.size() == 1 &&
               log[0] == "Package '" + path +
                             "' nests directories deeper than 256 levels; "
                             "the rest is not read.\n";
    });
    ASSERT_TRUE(outcome.finished) << outcome.describe();
    EXPECT_TRUE(outcome.answer) << outcome.describe();
    EXPECT_LT(outcome.peakGrowthKb, 16 * 1024) << outcome.describe();
    PackageNode root;
    FILE* stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    setDebugLogSink([](const utf8string&) {});
    // Reading the tree directly returns false, while the archive above only behaves as if the
    // entry were absent.
    EXPECT_FALSE(readPackageTree(stream, root)) << "the reader reports the failure";
    setDebugLogSink(nullptr);
    std::fclose(stream);

    // At the limit a package still serves its deepest file; one level more is not read.
    std::string within = "QVPKG";
    std::string deepest;
    for (int i = 0; i < kMaxPackageDepth; ++i) {
        within += dirToken("d");
        deepest += "d/";
    }
    // No kUp is needed before kEnd, so f lies in the deepest directory the limit allows.
    Archive atLimit(temp.write("limit.dat", within + fileToken("f", 0, 5) + kEnd), "limit", Archive::Package,
                    false);
    EXPECT_EQ(readEntry(atLimit, deepest + "f"), "QVPKG");
    Archive pastLimit(temp.write("past.dat", within + dirToken("d") + fileToken("f", 0, 5) + kEnd), "past",
                      Archive::Package, false);
    EXPECT_FALSE(pastLimit.hasFile(deepest + "d/f"));
    // The reader stops at the directory that is too deep. Had it only skipped that token, f would
    // have landed in the parent and been found here.
    EXPECT_EQ(readEntry(pastLimit, deepest + "f"), "<missing>");
}

TEST(PackageArchive, EntriesPastTheLimitAreNotRead)
{
    TempFolder temp;
    std::string package = "QVPKG" + fileToken("first", 0, 5);
    // Starts at 1 because first already counts, which brings the total to exactly
    // kMaxPackageEntries. The fillers share one empty name, so the limit counts tokens read and
    // not distinct names.
    for (int i = 1; i < kMaxPackageEntries; ++i)
        package += fileToken("", 0, 0);
    Archive atLimit(temp.write("limit.dat", package + kEnd), "limit", Archive::Package, false);
    EXPECT_TRUE(atLimit.hasFile("first"));
    Archive pastLimit(temp.write("past.dat", package + fileToken("late", 0, 5) + kEnd), "past",
                      Archive::Package, false);
    // Passing the limit drops only what comes after it; entries read before stay available.
    EXPECT_TRUE(pastLimit.hasFile("first"));
    EXPECT_FALSE(pastLimit.hasFile("late"));
}

TEST(PackageNode, FreesADeepTreeWithoutRecursion)
{
    auto root = std::make_unique<PackageNode>();
    PackageNode* node = root.get();
    for (int i = 0; i < 200000; ++i) {
        auto child = std::make_unique<PackageNode>();
        // Taken before the move below, which leaves child empty.
        PackageNode* next = child.get();
        node->children.emplace("d", std::move(child));
        node = next;
    }
    // Destroying the root frees all 200,000 levels. With one nested destructor call per level this
    // could exhaust the stack, so getting past this line is the result.
    root.reset();
    SUCCEED();
}

} // namespace
} // namespace Ovra
