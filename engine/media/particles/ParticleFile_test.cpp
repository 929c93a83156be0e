// Loaded particle files: their emitters by name and index, the textures they draw, and the
// game's own file.
#include "media/particles/ParticleFile.h"

#include "testing/ParticleKitTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

using namespace Ovra;
using namespace Ovra::Particles;
using namespace Ovra::Testing;

namespace {

// Loads small particle texts, and the game's own file, through a Library and looks at the result
// from both ends: the ParticleFile's answers and the calls and pictures a RecordingDevice kept.
// ParticleKit bundles library, device and loaded file, with its textures made under the prefix
// "test". Tests about reuse depend on the order in which textures are made and let go, since a
// picture lasts only while something holds it.
const char* const twoEmitters =
    "{ name = 'sparks', burst = 1, life = 1, texture = {shape = 'star', size = 16} },"
    "{ name = 'smoke', rate = 5, life = 2, texture = {shape = 'soft_dot'} },"
    "{ name = 'more_sparks', life = 1, texture = {shape = 'star', size = 16} }";

std::string readBundled(const char* path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives empty
    // text here, without an error of its own.
    std::ifstream in(std::string(OVRA_SOURCE_DIR "/data/") + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int countCalls(const RecordingDevice& device, const std::string& call)
{
    // Matches whole call lines, so the arguments have to agree as well as the call's name.
    return static_cast<int>(std::count(device.calls.begin(), device.calls.end(), call));
}

} // namespace

TEST(ParticleFile, ListsItsEmittersByIndexAndName)
{
    ParticleKit kit(twoEmitters);
    ASSERT_TRUE(kit.file);
    const ParticleFile& file = *kit.file;
    EXPECT_EQ(file.emitterCount(), 3);
    EXPECT_EQ(file.emitterName(0), "sparks");
    EXPECT_EQ(file.emitterName(2), "more_sparks");
    EXPECT_EQ(file.emitterName(3), "");
    EXPECT_EQ(file.emitterName(-1), "");
    EXPECT_TRUE(file.hasEmitter("smoke"));
    // Names are case-sensitive.
    EXPECT_FALSE(file.hasEmitter("Smoke"));
    EXPECT_FALSE(file.createEmitter("fire"));
    auto smoke = file.createEmitter("smoke");
    ASSERT_TRUE(smoke);
    EXPECT_EQ(smoke->name(), "smoke");
    EXPECT_EQ(smoke->particleCount(), 0);
}

TEST(ParticleFile, EachTextureIsDrawnOncePerName)
{
    // Two emitters share the 16 px star: the file makes two textures, each drawn once.
    ParticleKit kit(twoEmitters);
    // Comparing the whole map also rules out a third picture. The soft dot gives no size and gets
    // 32.
    EXPECT_EQ(kit.device.picturesMade,
              (std::map<std::string, int>{{"test#soft_dot_32", 1}, {"test#star_16", 1}}));
    // A single call shows that a missing name goes straight to drawing, without a first try on
    // null pixels.
    EXPECT_EQ(countCalls(kit.device, "createTexture test#star_16"), 1);

    // The same file again under the same prefix finds both alive: nothing is drawn.
    MemoryFileIO io(particleFileText(twoEmitters));
    utf8string error;
    auto again = kit.library.loadFile(io, "again", error);
    ASSERT_TRUE(again) << error.bytes();
    // Cleared so that the counts below cover only the second file's createTextures.
    kit.device.calls.clear();
    ASSERT_TRUE(again->createTextures("test"));
    EXPECT_EQ(countCalls(kit.device, "createBitmap 16 16 skipped"), 1);
    EXPECT_EQ(countCalls(kit.device, "createBitmap 32 32 skipped"), 1);
    EXPECT_EQ(kit.device.picturesMade.at("test#star_16"), 1);

    // Once every texture of a name is gone, it is drawn anew; another prefix has its own.
    kit.file->destroyTextures();
    // Both files hold the star's picture, so it goes only when the second one lets go as well.
    again->destroyTextures();
    EXPECT_FALSE(kit.device.picture("test#star_16"));
    ASSERT_TRUE(again->createTextures("test"));
    ASSERT_TRUE(kit.file->createTextures("other"));
    // Drawn once for the kit and once more just now; a new prefix makes a new name with a count of
    // its own.
    EXPECT_EQ(kit.device.picturesMade.at("test#star_16"), 2);
    EXPECT_EQ(kit.device.picturesMade.at("other#star_16"), 1);
}

TEST(ParticleFile, ATextureGoneSinceTheDeviceWasAskedIsDrawnAfterAll)
{
    // The device's picture went away between its answer and the texture's creation.
    class ForgetfulDevice : public RecordingDevice
    {
    public:
        // Answering false for a name with no picture makes createTextures try null pixels first,
        // which createTexture then refuses.
        bool isTextureMissing(const utf8string&) override { return false; }
    };
    ForgetfulDevice device;
    Library library;
    library.init(&device);
    MemoryFileIO io(particleFileText("{ name = 'a', life = 1, texture = {shape = 'ring', size = 4} }"));
    utf8string error;
    auto file = library.loadFile(io, "a", error);
    ASSERT_TRUE(file) << error.bytes();
    EXPECT_TRUE(file->createTextures("a"));
    // The whole exchange in order: null pixels, refused; then drawn pixels under the same name,
    // accepted. Failed calls are recorded too.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"createBitmap 4 4 skipped", "createTexture a#ring_4",
                                                      "createBitmap 4 4 drawn", "createTexture a#ring_4"}));
    EXPECT_TRUE(device.picture("a#ring_4"));
}

