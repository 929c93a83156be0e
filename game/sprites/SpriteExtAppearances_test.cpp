// Tests of the appearance list and the name search: which candidates are tried in which
// order, which one wins, the mirrored "left", the resource manager without a level, and when
// a change of the list replays.
#include "sprites/SpriteExt.h"

#include "render/RecordingRenderer.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "testing/ScopedResourceHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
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
        currentLevel = level;
        sprite = SmartPtr<ProbeSprite>(new ProbeSprite());
        m_state->getGlobal("s") = sprite->getLuaObject();
    }
    void TearDown() override
    {
        currentLevel = nullptr;
        sprite = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    // The name the request resolves to ("" for none), with the references the level was
    // asked for on the way in asked.
    std::string resolve(const char* request, Strings& asked, bool applyMirror = false)
    {
        AnimationPartList parts;
        // As every request does, "idle" asks for the base alone.
        sprite->collectAnimationFrames(std::string(request) == "idle" ? "" : request, parts);
        SpriteExt::removeEmptyParts(parts);
        level->asked.clear();
        utf8string name;
        const bool found = sprite->resolveAnimationName(parts, name, applyMirror);
        asked = level->asked;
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
        Strings asked;
    };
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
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
        EXPECT_EQ(sprite->canPlayAnimation(c.request), !c.expected.empty());
    }
}

// The search as first written: every arrangement of the parts, every prefix of each. The
// answers and the order it leaves the parts in are what the quicker search must give.
std::string composeByEveryArrangement(Ovra::OvVector<AnimationPart>& list,
                                      const std::function<bool(const std::string&)>& exists)
{
    const auto higher = [](const AnimationPart& a, const AnimationPart& b) { return a.worth > b.worth; };
    const AnimationPart first = list[0];
    std::stable_sort(list.begin(), list.end(), higher);
    uint32_t mandatoryMask = 0;
    for (const AnimationPart& part : list)
        if (part.worth & SpriteExt::MandatoryWorth)
            mandatoryMask |= part.worth;
    uint32_t best = 0;
    std::string result;
    do {
        if (list[0].worth < first.worth) {
            std::stable_sort(list.begin(), list.end(), higher);
            break;
        }
        if (list[0].name != first.name)
            continue;
        std::string candidate;
        uint32_t value = 0;
        for (int i = 0; i < list.size(); ++i) {
            if (i > 0)
                candidate += "_";
            candidate += list[i].name.bytes();
            value |= list[i].worth;
            if (value > best && (value & mandatoryMask) == mandatoryMask && exists(candidate)) {
                result = candidate;
                best = value;
            }
        }
    } while (std::next_permutation(list.begin(), list.end(), higher));
    return result;
}

Strings partNames(const Ovra::OvVector<AnimationPart>& list)
{
    Strings names;
    for (const AnimationPart& part : list)
        names.push_back(part.name.bytes() + "/" + std::to_string(part.worth));
    return names;
}

TEST_F(SpriteExtAppearancesTest, SearchAnswersAsTryingEveryArrangementWould)
{
    // Worths that overlap, repeat and are mandatory, and names that repeat, so that parts of
    // equal worth, duplicate names and a first part that is not the most valuable all occur.
    const uint32_t worths[] = {
        SpriteExt::BaseWorth, SpriteExt::RequestedWorth, mandatory | 128, 512, 512, 513, 32, 8, 8, 4, 1, 0};
    const char* const names[] = {"b", "walk", "tray", "hat", "left", "x_y", "tray"};
    std::mt19937 random(20261214);
    const auto pick = [&random](size_t count) {
        return std::uniform_int_distribution<size_t>(0, count - 1)(random);
    };
    int found = 0;
    for (int round = 0; round < 400; ++round) {
        Ovra::OvVector<AnimationPart> parts;
        const size_t count = 2 + round % 5;
        for (size_t i = 0; i < count; ++i)
            parts.pushBack(AnimationPart{names[pick(std::size(names))], worths[pick(std::size(worths))]});
        if (round % 3 != 0)
            parts[0] = AnimationPart{"b", SpriteExt::BaseWorth};
        const utf8string section = round % 4 == 0 ? "" : "chars";

        // Images: a few of the names the full search would try, and some that only share
        // their beginning with them.
        std::set<std::string> tried;
        Ovra::OvVector<AnimationPart> probe = parts;
        composeByEveryArrangement(probe, [&tried](const std::string& name) {
            tried.insert(name);
            return false;
        });
        std::set<std::string> images;
        for (const std::string& name : tried) {
            if (pick(6) == 0)
                images.insert(name);
            if (pick(8) == 0)
                images.insert(name + "_other");
        }
        Ovra::OvVector<AnimationPart> expectedOrder = parts;
        size_t probes = 0;
        const std::string expected =
            composeByEveryArrangement(expectedOrder, [&images, &probes](const std::string& name) {
                ++probes;
                return images.contains(name);
            });
        found += expected.empty() ? 0 : 1;

        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        currentLevel = level;
        for (const std::string& image : images)
            level->addResource("chars", image.c_str());
        AnimationPartList list;
        list.parts = parts;
        const std::string what =
            "round " + std::to_string(round) + ": " + ::testing::PrintToString(partNames(parts));
        EXPECT_EQ(sprite->composeAnimationName(list, section).bytes(), expected) << what;
        EXPECT_EQ(partNames(list.parts), partNames(expectedOrder)) << what;
        EXPECT_LE(level->asked.size(), probes) << what;
    }
    // The table is not one of empty answers.
    EXPECT_GT(found, 100);
}

