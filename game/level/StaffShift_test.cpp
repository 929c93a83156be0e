// Tests of the staff in the bundled level's room: the cleaner goes home after its work and
// the staff walk out once the shift is over.
#include "actors/ExitAllCharactersTask.h"
#include "actors/FollowCharacter.h"
#include "actors/StationaryCharacter.h"
#include "actors/WaitTask.h"
#include "input/InputMessages.h"
#include "kitchen/Table.h"
#include "level/CuvLevel.h"
#include "media/MediaResources.h"
#include "modifiers/ModifierHost.h"
#include "render/Quad.h"
#include "resources/ResourceFactories.h"
#include "scene/SceneHost.h"
#include "testing/BundledRoomTesting.h"
#include "testing/PlayerTesting.h"
#include "testing/SpriteExtChildrenTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Cuv {
namespace {

using Ovra::PointF;

// ----- The bundled level ---------------------------------------------------------------------

class BundledStaffTest : public Testing::SpriteExtChildrenFixture
{
protected:
    // The base fixture goes first because the steps below use its factory, Lua state and
    // resources. Classes are registered before the scripts run and before the test creates the
    // level from its description.
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        players = std::make_unique<Testing::ScopedPlayerApp>();
        // The scene host gets a function that reads m_factory at the time of the call, the
        // modifier host the pointer as it is now. Replacing m_factory later would reach the first
        // and not the second.
        Ovra::sceneHost().objectFactory = [this] { return m_factory.get(); };
        Ovra::modifierHost().objectFactory = m_factory.get();
        Testing::registerBundledRoomClasses(*m_factory, m_state.get());
        registerNode<StationaryCharacter>("StationaryCharacter");
        registerNode<FollowCharacter>("FollowCharacter");
        registerShared<ExitAllCharactersTask>("ExitAllCharactersTask");
        registerShared<WaitTask>("WaitTask");
        FollowCharacter::registerLuaClass(m_state.get());
        Ovra::registerRendererResourceFactories(*m_factory, renderer);
        Ovra::registerMediaResourceFactories(*m_factory);
        host->factory = m_factory.get();
        // The archive has to be added before the resource list is loaded: loadResourceList takes a
        // path below the data directory, while dofile is given the full path from the source
        // directory.
        host->addArchive("data", OVRA_SOURCE_DIR "/data", false);
        run("dofile('" OVRA_SOURCE_DIR "/data/resources/resources.lua')");
        resources->loadResourceList("resources/resources.lua");
        Ovra::sceneHost().findImage = [this](const Ovra::utf8string& reference) {
            return resources->getImage(reference);
        };
        // dofile runs the scripts in the order of this list, so a script can rely on what the
        // earlier ones defined; keep the order when adding one.
        for (const char* script : {"interpolation.lua", "objects.lua", "characters.lua", "levels/room1.lua",
                                   "animations/room1_animations.lua"})
            run(("dofile('" OVRA_SOURCE_DIR "/data/script/" + std::string(script) + "')").c_str());
    }
    void TearDown() override
    {
        // The global holds the level's Lua object, so it is cleared while the Lua state still
        // exists and before the level is let go.
        run("level = nil; getClass('Object').allowWork = nil; getClass('CuvCharacter').playIdleAnimation = "
            "nil");
        // Null when the test stopped before the level was created, since TearDown runs after a
        // failed assertion too.
        if (built)
            built->setObsolete(true);
        built = nullptr;
        Level::unloadCurrentLevel();
        // Reached through the player app, so it has to happen before that app is destroyed on the
        // next line. The base fixture is torn down last, the reverse of SetUp.
        players->setDataGatherer(nullptr);
        players.reset();
        SpriteExtChildrenFixture::TearDown();
    }

    // T must have a nested _Factory type. The characters are registered this way and the tasks
    // through registerShared, which differs in the registry call it makes.
    template <typename T> void registerNode(const char* name)
    {
        m_factory->registerFactory(name, std::make_shared<typename T::_Factory>());
    }
    template <typename T> void registerShared(const char* name)
    {
        m_factory->registerSharedFactory(name, std::make_shared<typename T::_Factory>());
    }

    std::unique_ptr<Testing::ScopedPlayerApp> players;
    // A member and not a local, so the level outlives the test body and TearDown can mark it
    // obsolete even after a failed assertion.
    Ovra::SmartPtr<CuvLevel> built;
};

