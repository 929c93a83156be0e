// The registration table of the game's class factories.
#include "frontend/GameFactories.h"

#include "actors/Customer.h"
#include "actors/CuvCharacter.h"
#include "actors/ExitAllCharactersTask.h"
#include "actors/ExitTask.h"
#include "actors/FollowCharacter.h"
#include "actors/LuaTask.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "actors/QueueTask.h"
#include "actors/Station.h"
#include "actors/StationaryCharacter.h"
#include "actors/WaitTask.h"
#include "actors/WalkToTask.h"
#include "customers/BalloonDialog.h"
#include "customers/CustomerGroup.h"
#include "customers/Order.h"
#include "customers/OrderBalloon.h"
#include "customers/Product.h"
#include "customers/Step.h"
#include "frontend/Checkbook.h"
#include "frontend/ChoiceMoment.h"
#include "frontend/DayWon.h"
#include "frontend/DialogHint.h"
#include "frontend/dialogs/CuvDialog.h"
#include "frontend/dialogs/DialogHelp.h"
#include "frontend/dialogs/DialogMenu.h"
#include "frontend/dialogs/DialogNameInput.h"
#include "frontend/dialogs/DialogPlayerSelect.h"
#include "frontend/dialogs/DialogSettings.h"
#include "frontend/dialogs/DialogShiftClose.h"
#include "frontend/dialogs/DialogShiftStart.h"
#include "frontend/dialogs/DialogYesNo.h"
#include "frontend/dialogs/EpisodeDialog.h"
#include "frontend/scenes/CalendarScene.h"
#include "frontend/scenes/CuvScene.h"
#include "frontend/scenes/SceneGame.h"
#include "frontend/scenes/SceneSplash.h"
#include "frontend/scenes/ShopItem.h"
#include "frontend/scenes/ShopScene.h"
#include "kitchen/Chair.h"
#include "kitchen/Counter.h"
#include "kitchen/EntertainTask.h"
#include "kitchen/Hero.h"
#include "kitchen/IngredientButton.h"
#include "kitchen/Table.h"
#include "kitchen/Tray.h"
#include "level/CuvLevel.h"
#include "level/Event.h"
#include "level/events/EventBar.h"
#include "level/events/EventObject.h"
#include "level/events/ShoutAndMakeEvent.h"
#include "level/events/TriggerSystem.h"
#include "lua/ObjectFactory.h"
#include "objects/HintManager.h"
#include "objects/Object.h"
#include "objects/Task.h"
#include "objects/TaskSystem.h"
#include "objects/TasksAnimation.h"
#include "player/CuvPlayer.h"
#include "player/Hints.h"
#include "screens/SceneTransitionAlpha.h"
#include "screens/SceneTransitionFadeBlack.h"
#include "sprites/Animation.h"
#include "sprites/SpriteExt.h"
#include "sprites/ThresholdSprite.h"
#include "sprites/Timer.h"
#include "sprites/TypeLabel.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Level.h"
#include "world/Room.h"
#include "world/View.h"

#include <string_view>

