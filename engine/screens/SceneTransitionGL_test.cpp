// The transitions drawn by the render task through the OpenGL renderer under the offscreen
// driver: half-way through a cross-fade from a red scene to a blue one the screen shows their
// blend, and during the fade to black the red scene is darkened by the black's alpha.
#include "modifiers/AnimTree.h"
#include "scene/TaskTickUpdate.h"
#include "screens/SceneManager.h"
#include "screens/SceneTransitionAlpha.h"
#include "screens/SceneTransitionFadeBlack.h"
#include "screens/TransitionHost.h"
#include "testing/OffscreenRenderFixture.h"
#include "testing/PixelTesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Ovra {
namespace {

using Testing::ClearingBackdrop;
using Testing::nearRGB;

constexpr int kSize = 64;
constexpr int kStep = 20;

class TransitionGL : public Testing::OffscreenRenderFixture
{
protected:
    TransitionGL() : OffscreenRenderFixture(kSize, kSize) {}
    void SetUp() override
    {
        OffscreenRenderFixture::SetUp();
        transitionHost().isDoneLoading = [] { return true; };
        transitionHost().unloadResources = [] {};
        connectAnimTree(animTree);
        GameNode::linkAsLastChild(new ClearingBackdrop(Color::Black), root.get());
        manager = std::make_unique<SceneManager>(root, animTree, nullptr, nullptr);
        update = std::make_unique<TaskTickUpdate>(root, animTree);
        addColoredScene("red", Color::Red);
        addColoredScene("blue", Color::Blue);
        manager->gotoScene("red");
        frame();
    }
    void TearDown() override
    {
        update.reset();
        manager.reset();
        OffscreenRenderFixture::TearDown();
        disconnectAnimTree(animTree);
        transitionHost() = TransitionHost();
    }

    // A scene filled with one colour over the whole target.
    void addColoredScene(const char* name, const Color& color)
    {
        SmartPtr<Scene> scene(new Scene(manager.get()));
        auto* fill = new Sprite(0, 0, kSize, kSize);
        fill->setDrawStyle(GraphicsSettings::DrawColor);
        fill->setColor(color);
        scene->addChild(SmartPtr<GameNode>(fill));
        manager->addScene(scene, name);
    }
    // The manager's run and the update of one frame; drawing is the test's.
    void frame()
    {
        manager->run(kStep);
        update->run(kStep);
    }

    std::shared_ptr<AnimTree> animTree = std::make_shared<AnimTree>();
    std::unique_ptr<SceneManager> manager;
    std::unique_ptr<TaskTickUpdate> update;
};

TEST_F(TransitionGL, HalfWayThroughACrossFadeTheScenesAreBlended)
{
    SmartPtr<SceneTransitionAlpha> t(new SceneTransitionAlpha(manager.get()));
    manager->setTransition(t);
    manager->gotoScene("blue");
    frame();
    ASSERT_TRUE(t->isStarted());
    for (int i = 0; i < 25; ++i)
        frame();
    ASSERT_FLOAT_EQ(t->getTargetAlpha(), 0.5f);
    render({{8, 8}, {56, 40}});
    EXPECT_TRUE(nearRGB(at(8, 8), 0x800080u)) << std::hex << at(8, 8);
    EXPECT_TRUE(nearRGB(at(56, 40), 0x800080u)) << std::hex << at(56, 40);
}

TEST_F(TransitionGL, DuringTheFadeToBlackTheSourceIsDarkened)
{
    SmartPtr<SceneTransitionFadeBlack> t(new SceneTransitionFadeBlack(manager.get()));
    t->setSize(kSize, kSize);
    manager->setTransition(t);
    manager->gotoScene("blue");
    for (int i = 0; i < 25; ++i)
        frame();
    ASSERT_EQ(t->getPhase(), SceneTransitionFadeBlack::PhaseFadingToBlack);
    const float alpha = t->getAlpha();
    ASSERT_NEAR(alpha, 0.5f, 0.05f);
    const auto red = static_cast<uint32_t>(std::lround(255.0f * (1.0f - alpha)));
    render({{8, 8}, {56, 40}});
    EXPECT_TRUE(nearRGB(at(8, 8), red << 16)) << std::hex << at(8, 8);
    EXPECT_TRUE(nearRGB(at(56, 40), red << 16)) << std::hex << at(56, 40);
}

} // namespace
} // namespace Ovra
