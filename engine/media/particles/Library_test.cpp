// The library reads whole files through the file access, whatever the file gives at a time,
// and refuses what it cannot read with a reason.
#include "media/particles/Library.h"

#include "media/particles/FileReader.h"

#include "testing/ParticleKitTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace Ovra;
using namespace Ovra::Particles;
using namespace Ovra::Testing;

namespace {

// Drives Library::loadFile with files held in memory and checks either the loaded file or the
// error text, which begins with the name passed in. TrickleFile shortens or fails single reads
// before they reach MemoryFileIO, so loading has to cope with partial data. The remaining tests
// pin down how MemoryFileIO seeks and how an emitter gets its buffers when the library changes
// device.
const std::string oneEmitter = particleFileText("{ name = 'a', life = 1, texture = {shape = 'disc'} }");

// Hands out at most a few bytes per read, or fails at a given read.
class TrickleFile : public MemoryFileIO
{
public:
    TrickleFile(const std::string& bytes, int perRead, int failingRead = -1)
        : MemoryFileIO(bytes), m_perRead(perRead), m_failingRead(failingRead)
    {}
    int read(void* buffer, int size) override
    {
        // Compared before it is raised, the count makes failingRead zero-based: 1 lets the first
        // read through and fails the second. The default -1 matches no read, as the count starts
        // at 0.
        if (m_reads++ == m_failingRead)
            return -1;
        return MemoryFileIO::read(buffer, std::min(size, m_perRead));
    }
    int reads() const { return m_reads; }

private:
    int m_perRead;
    int m_failingRead;
    int m_reads = 0;
};

} // namespace

TEST(ParticleLibrary, ReadsTheFileWhateverComesAtATime)
{
    Library library;
    TrickleFile file(oneEmitter, 7);
    utf8string error;
    auto loaded = library.loadFile(file, "trickle", error);
    ASSERT_TRUE(loaded) << error.bytes();
    EXPECT_TRUE(loaded->hasEmitter("a"));
    // Division rounds down, so passing takes one read more than the full sevens: the one for the
    // remainder or the one that finds the end.
    EXPECT_GT(file.reads(), static_cast<int>(oneEmitter.size()) / 7);
}

TEST(ParticleLibrary, ReadsFromTheFilesPosition)
{
    Library library;
    MemoryFileIO file("HEADER" + oneEmitter);
    file.seek(6, 0);
    utf8string error;
    EXPECT_TRUE(library.loadFile(file, "after a header", error)) << error.bytes();
}

TEST(ParticleLibrary, RefusesWhatItCannotRead)
{
    Library library;
    utf8string error;
    TrickleFile failing(oneEmitter, 64, 1);
    EXPECT_FALSE(library.loadFile(failing, "failing", error));
    EXPECT_EQ(error, "failing: cannot be read");

    MemoryFileIO huge("particles = {} --" + std::string(MaxFileBytes, 'x'));
    EXPECT_FALSE(library.loadFile(huge, "huge", error));
    EXPECT_EQ(error, "huge: larger than 1048576 bytes");

    MemoryFileIO broken("particles = {");
    EXPECT_FALSE(library.loadFile(broken, "broken", error));
    // rfind from position 0 can match only at the start, which makes this a prefix test; the rest
    // of the message is left open.
    EXPECT_EQ(error.bytes().rfind("broken: does not load: broken:1:", 0), 0u) << error.bytes();
}

TEST(ParticleLibrary, MemoryFilesSeekWithinTheirBytes)
{
    MemoryFileIO file("0123456789");
    struct Case
    {
        int offset;
        int origin;
        int position;
    };
    // The cases share one file, so each starts where the last ended: 4, then 4 + 3 = 7. Origin 2
    // counts back from the end, 10 - 2 = 8, and -5 there stops at 10.
    const Case cases[] = {{4, 0, 4}, {3, 1, 7}, {-20, 1, 0}, {2, 2, 8}, {-5, 2, 10}, {50, 0, 10}, {1, 7, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(file.seek(c.offset, c.origin), c.position) << c.offset << " from " << c.origin;
    file.seek(8, 0);
    char buffer[8] = {};
    EXPECT_EQ(file.read(buffer, 8), 2);
    EXPECT_EQ(std::string(buffer), "89");
    EXPECT_EQ(file.read(buffer, 8), 0);
}

TEST(ParticleLibrary, InitNeedsADeviceAndAnotherDeviceMakesItsOwnBuffers)
{
    ParticleKit kit("{ name = 'a', burst = 2, life = 1, texture = {shape = 'disc'} }");
    EXPECT_FALSE(kit.library.init(nullptr));
    auto emitter = kit.emitter("a");
    step(*emitter, 0.01f);
    emitter->render();
    EXPECT_EQ(kit.device.vertexBuffersMade, 1);

    // Destroyed before kit, being declared after it, so the library has to let go of it first.
    RecordingDevice other;
    ASSERT_TRUE(kit.library.init(&other));
    emitter->render();
    EXPECT_EQ(kit.device.draws.size(), 1u);
    EXPECT_EQ(other.vertexBuffersMade, 1);
    EXPECT_EQ(other.draws.size(), 1u);
    kit.library.shutdown(); // before the other device goes
}
