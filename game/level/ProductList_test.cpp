// Tests of the product rules: which icons the available ingredients make, the settings that
// keep products off the tray, and the name tests with their bracket retries, each a row of
// the name, the product list and the answer.
#include "level/ProductList.h"

#include "testing/LuaTesting.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::utf8string;

// Returns the names as bytes in list order, so comparing the result with an expected vector checks
// the order as well as the names. The tray flags are lost here, which is why the offering test
// looks at them separately.
std::vector<std::string> namesOf(const ProductList& list)
{
    std::vector<std::string> names;
    for (const ProductName& entry : list.entries())
        names.push_back(entry.name.bytes());
    return names;
}

// Keeps the order of the row, and the constructor does not sort either, so a row with several
// products has to write them in name order as the class expects.
ProductList listOf(const std::vector<ProductName>& entries)
{
    Ovra::OvVector<ProductName> copy;
    for (const ProductName& entry : entries)
        copy.pushBack(entry);
    return ProductList(std::move(copy));
}

TEST(ProductListTest, IconsAreOfferedWhenTheAvailableNamesSupplyEveryComponent)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> icons;
        std::vector<const char*> available;
        // Compared as a sequence, so the order counts: "z" stands before "\xC3\xA9" because its
        // byte 0x7A is below 0xC3, and "bun" before "bun#patty" because a prefix sorts first.
        std::vector<std::string> offered;
    };
    // The first row traced: "bun#patty.rare" needs "#bun" and "#patty"; "bun.toasted" is cut at
    // its "." and supplies "#bun", and "patty" supplies "#patty". "bun-cheese" also needs
    // "#cheese", which neither name supplies, so it is left out although "#bun" is there.
    const Case cases[] = {
        {"suffixes are ignored on both sides; a \"-\" part needs its own supplier",
         {"bun#patty.rare", "bun-cheese"},
         {"bun.toasted", "patty"},
         {"bun#patty.rare"}},
        {"\"-\" parts supplied by separate names", {"bun-cheese"}, {"bun", "cheese"}, {"bun-cheese"}},
        {"an available name splits at \"#\"", {"bun-cheese"}, {"bun#cheese"}, {"bun-cheese"}},
        {"but not at \"-\"", {"bun-cheese"}, {"bun-cheese"}, {}},
        {"a component listed twice is needed once", {"bun#bun"}, {"bun"}, {"bun#bun"}},
        {"a missing component", {"bun#patty"}, {"bun"}, {}},
        {"the icon named \"product\" needs nothing", {""}, {"bun"}, {""}},
        {"but some piece must be supplied", {""}, {"#"}, {}},
        {"no ingredients, nothing offered", {"bun", ""}, {}, {}},
        {"empty pieces are dropped", {"#bun##patty-"}, {"patty", "bun"}, {"#bun##patty-"}},
        {"sorted by byte order, a prefix first",
         {"patty", "bun#patty", "bun", "\xC3\xA9", "z"},
         {"bun", "patty", "\xC3\xA9", "z"},
         {"bun", "bun#patty", "patty", "z", "\xC3\xA9"}},
    };
    for (const Case& c : cases) {
        Ovra::OvVector<utf8string> icons;
        for (const char* icon : c.icons)
            icons.pushBack(icon);
        // The names become utf8string keys of a set, so the order in which a row lists its
        // ingredients cannot influence the answer.
        std::set<utf8string> available(c.available.begin(), c.available.end());
        const ProductList list = ProductList::offering(icons, available);
        EXPECT_EQ(namesOf(list), c.offered) << c.what;
        // Offering by itself keeps nothing off the tray: the flag is expected to stay true until
        // settings are applied.
        for (const ProductName& entry : list.entries())
            EXPECT_TRUE(entry.validForTray) << c.what;
    }
}

// Adds nothing to the Lua fixture but a suite name; the settings are Lua tables and need its eval,
// while the other tests here get by without a Lua state.
class ProductSettingsTest : public Ovra::Testing::LuaFixture
{};

