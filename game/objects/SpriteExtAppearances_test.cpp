// Tests of the appearance list and the name search: which candidates are tried in which
// order, which one wins, the mirrored "left", the resource manager without a level, and when
// a change of the list replays.
#include "objects/SpriteExt.h"

#include "level/LevelTesting.h"
#include "render/RecordingRenderer.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/ScopedResourceHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Ovra::utf8string;
using Strings = std::vector<std::string>;

// Records the animations it is asked to play; the player itself is not part of these tests.
class ProbeSprite : public SpriteExt
{
public:
    // The base class is not called, so playing does not change the current record; the tests set
    // its name by hand.
    void playAnimation(const Animation& record) override { played.push_back(record.getName().bytes()); }
    Strings played;
};

class SpriteExtAppearancesTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        SpriteExt::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        // The level becomes the current one before the sprite exists, so every lookup of the
        // sprite goes to its list of images.
        currentLevel = level;
        sprite = SmartPtr<ProbeSprite>(new ProbeSprite());
        m_state->getGlobal("s") = sprite->getLuaObject();
    }
    void TearDown() override
    {
        // The global is cleared before the fixture lets go of the level.
        currentLevel = nullptr;
        sprite = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    // The name the request resolves to ("" for none), with the references the level was
    // asked for on the way in asked.
    std::string resolve(const char* request, Strings& asked, bool applyMirror = false)
    {
        // A new list for each request, so the mirroring is undecided every time.
        AnimationPartList parts;
        // As every request does, "idle" asks for the base alone.
        sprite->collectAnimationFrames(std::string(request) == "idle" ? "" : request, parts);
        SpriteExt::removeEmptyParts(parts);
        // Setting up appearances already makes the sprite look for images when it considers a
        // replay. Clearing here leaves only the lookups of this request.
        level->asked.clear();
        utf8string name;
        const bool found = sprite->resolveAnimationName(parts, name, applyMirror);
        asked = level->asked;
        // The name starts empty and is written only on success, so the two must agree.
        EXPECT_EQ(found, !name.empty()) << request;
        return name.bytes();
    }

    SmartPtr<Testing::TestLevel> level;
    SmartPtr<ProbeSprite> sprite;
};

constexpr uint32_t mandatory = SpriteExt::MandatoryWorth;

TEST_F(SpriteExtAppearancesTest, SearchTriesCombinationsInWorthOrderAndKeepsTheMostValuable)
{
    struct Part
    {
        const char* key;
        const char* part;
        uint32_t worth;
    };
    struct Case
    {
        const char* what;
        std::vector<Part> appearances; // beside the base cust1
        const char* request;
        Strings resources;
        std::string expected;
        // In order, repeats included. A composed winner appears once more at the end because the
        // result is checked again; a single part is looked up once.
        Strings asked;
    };
    // In "no tray image" the base alone is passed over, as it lacks the mandatory walk. cust1_walk
    // is found, and cust1_walk_tray would be worth more but is missing. The next arrangement skips
    // cust1_tray, again without walk, although that image exists, and misses cust1_tray_walk. So
    // cust1_walk wins and is checked once more.
    const Case cases[] = {
        // The requested part is mandatory: the base alone is never tried.
        {"only the base exists", {}, "walk", {"cust1"}, "", {"cust1_walk"}},
        {"base and request", {}, "walk", {"cust1_walk"}, "cust1_walk", {"cust1_walk", "cust1_walk"}},
        {"idle is the base alone", {}, "idle", {"cust1"}, "cust1", {"cust1"}},
        {"nothing requested", {}, "", {"cust1"}, "cust1", {"cust1"}},
        {"the base as request", {}, "cust1", {"cust1"}, "cust1", {"cust1"}},
        // The second arrangement is tried only while it could beat what was found.
        {"tray found first",
         {{"tray", "tray", 512}},
         "walk",
         {"cust1_walk", "cust1_walk_tray", "cust1_tray_walk"},
         "cust1_walk_tray",
         {"cust1_walk", "cust1_walk_tray", "cust1_walk_tray"}},
        {"tray only in the second arrangement",
         {{"tray", "tray", 512}},
         "walk",
         {"cust1_walk", "cust1_tray_walk"},
         "cust1_tray_walk",
         {"cust1_walk", "cust1_walk_tray", "cust1_tray_walk", "cust1_tray_walk"}},
        {"no tray image",
         {{"tray", "tray", 512}},
         "walk",
         {"cust1_walk", "cust1_tray"},
         "cust1_walk",
         {"cust1_walk", "cust1_walk_tray", "cust1_tray_walk", "cust1_walk"}},
        {"tray and hat, the longest exists",
         {{"tray", "tray", 512}, {"hat", "hat", 1}},
         "walk",
         {"cust1_walk", "cust1_walk_tray_hat"},
         "cust1_walk_tray_hat",
         {"cust1_walk", "cust1_walk_tray", "cust1_walk_tray_hat", "cust1_walk_tray_hat"}},
        {"empty parts are dropped",
         {{"tray", "", 512}},
         "walk",
         {"cust1_walk"},
         "cust1_walk",
         {"cust1_walk", "cust1_walk"}},
        // A mandatory appearance must be in every candidate, like the request.
        {"mandatory hat",
         {{"hat", "hat", mandatory | 1}},
         "walk",
         {"cust1_walk", "cust1_walk_hat"},
         "cust1_walk_hat",
         {"cust1_walk_hat", "cust1_walk_hat"}},
    };
    // With tray and hat, the first arrangement starting with the base finds the name holding all
    // the parts. No other arrangement can be worth more, so the remaining ones cause no lookup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The level remembers composed names, and the first two cases have the same parts but
        // different images. With a shared level, answers and images of one case could reach the
        // next.
        sprite = SmartPtr<ProbeSprite>(new ProbeSprite());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        currentLevel = level;
        for (const std::string& resource : c.resources)
            level->addResource("chars", resource.c_str());
        sprite->setBaseAnimation("cust1");
        for (const Part& part : c.appearances)
            sprite->setAppearance(part.key, part.part, part.worth);
        Strings asked;
        EXPECT_EQ(resolve(c.request, asked), c.expected);
        EXPECT_EQ(asked, c.asked);
        // Asked only after the lookups were compared, since this call may add its own.
        EXPECT_EQ(sprite->canPlayAnimation(c.request), !c.expected.empty());
    }
}

