// Tests of the sound pan: the ends and the middle of the visible width, places beyond it, a
// window wider than the design, and no window at all.
#include "sprites/SoundPan.h"

#include "scene/SceneHost.h"
#include "testing/FakeGameWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace Cuv {
namespace {

class SoundPanTest : public ::testing::Test
{
protected:
    void TearDown() override { Ovra::sceneHost().window = nullptr; }

    // A window of that pixel size laid out for 1024 x 768 units.
    void useWindow(int width, int height)
    {
        window = std::make_unique<Ovra::FakeGameWindow>(nullptr, false);
        ASSERT_TRUE(window->initialize("pan", width, height, 1024, 768, 1024, 768));
        Ovra::sceneHost().window = [this]() -> Ovra::GameWindow* { return window.get(); };
    }

    std::unique_ptr<Ovra::FakeGameWindow> window;
};

TEST_F(SoundPanTest, VisibleWidthSpreadsOverLessThanTheWholePan)
{
    useWindow(1024, 768);
    struct Case
    {
        float x;
        float pan;
    };
    const Case cases[] = {{0.0f, -0.85f},    {512.0f, 0.0f},   {1024.0f, 0.85f},
                          {256.0f, -0.425f}, {-50.0f, -0.85f}, {5000.0f, 0.85f}};
    for (const Case& c : cases)
        EXPECT_NEAR(calcSoundPan(c.x), c.pan, 1e-6f) << c.x;
}

TEST_F(SoundPanTest, WidthIsWhatTheWindowShowsNotTheDesignWidth)
{
    // Twice as many pixels per unit by height: only 512 of the 1024 design units fit across.
    useWindow(1024, 1536);
    ASSERT_FLOAT_EQ(window->getUnitWidth(), 512.0f);
    EXPECT_NEAR(calcSoundPan(256.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(calcSoundPan(512.0f), 0.85f, 1e-6f);
}

TEST_F(SoundPanTest, WithoutAWindowTheSoundIsCentred)
{
    EXPECT_EQ(calcSoundPan(0.0f), 0.0f);
    EXPECT_EQ(calcSoundPan(900.0f), 0.0f);
}

} // namespace
} // namespace Cuv