// Ends a search that goes past its budget of lookups (names and prefixes) since the last
// restart, so that one trying every arrangement fails at once rather than running for hours.
class LookupBudgetLevel : public Testing::TestLevel
{
public:
    bool hasResource(const utf8string& name, bool allowSection) const override
    {
        spend();
        return TestLevel::hasResource(name, allowSection);
    }
    bool hasResourceContinuing(const utf8string& prefix) const override
    {
        spend();
        return TestLevel::hasResourceContinuing(prefix);
    }
    static constexpr size_t Budget = 400;
    void restart() { m_spent = 0; }

private:
    void spend() const
    {
        if (++m_spent > Budget)
            throw std::length_error("over the lookup budget");
    }
    mutable size_t m_spent = 0;
};

TEST_F(SpriteExtAppearancesTest, ManyKeysResolveWithoutTryingEveryArrangement)
{
    // Eleven appearances of distinct worths beside the base, and a request: trying every
    // arrangement would mean 12! or 13! lists of names, for each appearance set as well.
    const char* const keys[] = {"hat", "tray",  "emotion", "colour", "scarf", "cup",
                                "bag", "shoes", "wig",     "pin",    "cane"};
    struct Case
    {
        const char* request;
        Strings images;
        std::string expected;
    };
    const Case cases[] = {
        // Only images of other names, some beginning like the candidates.
        {"walk", {"cust1", "cust1_run", "cust1_walk2", "cust1_hat_run"}, ""},
        {"walk", {"cust1_walk", "cust1_run_hat"}, "cust1_walk"},
        // Parts in worth order win; lower ones and other orders only when they are worth more.
        {"walk",
         {"cust1_walk", "cust1_walk_tray", "cust1_walk_hat_pin_cane", "cust1_walk_cup_hat"},
         "cust1_walk_cup_hat"},
        {"walk",
         {"cust1_walk_tray_emotion", "cust1_walk_emotion_hat", "cust1_walk_hat_tray"},
         "cust1_walk_hat_tray"},
        // Of two names of equal worth the one in worth order.
        {"walk", {"cust1_walk_tray_hat", "cust1_walk_hat_tray"}, "cust1_walk_hat_tray"},
        {"idle",
         {"cust1_hat_tray_emotion_colour_scarf_cup_bag_shoes_wig_pin_cane"},
         "cust1_hat_tray_emotion_colour_scarf_cup_bag_shoes_wig_pin_cane"},
        {"idle",
         {"cust1_cane_pin_wig_shoes_bag_cup_scarf_colour_emotion_tray_hat"},
         "cust1_cane_pin_wig_shoes_bag_cup_scarf_colour_emotion_tray_hat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        auto* budget = new LookupBudgetLevel();
        level = SmartPtr<Testing::TestLevel>(budget);
        currentLevel = level;
        for (const std::string& image : c.images)
            level->addResource("chars", image.c_str());
        // Each change of the appearances searches again, within the same budget.
        sprite = SmartPtr<ProbeSprite>(new ProbeSprite());
        sprite->setBaseAnimation("cust1");
        for (size_t i = 0; i < std::size(keys); ++i) {
            budget->restart();
            EXPECT_NO_THROW(sprite->setAppearance(keys[i], keys[i], 1u << (20 - i))) << keys[i];
        }
        budget->restart();
        Strings asked;
        std::string found;
        EXPECT_NO_THROW(found = resolve(c.request, asked));
        EXPECT_EQ(found, c.expected);
    }
}

TEST_F(SpriteExtAppearancesTest, PartsWithoutWorthNeverWinUnlessAlone)
{
    level->addResource("chars", "cust1");
    level->addResource("chars", "cust1_tray");
    // A base made again after its removal has worth 0.
    sprite->removeAppearance("base");
    sprite->setAppearance("base", "cust1", 0);
    ASSERT_EQ(sprite->getAppearances().back().worth, 0u);
    Strings asked;
    EXPECT_EQ(resolve("", asked), "cust1");
    sprite->setAppearance("tray", "tray", 0);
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
    EXPECT_EQ(asked, (Strings{"cust1_walk:chars", "cust1_walk:chars"}));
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
    EXPECT_EQ(resolve("left", asked), "");
    run("s.allowAutoHorizontalFlip = true");
    EXPECT_EQ(sprite->played.size(), 1u);
    // Asking changes nothing; resolving with the mirror applied flips the sprite.
    EXPECT_TRUE(sprite->canPlayAnimation("left"));
    EXPECT_FALSE(sprite->isFlippedHorizontal());
    EXPECT_EQ(resolve("left", asked, true), "cust1_right");
    EXPECT_TRUE(sprite->isFlippedHorizontal());
    EXPECT_EQ(resolve("right", asked, true), "cust1_right");
    EXPECT_FALSE(sprite->isFlippedHorizontal());
    // Only a whole part named "left" turns; the mirror state of a list is decided once.
    AnimationPartList parts;
    parts.parts.pushBack(AnimationPart{"cust1", SpriteExt::BaseWorth});
    parts.parts.pushBack(AnimationPart{"lefty", SpriteExt::RequestedWorth});
    parts.parts.pushBack(AnimationPart{"left", 1});
    utf8string name;
    sprite->resolveAnimationName(parts, name, false);
    EXPECT_EQ(parts.mirror, AnimationPartList::Mirrored);
    Strings names;
    for (const AnimationPart& part : parts.parts)
        names.push_back(part.name.bytes());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Strings{"cust1", "lefty", "right"}));
    // An equal value does not replay again.
    run("s.allowAutoHorizontalFlip = true");
    EXPECT_EQ(sprite->played.size(), 1u);
}