TEST_F(SpriteExtAppearancesTest, PartsWithoutWorthNeverWinUnlessAlone)
{
    level->addResource("chars", "cust1");
    level->addResource("chars", "cust1_tray");
    // A base made again after its removal has worth 0.
    sprite->removeAppearance("base");
    // The removal's replay has already put back an empty base of worth 0. This call fills in its
    // part, and the 0 keeps the worth as it is.
    sprite->setAppearance("base", "cust1", 0);
    ASSERT_EQ(sprite->getAppearances().back().worth, 0u);
    Strings asked;
    // The only part in the list, so no value is compared.
    EXPECT_EQ(resolve("", asked), "cust1");
    sprite->setAppearance("tray", "tray", 0);
    // Two parts bring in the search, where 0 joined with 0 does not beat the starting best of 0.
    // Not one image is asked for, although cust1_tray exists.
    EXPECT_EQ(resolve("", asked), "");
    EXPECT_TRUE(asked.empty());
}

TEST_F(SpriteExtAppearancesTest, SectionJoinsEveryLookup)
{
    level->addResource("chars", "cust1_walk");
    level->addResource("other", "cust1_run");
    sprite->setBaseAnimation("cust1");
    sprite->setDefaultSection("chars");
    Strings asked;
    EXPECT_EQ(resolve("walk", asked), "cust1_walk");
    // The section is added to the lookup alone; the resolved name above comes without it.
    EXPECT_EQ(asked, (Strings{"cust1_walk:chars", "cust1_walk:chars"}));
    // The image exists, but in another section than the sprite's.
    EXPECT_EQ(resolve("run", asked), "");
    EXPECT_TRUE(
        eval("s.calcSection == 'chars' and s:canPlayAnimation('walk') and not s:canPlayAnimation('run')")
            .toBool());
}

TEST_F(SpriteExtAppearancesTest, LeftIsPlayedAsAMirroredRightWhenAllowed)
{
    level->addResource("chars", "cust1_right");
    sprite->setBaseAnimation("cust1");
    Strings asked;
    // While flipping is not allowed, "left" is an ordinary part, and there is no cust1_left.
    EXPECT_EQ(resolve("left", asked), "");
    run("s.allowAutoHorizontalFlip = true");
    EXPECT_EQ(sprite->played.size(), 1u);
    // Asking changes nothing; resolving with the mirror applied flips the sprite.
    EXPECT_TRUE(sprite->canPlayAnimation("left"));
    // The question found the mirrored image but left the sprite as it was.
    EXPECT_FALSE(sprite->isFlippedHorizontal());
    EXPECT_EQ(resolve("left", asked, true), "cust1_right");
    EXPECT_TRUE(sprite->isFlippedHorizontal());
    // Resolving with the mirror applied sets the flip both ways, so an unmirrored request turns
    // the sprite back.
    EXPECT_EQ(resolve("right", asked, true), "cust1_right");
    EXPECT_FALSE(sprite->isFlippedHorizontal());
    // Only a whole part named "left" turns; the mirror state of a list is decided once.
    AnimationPartList parts;
    parts.parts.pushBack(AnimationPart{"cust1", SpriteExt::BaseWorth});
    parts.parts.pushBack(AnimationPart{"lefty", SpriteExt::RequestedWorth});
    parts.parts.pushBack(AnimationPart{"left", 1});
    utf8string name;
    // The result is not needed here; what counts is what the call did to the list.
    sprite->resolveAnimationName(parts, name, false);
    EXPECT_EQ(parts.mirror, AnimationPartList::Mirrored);
    Strings names;
    for (const AnimationPart& part : parts.parts)
        names.push_back(part.name.bytes());
    // The search reorders the parts, so the names are sorted to compare them without regard to
    // order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Strings{"cust1", "lefty", "right"}));
    // An equal value does not replay again.
    run("s.allowAutoHorizontalFlip = true");
    EXPECT_EQ(sprite->played.size(), 1u);
}

