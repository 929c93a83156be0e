// Tests of the tray's start popup as the kitchen sees it: a balloon of icon slots made by the
// maker the order balloon fills in, laid out as a strip of three; none without a maker. Its
// look and timelines as an order balloon are in customers/TrayStartPopup_test.cpp.
#include "testing/TrayAnimationTesting.h"

#include "kitchen/IconBalloon.h"
#include "scene/Sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// A balloon that notes what the tray asks of it.
class NotingBalloon : public IconBalloon
{
public:
    Ovra::Sprite* addSlot(std::shared_ptr<Ovra::Image>) override
    {
        m_slots.pushBack(SmartPtr<Ovra::Sprite>(new Ovra::Sprite()));
        return m_slots[m_slots.size() - 1].get();
    }
    void rebuildFrame(int tipType, int height, int width) override
    {
        frames.push_back(std::to_string(tipType) + " " + std::to_string(width) + "x" +
                         std::to_string(height));
    }
    void layoutSlots() override { ++layouts; }
    void setColumns(int value) override { columns = value; }
    void setColumnStep(int step) override { columnStep = step; }
    void setRowStep(int step) override { rowStep = step; }
    const Ovra::OvVector<SmartPtr<Ovra::Sprite>>& getSlots() const override { return m_slots; }

    std::vector<std::string> frames;
    int layouts = 0;
    int columns = 0;
    int columnStep = 0;
    int rowStep = -1;

private:
    Ovra::OvVector<SmartPtr<Ovra::Sprite>> m_slots;
};

class TrayIconBalloonTest : public Testing::TrayAnimationFixture
{
protected:
    void SetUp() override
    {
        TrayAnimationFixture::SetUp();
        for (const char* name : {"icon#a", "icon#b"})
            level->addToResourceIndex("icons", name);
        level->setProducts({{"#a#b", true}});
        previousMaker = std::exchange(IconBalloon::maker, [this](int seatKind, int maxSlotCount) {
            asked.push_back(std::to_string(seatKind) + "/" + std::to_string(maxSlotCount));
            return SmartPtr<IconBalloon>(new NotingBalloon());
        });
    }
    void TearDown() override
    {
        IconBalloon::maker = std::move(previousMaker);
        TrayAnimationFixture::TearDown();
    }

    std::function<SmartPtr<IconBalloon>(int, int)> previousMaker;
    std::vector<std::string> asked;
};

TEST_F(TrayIconBalloonTest, TheMakersBalloonBecomesAStripOfThreeInTheGuiLayer)
{
    queue("#a");
    run("tray:startIngredient({ 0, { x = 50, y = 60 }, 'bubble' })");
    EXPECT_EQ(asked, std::vector<std::string>{"1/6"});
    auto* popup = dynamic_cast<NotingBalloon*>(tray->getStartPopup());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(tray->hasOrderBalloon());
    EXPECT_EQ(popup->getParent(), gui.get());
    EXPECT_FLOAT_EQ(popup->getX(), 50.0f);
    EXPECT_FLOAT_EQ(popup->getY(), 60.0f);
    EXPECT_EQ(popup->frames, std::vector<std::string>{"4 110x60"});
    EXPECT_EQ(popup->getSlots().size(), 3);
    EXPECT_EQ(popup->columns, -1);
    EXPECT_EQ(popup->columnStep, 30);
    EXPECT_EQ(popup->rowStep, 0);
    EXPECT_EQ(popup->layouts, 1);
}

TEST_F(TrayIconBalloonTest, WithoutAMakerNoPopupShows)
{
    IconBalloon::maker = nullptr;
    queue("#a");
    run("tray:startIngredient({ 0, { x = 50, y = 60 } })");
    EXPECT_EQ(tray->getStartPopup(), nullptr);
    EXPECT_FALSE(tray->hasOrderBalloon());
}

} // namespace
} // namespace Cuv
