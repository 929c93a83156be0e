// CuvLevel's Lua class "CuvLevel" on "Level": the scores, the room, the staff and the
// queries scripts use.
#include "level/CuvLevel.h"

#include "actors/StationaryCharacter.h"
#include "kitchen/Counter.h"
#include "level/events/EventBar.h"
#include "lua/LuaClass.h"
#include "lua/LuaValueTypes.h"
#include "world/Area.h"
#include "world/Room.h"

#include <functional>

namespace Cuv {

using Ovra::LuaVar;

namespace {

template <typename R, typename... A, typename F> std::function<R(CuvLevel*, A...)> onCuvLevel(F body)
{
    return Ovra::withSelf<CuvLevel, R, A...>(body);
}

// A value that carries no stationary character stores none.
Ovra::SmartPtr<StationaryCharacter> staff(StationaryCharacter* character)
{
    return Ovra::SmartPtr<StationaryCharacter>(character);
}

} // namespace

void CuvLevel::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Level", state))
        Level::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("CuvLevel", state, "Level");
    if (!cls.isNil())
        bindLuaMembers(cls);
}

// As for "Level": only a live game level as self runs an entry, read-only properties have no
// setter (a script's write shadows them with a plain field) and the write-only ones
// (inputAlwaysEnabled, maximumScore, playEndLevelSound) no getter.
void CuvLevel::bindLuaMembers(LuaVar& cls)
{
    using Ovra::bindSelfGetter;
    using Ovra::bindSelfMethod;
    using Ovra::bindSelfSetter;
    bindSelfGetter(cls, "currentRoom", &CuvLevel::getCurrentRoom);
    bindSelfGetter(cls, "customers", &CuvLevel::customers);
    bindSelfGetter(cls, "customerGroups", &CuvLevel::customerGroups);
    bindSelfGetter(cls, "possibleProducts", &CuvLevel::possibleProducts);
    bindSelfGetter(cls, "cleaner", &CuvLevel::cleaner);
    bindSelfSetter(cls, "cleaner",
                   onCuvLevel<void, StationaryCharacter*>(
                       [](CuvLevel& l, StationaryCharacter* c) { l.setCleaner(staff(c)); }));
    bindSelfGetter(cls, "entertainer", &CuvLevel::entertainer);
    bindSelfSetter(cls, "entertainer",
                   onCuvLevel<void, StationaryCharacter*>(
                       [](CuvLevel& l, StationaryCharacter* c) { l.setEntertainer(staff(c)); }));
    bindSelfGetter(cls, "counter", &CuvLevel::counter);
    bindSelfGetter(cls, "eventBar", &CuvLevel::getEventBar);
    bindSelfGetter(cls, "targetScore", &CuvLevel::getTargetScore);
    bindSelfGetter(cls, "expertScore", &CuvLevel::getExpertScore);
    bindSelfSetter(cls, "maximumScore", &CuvLevel::setMaximumScore);
    bindSelfSetter(cls, "inputAlwaysEnabled", &CuvLevel::setInputAlwaysEnabled);
    bindSelfSetter(cls, "playEndLevelSound", &CuvLevel::setPlayEndLevelSound);
    // Read through the level base: the score is the base's counter.
    bindSelfGetter(cls, "score",
                   Ovra::withSelfOrNil<Level, int>([](Level& l) { return l.getScore().value; }));

    // The area found is handed over as it is, room or not.
    bindSelfMethod(cls, "getRoom", &CuvLevel::findArea);
    bindSelfMethod(cls, "handleScore", &CuvLevel::handleScore);
    bindSelfMethod(cls, "isValidProduct", &CuvLevel::isValidProduct);
    bindSelfMethod(cls, "isValidProductStart", &CuvLevel::isValidProductStart);
    bindSelfMethod(cls, "isValidProductOrStart", &CuvLevel::isValidProductOrStart);

    // The shift. The callbacks' built-in defaults sit under the names the level calls, so a
    // function of that name in a level's own table replaces them.
    bindSelfGetter(cls, "inputEnabled", &CuvLevel::isInputEnabled);
    bindSelfGetter(cls, "hasShiftFinished", &CuvLevel::hasShiftFinished);
    bindSelfGetter(cls, "shiftstateShiftFinished", &CuvLevel::shiftstateShiftFinished);
    bindSelfGetter(cls, "isShiftClosed", &CuvLevel::isShiftClosed);
    bindSelfGetter(cls, "endLevelDelay", &CuvLevel::getEndLevelDelay);
    bindSelfSetter(cls, "endLevelDelay", &CuvLevel::setEndLevelDelay);
    bindSelfGetter(cls, "autoStartShift", &CuvLevel::getAutoStartShift);
    bindSelfSetter(cls, "autoStartShift", &CuvLevel::setAutoStartShift);
    bindSelfGetter(cls, "addLevelTime", &CuvLevel::getAddLevelTime);
    bindSelfSetter(cls, "addLevelTime", &CuvLevel::setAddLevelTime);
    bindSelfMethod(cls, "startGame", &CuvLevel::startGame);
    bindSelfMethod(cls, "shiftStart", &CuvLevel::shiftStart);
    bindSelfMethod(cls, "onShiftStartBegin", onCuvLevel<void>([](CuvLevel& l) { l.onShiftStartBegin(); }));
    bindSelfMethod(cls, "shiftStartEnd", &CuvLevel::shiftStartEnd);
    // "OnShiftStartEnd" still reaches the built-in one after a script replaced the other.
    for (const char* name : {"onShiftStartEnd", "OnShiftStartEnd"})
        bindSelfMethod(cls, name, onCuvLevel<void>([](CuvLevel& l) { l.onShiftStartEnd(); }));
    bindSelfMethod(cls, "onShiftClose", onCuvLevel<void>([](CuvLevel& l) { l.onShiftClose(); }));
    // Hooks with nothing built in share one empty function.
    cls["onShiftFinishStart"] = Ovra::bindMethod(cls, "onInitialized", [] {});
    bindSelfMethod(cls, "shiftFinish", &CuvLevel::shiftFinish);
    bindSelfMethod(cls, "onShiftFinish", &CuvLevel::onShiftFinish);
    bindSelfMethod(cls, "onShiftFinishEnd", &CuvLevel::onShiftFinishEnd);
    Ovra::bindMethod(cls, "mouseTick", &CuvLevel::mouseTick);

    // Story mode on screen.
    bindSelfMethod(cls, "showClickToContinue", &CuvLevel::showClickToContinue);
    bindSelfMethod(cls, "hideClickToContinue", &CuvLevel::hideClickToContinue);
    bindSelfMethod(cls, "showSkip", &CuvLevel::showSkip);
    bindSelfMethod(cls, "hideSkip", &CuvLevel::hideSkip);
    bindSelfMethod(cls, "setProductChoice", &CuvLevel::setProductChoice);
    bindSelfMethod(cls, "saveEndLevelInfo", &CuvLevel::saveEndLevelInfo);
    bindSelfMethod(cls, "UpdateTableGroupSize", &CuvLevel::updateTableGroupSize);
    bindSelfMethod(cls, "onSeenPlayedBeforeQuestion", &CuvLevel::onSeenPlayedBeforeQuestion);
    bindSelfGetter(cls, "areIngredientButtonsStockedMaximum", &CuvLevel::areIngredientButtonsStockedMaximum);

    // The analytics counters scripts add to.
    bindSelfMethod(cls, "BM_incCombo2Person", &CuvLevel::incCombo2PersonCount);
    bindSelfMethod(cls, "BM_incCombo3Person", &CuvLevel::incCombo3PersonCount);
    bindSelfMethod(cls, "BM_mouseScore", &CuvLevel::addMouseScore);
    bindSelfMethod(cls, "BM_eventScore", &CuvLevel::addEventScore);
}

} // namespace Cuv
