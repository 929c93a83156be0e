// Tests of the attached particle effect: from a resource name, from the effect keys of a table
// (emitter by index or name, autoplay, remove-on-finish, position, initial time), from an
// object description, from a description's own keys, replaced and removed, started, stopped
// and enabled.
#include "testing/SpriteExtChildrenTesting.h"

#include "media/ParticleEffect.h"

#include <gtest/gtest.h>

#include <string>

namespace Cuv {
namespace {

using Ovra::ParticleEffect;
using Ovra::SmartPtr;

// Runs Lua assignments on one sprite and checks the attached effect from C++. SetUp registers the
// two-emitter resource "steam" in the section "fx" and puts a sprite in the Lua global "s", which
// the scripts change while the tests read the same object through the sprite pointer. An
// assignment acts at once, so most checks need no frame; only unlinking from the tree and the
// running clock do. Two tests are table-driven, and one builds its own sprites from descriptions
// instead of using "s".
class SpriteExtEffectTest : public Testing::SpriteExtChildrenFixture
{
protected:
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        // The order of the emitters matters to the cases: "first" has index 0 and is the default,
        // "puff" has index 1 and must be asked for.
        addParticles("fx", "steam",
                     "{ name = 'first', life = 1, rate = 10, texture = { shape = 'soft_dot', size = 8 } },"
                     "{ name = 'puff', life = 0.5, burst = 5, texture = { shape = 'disc', size = 8 } }");
        sprite = addSprite(100.0f, 200.0f, "s");
    }

