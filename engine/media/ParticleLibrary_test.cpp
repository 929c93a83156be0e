// Tests of the particle manager, the file access and the library: load results, emitter
// names and instances, textures shared by two libraries of one file and destroyed with them,
// a kit that cannot be made, and particle resources loading through the manager.
#include "media/ParticleLibrary.h"

#include "core/DebugLog.h"
#include "files/ArchiveFile.h"
#include "media/ParticleDevice.h"
#include "media/ParticleManager.h"
#include "media/PyroFileFile.h"
#include "media/ResourceParticle.h"
#include "media/iParticleEmitter.h"
#include "media/particles/Library.h"
#include "render/RecordingRenderer.h"
#include "testing/ScopedResourceHost.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Ovra::testing::TempFolder;

// Three emitters but only two different textures: smoke and ring both use soft_dot at size 16,
// spark uses star at size 8. The texture counts below rest on this, and the particle count of 5
// rests on spark's burst.
const char* const kThreeEmitters = R"(particles = { version = 1, emitters = {
    { name = "smoke", life = 1, rate = 10, texture = { shape = "soft_dot", size = 16 } },
    { name = "spark", life = 0.5, burst = 5, texture = { shape = "star", size = 8 } },
    { name = "ring", life = 0.5, burst = 1, texture = { shape = "soft_dot", size = 16 } },
} })";

class ParticleLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The renderer has to be running before the manager gets it; an assertion here ends the
        // set-up, as nothing after it would mean much.
        ASSERT_EQ(renderer->init(), 0);
        manager->init(renderer);
        folder.write("fx.particles", kThreeEmitters);
        // Well formed except for its version, so it is found and read but refused by the kit.
        folder.write("broken.particles", "particles = { version = 2, emitters = {} }");
        setDebugLogSink([this](const utf8string& entry) { logged.push_back(entry.bytes()); });
    }
    // The sink captured this fixture, so it is replaced before the fixture and its log are
    // destroyed.
    void TearDown() override { setDebugLogSink({}); }

    std::string path(const char* file) const { return folder / file; }
    // A failed load is reported but does not stop the test: the caller still gets a library, then
    // without data.
    std::shared_ptr<ParticleLibrary> loaded(const char* file = "fx.particles")
    {
        auto library = std::make_shared<ParticleLibrary>(manager);
        EXPECT_EQ(library->load(path(file)), 0);
        return library;
    }
    // Looks for the text anywhere within a single entry; text spread over two entries is not
    // found.
    bool loggedContaining(const std::string& text) const
    {
        for (const std::string& entry : logged)
            if (entry.find(text) != std::string::npos)
                return true;
        return false;
    }

    TempFolder folder;
    std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>();
    std::shared_ptr<ParticleManager> manager = std::make_shared<ParticleManager>();
    std::vector<std::string> logged;
};

// Provokes each result of load in turn: 0, -1, -2 and -3, the last both for a file that is missing
// and for one that is refused.
TEST_F(ParticleLibraryTest, LoadResults)
{
    auto library = std::make_shared<ParticleLibrary>(manager);
    EXPECT_EQ(library->load(path("fx.particles")), 0);
    EXPECT_TRUE(library->hasData());
    // A second file is refused; the first stays.
    EXPECT_EQ(library->load(path("fx.particles")), -1);
    EXPECT_EQ(library->getEmitterCount(), 3);

    EXPECT_EQ(ParticleLibrary(nullptr).load(path("fx.particles")), -2);
    EXPECT_EQ(ParticleLibrary(manager).load(path("missing.particles")), -3);
    // Drops what earlier loads logged, so the searches below see only entries about the broken
    // file.
    logged.clear();
    ParticleLibrary broken(manager);
    EXPECT_EQ(broken.load(path("broken.particles")), -3);
    EXPECT_FALSE(broken.hasData());
    // The kit's reason is in the log, with the file's path.
    EXPECT_TRUE(loggedContaining("broken.particles")) << (logged.empty() ? "" : logged.back());
    EXPECT_TRUE(loggedContaining("version"));
}

