// Tests of what the property modifiers share: the client and its drawing settings, which of
// them look a client up, what the client's going does to each, a client that died unseen,
// and the makers other subsystems call.
#include "modifiers/SpriteModifier.h"

#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierColor.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierRoot.h"
#include "modifiers/ModifierRotation.h"
#include "modifiers/ModifierScale.h"
#include "modifiers/ModifierSkew.h"
#include "testing/PropertyModifierTesting.h"

#include <gtest/gtest.h>

#include <functional>

namespace Ovra {
namespace {

// Counts the writes of the properties the modifiers drive.
struct CountingSprite : Sprite
{
    void setAlpha(float alpha) override
    {
        ++writes;
        Sprite::setAlpha(alpha);
    }
    void setScaleX(float scale) override
    {
        ++writes;
        Sprite::setScaleX(scale);
    }
    void setScaleY(float scale) override
    {
        ++writes;
        Sprite::setScaleY(scale);
    }
    void setRotation(float radians) override
    {
        ++writes;
        Sprite::setRotation(radians);
    }
    void setSkewX(float skew) override
    {
        ++writes;
        Sprite::setSkewX(skew);
    }
    void setSkewY(float skew) override
    {
        ++writes;
        Sprite::setSkewY(skew);
    }
    void setColor32(const Color& color) override
    {
        ++writes;
        Sprite::setColor32(color);
    }
    static int writes;
};
int CountingSprite::writes = 0;

class SpriteModifierTest : public Testing::PropertyModifierFixture
{
protected:
    void SetUp() override
    {
        PropertyModifierFixture::SetUp();
        CountingSprite::writes = 0;
    }
};

// One of each member, made to run from explicit values where it can.
std::vector<std::pair<const char*, std::function<ModifierPtr()>>> eachMember()
{
    return {
        {"alpha", [] { return std::make_shared<ModifierAlpha>(100, 0.0f, 1.0f); }},
        {"color", [] { return std::make_shared<ModifierColor>(100, Color::Black, true); }},
        {"scale", [] { return std::make_shared<ModifierScale>(EasingStyle(), 100, 1.0f, 1.0f, 2.0f, 2.0f); }},
        {"skew", [] { return std::make_shared<ModifierSkew>(EasingStyle(), 100, 0.5f, 0.5f); }},
        {"rotation", [] { return std::make_shared<ModifierRotation>(EasingStyle(), 0.0f, 1.0f); }},
    };
}

GraphicsSettings* targetOf(const ModifierPtr& m)
{
    if (auto* f = dynamic_cast<SpriteModifier<ModifierFraction>*>(m.get()))
        return f->liveTarget();
    if (auto* r = dynamic_cast<SpriteModifier<Modifier>*>(m.get()))
        return r->liveTarget();
    return nullptr;
}

TEST_F(SpriteModifierTest, ANodeWithoutDrawingSettingsLeavesNeitherClientNorTarget)
{
    SmartPtr<Sprite> sprite = makeSprite();
    SmartPtr<GameNode> node(new GameNode("plain"));
    for (const auto& [name, make] : eachMember()) {
        ModifierPtr m = make();
        m->setClient(sprite);
        EXPECT_EQ(m->getClient(), sprite) << name;
        EXPECT_EQ(targetOf(m), static_cast<GraphicsSettings*>(sprite.get())) << name;
        m->setClient(node);
        EXPECT_FALSE(m->getClient()) << name;
        EXPECT_FALSE(targetOf(m)) << name;
        // It runs and writes nothing.
        m_tree->atEnd(m);
        steps(3, 100);
        EXPECT_TRUE(m->isFinished()) << name;
    }
}

TEST_F(SpriteModifierTest, OnlyTheAlphaLooksUpAClientWhenItStarts)
{
    SmartPtr<Sprite> sprite = makeSprite();
    sprite->setAlpha(0.5f);
    for (const auto& [name, make] : eachMember()) {
        auto group = m_tree->addGroup(name);
        group->setClient(sprite);
        ModifierPtr m = make();
        group->add(m);
        step(10);
        EXPECT_EQ(m->getClient() == sprite, std::string(name) == "alpha") << name;
    }
}

TEST_F(SpriteModifierTest, ClientGoingEndsScaleSkewAndRotationAndSilencesAlphaAndColor)
{
    for (const auto& [name, make] : eachMember()) {
        SmartPtr<CountingSprite> sprite(new CountingSprite());
        ModifierPtr m = make();
        m->setClient(sprite);
        m_tree->atEnd(m);
        step(10);
        sprite.reset();
        EXPECT_TRUE(m->getDoneFlag()) << name;
        EXPECT_FALSE(targetOf(m)) << name;
        EXPECT_FALSE(m->getClient()) << name;
        const int writes = CountingSprite::writes;
        step(10);
        EXPECT_EQ(CountingSprite::writes, writes) << name;
        EXPECT_TRUE(m_tree->getChildren().empty()) << name << ": purged";
    }
}

// A modifier that is not below the animation tree never hears of its client's going: it
// must still never write the dead client's settings.
TEST_F(SpriteModifierTest, ClientThatDiedUnseenIsNeverWritten)
{
    for (const auto& [name, make] : eachMember()) {
        auto root = std::make_shared<ModifierRoot>("elsewhere");
        SmartPtr<CountingSprite> sprite(new CountingSprite());
        ModifierPtr m = make();
        m->setClient(sprite);
        root->atEnd(m);
        root->updateChildren(10, 1);
        const int writes = CountingSprite::writes;
        EXPECT_GT(writes, 0) << name;
        sprite.reset();
        EXPECT_FALSE(m->getDoneFlag()) << name << ": nothing told it";
        root->updateChildren(10, 2);
        m->finish();
        EXPECT_EQ(CountingSprite::writes, writes) << name;
        EXPECT_FALSE(targetOf(m)) << name;
    }
}

// The makers other subsystems call: each argument lands where its name says. Each row reads
// one value of the sprite halfway and at the end of the modifier's time.
TEST_F(SpriteModifierTest, MakersTakeTheirArgumentsInOrder)
{
    using Read = std::function<float(Sprite&)>;
    const Read alpha = [](Sprite& s) { return s.getAlpha(); };
    const Read scaleX = [](Sprite& s) { return s.getScaleX(); };
    const Read scaleY = [](Sprite& s) { return s.getScaleY(); };
    const Read red = [](Sprite& s) { return s.getColor().r; };
    const Read rotation = [](Sprite& s) { return s.getRotation(); };
    struct Case
    {
        const char* maker;
        std::function<ModifierPtr(const SmartPtr<Sprite>&)> make;
        Read read;
        int duration;
        float half;
        float end;
    };
    const Case cases[] = {
        {"makeModifierAlpha(client, target, ms)", [](auto& s) { return makeModifierAlpha(s, 0.2f, 100); },
         alpha, 100, 0.6f, 0.2f},
        {"makeModifierAlpha(client, start, end, ms)",
         [](auto& s) { return makeModifierAlpha(s, 0.4f, 0.8f, 200); }, alpha, 200, 0.6f, 0.8f},
        {"makeModifierColor(client, colour, ms, withAlpha)",
         [](auto& s) { return makeModifierColor(s, Color(0.5f, 0.0f, 0.0f, 0.0f), 100, true); }, alpha, 100,
         0.75f, 0.5f},
        {"makeModifierColor: red", [](auto& s) { return makeModifierColor(s, Color::Black, 100, false); },
         red, 100, 0.5f, 0.0f},
        {"makeModifierScale(client, factor, ms)", [](auto& s) { return makeModifierScale(s, 3.0f, 100); },
         scaleY, 100, 2.0f, 3.0f},
        {"makeModifierScale(client, factor, ms, easing)",
         [](auto& s) { return makeModifierScale(s, 3.0f, 100, makeEasingStyle(2)); }, scaleX, 100, 1.5f,
         3.0f},
        {"makeModifierScaleY(client, from, to, ms): y",
         [](auto& s) { return makeModifierScaleY(s, 0.5f, 1.5f, 100); }, scaleY, 100, 1.0f, 1.5f},
        {"makeModifierScaleY: x", [](auto& s) { return makeModifierScaleY(s, 0.5f, 1.5f, 100); }, scaleX, 100,
         1.0f, 1.0f},
        {"ModifierScale::create(client, start, end, easing)",
         [](auto& s) { return ModifierScale::create(s, 2.0f, 4.0f, EasingStyle()); }, scaleX, 300, 3.0f,
         4.0f},
        {"ModifierScale::create(client, sx, sy, ex, ey, ms, easing): x",
         [](auto& s) { return ModifierScale::create(s, 1.0f, 2.0f, 3.0f, 4.0f, 100, EasingStyle()); }, scaleX,
         100, 2.0f, 3.0f},
        {"ModifierScale::create(client, sx, sy, ex, ey, ms, easing): y",
         [](auto& s) { return ModifierScale::create(s, 1.0f, 2.0f, 3.0f, 4.0f, 100, EasingStyle()); }, scaleY,
         100, 3.0f, 4.0f},
        {"ModifierScale::create: an axis that does not change is not driven",
         [](auto& s) {
             s->setScaleX(7.0f);
             return ModifierScale::create(s, 2.0f, 1.0f, 2.0f, 3.0f, 100, EasingStyle());
         },
         scaleX, 100, 7.0f, 7.0f},
        {"ModifierRotation::create(client, angle, ms, relative, easing)",
         [](auto& s) {
             s->setRotation(0.5f);
             return ModifierRotation::create(s, 1.0f, 100, true, EasingStyle());
         },
         rotation, 100, 1.0f, 1.5f},
        {"ModifierRotation::create(client, angle, ms, absolute, easing)",
         [](auto& s) {
             s->setRotation(0.5f);
             return ModifierRotation::create(s, 1.5f, 100, false, EasingStyle());
         },
         rotation, 100, 1.0f, 1.5f},
        {"ModifierRotation::create(client, start, end, easing)",
         [](auto& s) { return ModifierRotation::create(s, 1.0f, 2.0f, EasingStyle()); }, rotation, 300, 1.5f,
         2.0f},
    };
    for (const Case& row : cases) {
        SmartPtr<Sprite> sprite = makeSprite();
        ModifierPtr m = row.make(sprite);
        ASSERT_TRUE(m) << row.maker;
        EXPECT_EQ(m->getClient(), sprite) << row.maker;
        EXPECT_FALSE(m->getParent()) << row.maker << ": added to no tree";
        m_tree->atEnd(m);
        step(row.duration / 2);
        EXPECT_NEAR(row.read(*sprite), row.half, 1e-5) << row.maker;
        step(row.duration / 2);
        EXPECT_TRUE(m->isFinished()) << row.maker;
        EXPECT_NEAR(row.read(*sprite), row.end, 1e-5) << row.maker;
        step(0);
    }
}

TEST_F(SpriteModifierTest, MakersAcceptNoClient)
{
    const ModifierPtr made[] = {makeModifierAlpha(nullptr, 0.5f, 100),
                                makeModifierColor(nullptr, Color::Red, 100, false),
                                makeModifierScale(nullptr, 2.0f, 100),
                                makeModifierScaleY(nullptr, 1.0f, 2.0f, 100),
                                ModifierScale::create(nullptr, 1.0f, 2.0f, EasingStyle()),
                                ModifierRotation::create(nullptr, 1.0f, 2.0f, EasingStyle())};
    for (const ModifierPtr& m : made) {
        EXPECT_FALSE(m->getClient());
        m_tree->atEnd(m);
    }
    steps(4, 100);
    EXPECT_TRUE(m_tree->getChildren().empty());
}

} // namespace
} // namespace Ovra