TEST_F(BundledStaffTest, TheCleanerGoesHomeAfterItsWorkAndTheStaffWalkOutAtTheShiftsEnd)
{
    built = m_factory->createAs<CuvLevel>(eval("levelDesc"));
    ASSERT_TRUE(built);
    m_runner->root().adoptChild(built.get());
    // The scripts run below address the level by this global, so it is set before the first of
    // them.
    m_state->getGlobal("level") = built->getLuaObject();

    // The casts give null both for a missing object and for one of another class, and the
    // assertion below stops the test in either case before the pointers are used.
    auto* cleaner = dynamic_cast<StationaryCharacter*>(built->getObject("cleaner"));
    auto* entertainer = dynamic_cast<FollowCharacter*>(built->getObject("entertainer"));
    auto* table = dynamic_cast<Table*>(built->getObject("T"));
    ASSERT_TRUE(cleaner && entertainer && table);
    EXPECT_EQ(built->entertainer(), entertainer);
    // Read before anything moves; the later checks for leaving and returning compare against this
    // position.
    const PointF home = cleaner->getWaitPosition();
    EXPECT_EQ(home, (PointF{832, 160}));
    // The hero stands by the kitchen's left spot, so the entertainer's home is there.
    EXPECT_EQ(entertainer->getWaitPosition(), (PointF{448, 160}));

    // Before the shift the hero cleans; from its start, the cleaner.
    EXPECT_EQ(built->cleaner(), built->getHero());
    run("level:onShiftStartBegin()");
    EXPECT_EQ(built->cleaner(), cleaner);
    // A dirty table clicked: the cleaner, not the hero, goes to clean it.
    built->setInputAlwaysEnabled(true);
    run("level:getObject('T').plateState = 'dirty'");
    // The picture's rectangle is in the table's own coordinates and the mouse needs global ones.
    // The point is halfway across and a quarter down: a picture of 100 by 80 at (0, 0) would give
    // (50, 20) before the conversion.
    const Ovra::RectF& picture = table->getQuad()->getBoundingRect();
    const PointF top = table->toGlobal(picture.x + picture.width / 2.0f, picture.y + picture.height / 4.0f);
    Ovra::MouseMessageData mouse;
    mouse.x = top.x;
    mouse.y = top.y;
    // The move comes before the click so that the assertion can confirm the table is under the
    // mouse; a failure to hover is then not mistaken for a failure to clean.
    built->onMouseMoved(&mouse);
    ASSERT_EQ(built->getMouseOverObject(), table);
    built->onMouseLeftUp(&mouse);
    bool away = false;
    // Steps of 20 ms, up to 30 seconds of game time. The flag stays true once the cleaner has been
    // seen away from home in any step, and the state check after the loop tells cleaning from
    // running out of time.
    for (int ms = 0; ms < 30000 && table->getPlateState() == Table::PlatesDirty; ms += 20) {
        runMs(20);
        away = away || cleaner->getFloorPosition() != home;
    }
    ASSERT_EQ(table->getPlateState(), Table::PlatesEmpty);
    EXPECT_TRUE(away);
    // The cleaner is still away when the plates are gone; without this the wait for its return
    // below could pass without any walk home.
    EXPECT_NE(cleaner->getFloorPosition(), home);
    EXPECT_EQ(built->getHero()->getFloorPosition(), (PointF{320, 160})) << "the hero stayed at home";
    // Home again some seconds after the work.
    for (int ms = 0; ms < 20000 && cleaner->getFloorPosition() != home; ms += 20)
        runMs(20);
    EXPECT_EQ(cleaner->getFloorPosition(), home);

    // The shift is over: the post-shift scene asks everyone out, waits for the guests (none)
    // and finishes the shift; the staff walk to the room's exit.
    built->shiftFinish();
    EXPECT_EQ(built->getShiftState(), CuvLevel::ShiftPostShift);
    const PointF exit{992, 352};
    // Ends early when the shift is finished, otherwise after 30 seconds; the expectation after the
    // loop tells the two apart.
    for (int ms = 0; ms < 30000 && built->getShiftState() != CuvLevel::ShiftFinished; ms += 20)
        runMs(20);
    EXPECT_EQ(built->getShiftState(), CuvLevel::ShiftFinished);
    // The request to leave must be cleared again by the time the shift counts as finished.
    EXPECT_FALSE(built->getExitAllCharactersRequested());
    EXPECT_EQ(cleaner->getFloorPosition(), exit);
    EXPECT_EQ(entertainer->getFloorPosition(), exit);
    EXPECT_FALSE(cleaner->isStationaryActive());
}

} // namespace
} // namespace Cuv
