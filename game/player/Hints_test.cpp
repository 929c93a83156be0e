// Hints: entries are found by their node's name, and only the first of a name counts.
#include "player/Hints.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

Ovra::SmartPtr<Ovra::GameNode> namedNode(const char* name)
{
    return Ovra::SmartPtr<Ovra::GameNode>(new Ovra::GameNode(name));
}

TEST(Hints, FindsTheFirstEntryOfANameAndNothingElse)
{
    Ovra::SmartPtr<Hints> hints(new Hints());
    EXPECT_EQ(hints->getName(), "Hints");
    EXPECT_EQ(hints->findEntry("stove"), nullptr);

    hints->hintNodes.pushBack({namedNode("stove"), true});
    hints->hintNodes.pushBack({namedNode("stove"), false});
    hints->hintNodes.pushBack({nullptr, true});
    Hints::Entry* entry = hints->findEntry("stove");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->retireOnClick);
    EXPECT_EQ(hints->findEntry("table"), nullptr);
    EXPECT_EQ(hints->findEntry(""), nullptr);
}

} // namespace
} // namespace Cuv