TEST_F(ProductSettingsTest, OnlyABooleanOfANamedProductChangesItsTrayFlag)
{
    // All four entries start with the flag true, so a false one after the call can only come from
    // the settings.
    ProductList list = listOf({{"bun"}, {"bun#patty"}, {"cake"}, {"pie"}});
    // One key for each way of changing nothing: 'no' is a string and not a boolean, the value of
    // cake is no table, tart names no product, and pie already has the value it is given. Only
    // bun#patty is left to change.
    list.applySettings(
        eval("{ ['bun#patty'] = { validForTray = false }, bun = { validForTray = 'no' },"
             "  cake = false, tart = { validForTray = false }, pie = { validForTray = true } }"));
    const bool expected[] = {true, false, true, true};
    // The bound is the size of the list while the answers are a fixed array of four, so a product
    // added to the list above needs its answer added in the same position.
    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ(list.entries()[i].validForTray, expected[i]) << list.entries()[i].name;
    // Anything but a table changes nothing.
    list.applySettings(eval("'bun#patty'"));
    // The flag set by the first call is still false: a later call does not put the flags back to
    // their default first.
    EXPECT_FALSE(list.find("bun#patty")->validForTray);
    EXPECT_EQ(list.find("bun#pat"), nullptr) << "exact names only";
}

enum class NameTest
{
    Valid,             // isValidProduct (name, flag = requireValidForTray)
    Start,             // isValidProductStart (name)
    OrStart,           // isValidProductOrStart (name, flag = anyContinuation)
    StartBeforeHash,   // isValidProductStartBeforeHash (name)
    ContainsAfterStart // productContainsAfterStart (name = start, text)
};

// The flag and the text come last and have defaults, so rows whose test ignores them can leave
// them out. The rows of ContainsAfterStart still write a false flag, because the text can only be
// reached by position.
struct NameCase
{
    NameTest test;
    const char* name;
    std::vector<ProductName> products;
    bool expected;
    bool flag = false;
    const char* text = "";
};

bool answer(const NameCase& c)
{
    const ProductList list = listOf(c.products);
    // Each enumerator returns from its own case. A new enumerator without a case would fall
    // through to the false below, and its rows expecting false would pass without testing
    // anything, so the case has to be added together with it.
    switch (c.test) {
    case NameTest::Valid:
        return list.isValidProduct(c.name, c.flag);
    case NameTest::Start:
        return list.isValidProductStart(c.name);
    case NameTest::OrStart:
        return list.isValidProductOrStart(c.name, c.flag);
    case NameTest::StartBeforeHash:
        return list.isValidProductStartBeforeHash(c.name);
    case NameTest::ContainsAfterStart:
        return list.productContainsAfterStart(c.name, c.text);
    }
    return false;
}

