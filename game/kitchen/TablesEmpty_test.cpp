// Table::allEmpty: whether a level ends with every table clean, as the end of a won shift asks.
#include "kitchen/Table.h"

#include "sprites/SpriteExt.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Builds a small tree of tables under a current level and checks the answer of Table::allEmpty as
// plates, nesting and obsolete flags change. The level is handed over through the global
// currentLevel, so makeLevel has to run before tables are added to the layer it returns. Teardown
// releases that global again.
class TablesEmptyTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void TearDown() override
    {
        // Released before the base fixture's own teardown, so the level does not carry over into
        // the next test.
        currentLevel = nullptr;
        ClassBridgeFixture::TearDown();
    }
    // A current level with an empty game layer.
    Ovra::GameNode* makeLevel()
    {
        SmartPtr<Testing::TestLevel> level(new Testing::TestLevel());
        SmartPtr<SpriteExt> layer(new SpriteExt());
        level->setGameLayer(layer);
        currentLevel = level;
        return layer.get();
    }
    // The returned pointer owns nothing: it relies on the parent to keep the table once the local
    // SmartPtr is gone.
    static Table* addTable(Ovra::GameNode* parent, int plates)
    {
        SmartPtr<Table> table(new Table());
        table->updatePlate(plates);
        parent->addChild(table);
        return table.get();
    }
};

TEST_F(TablesEmptyTest, TablesAreAllEmptyUnlessAPlateIsLeftOutsideObsoleteParts)
{
    EXPECT_FALSE(Table::allEmpty(currentLevel.get())) << "no level";
    Ovra::GameNode* layer = makeLevel();
    EXPECT_TRUE(Table::allEmpty(currentLevel.get())) << "no table";
    addTable(layer, Table::PlatesEmpty);
    SmartPtr<SpriteExt> group(new SpriteExt());
    layer->addChild(group);
    Table* deep = addTable(group.get(), Table::PlatesDirty);
    EXPECT_FALSE(Table::allEmpty(currentLevel.get())) << "a dirty plate below a child";
    group->setObsolete(true);
    EXPECT_TRUE(Table::allEmpty(currentLevel.get())) << "inside an obsolete subtree";
    // The subtree counts again from here, so the plate set next decides the answer.
    group->setObsolete(false);
    deep->updatePlate(Table::PlatesFull);
    EXPECT_FALSE(Table::allEmpty(currentLevel.get())) << "a full plate";
}

} // namespace
} // namespace Cuv