    SpriteExt* sprite = nullptr;
};

// Each row is assigned over a playing "steam" effect, so it also checks how the effect before it
// is dropped.
TEST_F(SpriteExtEffectTest, EffectComesFromANameOrTheEffectKeysOfATable)
{
    struct Case
    {
        // Lua source of the value, pasted after "s.effect = ".
        const char* value;
        // An empty string differs from null: the effect exists and is attached, but has no
        // emitter.
        const char* emitter; // null: no effect
        bool playing;
        bool removeOnFinish;
        // Position relative to the sprite. A coordinate missing from effectPos keeps the effect's
        // own value, so { x = 7 } gives (7, 0).
        float x, y;
    };
    // A numeric effectIdx wins over effectName and is truncated, so 1.7 picks index 1, "puff". A
    // flag of the wrong type leaves the default, so effectAutoPlay = 'no' still plays. An effectId
    // that is neither string nor table, such as 7, gives no effect, and neither does a description
    // of another class.
    const Case cases[] = {
        {"'steam'", "first", true, false, 0, 0},
        {"'steam:fx'", "first", true, false, 0, 0},
        {"{ effectId = 'steam', section = 'fx', effectName = 'puff', effectAutoPlay = false }", "puff", false,
         false, 0, 0},
        {"{ effectId = 'steam', effectIdx = 0, effectName = 'puff' }", "first", true, false, 0, 0},
        {"{ effectId = 'steam', effectIdx = 1.7 }", "puff", true, false, 0, 0},
        // An index the file lacks chooses no emitter, and nothing plays; the name is not tried.
        {"{ effectId = 'steam', effectIdx = 9, effectName = 'puff' }", "", false, false, 0, 0},
        {"{ effectId = 'steam', effectName = '' }", "first", true, false, 0, 0},
        {"{ effectId = 'steam', effectAutoPlay = 'no' }", "first", true, false, 0, 0},
        {"{ effectId = 'steam', effectRemoveOnFinish = true }", "first", true, true, 0, 0},
        {"{ effectId = 'steam', effectPos = { 5, -20 } }", "first", true, false, 5, -20},
        {"{ effectId = 'steam', effectPos = { x = 7 } }", "first", true, false, 7, 0},
        {"{ effectId = { class = 'ParticleEffect', particle = 'steam:fx', emitter = 'puff' },"
         "  effectAutoPlay = false, effectPos = { 1, 2 } }",
         "puff", false, false, 1, 2},
        {"{ effectId = { class = 'ParticleEffect', particle = 'steam:fx' } }", "first", true, false, 0, 0},
        {"{ effectId = { class = 'Sprite' } }", nullptr, false, false, 0, 0},
        {"{ effectId = 'fog' }", nullptr, false, false, 0, 0},
        {"{ effectId = 'steam', section = 'kitchen' }", nullptr, false, false, 0, 0},
        {"{ effectId = 7 }", nullptr, false, false, 0, 0},
        {"{ effectName = 'puff' }", nullptr, false, false, 0, 0},
        {"'fog'", nullptr, false, false, 0, 0},
        {"12", nullptr, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Start from a known effect, so a row that yields none shows a real removal and not a
        // property that was empty already.
        run("s.effect = 'steam'");
        // A counted reference of its own keeps the old effect readable after the sprite has let go
        // of it.
        const SmartPtr<ParticleEffect> before = sprite->getEffect();
        ASSERT_TRUE(before);
        run(("s.effect = " + std::string(c.value)).c_str());
        // setEffect retires the old effect before it looks at the new value, so even 12 or an
        // unknown name costs the sprite its effect.
        EXPECT_TRUE(before->isObsolete()) << c.value << ": the one before goes";
        const SmartPtr<ParticleEffect>& effect = sprite->getEffect();
        if (!c.emitter) {
            EXPECT_FALSE(effect) << c.value;
            EXPECT_TRUE(eval("s.effect == nil").toBool()) << c.value;
            continue;
        }
        ASSERT_TRUE(effect) << c.value;
        EXPECT_EQ(effect->getEmitterName(), Ovra::utf8string(c.emitter)) << c.value;
        EXPECT_EQ(effect->isPlaying(), c.playing) << c.value;
        EXPECT_EQ(effect->getRemoveWhenFinished(), c.removeOnFinish) << c.value;
        EXPECT_EQ(effect->getParent(), sprite) << c.value;
        EXPECT_FLOAT_EQ(effect->getX(), c.x) << c.value;
        EXPECT_FLOAT_EQ(effect->getY(), c.y) << c.value;
        // Two reads of the property must compare equal in Lua, so scripts can compare effects they
        // have stored.
        EXPECT_TRUE(eval("s.effect ~= nil and s.effect == s.effect").toBool()) << c.value;
    }
}

TEST_F(SpriteExtEffectTest, NilRemovesTheEffectAndALeftStoppedOneStartsOnRequest)
{
    run("s.effect = { effectId = 'steam', section = 'fx', effectName = 'puff', effectAutoPlay = false }");
    // Held by a counted reference because the effect is still examined after the property becomes
    // nil.
    const SmartPtr<ParticleEffect> effect = sprite->getEffect();
    ASSERT_TRUE(effect);
    EXPECT_FALSE(effect->isPlaying());
    run("s:startEffect()");
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_EQ(effect->getEmitterName(), Ovra::utf8string("puff"));
    run("s:stopEffect()");
    EXPECT_FALSE(effect->isPlaying());

    // nil is neither a string nor a table, so setEffect retires the old effect and returns with
    // none.
    run("s.effect = nil");
    EXPECT_FALSE(sprite->getEffect());
    EXPECT_TRUE(effect->isObsolete());
    // The effect is only marked obsolete by the assignment; it leaves the sprite's child list
    // during a frame.
    m_runner->frame();
    EXPECT_FALSE(effect->getParent());
    // Without an effect these do nothing.
    run("s:startEffect(); s:stopEffect(); s.effectEnabled = true");
    EXPECT_FALSE(sprite->getEffect());
}

TEST_F(SpriteExtEffectTest, InitialTimeDevelopsAPlayingEffect)
{
    // initialTime is in milliseconds and is truncated: 250.9 becomes 250, a clock of 0.25 s.
    // Untruncated it would read 0.2509 and miss the tolerance below.
    run("s.effect = { effectId = 'steam', initialTime = 250.9 }");
    ASSERT_TRUE(sprite->getEffect());
    EXPECT_TRUE(sprite->getEffect()->isPlaying());
    EXPECT_NEAR(sprite->getEffect()->getClock(), 0.25, 1e-9);
    // No frame has run since the assignment, so these particles can come only from the initial
    // time.
    EXPECT_GT(sprite->getEffect()->getParticleCount(), 0);
}

// Here the effect keys sit in the sprite's own description, next to keys such as x, and setup
// hands them on.
TEST_F(SpriteExtEffectTest, DescriptionWithoutAnEffectStringGivesItsKeysToTheEffect)
{
    SmartPtr<SpriteExt> described(new SpriteExt());
    described->setup(
        eval("{ effectId = 'steam', section = 'fx', effectName = 'puff', effectPos = { 3, 4 } }"));
    ASSERT_TRUE(described->getEffect());
    EXPECT_EQ(described->getEffect()->getEmitterName(), Ovra::utf8string("puff"));
    EXPECT_TRUE(described->getEffect()->isPlaying());
    EXPECT_FLOAT_EQ(described->getEffect()->getX(), 3.0f);
    EXPECT_EQ(described->getEffect()->getParent(), described.get());

    SmartPtr<SpriteExt> plain(new SpriteExt());
    plain->setup(eval("{ x = 5 }"));
    EXPECT_FALSE(plain->getEffect());

    // A string "effect" skips the description's effect keys: the property names the resource,
    // whose first emitter plays.
    SmartPtr<SpriteExt> named(new SpriteExt());
    // "puff" is named only to be ignored: getting "first" proves that the effect keys were not
    // applied after the string.
    named->setup(eval("{ effect = 'steam', effectId = 'steam', effectName = 'puff' }"));
    ASSERT_TRUE(named->getEffect());
    EXPECT_EQ(named->getEffect()->getEmitterName(), Ovra::utf8string("first"));
}

// Covers the four pairs of autoplay and enabled. Disabling does not stop an effect: one that plays
// goes on playing without emitting, and one that never started stays stopped.
TEST_F(SpriteExtEffectTest, EffectEnabledStartsEmittingOrStopsIt)
{
    struct Case
    {
        bool autoPlay;
        const char* enabled;
        bool playing;
        bool emitting;
    };
    const Case cases[] = {
        {false, "false", false, false},
        {false, "true", true, true},
        {true, "false", true, false},
        {true, "true", true, true},
    };
    for (const Case& c : cases) {
        const std::string set = std::string("s.effect = { effectId = 'steam', effectAutoPlay = ") +
                                (c.autoPlay ? "true" : "false") + " }";
        run(set.c_str());
        SmartPtr<ParticleEffect> effect = sprite->getEffect();
        ASSERT_TRUE(effect);
        // Taken out of the tree meanwhile: enabling links it under the sprite again.
        run("s.effect:removeFromParent()");
        // The removal takes effect in a frame; the assertion after it makes sure that the parent
        // check further down tests a new link.
        m_runner->frame();
        ASSERT_FALSE(effect->getParent());
        run(("s.effectEnabled = " + std::string(c.enabled)).c_str());
        const std::string what = set + ", enabled " + c.enabled;
        EXPECT_EQ(effect->isPlaying(), c.playing) << what;
        EXPECT_EQ(effect->isEmitting(), c.emitting) << what;
        EXPECT_EQ(effect->getParent(), sprite) << what;
    }
    // Off and on again: the playing effect is not restarted.
    run("s.effect = 'steam'");
    // Lets the clock move away from zero, otherwise a restart could not be told from an effect
    // that ran on.
    m_runner->runFor(100);
    const double clock = sprite->getEffect()->getClock();
    run("s.effectEnabled = false; s.effectEnabled = true");
    // No frame runs between the two readings, so the clocks must match exactly; another play()
    // would have set the clock back.
    EXPECT_DOUBLE_EQ(sprite->getEffect()->getClock(), clock);
    EXPECT_TRUE(sprite->getEffect()->isEmitting());
}

} // namespace
} // namespace Cuv
