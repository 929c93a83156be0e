// The step keys the media layer makes modifiers for, from scripts on the frame runner with a
// current scene: "play" (a sound with its flags) and "particle" (effects of a resource, with
// its section, as children of the target).
#include "media/MediaSteps.h"

#include "media/ModifierParticles.h"
#include "media/ModifierSound.h"
#include "media/ParticleEffect.h"
#include "media/ParticleManager.h"
#include "media/ResourceParticle.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierHost.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "testing/SceneTestSupport.h"
#include "testing/ScopedResourceHost.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

// The order of the two emitters matters: "smoke" stands first and is what a step without an
// emitter name must get, while "spark" shows that a given name is honoured.
const char* const kEmitters = R"(particles = { version = 1, emitters = {
    { name = "smoke", life = 1, rate = 10, texture = { shape = "soft_dot", size = 16 } },
    { name = "spark", life = 0.5, burst = 5, texture = { shape = "star", size = 8 } },
} })";

// The test's resource manager and particle manager as the ones resources reach.
class MediaHost : public ScopedResourceHost
{
public:
    // Null until the fixture has made its manager and again once it is taken down; the makers
    // treat that as no resources at all. The pointer does not own the manager.
    ResourceManager* getCurrentResourceManager() const override { return resources; }
    std::shared_ptr<ParticleManager> getResourceParticleManager() const override { return particles; }
    ResourceManager* resources = nullptr;
    std::shared_ptr<ParticleManager> particles;
};

// Joins a scene driven by scripts to a particle resource on disk, so that a step's keys are
// followed from the Lua table through the modifier host's makers to the nodes in the tree.
class MediaSteps : public Testing::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The scene is kept in a Lua global and entered by script, then one frame runs, so the
        // tests begin with a current scene.
        run("stage = qvf.createScene({ class = 'Scene', name = 'stage' }); qvf.gotoScene(stage)");
        m_runner->frame();
        ASSERT_EQ(m_particleRenderer->init(), 0);
        m_host.particles = std::make_shared<ParticleManager>();
        m_host.particles->init(m_particleRenderer);
        // The archive covers the temporary folder, which is how the bare file name given to the
        // resource below leads to the file written here.
        m_host.addArchive("test", m_folder.path(), false);
        m_folder.write("fx.particles", kEmitters);
        m_resources = std::make_unique<ResourceManager>(m_state.get());
        m_host.resources = m_resources.get();
        auto particle = std::make_shared<ResourceParticle>();
        particle->setName("fx");
        particle->setFile("fx.particles");
        // The resource is put into section "sec" only, which lets a test use section "other" as a
        // reference that finds nothing.
        m_resources->obtainSection("sec")->add(particle);
    }
    void TearDown() override
    {
        // The globals are cleared while the Lua state still exists, so scripts no longer hold
        // nodes or the scene when the base fixture takes things down.
        run("n = nil; t = nil; stage = nil");
        SceneFixture::TearDown();
        // The host's plain pointer is cleared before the manager is deleted, so that no lookup in
        // between can reach a dead manager.
        m_host.resources = nullptr;
        m_resources.reset();
    }

    // Reads a Lua global as a node; the cast gives null for an object of another class, and the
    // tests use the result without checking it.
    GameNode* node(const char* global) { return dynamic_cast<GameNode*>(eval(global).toCppObject()); }
    // Hands out a reference, so a test that compares the tail before and after a step must keep a
    // copy of the pointer.
    const ModifierPtr& tail() const { return m_runner->animTree()->getSequenceTail(); }
    // The effects below the node: emitter name and location of each.
    std::vector<std::string> effects(GameNode* parent)
    {
        // Only direct children count and other nodes are skipped. Positions are cut to whole
        // numbers, so an effect at (4, 5) reads "spark@4,5".
        std::vector<std::string> found;
        for (GameNode* child = parent->getFirstChild(); child; child = child->getSibling()) {
            if (auto* effect = dynamic_cast<ParticleEffect*>(child))
                found.push_back(effect->getEmitterName().bytes() + "@" + std::to_string(int(effect->getX())) +
                                "," + std::to_string(int(effect->getY())));
        }
        return found;
    }

    MediaHost m_host;
    testing::TempFolder m_folder;
    std::shared_ptr<RecordingRenderer> m_particleRenderer = std::make_shared<RecordingRenderer>();
    std::unique_ptr<ResourceManager> m_resources;
};

