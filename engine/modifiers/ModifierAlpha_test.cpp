// Tests of the alpha modifier: made by scripts from descriptions, relative ends, repeat
// counts, the progress taken from the client, its Lua class and its text.
#include "modifiers/ModifierAlpha.h"

#include "testing/PropertyModifierTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace Ovra {
namespace {

// Checks the alpha modifier by moving time in steps and comparing the sprite's alpha, the
// modifier's values and its text with worked numbers. A modifier comes either from a Lua
// description through scriptAlpha() or from makeModifierAlpha(), which the test adds to m_tree
// itself. Flags and repeat counts are set before the modifier is added or started. Scripts and C++
// share objects through the Lua globals m and s, which are cleared after each test.
class ModifierAlphaTest : public Testing::PropertyModifierFixture
{
protected:
    void TearDown() override
    {
        // The globals would keep the modifier and the sprite referenced, so they are cleared while
        // the base fixture can still run Lua.
        run("m = nil; s = nil");
        PropertyModifierFixture::TearDown();
    }

    // Held here: the purge lets go of a modifier that ended.
    std::shared_ptr<ModifierAlpha> scriptAlpha(const char* fields)
    {
        run(("m = tree:atEnd({ class = 'ModifierAlpha', " + std::string(fields) + " })").c_str());
        // A global that holds no ModifierAlpha gives null, which the callers' ASSERT_TRUE turns
        // into a stop before m is used.
        auto* m = dynamic_cast<ModifierAlpha*>(modifierAt("m"));
        return m ? m->sharedFromThisAs<ModifierAlpha>() : nullptr;
    }
};

TEST_F(ModifierAlphaTest, ScriptFadeStartsFromTheClientsAlpha)
{
    SmartPtr<Sprite> sprite = makeSprite("s");
    sprite->setAlpha(0.8f);
    auto m = scriptAlpha("client = s, alpha = 0, duration = 500");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getClient(), sprite);
    // Half of 500 ms takes 0.8 down to 0.4. A start of 1 would give 0.5, so this also shows that
    // the client's alpha was captured.
    step(250);
    EXPECT_FLOAT_EQ(m->getStartAlpha(), 0.8f);
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 0.4f);
    // The second step lands exactly on the end, so no time is left over.
    EXPECT_EQ(step(250), 0);
    EXPECT_TRUE(m->isFinished());
    EXPECT_EQ(sprite->getAlpha(), 0.0f);
}

// The end first ("endAlpha" before "alpha"); a start only with an end, and without one the
// fade starts from the client.
TEST_F(ModifierAlphaTest, DescriptionKeysSetTheEndAndThenTheStart)
{
    struct Case
    {
        const char* fields;
        float start;
        float end;
        bool fromClient;
    };
    // An end that is no number makes the start ignored too, while a start that is no number counts
    // as missing.
    const Case cases[] = {
        {"startAlpha = 0.3", 1.0f, 1.0f, false},
        {"", 1.0f, 1.0f, false},
        {"alpha = 0.5", 1.0f, 0.5f, true},
        {"endAlpha = 0.5", 1.0f, 0.5f, true},
        {"endAlpha = 0.2, alpha = 0.9", 1.0f, 0.2f, true},
        {"alpha = 0.5, startAlpha = 0.3", 0.3f, 0.5f, false},
        {"alpha = 'clear', startAlpha = 0.3", 1.0f, 1.0f, false},
        {"alpha = 0.5, startAlpha = 'dim'", 1.0f, 0.5f, true},
    };
    for (const Case& row : cases) {
        // Time is not stepped here, so the rows that start from the client still show the
        // constructed start of 1.
        auto m = scriptAlpha(row.fields);
        ASSERT_TRUE(m) << row.fields;
        EXPECT_FLOAT_EQ(m->getStartAlpha(), row.start) << row.fields;
        EXPECT_FLOAT_EQ(m->getEndAlpha(), row.end) << row.fields;
        EXPECT_EQ(m->hasFlag(ModifierFraction::StartFromClient), row.fromClient) << row.fields;
    }
}

TEST_F(ModifierAlphaTest, RelativeEndAddsToTheStartAndShowsCombinedInTheText)
{
    SmartPtr<Sprite> sprite = makeSprite();
    auto m = makeModifierAlpha(sprite, 0.2f, 0.5f, 100);
    // The end becomes 0.2 + 0.5 = 0.7, so halfway the alpha is 0.45; an absolute end of 0.5 would
    // give 0.35 there.
    m->setFlag(ModifierFraction::RelativeEnd, true);
    m_tree->atEnd(m);
    const std::string text = m->toString().bytes();
    EXPECT_NE(text.find("in 100ms, progress = 0. [0.20 -> 0.70] "), std::string::npos) << text;
    step(50);
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 0.45f);
    step(50);
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 0.7f);
}