TEST_F(SpriteExtAppearancesTest, WithoutALevelTheResourceManagerAnswers)
{
    currentLevel = nullptr;
    struct Host : Ovra::ScopedResourceHost
    {
        Ovra::ResourceManager* manager = nullptr;
        Ovra::ResourceManager* getCurrentResourceManager() const override { return manager; }
    } host;
    sprite->setBaseAnimation("cust1");
    EXPECT_FALSE(sprite->canPlayAnimation("walk"));

    Ovra::ResourceManager manager(m_state.get());
    host.manager = &manager;
    const auto renderer = std::make_shared<Ovra::RecordingRenderer>();
    const auto image = std::make_shared<Ovra::ResourceImage>(renderer);
    image->setName("cust1_walk");
    manager.obtainSection("chars")->add(image);
    EXPECT_TRUE(sprite->canPlayAnimation("walk"));
    sprite->setDefaultSection("chars");
    EXPECT_TRUE(sprite->canPlayAnimation("walk"));
    sprite->setDefaultSection("other");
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
    run("s:setAppearance{ 'tray', 'tray1' } s:setAppearance{ 'tray', 'tray1', 512 } "
        "s:setAppearance{ 'tray', 'tray1', 0 }");
    EXPECT_EQ(sprite->played.size(), 1u);
    run("s:setAppearance{ 'tray', 'tray1', 7 }");
    EXPECT_EQ(sprite->played.size(), 2u);
    EXPECT_EQ(sprite->getAppearances()[1].worth, 7u);

    // With a base, the current record while it resolves, else the default one, else none.
    sprite->getCurrentAnimation().setName("walk");
    sprite->getDefaultAnimation().setName("wave");
    sprite->played.clear();
    sprite->setBaseAnimation("cust1");
    sprite->removeAppearance("tray");
    sprite->getCurrentAnimation().setName("swim");
    sprite->setAppearance("hat", "", 3);
    sprite->getDefaultAnimation().setName("sleep");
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
    EXPECT_TRUE(sprite->canPlayAnimation("idle"));
    // The replay after the removal asks for the base, which comes back empty and worthless.
    sprite->removeAppearance("base");
    EXPECT_TRUE(eval("s.baseAnimation == ''").toBool());
    ASSERT_EQ(sprite->getAppearances().size(), 1);
    EXPECT_EQ(sprite->getAppearances()[0].key, utf8string("base"));
    EXPECT_EQ(sprite->getAppearances()[0].worth, 0u);
    EXPECT_FALSE(sprite->canPlayAnimation("idle"));
    EXPECT_FALSE(sprite->canPlayAnimation("cust1"));
}

TEST_F(SpriteExtAppearancesTest, EveryKeyReadsTheBase)
{
    run("s.baseAnimation = 'chef' s:setAppearance{ id = 'gender', value = 'female' }");
    EXPECT_EQ(sprite->getAnimation("gender"), utf8string("chef"));
    EXPECT_EQ(sprite->getAnimation("nosuch"), utf8string("chef"));
    EXPECT_EQ(sprite->getAppearances().size(), 2);
}

TEST_F(SpriteExtAppearancesTest, ScriptAppearancesByNameAndPosition)
{
    struct Case
    {
        const char* argument;
        const char* key;
        const char* part;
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
        sprite = SmartPtr<ProbeSprite>(new ProbeSprite());
        m_state->getGlobal("s") = sprite->getLuaObject();
        run(("s:setAppearance" + std::string(c.argument)).c_str());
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
    EXPECT_EQ(sprite->getAppearances().size(), 2);
    run("s:removeAppearance('tray')");
    EXPECT_EQ(sprite->getAppearances().size(), 1);
}

} // namespace
} // namespace Cuv