TEST_F(ParticleLibraryTest, AKitThatCannotBeMadeLeavesNoDeviceAndLoadsNothing)
{
    // The two ways a maker can fail: returning null and throwing. Both must leave the manager in
    // the same state.
    const std::vector<ParticleManager::KitMaker> failures = {
        [] { return std::unique_ptr<Particles::Library>(); },
        []() -> std::unique_ptr<Particles::Library> { throw std::runtime_error("no memory for the kit"); },
    };
    for (const ParticleManager::KitMaker& fail : failures) {
        auto without = std::make_shared<ParticleManager>(fail);
        without->init(renderer);
        EXPECT_FALSE(without->hasKit());
        EXPECT_FALSE(without->getDevice());
        EXPECT_FALSE(without->loadFile(path("fx.particles")));
        // The result is -3 and not -2, because the library does have a manager; it is the manager
        // that returns no file.
        EXPECT_EQ(ParticleLibrary(without).load(path("fx.particles")), -3);
    }
    // Only the throwing maker logs a reason. The log is not cleared between the rounds, so it can
    // be searched after the loop.
    EXPECT_TRUE(loggedContaining("no memory for the kit"));
}

TEST_F(ParticleLibraryTest, EmitterNamesAndInstances)
{
    auto library = loaded();
    // Index 3 is one past the last emitter and -1 is before the first; both give empty text.
    const std::vector<std::pair<int, std::string>> names = {
        {0, "smoke"}, {1, "spark"}, {2, "ring"}, {3, ""}, {-1, ""}};
    for (const auto& [index, name] : names)
        EXPECT_EQ(library->getEmitterName(index), name) << index;
    EXPECT_TRUE(library->hasEmitter("ring"));
    // One letter more than an existing name: the whole name has to match.
    EXPECT_FALSE(library->hasEmitter("rings"));

    std::shared_ptr<iParticleEmitter> spark = library->createEmitter("spark");
    ASSERT_TRUE(spark);
    // Asking twice for one name must give two separate instances, each with its own particles.
    EXPECT_NE(library->createEmitter("spark"), spark);
    EXPECT_FALSE(library->createEmitter("fog"));
    // One prepare and one move release the whole burst of 5. The step of 0.01 is far shorter than
    // spark's life of 0.5, so all five are still alive when counted.
    spark->prepare(0, 0.01f, 0, 0, 0, true);
    spark->move(0, 0.01f);
    EXPECT_EQ(spark->particleCount(), 5);
    EXPECT_TRUE(spark->hasLiveParticles());

    // Without a file: no names, no emitters.
    ParticleLibrary empty(manager);
    EXPECT_EQ(empty.getEmitterCount(), 0);
    EXPECT_EQ(empty.getEmitterName(0), "");
    EXPECT_FALSE(empty.hasEmitter("smoke"));
    EXPECT_FALSE(empty.createEmitter("smoke"));
}

TEST_F(ParticleLibraryTest, TwoLibrariesOfOneFileShareEachTextureUntilBothAreGone)
{
    // A texture's name is the file's path, then #, the shape, an underscore and the size.
    const std::string prefix = path("fx.particles");
    auto first = loaded();
    // Two shapes in the file, so two textures.
    EXPECT_EQ(renderer->getImageDataCount(), 2);
    ParticleDevice& device = *manager->getDevice();
    EXPECT_FALSE(device.isTextureMissing(prefix + "#soft_dot_16"));
    auto second = loaded();
    // Still 2 and not 4: the second library asks for the same names and so shares the existing
    // pictures.
    EXPECT_EQ(renderer->getImageDataCount(), 2);

    // The test holds the only reference to the library, so its destructor runs right here and
    // gives up one of the two uses of each texture.
    first.reset();
    EXPECT_EQ(renderer->getImageDataCount(), 2);
    second.reset();
    // With the last user gone the pictures are released as well.
    EXPECT_EQ(renderer->getImageDataCount(), 0);
    // A third library draws them anew.
    auto third = loaded();
    EXPECT_EQ(renderer->getImageDataCount(), 2);
}