TEST_F(ModifierAlphaTest, RepeatCountZeroNeverWritesAndMinusOneWritesEveryUpdate)
{
    struct Case
    {
        int repeatCount;
        float after30;
        float after130;
    };
    // With a count of 0 the sprite keeps its own 0.9. With -1, 30 ms of 100 give 0.3, and 130 ms
    // stand 30 ms into the second cycle, which is 0.3 again.
    const Case cases[] = {{0, 0.9f, 0.9f}, {-1, 0.3f, 0.3f}};
    for (const Case& row : cases) {
        SmartPtr<Sprite> sprite = makeSprite();
        sprite->setAlpha(0.9f);
        auto m = makeModifierAlpha(sprite, 0.0f, 1.0f, 100);
        m->setRepeatCount(row.repeatCount);
        m_tree->atEnd(m);
        step(30);
        EXPECT_FLOAT_EQ(sprite->getAlpha(), row.after30) << row.repeatCount;
        step(100);
        EXPECT_FLOAT_EQ(sprite->getAlpha(), row.after130) << row.repeatCount;
        steps(20, 100);
        EXPECT_FALSE(m->isFinished()) << row.repeatCount;
        // Neither row ends by itself, so the modifier is marked done before the next row adds its
        // own.
        m->setDone(true);
    }
}

// With the sync flag the fade keeps its start and takes up where the client's alpha stands.
TEST_F(ModifierAlphaTest, SyncSetsTheProgressFromTheClientsAlpha)
{
    struct Case
    {
        float start;
        float end;
        float client;
        int elapsed;
    };
    const Case cases[] = {
        {0.25f, 0.75f, 0.5f, 500},
        {0.0f, 1.0f, 0.25f, 250},
        {0.5f, 0.5f, 0.1f, 1000}, // nothing to go: all of the time has passed
    };
    for (const Case& row : cases) {
        SmartPtr<Sprite> sprite = makeSprite();
        sprite->setAlpha(row.client);
        auto m = makeModifierAlpha(sprite, row.start, row.end, 1000);
        m->setFlag(ModifierFraction::StartFromClient, true);
        m->setFlag(ModifierFraction::SyncToClient, true);
        // Started directly and not through the tree, so the elapsed time is read before any step
        // adds to it.
        m->start();
        EXPECT_EQ(m->getElapsed(), row.elapsed) << row.start << " " << row.end;
        EXPECT_FLOAT_EQ(m->getStartAlpha(), row.start);
    }

    // Equal start and end: the fade ends on its next update.
    SmartPtr<Sprite> sprite = makeSprite();
    auto m = makeModifierAlpha(sprite, 0.5f, 0.5f, 1000);
    m->setFlags(ModifierFraction::StartFromClient | ModifierFraction::SyncToClient);
    m_tree->atEnd(m);
    // All of the fade's time has already passed, so the whole step of 16 ms is left over.
    EXPECT_EQ(step(16), 16);
    EXPECT_TRUE(m->isFinished());
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 0.5f);
}

TEST_F(ModifierAlphaTest, FinishWritesTheEndWithoutEasing)
{
    SmartPtr<Sprite> sprite = makeSprite();
    auto m = makeModifierAlpha(sprite, 0.0f, 0.8f, 1000);
    m->setEasing(makeEasingStyle(4));
    m_tree->atEnd(m);
    // Only a tenth of the time has passed, so the 0.8 below can come from finish() alone.
    step(100);
    m->finish();
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 0.8f);
}

TEST_F(ModifierAlphaTest, ScriptsReadAndWriteTheStartAndEnd)
{
    makeSprite("s");
    auto m = scriptAlpha("alpha = 0.25, startAlpha = 0.75");
    ASSERT_TRUE(m);
    EXPECT_FLOAT_EQ(eval("m.startAlpha").toNumber(), 0.75f);
    EXPECT_FLOAT_EQ(eval("m:getEndAlpha()").toNumber(), 0.25f);
    // The reads above took the start as a property and the end by method; the writes swap the two,
    // so both forms are covered for each value.
    run("m.endAlpha = 0.5; m:setStartAlpha(0.3)");
    EXPECT_FLOAT_EQ(m->getEndAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(m->getStartAlpha(), 0.3f);
    // The fraction is a property of the parent class, reached through inheritance; it is 0 because
    // no time has passed.
    EXPECT_EQ(eval("m.fraction").toNumber(), 0.0);
    const std::string text = eval("tostring(m)").toString().bytes();
    EXPECT_NE(text.find("[0.30 -> 0.50] "), std::string::npos) << text;
    EXPECT_TRUE(eval("isKindOf(m, 'ModifierFraction')").toBool());
}

} // namespace
} // namespace Ovra
