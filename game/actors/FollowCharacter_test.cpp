// Tests of the follow character: the nearest home to the followed object, the candidates
// never chosen, a followed object that is not there, the call home every period, the walk
// that cancels all other tasks, the copy and the Lua class.
#include "actors/FollowCharacter.h"

#include "core/DebugLog.h"
#include "testing/StaffTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Ovra::PointF;

class FollowCharacterTest : public Testing::StaffFixture
{
protected:
    void SetUp() override
    {
        StaffFixture::SetUp();
        build();
        hero = make<StationaryCharacter>("class = 'StationaryCharacter', name = 'hero', x = 200, y = 50");
        ASSERT_NE(hero, nullptr);
        // Its own calls home are no part of these tests.
        hero->setStationaryActive(false);
        run("backs = 0");
    }
    void TearDown() override
    {
        run("backs, f = nil, nil");
        StaffFixture::TearDown();
    }

    // An entertainer at (120, 400) following the hero, with the candidate spots given; its
    // "backToWaitPosition" only counts. The Lua global "f".
    FollowCharacter* entertainer(const std::string& spots, const std::string& extra = "")
    {
        FollowCharacter* made = make<FollowCharacter>("class = 'FollowCharacter', name = 'entertainer', x = 120, "
                                                      "y = 400, followObject = 'hero', waitPositions = " +
                                                      spots + ", " + extra);
        m_state->getGlobal("f") = made->getLuaObject();
        run("function f:backToWaitPosition() backs = backs + 1 end");
        return made;
    }
    int backs() { return static_cast<int>(eval("backs").toNumber()); }

    StationaryCharacter* hero = nullptr;
};

TEST_F(FollowCharacterTest, TheHomeIsTheFirstNearestCandidateCloserThan10000)
{
    struct Case
    {
        const char* spots;
        PointF home;
    };
    const Case cases[] = {
        {"{ { x = 0, y = 0 }, { x = 300, y = 0 } }", {300, 0}},
        // Equally near: the earlier one.
        {"{ { x = 100, y = 50 }, { x = 300, y = 50 } }", {100, 50}},
        // 10000 away is not near enough; 9999 is.
        {"{ { x = 10200, y = 50 } }", {120, 400}},
        {"{ { x = 10199, y = 50 } }", {10199, 50}},
        {"{ { x = 20000, y = 0 }, { x = 0, y = -20000 } }", {120, 400}},
        {"{}", {120, 400}},
        {"nil", {120, 400}},
    };
    for (const Case& c : cases) {
        FollowCharacter* f = entertainer(c.spots);
        EXPECT_EQ(f->getWaitPosition(), c.home) << c.spots;
        EXPECT_EQ(eval("f.waitPosition.x").toNumber(), c.home.x) << c.spots;
        EXPECT_EQ(eval("f.waitPosition.y").toNumber(), c.home.y) << c.spots;
        f->setObsolete(true);
        f->setName("gone");
    }
    // The home moves with the hero.
    FollowCharacter* f = entertainer("{ { x = 0, y = 0 }, { x = 300, y = 0 } }");
    hero->setLocation(20, 20);
    EXPECT_EQ(f->getWaitPosition(), (PointF{0, 0}));
    // Where no candidate is near, the character's location as it is now.
    hero->setLocation(50000, 0);
    f->setLocation(77, 88);
    EXPECT_EQ(f->getWaitPosition(), (PointF{77, 88}));
}

TEST_F(FollowCharacterTest, AFollowedObjectNotInTheLevelGivesTheLocationAndIsLogged)
{
    std::vector<std::string> logged;
    Ovra::setDebugLogSink([&](const Ovra::utf8string& entry) { logged.push_back(entry.bytes()); });
    FollowCharacter* f = entertainer("{ { x = 0, y = 0 } }", "followObject = 'nobody'");
    EXPECT_EQ(f->getWaitPosition(), (PointF{120, 400}));
    Ovra::setDebugLogSink(nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("nobody"), std::string::npos);
}

TEST_F(FollowCharacterTest, WithoutWorkItAsksEveryPeriod)
{
    FollowCharacter* f = entertainer("{}");
    EXPECT_EQ(f->getReturnTimer().getDuration(), 4000);
    int calls[3] = {};
    for (int frame = 1, seen = 0; frame <= 120; ++frame) {
        frames(1, 100);
        if (backs() > seen)
            calls[seen++] = frame;
    }
    EXPECT_EQ(backs(), 3);
    EXPECT_EQ(calls[0], 40);
    EXPECT_EQ(calls[1], 80);
    EXPECT_EQ(calls[2], 120);
    EXPECT_TRUE(f->getReturnTimer().isActive());
    EXPECT_EQ(f->getReturnTimer().getTime(), 0);
}

TEST_F(FollowCharacterTest, ANewWalkCancelsEveryOtherTask)
{
    FollowCharacter* f = entertainer("{}");
    // A work task waiting behind the walk under way, and one for later.
    const std::shared_ptr<WalkToTask> walk = walkTo(f, {400, 400});
    frames(1, 100);
    ASSERT_EQ(f->getCurrentTask(), walk);
    const std::shared_ptr<Testing::TimedWork> job = work(f, 1000);
    EXPECT_TRUE(listed(walk));
    const std::shared_ptr<WalkToTask> next = walkTo(f, {120, 500});
    EXPECT_FALSE(listed(walk));
    EXPECT_FALSE(listed(job));
    EXPECT_TRUE(job->isDone());
    EXPECT_TRUE(listed(next));
    frames(12, 100);
    EXPECT_EQ(f->getFloorPosition(), (PointF{120, 500}));

    // Inactive, nothing is cancelled.
    f->setStationaryActive(false);
    const std::shared_ptr<Testing::TimedWork> later = work(f, 1000);
    walkTo(f, {120, 400});
    EXPECT_TRUE(listed(later));
}

TEST_F(FollowCharacterTest, ACopyFollowsTheSameObject)
{
    FollowCharacter* f = entertainer("{}", "backToSpotDuration = 1000");
    f->setStationaryActive(false);
    const Ovra::SmartPtr<CuvCharacter> made = f->clone();
    auto* copy = dynamic_cast<FollowCharacter*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getFollowObject(), "hero");
    EXPECT_TRUE(copy->isStationaryActive());
    EXPECT_EQ(copy->getReturnTimer().getDuration(), 1000);
    EXPECT_TRUE(eval("getClass('FollowCharacter').__parent == getClass('StationaryCharacter')").toBool());
    EXPECT_EQ(eval("f.followObject").toString(), "hero");
    run("f.followObject = 'counter'");
    EXPECT_EQ(f->getFollowObject(), "counter");
}

} // namespace
} // namespace Cuv