TEST(ParticleFile, TexturesNeedADevice)
{
    // No init, so the library has no device; loading and creating emitters work without one.
    Library library;
    MemoryFileIO io(particleFileText("{ name = 'a', life = 1, texture = {shape = 'ring'} }"));
    utf8string error;
    auto file = library.loadFile(io, "a", error);
    ASSERT_TRUE(file) << error.bytes();
    EXPECT_FALSE(file->createTextures("a"));
    auto emitter = file->createEmitter("a");
    ASSERT_TRUE(emitter);
    emitter->render(); // nothing to draw with, and nothing breaks
}

TEST(ParticleFile, BitmapsAreInTheKitsByteOrder)
{
    // A red-tinted disc: opaque in the middle, clear in the corner, red in the lowest byte.
    ParticleKit kit("{ name = 'a', life = 1, texture = {shape = 'disc', size = 8, tint = {1, 0.5, 0}} }");
    // The tint becomes part of the key as blue, green, red: 0 gives 00, 0.5 gives 0.5 * 255 + 0.5
    // = 128 or 80, and 1 gives FF.
    auto picture = kit.device.picture("test#disc_8_0080FF");
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 8);
    ASSERT_EQ(picture->height, 8);
    ASSERT_EQ(picture->pixels.size(), 64u);
    // Row 3, column 4 has its centre at (0.125, -0.125), about 0.18 from the middle and well
    // inside the disc, so alpha is full.
    EXPECT_EQ(picture->pixels[3 * 8 + 4], 0xFF0080FFu);
    // Outside the shape only alpha drops to 0; the tint stays in the pixel.
    EXPECT_EQ(picture->pixels[0], 0x000080FFu);
    uint8_t bytes[4];
    // Copying to bytes shows the order in memory, which on a little-endian machine starts with the
    // lowest byte.
    std::memcpy(bytes, &picture->pixels[3 * 8 + 4], 4);
    EXPECT_EQ(bytes[0], 0xFF) << "red";
    EXPECT_EQ(bytes[2], 0x00) << "blue";
}

TEST(ParticleFile, ShapesCoverWhatTheirNamesSay)
{
    struct Case
    {
        const char* shape;
        int centreAlpha; // at the middle
        int edgeAlpha;   // three quarters of the way to the right edge
        int cornerAlpha;
    };
    // For the soft dot alpha is (1 - r) squared: at r = 0.75 that is 0.0625 * 255, about 16,
    // within the tolerance of 12. The ring covers r from 0.625 to 0.875, so it is empty in the
    // middle and full at 0.75. The star's outline on the right lies between two points, at about
    // 0.6, so it is clear there.
    const Case cases[] = {
        {"soft_dot", 245, 12, 0},
        {"disc", 255, 255, 0},
        {"ring", 0, 255, 0},
        {"star", 255, 0, 0},
    };
    for (const Case& c : cases) {
        ParticleKit kit(std::string("{ name = 'a', life = 1, texture = {shape = '") + c.shape +
                        "', size = 64} }");
        auto picture = kit.device.picture(std::string("test#") + c.shape + "_64");
        ASSERT_TRUE(picture) << c.shape;
        const auto alpha = [&](int x, int y) { return static_cast<int>(picture->pixels[y * 64 + x] >> 24); };
        // The tolerance is needed because pixel centres sit half a pixel off the exact spots: the
        // soft dot's middle comes out as 244, not 255.
        EXPECT_NEAR(alpha(32, 32), c.centreAlpha, 12) << c.shape;
        EXPECT_NEAR(alpha(56, 32), c.edgeAlpha, 12) << c.shape;
        EXPECT_EQ(alpha(0, 0), c.cornerAlpha) << c.shape;
        EXPECT_EQ(picture->pixels[32 * 64 + 32] & 0xFFFFFF, 0xFFFFFFu) << c.shape;
    }
}

TEST(ParticleFile, TheGamesDotFileHasItsSparkles)
{
    RecordingDevice device;
    Library library;
    library.init(&device);
    // A fixed seed makes the particle counts below the same on every run.
    library.setRandomSource(std::make_shared<SeededRandom>(7));
    MemoryFileIO io(readBundled("particles/dot.particles"));
    utf8string error;
    auto file = library.loadFile(io, "particles/dot.particles", error);
    ASSERT_TRUE(file) << error.bytes();
    ASSERT_TRUE(file->createTextures("particles/dot.particles"));
    EXPECT_EQ(file->emitterCount(), 7);

    // The dust bursts and is gone within a second and a half; the trail goes on.
    auto dust = file->createEmitter("fairy_dust");
    auto trail = file->createEmitter("fairy_trail");
    ASSERT_TRUE(dust && trail);
    int dustPeak = 0;
    // 90 steps of 1/60 second make up the second and a half.
    for (int i = 0; i < 90; ++i) {
        step(*dust, 1.0f / 60.0f, 2.0f * i, 0.0f);
        step(*trail, 1.0f / 60.0f, 2.0f * i, 0.0f);
        // The peak is tracked along the way because the dust is gone by the end, when its count
        // says nothing about the burst.
        dustPeak = std::max(dustPeak, dust->particleCount());
        dust->render();
        trail->render();
    }
    EXPECT_GE(dustPeak, 24);
    EXPECT_FALSE(dust->hasLiveParticles());
    EXPECT_GT(trail->particleCount(), 10);
    // With one draw per render, a single emitter could reach 90 at most, so both must have drawn.
    EXPECT_GT(device.draws.size(), 90u);
}