TEST_F(SpriteExtAppearancesTest, WithoutALevelTheResourceManagerAnswers)
{
    // With no current level, lookups go to the host's resource manager.
    currentLevel = nullptr;
    struct Host : Ovra::ScopedResourceHost
    {
        Ovra::ResourceManager* manager = nullptr;
        Ovra::ResourceManager* getCurrentResourceManager() const override { return manager; }
    } host;
    sprite->setBaseAnimation("cust1");
    // The host has no manager yet, which must give a plain no.
    EXPECT_FALSE(sprite->canPlayAnimation("walk"));

    Ovra::ResourceManager manager(m_state.get());
    host.manager = &manager;
    const auto renderer = std::make_shared<Ovra::RecordingRenderer>();
    const auto image = std::make_shared<Ovra::ResourceImage>(renderer);
    image->setName("cust1_walk");
    manager.obtainSection("chars")->add(image);
    // Without a section the image is found by its name alone, whichever section holds it.
    EXPECT_TRUE(sprite->canPlayAnimation("walk"));
    sprite->setDefaultSection("chars");
    EXPECT_TRUE(sprite->canPlayAnimation("walk"));
    sprite->setDefaultSection("other");
    // The image is only in "chars", so naming another section hides it.
    EXPECT_FALSE(sprite->canPlayAnimation("walk"));
    manager.stop();
}

TEST_F(SpriteExtAppearancesTest, ChangesReplayAndEqualValuesDoNot)
{
    level->addResource("chars", "cust1_walk");
    level->addResource("chars", "cust1_wave");
    run("s:setAppearance{ 'tray', 'tray1' }");
    // With an empty base the current record is played again, whatever it is.
    EXPECT_EQ(sprite->played, (Strings{""}));
    // None of the three changes anything: a script that gives no worth means 512, the second call
    // says so outright, and 0 keeps what is there.
    run("s:setAppearance{ 'tray', 'tray1' } s:setAppearance{ 'tray', 'tray1', 512 } "
        "s:setAppearance{ 'tray', 'tray1', 0 }");
    EXPECT_EQ(sprite->played.size(), 1u);
    // The part is the same, but a different worth can change which name wins, so it counts as a
    // change.
    run("s:setAppearance{ 'tray', 'tray1', 7 }");
    EXPECT_EQ(sprite->played.size(), 2u);
    EXPECT_EQ(sprite->getAppearances()[1].worth, 7u);

    // With a base, the current record while it resolves, else the default one, else none.
    sprite->getCurrentAnimation().setName("walk");
    sprite->getDefaultAnimation().setName("wave");
    sprite->played.clear();
    // Setting the base and removing the tray each replay "walk", since cust1_walk exists with or
    // without the tray.
    sprite->setBaseAnimation("cust1");
    sprite->removeAppearance("tray");
    sprite->getCurrentAnimation().setName("swim");
    // The empty part drops out of the search, yet the new entry counts as a change. "swim" has no
    // image, so the default "wave" is played.
    sprite->setAppearance("hat", "", 3);
    sprite->getDefaultAnimation().setName("sleep");
    // Neither "swim" nor "sleep" resolves now, so this removal plays nothing and the list stays at
    // three.
    sprite->removeAppearance("hat");
    EXPECT_EQ(sprite->played, (Strings{"walk", "walk", "wave"}));
    // An unknown key changes nothing.
    sprite->removeAppearance("hat");
    EXPECT_EQ(sprite->played.size(), 3u);
}

