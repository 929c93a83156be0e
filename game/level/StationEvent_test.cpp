// Tests of the station's announcements to the level's current event: in order after the lists
// changed, beside the level's, and skipped where the event's entry holds false or nothing.
#include "actors/Station.h"

#include "level/Event.h"
#include "testing/StationTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

class StationTest : public Testing::StationFixture
{
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        Event::registerLuaClass(m_state.get());
    }

    // An event of the level, known to scripts as "ev".
    void giveEvent()
    {
        auto event = std::make_shared<Event>();
        level->setCurrentEvent(event);
        m_state->getGlobal("ev") = event->getLuaObject();
    }
};

TEST_F(StationTest, AnnouncementsRunInOrderAfterTheListsChanged)
{
    giveEvent();
    recordAnnouncements();
    run("st:comeIn(a)");
    EXPECT_EQ(takeLog(), (std::vector<std::string>{
                             "a:onComeToStation occ=0 in=1 done=true",
                             "st:onComeIn occ=0 in=1 done=true",
                             "level:onComeToStation occ=0 in=1 done=true",
                             "ev:onComeToStation occ=0 in=1 done=true",
                         }));
    run("st:place(a)");
    EXPECT_EQ(takeLog(), (std::vector<std::string>{
                             "a:onEnterStation occ=1 in=0 done=true",
                             "st:onPlace occ=1 in=0 done=true",
                             "level:onEnterStation occ=1 in=0 done=false",
                             "ev:onEnterStation occ=1 in=0 done=false",
                         }));
    // Leaving is told neither to the level nor to the event.
    run("st:leave(a)");
    EXPECT_EQ(takeLog(), (std::vector<std::string>{
                             "st:onLeave occ=0 in=0 done=false",
                             "a:onLeaveStation occ=0 in=0 done=false",
                             "st:onLeaveCharacter occ=0 in=0 done=false",
                         }));
}

TEST_F(StationTest, LevelAndEventEntriesHoldingFalseOrNothingAreSkipped)
{
    recordAnnouncements();
    run("level.onComeToStation = false; level.onEnterStation = nil");
    run("st:comeIn(a); st:place(a)");
    EXPECT_EQ(takeLog(), (std::vector<std::string>{
                             "a:onComeToStation occ=0 in=1 done=true",
                             "st:onComeIn occ=0 in=1 done=true",
                             "a:onEnterStation occ=1 in=0 done=true",
                             "st:onPlace occ=1 in=0 done=true",
                         }));
    giveEvent();
    run("st.onComeIn = nil; st.onPlace = nil");
    run("ev.onComeToStation = false; ev.onEnterStation = function(self, s, ch) log[#log + 1] = 'ev' end");
    run("st:comeIn(b); st:place(b)");
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"ev"}));
}

} // namespace
} // namespace Cuv
