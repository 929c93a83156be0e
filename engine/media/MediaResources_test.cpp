// The resource types of sounds, music streams and particle files: their keys, loads and
// status texts, their factories, and the resource manager's getters for them.
#include "media/MediaResources.h"

#include "lua/LuaClass.h"
#include "lua/ObjectFactory.h"
#include "media/ParticleLibrary.h"
#include "media/ResourceParticle.h"
#include "media/ResourceSound.h"
#include "media/ResourceStream.h"
#include "media/Sound.h"
#include "media/SoundStream.h"
#include "render/Image.h"
#include "render/RecordingRenderer.h"
#include "render/Shader.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMask.h"
#include "resources/ResourceSection.h"
#include "resources/ResourceShader.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/ImageFixtures.h"
#include "testing/LuaTesting.h"
#include "testing/ResourceManagerFixture.h"

#include <gtest/gtest.h>

#include <png.h>

#include <thread>

namespace Ovra {
namespace {

using Ovra::Testing::encodePng;

// Sets media resources up from Lua table text, loads them from the fixture's folder and checks
// status numbers, status texts and content. Later tests go through the resource manager: its
// getters load on demand, its unload calls work by type, and its worker thread loads queued
// sections. In the loads here, status -1 goes with success and 3 with a file that is not found.
class MediaResourceTest : public Testing::ResourceManagerFixture
{};

class MediaResourceFactoryTest : public Testing::ClassBridgeFixture
{};

TEST_F(MediaResourceTest, SoundStatusTextsNameTheFileTheLoadAndTheError)
{
    ResourceSound sound;
    // The four backslashes become two in the Lua text and one in the Lua string, so the resource
    // is given sounds\ding.ogg and must turn it into sounds/ding.ogg.
    setup(sound, "{ id = 'ding', file = 'sounds\\\\ding.ogg' }");
    EXPECT_EQ(sound.getName(), "ding");
    EXPECT_EQ(sound.getFile(), "sounds/ding.ogg");
    EXPECT_EQ(sound.getStatusText(), "\"sounds/ding.ogg\"");
    // Loaded and status are set by hand and are independent: the text can say "Loaded." and name
    // an error at once, and no file is needed.
    sound.setLoaded();
    sound.setStatus(3);
    EXPECT_EQ(sound.getStatusText(), "\"sounds/ding.ogg\" Loaded. Error: File not found. [3]");
    // A number without a text of its own falls back to "Unknown." but stays visible in the
    // brackets.
    sound.setStatus(42);
    EXPECT_EQ(sound.getStatusText(), "\"sounds/ding.ogg\" Loaded. Error: Unknown. [42]");
    // The object's common text comes first.
    const utf8string text = sound.toString();
    // An address follows 0x and differs from run to run, so only the text before it is compared,
    // and it must stand at position 0.
    EXPECT_TRUE(text.bytes().find("ResourceSound 0x") == 0) << text;
    EXPECT_NE(text.bytes().find("[42] Object: NULL; Volume: 1.0; "), std::string::npos) << text;
}

TEST_F(MediaResourceTest, SoundAndStreamKeysAndTheirDefaults)
{
    ResourceSound sound;
    setup(sound, "{ file = 7 }");
    EXPECT_EQ(sound.getFile(), ""); // a number is not a file name
    EXPECT_FLOAT_EQ(sound.getPanning(), 1.0f);
    EXPECT_FLOAT_EQ(sound.getVolume(), 1.0f);
    EXPECT_FLOAT_EQ(sound.getPitch(), 1.0f);
    ResourceStream stream;
    setup(stream, "{}");
    // An empty table leaves the defaults in place. Panning differs between the two types: 1 for a
    // sound, 0 for a stream.
    EXPECT_FLOAT_EQ(stream.getVolume(), 1.0f);
    EXPECT_FLOAT_EQ(stream.getPanning(), 0.0f);
}

TEST_F(MediaResourceTest, SoundNeedsItsFileInTheArchives)
{
    ResourceSound missing;
    setup(missing, "{ file = 'gone.wav' }");
    missing.load(nullptr);
    EXPECT_EQ(missing.getStatus(), 3);
    // A failed sound is not loaded yet has data, so hasData alone does not tell that a sound can
    // be used.
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_TRUE(missing.hasData());

    // Four bytes are no playable sound, but without an audio kit nothing decodes them: it is
    // enough that the file exists.
    m_folder.write("ding.wav", "RIFF");
    ResourceSound sound;
    setup(sound, "{ file = 'ding.wav', volume = 0.5, pitch = 2 }");
    sound.load(nullptr);
    EXPECT_EQ(sound.getStatus(), -1);
    EXPECT_TRUE(sound.isLoaded());
    ASSERT_TRUE(sound.lockResourceContent());
    // No audio kit runs: there is no sample and its length is 0.
    EXPECT_FALSE(sound.lockResourceContent()->hasSample());
    // The pitch of the entry has to reach the content object, not just the resource.
    EXPECT_FLOAT_EQ(sound.lockResourceContent()->getPitch(), 2.0f);
    EXPECT_NE(sound.toString().bytes().find("Object: 0 ms; Volume: 0.5; "), std::string::npos);
}

TEST_F(MediaResourceTest, StreamHoldsItsOpenFile)
{
    m_folder.write("music.ogg", "OggS");
    ResourceStream stream;
    setup(stream, "{ file = 'music.ogg', volume = 0.8 }");
    stream.load(nullptr);
    EXPECT_EQ(stream.getStatus(), -1);
    ASSERT_TRUE(stream.lockResourceContent());
    EXPECT_TRUE(stream.lockResourceContent()->getFile());
    EXPECT_FLOAT_EQ(stream.lockResourceContent()->getVolume(), 0.8f);
    EXPECT_FLOAT_EQ(stream.lockResourceContent()->getPanning(), 0.0f);
    EXPECT_TRUE(stream.toString().endsWith(" Object: not 0; "));

    ResourceStream missing;
    setup(missing, "{ file = 'none.ogg' }");
    missing.load(nullptr);
    EXPECT_EQ(missing.getStatus(), 3);
    // Unlike a sound, a stream counts as loaded even when its file is missing, so only the status
    // 3 tells the failure.
    EXPECT_TRUE(missing.isLoaded());
}

TEST_F(MediaResourceTest, ParticlesAndShadersReportWhatTheyCannotDo)
{
    // No particle kit: the library cannot load, and the resource says so.
    m_folder.write("smoke.pyro", "x");
    ResourceParticle particle;
    setup(particle, "{ file = 'smoke.pyro' }");
    particle.load(nullptr);
    // The file is there, so the status is 0 and not 3. The content object exists all the same, and
    // its own hasData tells that nothing was read.
    EXPECT_EQ(particle.getStatus(), 0);
    ASSERT_TRUE(particle.lockResourceContent());
    EXPECT_FALSE(particle.lockResourceContent()->hasData());

    ResourceShader shader(m_renderer);
    setup(shader, "{ file = 'glow.fx' }");
    shader.load(nullptr);
    // No glow.fx is written in this test, yet the shader ends with status -1 and has content.
    EXPECT_EQ(shader.getStatus(), -1);
    EXPECT_TRUE(shader.lockResourceContent());
    ResourceShader other(m_renderer);
    setup(other, "{ file = 'glow.fx' }");
    ResourceSound sameFile;
    setup(sameFile, "{ file = 'glow.fx' }");
    EXPECT_TRUE(shader.isSameResource(other));
    // The comparison depends on which side asks: with equal files, a shader refuses a sound, while
    // a sound accepts a shader.
    EXPECT_FALSE(shader.isSameResource(sameFile));
    EXPECT_TRUE(sameFile.isSameResource(shader));
}

TEST_F(MediaResourceFactoryTest, FactoriesCreateEachMediaTypeFromItsEntry)
{
    // The factory works on the same Lua state in which eval builds the entries and in which the
    // classes are looked up below.
    ObjectFactory factory(m_state.get());
    registerMediaResourceFactories(factory);
    struct Case
    {
        const char* entry;
        const char* luaClass;
    };
    // The class name in an entry and the Lua class of the object differ, as with Pyro and
    // ResourceParticle, so each pair is spelled out.
    const Case cases[] = {
        {"{ class = 'Sound', id = 'D', file = 'd.wav' }", "ResourceSound"},
        {"{ class = 'Stream', id = 'T', file = 't.ogg' }", "ResourceStream"},
        {"{ class = 'Pyro', id = 'P', file = 'p.pyro' }", "ResourceParticle"},
    };
    for (const Case& c : cases) {
        // The cast to the common base lets one loop check all three types; the assertion after it
        // stops the test before a null result is used.
        auto resource = std::dynamic_pointer_cast<ResourceObject>(factory.createShared(eval(c.entry)));
        ASSERT_TRUE(resource) << c.entry;
        EXPECT_FALSE(resource->getName().empty()) << c.entry;
        EXPECT_FALSE(resource->getFile().empty()) << c.entry;
        EXPECT_TRUE(hasLuaClass(c.luaClass, m_state.get())) << c.luaClass;
    }
}

TEST_F(MediaResourceTest, GettersLoadOnDemandAndCheckTheType)
{
    auto image = addImage("menu", "BG", "bg.png");
    auto sound = add<ResourceSound>("menu", "DING", "ding.wav");
    std::shared_ptr<Image> content = m_manager->getImage("BG");
    ASSERT_TRUE(content);
    EXPECT_TRUE(image->isLoaded());
    // The part after the colon names the section. Both references must give the same Image, so the
    // second request makes no new content.
    EXPECT_EQ(m_manager->getImage("BG:menu"), content);

    // A sound is not an image, but asking loads it all the same.
    EXPECT_FALSE(m_manager->getImage("DING"));
    EXPECT_TRUE(sound->isLoaded());
    EXPECT_TRUE(m_manager->getSound("DING"));
    EXPECT_FALSE(m_manager->getMask("BG"));
    EXPECT_FALSE(m_manager->getStream("DING"));
    EXPECT_FALSE(m_manager->getParticle("DING"));
    // getResource does not check the type and returns the resource itself; a name nobody added
    // gives null.
    EXPECT_EQ(m_manager->getResource("DING"), sound);
    EXPECT_FALSE(m_manager->getResource("NONE"));
}

TEST_F(MediaResourceTest, UnloadingByTypeAndLoadingAgain)
{
    auto image = addImage("menu", "BG", "bg.png");
    // The mask gets a real one-pixel grey PNG, because its load has to succeed here.
    m_folder.write("m.png", encodePng(1, 1, PNG_COLOR_TYPE_GRAY, {255}));
    auto mask = std::make_shared<ResourceMask>();
    mask->setName("M");
    mask->setFile("m.png");
    m_manager->obtainSection("game")->add(mask);
    m_folder.write("song.ogg", "OggS");
    auto stream = add<ResourceStream>("game", "SONG", "song.ogg");

    ASSERT_TRUE(m_manager->getImage("BG"));
    ASSERT_TRUE(m_manager->getMask("M"));
    ASSERT_TRUE(m_manager->getStream("SONG"));
    // Masks go first, while the image is still loaded, so the check on the image shows that
    // unloading keeps to its type.
    m_manager->unloadAllMasks();
    EXPECT_FALSE(mask->hasData());
    EXPECT_TRUE(image->isLoaded());
    m_manager->unloadAllStreams();
    EXPECT_FALSE(stream->hasData());
    m_manager->unloadAllImages();
    EXPECT_FALSE(image->isLoaded());
    EXPECT_FALSE(image->hasData());
    // Unloading must also release what the renderer holds, not just the resource's own content.
    EXPECT_EQ(m_renderer->getImageDataCount(), 0);

    // Asked for again, each loads again.
    EXPECT_TRUE(m_manager->getImage("BG"));
    EXPECT_TRUE(m_manager->getMask("M"));
    EXPECT_TRUE(m_manager->getStream("SONG"));
}

TEST_F(MediaResourceTest, WorkerLoadsQueuedSections)
{
    auto first = addImage("level", "A", "bg.png");
    auto second = add<ResourceSound>("level", "B", "ding.wav");
    // No getter asks for this sound, since that would load it on demand; only the worker could
    // give it data.
    auto later = add<ResourceSound>("later", "C", "ding.wav");
    m_manager->queueSection("level");
    // The unknown name is queued between two real sections on purpose: what happens to "later"
    // shows whether the worker gets past it.
    m_manager->queueSection("no such section");
    m_manager->queueSection("later");
    // As long as the worker takes on a busy machine; one that never loads them is ended by the
    // test run's own limit.
    while (!(first->hasData() && second->hasData()))
        std::this_thread::yield();
    EXPECT_TRUE(first->hasData());
    EXPECT_TRUE(second->hasData());
    // Once "level" is loaded and dropped, a name without a section is at the front: the
    // worker has nothing it can load and counts as done; the section behind it waits.
    EXPECT_TRUE(m_manager->isDoneLoading());
    EXPECT_FALSE(later->hasData());
    // Clearing also drops the waiting section, and an empty queue counts as done too.
    m_manager->clearLoadQueue();
    EXPECT_TRUE(m_manager->isDoneLoading());
}

TEST_F(MediaResourceTest, FailedSoundKeepsItsObjectAndReason)
{
    // A sound that fails keeps its object, so it has data but is not usable.
    auto quiet = add<ResourceSound>("menu", "QUIET", "quiet.wav");
    // The getter gives null although the resource still holds its object, so callers need not look
    // at the status first.
    EXPECT_FALSE(m_manager->getSound("QUIET"));
    EXPECT_FALSE(m_manager->ensureLoaded(quiet));
    EXPECT_EQ(quiet->getStatus(), 3);
    // A null resource is allowed and simply counts as not loaded.
    EXPECT_FALSE(m_manager->ensureLoaded(nullptr));
}

} // namespace
} // namespace Ovra