TEST(ProductListTest, NameTestsAnswerByTheirRules)
{
    const ProductName burger{"bun#patty"};
    // The same name with the flag off, so a row using it differs from the burger rows by the tray
    // rule alone.
    const ProductName burgerOffTray{"bun#patty", false};
    // Five and eleven code points, seven and thirteen bytes.
    const char* const creme = "cr\xC3\xA8me";
    // The literal is broken before its last "e" because a hex escape takes in all the hex digits
    // that follow: "\xA9e" would be read as one escape. "\xA8me" needs no break, since "m" is not
    // a hex digit.
    const ProductName cremeBrulee{"cr\xC3\xA8me#br\xC3\xBBl\xC3\xA9"
                                  "e"};
    // Rows are best read in pairs. "bun" against "bunny" is false without any continuation, as "n"
    // follows and not "#" or ".", and true with it. "bun#patty[2]" fails as an exact name, loses
    // its brackets and succeeds, but the retry keeps the tray requirement, so the off-tray burger
    // still gives false. "[big]" is left with an empty name, which is no start. In "bun#patty" the
    // text "bun" sits at the first character, where the search does not look, while "patty" lies
    // beyond it.
    const NameCase cases[] = {
        // Exact names; the bracket-stripped retry.
        {NameTest::Valid, "bun#patty[2]", {burger}, true, true},
        {NameTest::Valid, "bun#patty", {burgerOffTray}, false, true},
        {NameTest::Valid, "bun#patty", {burgerOffTray}, true, false},
        {NameTest::Valid, "bun#patty[2]", {burgerOffTray}, false, true},
        {NameTest::Valid, "bun", {burger}, false, false},
        {NameTest::Valid, "bun#patty[", {burger}, true, true},
        // A start is strictly shorter.
        {NameTest::Start, "bun", {burger}, true},
        {NameTest::Start, "bun#patty", {burger}, false},
        {NameTest::Start, "", {burger}, false},
        {NameTest::Start, "bun[big]", {burger}, true},
        {NameTest::Start, "[big]", {burger}, false},
        {NameTest::Start, "pat", {burger}, false},
        {NameTest::Start,
         "cr\xC3\xA8me#br\xC3\xBBl\xC3\xA9"
         "e",
         {cremeBrulee},
         false},
        {NameTest::Start, creme, {cremeBrulee}, true},
        // Without any continuation: the exact name, or a prefix ending at "#" or ".".
        {NameTest::OrStart, "bun", {{"bunny"}}, false},
        {NameTest::OrStart, "bun", {{"bun.big"}}, true},
        {NameTest::OrStart, "bun", {{"bun"}}, true},
        {NameTest::OrStart, "bun", {burger}, true},
        {NameTest::OrStart, "", {burger}, false},
        {NameTest::OrStart, "bun#patty", {burgerOffTray}, true},
        {NameTest::OrStart, "bun[x]", {burger}, true},
        {NameTest::OrStart, "bunn[x]", {burger}, false},
        {NameTest::OrStart, creme, {cremeBrulee}, true},
        {NameTest::OrStart, "cr\xC3\xA8", {cremeBrulee}, false},
        // With any continuation: any start, or the exact name valid for the tray.
        {NameTest::OrStart, "bun", {{"bunny"}}, true, true},
        {NameTest::OrStart, "bun", {{"bun", false}}, false, true},
        {NameTest::OrStart, "bun", {{"bun"}}, true, true},
        {NameTest::OrStart, "bun#patty[2]", {burger}, true, true},
        {NameTest::OrStart, "", {burger}, false, true},
        // The component boundary is "#" alone.
        {NameTest::StartBeforeHash, "bun", {{"bun.big#patty"}}, false},
        {NameTest::StartBeforeHash, "bun", {burger}, true},
        {NameTest::StartBeforeHash, "bun[x]", {burger}, true},
        {NameTest::StartBeforeHash, "bun#patty", {burger}, false},
        {NameTest::StartBeforeHash, "", {{"#bun"}}, true},
        {NameTest::StartBeforeHash, "", {burger}, false},
        {NameTest::StartBeforeHash, creme, {cremeBrulee}, true},
        // The text somewhere past the first character of a product that begins with start.
        {NameTest::ContainsAfterStart, "bun", {burger}, true, false, "patty"},
        {NameTest::ContainsAfterStart, "", {burger}, false, false, "bun"},
        {NameTest::ContainsAfterStart, "", {burger}, true, false, "patty"},
        {NameTest::ContainsAfterStart, "bun", {burger}, false, false, ""},
        {NameTest::ContainsAfterStart, "bun", {burger}, false, false, "cheese"},
        {NameTest::ContainsAfterStart, "cake", {burger}, false, false, "patty"},
        {NameTest::ContainsAfterStart, "bun[x]", {burger}, true, false, "patty"},
        {NameTest::ContainsAfterStart, "bun", {{"bun#bun"}}, false, false, "bun"},
        {NameTest::ContainsAfterStart, creme, {cremeBrulee}, true, false, "br\xC3\xBB"},
    };
    // EXPECT lets the remaining rows run after a failure. The message shows the test as its number
    // in NameTest, from 0 for Valid to 4 for ContainsAfterStart, as an enum class does not print
    // itself.
    for (const NameCase& c : cases)
        EXPECT_EQ(answer(c), c.expected) << static_cast<int>(c.test) << " '" << c.name << "' flag " << c.flag
                                         << " text '" << c.text << "'";
}

TEST(ProductListTest, AnEmptyListAnswersFalseEverywhere)
{
    const ProductList none;
    // "" and "[x]" are here because the second becomes the first once its brackets are stripped:
    // the retry with an empty name must find nothing in an empty list either.
    for (const char* name : {"", "bun", "bun#patty", "[x]"}) {
        EXPECT_FALSE(none.isValidProduct(name, false)) << name;
        EXPECT_FALSE(none.isValidProductStart(name)) << name;
        // Both values of the flag are asked, since they follow different rules and either could
        // answer true by mistake.
        EXPECT_FALSE(none.isValidProductOrStart(name, false)) << name;
        EXPECT_FALSE(none.isValidProductOrStart(name, true)) << name;
        EXPECT_FALSE(none.isValidProductStartBeforeHash(name)) << name;
        EXPECT_FALSE(none.productContainsAfterStart(name, "bun")) << name;
    }
}

} // namespace
} // namespace Cuv
