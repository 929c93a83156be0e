// The property tree: unique names in nodes, order in vectors, lookups by class, copies that
// are deep or shared, and the plain node's XML rendering.
#include "core/PropertyNode.h"

#include "core/Assert.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

namespace Ovra {
namespace {

// Exercises the property tree through its public calls and compares rendered XML as text. The
// helper renders an entry into a fresh document with insideNode false, and stream printing leaves
// out indentation and line breaks, so the expected strings can be written on one line. The tests
// build small trees with the makers and the add calls, then check names, order, class and pointer
// identity; the last one holds addAll against repeated calls of add.
std::string render(PropertyNode& renderer, const AbstractProperty& entry)
{
    TiXmlDocument document;
    renderer.writeXml(entry, &document, false);
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    document.Accept(&printer);
    return printer.CStr();
}

TEST(PropertyNode, NamedChildrenAreUniqueAndVectorsKeepEverything)
{
    auto node = std::make_shared<PropertyNode>("n", "Glyph");
    auto first = node->addValue(PropertyValue::makeValue("a", "1", false));
    node->addUnnamedNode("Layer");
    node->addUnnamedNode("Layer");
    // The second "a" replaces the first and goes to the end, while the two unnamed layers both
    // stay: three children, not four.
    auto second = node->addValue(PropertyValue::makeValue("a", "2", true));
    ASSERT_EQ(node->size(), 3);
    EXPECT_EQ(node->getChildren().back(), second);
    EXPECT_EQ(node->getValue("a"), second);

    node->remove("a");
    // Removing a name that does not occur leaves the list alone.
    node->remove("missing");
    EXPECT_FALSE(node->hasProperty("a"));
    EXPECT_EQ(node->size(), 2);

    auto vector = node->addVector("chars");
    vector->addValue(PropertyValue::makeValue("c", "x", true));
    // A vector does not look at names, so both "c" entries stay in the order they were added.
    vector->addValue(PropertyValue::makeValue("c", "y", true));
    auto flag = vector->addBoolean(true);
    ASSERT_EQ(vector->size(), 3);
    EXPECT_EQ(vector->getChildren()[0]->toString(), "x");
    EXPECT_EQ(vector->getChildren()[1]->toString(), "y");
    EXPECT_EQ(flag->getTypeName(), "Boolean");
    EXPECT_TRUE(flag->getName().empty());
    EXPECT_EQ(flag->getValue(), "true");

    node->clear();
    EXPECT_EQ(node->size(), 0);
}

TEST(PropertyNode, LookupsAreExactAndTyped)
{
    PropertyNode node("", "font");
    node.addValue(PropertyValue::makeTyped("Width", "Integer", "12"));
    node.addNode("image", "Image");
    node.addVector("layers");
    EXPECT_TRUE(node.hasProperty("Width"));
    EXPECT_FALSE(node.hasProperty("width"));
    EXPECT_EQ(node.getValue("width"), nullptr);
    ASSERT_NE(node.getValue("Width"), nullptr);
    EXPECT_EQ(node.getValue("Width")->getTypeName(), "Integer");
    // The name is found, but the child is a node, so the cast to a value gives null. The checks
    // below do the same for the other classes.
    EXPECT_EQ(node.getValue("image"), nullptr);
    EXPECT_EQ(node.getVector("image"), nullptr);
    EXPECT_NE(node.getNode("image"), nullptr);
    EXPECT_EQ(node.getNode("layers"), nullptr);
    EXPECT_NE(node.getVector("layers"), nullptr);
    EXPECT_EQ(node.findProperty("nothing"), nullptr);
}

TEST(PropertyNode, MakersSetKindAndTypeName)
{
    struct Case
    {
        PropertyValuePtr value;
        int kind;
        const char* typeName;
        // The expected name, also printed to tell which case failed.
        const char* name;
    };
    PropertyNode node("", "n");
    // An untyped value has an empty type name and otherwise "String". The comment case expects "t"
    // as its name because makeComment uses the text for both.
    const Case cases[] = {
        {PropertyValue::makeValue("a", "t", false), AbstractProperty::ValueKind, "String", "a"},
        {PropertyValue::makeValue("a", "t", true), AbstractProperty::ValueKind, "", "a"},
        {PropertyValue::makeTyped("a", "Float", "t"), AbstractProperty::ValueKind, "Float", "a"},
        {PropertyValue::makeComment("t"), AbstractProperty::CommentKind, "", "t"},
        {node.addBoolean("b", false, false), AbstractProperty::ValueKind, "Boolean", "b"},
        {node.addBoolean("c", true, true), AbstractProperty::ValueKind, "", "c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value->getKind(), c.kind) << c.name;
        EXPECT_EQ(c.value->getTypeName(), c.typeName) << c.name;
        EXPECT_EQ(c.value->getName(), c.name);
    }
    EXPECT_EQ(PropertyVector("v").getTypeName(), "Vector");
    EXPECT_EQ(PropertyVector("v").getKind(), AbstractProperty::VectorKind);
    EXPECT_EQ(node.getKind(), AbstractProperty::NodeKind);
}

TEST(PropertyNode, CloneCopiesDeeplyAndAssignShares)
{
    PropertyNode original("font", "Font");
    auto child = original.addValue(PropertyValue::makeTyped("size", "Integer", "12"));
    original.addVector("layers")
        ->addNode("", "Layer")
        ->addValue(PropertyValue::makeValue("padding", "2", true));

    auto copy = std::dynamic_pointer_cast<PropertyNode>(original.clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getName(), "font");
    EXPECT_EQ(copy->getTypeName(), "Font");
    ASSERT_NE(copy->getValue("size"), nullptr);
    // Another pointer under the same name shows that the child was cloned, not shared.
    EXPECT_NE(copy->getValue("size"), child);
    // Changed after the clone was made: the copy must still read 12, while the entry itself now
    // holds 99, which the last checks of this test rely on.
    child->setValue("99");
    EXPECT_EQ(copy->getValue("size")->getValue(), "12");
    auto layer = std::dynamic_pointer_cast<PropertyNode>(copy->getVector("layers")->getChildren()[0]);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->getValue("padding")->getValue(), "2");

    PropertyNode shared("", "");
    shared.assign(original);
    EXPECT_EQ(shared.getName(), "font");
    // The same pointer this time, as assign shares the children.
    EXPECT_EQ(shared.getValue("size"), child);

    // Starts with no type and no text, so both results below can only come from assign.
    PropertyValue value(AbstractProperty::ValueKind, "", "", "");
    value.assign(*child);
    EXPECT_EQ(value.getValue(), "99");
    EXPECT_EQ(value.getTypeName(), "Integer");
}

TEST(PropertyNode, AssigningAnotherClassIsRefused)
{
    int reports = 0;
    // Clears asserts set to be ignored for good, so that the failures provoked here reach the
    // dialog below.
    resetAssertIgnoredForeverForTesting();
    // Counts each report and answers with ignore, so the refused call returns and the test goes
    // on.
    setAssertionDialog([&](const AssertionReport&) {
        ++reports;
        return static_cast<int>(AssertIgnore);
    });
    PropertyNode node("n", "Node");
    node.addValue(PropertyValue::makeValue("a", "1", true));
    // A value is no node: one report, and the child "a" stays.
    node.assign(*PropertyValue::makeValue("v", "text", true));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(node.size(), 1);
    EXPECT_EQ(node.add(nullptr), nullptr);
    EXPECT_EQ(reports, 2);
    // The dialog captures the local counter by reference, so it must not stay set after this test.
    setAssertionDialog(nullptr);
}

TEST(PropertyNode, PlainRenderingNamesElementsAfterValues)
{
    PropertyNode renderer("", "");
    PropertyNode glyph("g", "Glyph");
    glyph.addValue(PropertyValue::makeValue("a", "1", true));
    glyph.addValue(PropertyValue::makeTyped("w", "Integer", "5"));
    glyph.addValue(PropertyValue::makeTyped("", "Float", "0.5"));
    glyph.addValue(PropertyValue::makeComment("note"));
    glyph.addVector("v")->addValue(PropertyValue::makeValue("u", "x", true));
    // In a node the untyped "a" becomes an attribute, the typed "w" an element of its name and the
    // unnamed value an element of its type; the comment is left out. The untyped "u" stays an
    // element because its parent is a vector.
    EXPECT_EQ(render(renderer, glyph),
              "<Glyph id=\"g\" a=\"1\"><w>5</w><Float>0.5</Float><Vector id=\"v\"><u>x</u></Vector></Glyph>");
}

TEST(PropertyNode, AddAllKeepsWhatAddingOneByOneKeeps)
{
    // Lists the children in order as name=text, so one string comparison covers names, texts and
    // places.
    auto listed = [](const PropertyNode& node) {
        std::string text;
        for (const PropertyPtr& child : node.getChildren())
            text += child->getName().bytes() + "=" + child->toString().bytes() + " ";
        return text;
    };
    PropertyNode oneByOne("n", "Node");
    PropertyNode atOnce("n", "Node");
    // Both nodes start alike, with a "b" that the new entries replace and a "z" that they leave
    // alone.
    for (PropertyNode* node : {&oneByOne, &atOnce}) {
        node->add(PropertyValue::makeValue("b", "old", true));
        node->add(PropertyValue::makeValue("z", "kept", true));
    }
    const char* names[] = {"a", "", "b", "a", "", "c", "b", "a"};
    OvVector<PropertyPtr> entries;
    for (int i = 0; i < 8; ++i)
        entries.pushBack(PropertyValue::makeValue(names[i], std::to_string(i), true));
    for (const PropertyPtr& entry : entries)
        oneByOne.add(entry);
    atOnce.addAll(entries);
    EXPECT_EQ(listed(atOnce), listed(oneByOne));
    // Each text is the entry's index: b keeps 6 rather than 2, a keeps 7 rather than 0 or 3, and
    // the unnamed 1 and 4 both stay.
    EXPECT_EQ(listed(atOnce), "z=kept =1 =4 c=5 b=6 a=7 ");
}

} // namespace
} // namespace Ovra