TEST_F(SpriteExtAppearancesTest, RemovingTheBaseLeavesAnEmptyOneBehind)
{
    level->addResource("chars", "cust1");
    sprite->setBaseAnimation("cust1");
    // Shows that the image can be played first, so the failures below come from the missing base.
    EXPECT_TRUE(sprite->canPlayAnimation("idle"));
    // The replay after the removal asks for the base, which comes back empty and worthless.
    sprite->removeAppearance("base");
    EXPECT_TRUE(eval("s.baseAnimation == ''").toBool());
    ASSERT_EQ(sprite->getAppearances().size(), 1);
    EXPECT_EQ(sprite->getAppearances()[0].key, utf8string("base"));
    EXPECT_EQ(sprite->getAppearances()[0].worth, 0u);
    EXPECT_FALSE(sprite->canPlayAnimation("idle"));
    // The image cust1 still exists, but an empty base ends every request before any lookup.
    EXPECT_FALSE(sprite->canPlayAnimation("cust1"));
}

TEST_F(SpriteExtAppearancesTest, EveryKeyReadsTheBase)
{
    run("s.baseAnimation = 'chef' s:setAppearance{ id = 'gender', value = 'female' }");
    // The entry 'gender' holds 'female', yet reading by its key gives the part of the base.
    EXPECT_EQ(sprite->getAnimation("gender"), utf8string("chef"));
    EXPECT_EQ(sprite->getAnimation("nosuch"), utf8string("chef"));
    // The base and gender only: asking for an unknown key adds no entry.
    EXPECT_EQ(sprite->getAppearances().size(), 2);
}

TEST_F(SpriteExtAppearancesTest, ScriptAppearancesByNameAndPosition)
{
    struct Case
    {
        // The names id and value go before positions 1 and 2. A value of the wrong type gives way
        // to the position, so value = 3 with [2] = 'cap' stores 'cap'. A missing id leaves the key
        // empty.
        const char* argument;
        const char* key;
        const char* part;
        // A missing worth is 512, as is 'high', while 'low' is 1 and 5.9 is cut to 5. A worth
        // given by name hides position 3 even if it is unusable: false with [3] = 4 gives 512, not
        // 4. Mandatory adds its flag to the worth, and mandatory = false overrules a true in
        // position 4.
        uint32_t worth;
    };
    const Case cases[] = {
        {"{ id = 'tray', value = 'tray1' }", "tray", "tray1", 512},
        {"{ 'tray', 'tray1' }", "tray", "tray1", 512},
        {"{ 'tray', 'tray1', 5.9 }", "tray", "tray1", 5},
        {"{ 'tray', 'tray1', 'high' }", "tray", "tray1", 512},
        {"{ 'tray', 'tray1', 'low' }", "tray", "tray1", 1},
        {"{ 'tray', 'tray1', mandatory = true }", "tray", "tray1", mandatory | 512},
        {"{ 'tray', 'tray1', 7, true }", "tray", "tray1", mandatory | 7},
        {"{ 'tray', 'tray1', 7, mandatory = false, [4] = true }", "tray", "tray1", 7},
        {"{ 'tray', 'tray1', 7, mandatory = 1, [4] = true }", "tray", "tray1", mandatory | 7},
        {"{ id = 'hat', [1] = 'tray', value = 3, [2] = 'cap' }", "hat", "cap", 512},
        {"{ 'tray', 'tray1', worth = 9, [3] = 4 }", "tray", "tray1", 9},
        {"{ 'tray', 'tray1', worth = false, [3] = 4 }", "tray", "tray1", 512},
        {"{ value = 'tray1' }", "", "tray1", 512},
    };
    for (const Case& c : cases) {
        // A new sprite holds only its base, so the entry added by the script is the second one.
        sprite = SmartPtr<ProbeSprite>(new ProbeSprite());
        m_state->getGlobal("s") = sprite->getLuaObject();
        run(("s:setAppearance" + std::string(c.argument)).c_str());
        // Stops here on failure, since the next line reads the second entry.
        ASSERT_EQ(sprite->getAppearances().size(), 2) << c.argument;
        const Appearance& added = sprite->getAppearances()[1];
        EXPECT_EQ(added.key, utf8string(c.key)) << c.argument;
        EXPECT_EQ(added.part, utf8string(c.part)) << c.argument;
        EXPECT_EQ(added.worth, c.worth) << c.argument;
    }
    // Anything but a table, and removing by anything but a name, changes nothing.
    sprite = SmartPtr<ProbeSprite>(new ProbeSprite());
    m_state->getGlobal("s") = sprite->getLuaObject();
    run("s:setAppearance{ 'tray', 'tray1' } s:setAppearance('hat') s:removeAppearance(5) "
        "s:removeAppearance('')");
    // The base and the tray: the three calls after the first left the list alone.
    EXPECT_EQ(sprite->getAppearances().size(), 2);
    run("s:removeAppearance('tray')");
    EXPECT_EQ(sprite->getAppearances().size(), 1);
}

} // namespace
} // namespace Cuv