TEST_F(MediaSteps, ParticleEffectsComeFromTheSectionsResourceAsChildrenOfTheTarget)
{
    // Step 1 names a target other than the animated node, so the effect must land under t and
    // leave n without children. Step 2 can only set x to 3 once step 1 has let the sequence go on.
    run("n = gameTree:newChild({ class = 'GameNode' }); t = gameTree:newChild({ class = 'GameNode' })\n"
        "n:beginAnimation()\n"
        "n:addSequentialAnimation(1, { particle = 'fx', section = 'sec', looped = false, emitter = 'spark', "
        "ex = 4, ey = 5, target = t, duration = 500 })\n"
        "n:addSequentialAnimation(2, { x = 3, duration = 0 })");
    m_runner->frames(10);
    EXPECT_EQ(effects(node("t")), (std::vector<std::string>{"spark@4,5"}));
    EXPECT_TRUE(effects(node("n")).empty());
    EXPECT_FLOAT_EQ(node("n")->getX(), 3) << "the effects take none of the step's time";

    // Looped by default, every interval; on the node itself without a target; the library's
    // first emitter without a name.
    run("n = gameTree:newChild({ class = 'GameNode' }); n:beginAnimation()\n"
        "n:addSequentialAnimation(1, { particle = 'fx', section = 'sec', interval = 100 })");
    // The step just added is the tail of the sequence, so casting the tail both finds the modifier
    // and proves its type. A repeat count of -1 stands for no end.
    auto particles = std::dynamic_pointer_cast<ModifierParticles>(tail());
    ASSERT_TRUE(particles);
    EXPECT_EQ(particles->getRepeatCount(), -1);
    // With an interval of 100 ms the cycles end at 100, 200 and 300 ms within these 352 ms, which
    // gives three effects; the next would come at 400 ms.
    m_runner->runFor(352);
    EXPECT_EQ(effects(node("n")), (std::vector<std::string>(3, "smoke@0,0")));

    // A reference to no resource gives effects that show nothing; an empty name builds nothing.
    run("n = gameTree:newChild({ class = 'GameNode' }); n:beginAnimation()\n"
        "n:addSequentialAnimation(1, { particle = 'fx', section = 'other', looped = false })");
    particles = std::dynamic_pointer_cast<ModifierParticles>(tail());
    ASSERT_TRUE(particles);
    // The modifier is still made when the lookup fails; it just carries a null library.
    EXPECT_FALSE(particles->getLibrary());
    // The log is emptied so that the count below covers the next call alone.
    logged.clear();
    run("n:addSequentialAnimation(2, { particle = '' })");
    EXPECT_EQ(tail(), particles);
    EXPECT_EQ(countLogged("Animation sequence 2 may be invalid"), 1);
    // Running on lets the modifier with the null library end its cycle and start its effect, which
    // must work without emitters to show.
    m_runner->frames(2);
}

TEST_F(MediaSteps, SoundStepsCarryTheirFlags)
{
    struct Case
    {
        const char* table;
        int flags;
    };
    // The flags show how values are read: the number 1 counts as true for wait, but the text 'yes'
    // does not for loop. The key "sound" works like "play" and may carry the section in its text.
    const Case cases[] = {
        {"{ play = 'ding' }", 0},
        {"{ sound = 'ding:sec', loop = true }", ModifierSound::Loop},
        {"{ play = 'ding', wait = 1 }", ModifierSound::WaitForEnd},
        {"{ play = 'ding', loop = 'yes', wait = true, volume = 0.5, pitch = 2, pan = -1 }",
         ModifierSound::WaitForEnd},
    };
    // All cases are appended to one animation, and after each call the tail is the modifier of
    // that case.
    run("n = gameTree:newChild({ class = 'GameNode' }); n:beginAnimation()");
    for (const Case& c : cases) {
        run((std::string("n:addSequentialAnimation(1, ") + c.table + ")").c_str());
        // No resource is called "ding", so these modifiers hold no sound; their flags are kept all
        // the same and can be compared.
        auto sound = std::dynamic_pointer_cast<ModifierSound>(tail());
        ASSERT_TRUE(sound) << c.table;
        EXPECT_EQ(sound->getSoundFlags(), c.flags) << c.table;
    }
    // A name that is no text plays nothing.
    const ModifierPtr before = tail();
    // An unchanged tail is the sign that no modifier was appended.
    run("n:addSequentialAnimation(1, { play = 5 })");
    EXPECT_EQ(tail(), before);

    // Without the media layer's makers the keys build nothing.
    disconnectMediaSteps();
    // Both keys stand in one table, so a single unchanged tail covers the two emptied makers.
    run("n:addSequentialAnimation(1, { play = 'ding', particle = 'fx' })");
    EXPECT_EQ(tail(), before);
    // The makers are put back because the modifier host is shared, and tests that run later in the
    // same program need them.
    connectMediaSteps();
    m_runner->frames(2);
}

} // namespace
} // namespace Ovra
