// Tests of the least ingredient button: the ingredients its script lists.
#include "kitchen/IngredientButton.h"

#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

class IngredientButtonTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        IngredientButton::registerLuaClass(m_state.get());
    }
};

TEST_F(IngredientButtonTest, ListsWhatItsScriptAnswersAsTexts)
{
    struct Case
    {
        const char* method; // the Lua value stored as "listPossibleIngredients"
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"function(self) return { 'bun', 'bun.toasted#x' } end", {"bun", "bun.toasted#x"}},
        // Numbers in Lua's form; anything else becomes the empty text.
        {"function(self) return { 7, 1.5, true, {} } end", {"7", "1.5", "", ""}},
        {"function(self) return { self.ingredient } end", {"cheese"}},
        {"function(self) return 'bun' end", {}},
        {"function(self) end", {}},
        {"false", {}},
        {"nil", {}},
    };
    for (const Case& c : cases) {
        const Ovra::SmartPtr<IngredientButton> button(new IngredientButton());
        Ovra::LuaVar table = button->getLuaObject();
        table["ingredient"] = "cheese";
        table["listPossibleIngredients"] = eval(c.method);
        std::vector<std::string> listed;
        for (const Ovra::utf8string& name : button->listPossibleIngredients())
            listed.push_back(name.bytes());
        EXPECT_EQ(listed, c.listed) << c.method;
    }
}

} // namespace
} // namespace Cuv