namespace Cuv {

namespace {

using Ovra::FactoryKind;

// Makes the factory type nested in T and returns it through the base pointer that shared factories
// are registered by. Each instantiation is a plain function, so its address can stand in a
// constant row: &makeShared<Timer> builds nothing until registration calls it.
template <typename T> std::shared_ptr<Ovra::SharedFactory> makeShared()
{
    // The nested type is looked up by name, so a class that declares no _Factory of its own picks
    // up one inherited from its base. Its row would still compile and then make the base class.
    return std::make_shared<typename T::_Factory>();
}

// The node counterpart, which differs in the base type it returns. Since the two makers have
// different return types, one put into the other's column of a row does not compile.
template <typename T> std::shared_ptr<Ovra::Factory> makeNode()
{
    // Builds a new factory object on each call, so a name that stands in two rows, such as
    // "Object", gets two separate factories in one registration run.
    return std::make_shared<typename T::_Factory>();
}

// The letter in a row has to agree with the column that is filled. Registration checks both, so a
// row marked S with only makeNode set would be passed over without any message.
constexpr FactoryKind S = FactoryKind::Shared;
constexpr FactoryKind N = FactoryKind::Node;

// A row whose class is still to come names it and stays off until its issue fills it in.
// Some names differ from their classes: "AlphaTransition" and "FadeBlackTransition" make the
// engine's two transitions, "Character" makes CuvCharacter, "QueuePositiont" QueuePosition.
const GameFactoryRow kRows[] = {
    {"AlphaTransition", N, nullptr, &makeNode<Ovra::SceneTransitionAlpha>},
    {"FadeBlackTransition", N, nullptr, &makeNode<Ovra::SceneTransitionFadeBlack>},
    {"SceneSplash", N, nullptr, &makeNode<SceneSplash>},
    {"ShopScene", N, nullptr, &makeNode<ShopScene>},
    {"SceneGame", N, nullptr, &makeNode<SceneGame>},
    {"CalendarScene", N, nullptr, &makeNode<CalendarScene>},
    {"DayWon", N, nullptr, &makeNode<DayWon>},
    {"CuvScene", N, nullptr, &makeNode<CuvScene>},
    {"Checkbook", N, nullptr, &makeNode<Checkbook>},
    {"ShopItem", N, nullptr, &makeNode<ShopItem>},
    {"CuvDialog", N, nullptr, &makeNode<CuvDialog>},
    {"DialogMenu", N, nullptr, &makeNode<DialogMenu>},
    {"DialogNameInput", N, nullptr, &makeNode<DialogNameInput>},
    {"DialogPlayerSelect", N, nullptr, &makeNode<DialogPlayerSelect>},
    {"DialogSettings", N, nullptr, &makeNode<DialogSettings>},
    {"DialogYesNo", N, nullptr, &makeNode<DialogYesNo>},
    {"DialogShiftStart", N, nullptr, &makeNode<DialogShiftStart>},
    {"DialogShiftClose", N, nullptr, &makeNode<DialogShiftClose>},
    {"EpisodeDialog", N, nullptr, &makeNode<EpisodeDialog>},
    {"DialogHint", N, nullptr, &makeNode<DialogHint>},
    {"BalloonDialog", N, nullptr, &makeNode<BalloonDialog>},
    {"DialogHelp", N, nullptr, &makeNode<DialogHelp>},
    {"TypeLabel", N, nullptr, &makeNode<TypeLabel>},
    {"CuvPlayer", S, &makeShared<CuvPlayer>, nullptr},
    {"HintManager", S, &makeShared<HintManager>, nullptr},
    {"Task", S, &makeShared<Task>, nullptr},
    {"LuaTask", S, &makeShared<LuaTask>, nullptr},
    {"TasksAnimation", S, &makeShared<TasksAnimation>, nullptr},
    {"WalkToTask", S, &makeShared<WalkToTask>, nullptr},
    {"WorkTask", S, &makeShared<WorkTask>, nullptr},
    {"QueueTask", S, &makeShared<QueueTask>, nullptr},
    {"ExitTask", S, &makeShared<ExitTask>, nullptr},
    {"EntertainTask", S, &makeShared<EntertainTask>, nullptr},
    {"ExitAllCharactersTask", S, &makeShared<ExitAllCharactersTask>, nullptr},
    {"WaitTask", S, &makeShared<WaitTask>, nullptr},
    {"Queue", S, &makeShared<Queue>, nullptr},
    {"QueueSpot", S, &makeShared<QueueSpot>, nullptr},
    {"QueuePositiont", S, &makeShared<QueuePosition>, nullptr},
    {"Order", S, &makeShared<Order>, nullptr},
    {"Step", S, &makeShared<Step>, nullptr},
    {"Product", S, &makeShared<Product>, nullptr},
    {"Timer", S, &makeShared<Timer>, nullptr},
    {"Animation", S, &makeShared<Animation>, nullptr},
    {"Event", S, &makeShared<Event>, nullptr},
    {"GameStatistics", S, &makeShared<GameStatistics>, nullptr},
    {"RoomStatistics", S, &makeShared<RoomStatistics>, nullptr},
    {"ShiftStatistics", S, &makeShared<ShiftStatistics>, nullptr},
    {"ShoutAndMakeEvent", S, &makeShared<ShoutAndMakeEvent>, nullptr},
    {"SpriteExt", N, nullptr, &makeNode<SpriteExt>},
    {"Object", N, nullptr, &makeNode<Object>},
    {"Character", N, nullptr, &makeNode<CuvCharacter>},
    {"Customer", N, nullptr, &makeNode<Customer>},
    {"StationaryCharacter", N, nullptr, &makeNode<StationaryCharacter>},
    {"FollowCharacter", N, nullptr, &makeNode<FollowCharacter>},
    {"CustomerGroup", N, nullptr, &makeNode<CustomerGroup>},
    {"Station", N, nullptr, &makeNode<Station>},
    {"Desk", N, nullptr, &makeNode<Desk>},
    {"Counter", N, nullptr, &makeNode<Counter>},
    {"EventObject", N, nullptr, &makeNode<EventObject>},
    {"Table", N, nullptr, &makeNode<Table>},
    {"Chair", N, nullptr, &makeNode<Chair>},
    {"IngredientButton", N, nullptr, &makeNode<IngredientButton>},
    {"Hero", N, nullptr, &makeNode<Hero>},
    {"Grid", N, nullptr, &makeNode<Grid>},
    {"Level", N, nullptr, &makeNode<Level>},
    {"CuvLevel", N, nullptr, &makeNode<CuvLevel>},
    {"Area", N, nullptr, &makeNode<Area>},
    {"Room", N, nullptr, &makeNode<Room>},
    {"View", N, nullptr, &makeNode<View>},
    {"TaskSystem", N, nullptr, &makeNode<TaskSystem>},
    {"TriggerSystem", N, nullptr, &makeNode<TriggerSystem>},
    {"EventBar", N, nullptr, &makeNode<EventBar>},
    {"ThresholdSprite", N, nullptr, &makeNode<ThresholdSprite>},
    {"IngredientButton", N, nullptr, &makeNode<IngredientButton>},
    {"Hints", N, nullptr, &makeNode<Hints>},
    {"Tray", N, nullptr, &makeNode<Tray>},
    {"OrderBalloon", N, nullptr, &makeNode<OrderBalloon>},
    {"Object", N, nullptr, &makeNode<Object>},
    {"ChoiceMoment", N, nullptr, &makeNode<ChoiceMoment>},
};

} // namespace

// The span views the static table and copies nothing, so it stays valid for the whole run. The
// rows are built from constants alone, which makes them ready before any code runs, other static
// initialisers included.
std::span<const GameFactoryRow> gameFactoryRows()
{
    // The length comes from the array's type, so a new row needs no count kept here. The table's
    // test does pin the counts and several positions, and has to change along with it.
    return kRows;
}

// Walks the table once from top to bottom. When a name comes up again, its later factory takes the
// earlier one's place, so moving a repeated row can change which factory stays. Calling this again
// on the same factory is allowed: it puts new factories in place of the old ones.
void registerGameFactories(Ovra::ObjectFactory& factory)
{
    for (const GameFactoryRow& row : kRows) {
        // Kind and maker must both fit. {"Timer", S, ...} goes in here and {"Object", N, ...}
        // takes the other branch, while a row with two null makers matches neither and keeps its
        // place in the table without registering anything.
        if (row.kind == FactoryKind::Shared && row.makeShared) {
            // Kept in a local because one factory object may go in under two names. A second call
            // of the maker would give the two spellings of the queue position separate factories.
            std::shared_ptr<Ovra::SharedFactory> made = row.makeShared();
            // Registers under the row's name, which need not be the name of the C++ class. The
            // name is a string literal and so lasts as long as the program, even if the callee
            // keeps the pointer.
            factory.registerSharedFactory(row.name, made);
            // Descriptions may spell the position's class either way.
            if (std::string_view(row.name) == "QueuePositiont")
                factory.registerSharedFactory("QueuePosition", made);
        } else if (row.kind == FactoryKind::Node && row.makeNode)
            factory.registerFactory(row.name, row.makeNode());
    }
}

} // namespace Cuv