TEST_F(ParticleLibraryTest, WithoutRendererFilesLoadButMakeNoTextures)
{
    auto headless = std::make_shared<ParticleManager>();
    headless->init(nullptr);
    // The device depends on the kit alone, so it exists even though the renderer is empty.
    ASSERT_TRUE(headless->getDevice());
    ParticleLibrary library(headless);
    // Loading succeeds because load does not take the making of textures into account for its
    // result.
    EXPECT_EQ(library.load(path("fx.particles")), 0);
    EXPECT_EQ(library.getEmitterCount(), 3);
    EXPECT_TRUE(headless->getDevice()->isTextureMissing(path("fx.particles") + "#soft_dot_16"));
}

TEST_F(ParticleLibraryTest, FileAccessReadsSeeksAndTellsThroughTheArchiveFile)
{
    folder.write("ten.bin", "0123456789");
    std::shared_ptr<ArchiveFile> file = ArchiveFile::openPlain(path("ten.bin"));
    ASSERT_TRUE(file);
    // The adapter only refers to the archive file, so the shared pointer above has to live as long
    // as it does.
    PyroFileFile io(*file);
    char buffer[8] = {};
    EXPECT_EQ(io.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(io.tell(), 4);
    // Origin 1 counts from the current position: 4 + 2 = 6. Origin 2 below counts from the end,
    // origin 0 from the start.
    EXPECT_EQ(io.seek(2, 1), 6);
    EXPECT_EQ(io.seek(0, 2), 10);
    // At the end of the file a read returns 0.
    EXPECT_EQ(io.read(buffer, 8), 0);
    // From the end the offset counts backwards: 10 - 3 = 7.
    EXPECT_EQ(io.seek(3, 2), 7);
    // Only bytes 7, 8 and 9 are left, so the count is smaller than the 8 asked for.
    EXPECT_EQ(io.read(buffer, 8), 3);
    // A position before the start becomes 0.
    EXPECT_EQ(io.seek(-5, 0), 0);
    // The adapter answers 0 to a negative size itself, before it could be converted to a huge
    // unsigned one.
    EXPECT_EQ(io.read(buffer, -1), 0);
}

// Archives of the test's folder and the particle manager, as the application provides them.
class ParticleHost : public ScopedResourceHost
{
public:
    std::shared_ptr<ParticleManager> getResourceParticleManager() const override { return manager; }
    std::shared_ptr<ParticleManager> manager;
};

TEST_F(ParticleLibraryTest, ParticleResourceLoadsItsFileFromTheArchivesThroughTheManager)
{
    ParticleHost host;
    host.manager = manager;
    // Makes the fixture's folder an archive, so the plain name fx.particles resolves without the
    // folder's path.
    host.addArchive("test", folder.path(), false);
    ResourceParticle resource;
    resource.setFile("fx.particles");
    // ResourceParticle ignores the manager argument, so null will do.
    resource.load(nullptr);
    EXPECT_TRUE(resource.isLoaded());
    std::shared_ptr<ParticleLibrary> library = resource.lockResourceContent();
    ASSERT_TRUE(library);
    EXPECT_EQ(library->getEmitterCount(), 3);
    EXPECT_EQ(library->getManager(), manager);
    // The archive path names the textures.
    EXPECT_FALSE(manager->getDevice()->isTextureMissing("fx.particles#star_8"));

    ResourceParticle broken;
    broken.setFile("broken.particles");
    broken.load(nullptr);
    // A refused file still leaves a library in the resource, which is why it can be dereferenced
    // here; only the file in it is absent.
    EXPECT_FALSE(broken.lockResourceContent()->hasData());
}

} // namespace
} // namespace Ovra
