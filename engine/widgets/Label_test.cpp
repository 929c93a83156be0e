// Tests of the label's layer colours and text, and of the colour modifier on a text layer.
#include "widgets/Label.h"

#include "modifiers/ModifierColor.h"
#include "testing/PropertyModifierTesting.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using LabelTest = Testing::PropertyModifierFixture;

TEST(Label, LayerColoursGrowWithWhiteAndKeepTheirAlpha)
{
    SmartPtr<Label> label(new Label());
    label->setLayerColor(Color(0.5f, 1.0f, 0.0f, 0.0f), 2);
    ASSERT_EQ(label->getLayerColors().size(), 3);
    EXPECT_EQ(label->getLayerColors()[0], Color::White);
    EXPECT_EQ(label->getLayerColors()[1], Color::White);
    EXPECT_EQ(label->getLayerColors()[2], Color(1.0f, 1.0f, 0.0f, 0.0f)) << "red, green, blue only";
    EXPECT_EQ(label->getLayerColors()[2].packed, 0xFFFF0000u);
    EXPECT_EQ(label->getLayerColor(4), Color::White);
    EXPECT_EQ(label->getLayerColors().size(), 5) << "reading a layer grows the list too";
    label->setLayerColor(Color::Red, -1);
    EXPECT_EQ(label->getLayerColors().size(), 5);

    label->setText("ready");
    EXPECT_EQ(label->getText(), "ready");
}

// The layer list grows to hold the layer before the start colour is read, and the label
// keeps each layer's alpha.
TEST_F(LabelTest, ColourModifierOnALayerOfALabelWithFewerLayers)
{
    SmartPtr<Label> label(new Label());
    label->setLayerColor(Color::Green, 0);
    auto m = std::make_shared<ModifierColor>(100, Color(0.25f, 0.0f, 0.0f, 1.0f), 2, true);
    m->setClient(label);
    m_tree->atEnd(m);
    step(50);
    ASSERT_EQ(label->getLayerColors().size(), 3);
    EXPECT_EQ(m->getStartColor(), Color::White);
    EXPECT_EQ(label->getLayerColors()[2], Color(1.0f, 0.5f, 0.5f, 1.0f));
    step(50);
    EXPECT_EQ(label->getLayerColors()[2], Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(label->getLayerColors()[0], Color::Green) << "other layers stay";
    EXPECT_EQ(label->getColor(), Color::White) << "the label's own colour stays";
}

} // namespace
} // namespace Ovra
