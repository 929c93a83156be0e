// Tests of the game scenes' sound unloading; the rest of the scene base is tested as the game's
// application drives it (frontend/CuvApp_test.cpp).
#include "frontend/scenes/CuvScene.h"

#include "media/ResourceSound.h"
#include "resources/ResourceSection.h"
#include "testing/ResourceManagerFixture.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

class CuvSceneSoundsTest : public Ovra::Testing::ResourceManagerFixture
{};

TEST_F(CuvSceneSoundsTest, UnloadAllSoundsLeavesImagesAndUnloadedSoundsAndASoundPlayedAfterLoadsAgain)
{
    auto image = addImage("menu", "BG", "bg.png");
    auto played = add<Ovra::ResourceSound>("menu", "DING", "ding.wav");
    auto other = add<Ovra::ResourceSound>("game", "DONG", "ding.wav");
    auto never = add<Ovra::ResourceSound>("game", "NEVER", "ding.wav");
    ASSERT_TRUE(m_manager->getImage("BG"));
    ASSERT_TRUE(m_manager->getSound("DING"));
    ASSERT_TRUE(m_manager->getSound("DONG"));
    ASSERT_FALSE(never->hasData());

    m_manager->unloadAllSounds();
    EXPECT_FALSE(played->hasData());
    EXPECT_FALSE(other->hasData());
    EXPECT_FALSE(never->hasData());
    EXPECT_TRUE(image->isLoaded());
    EXPECT_TRUE(image->hasData());

    // Played again, the sound loads again.
    EXPECT_TRUE(m_manager->getSound("DING"));
    EXPECT_TRUE(played->hasData());
}

} // namespace
} // namespace Cuv
