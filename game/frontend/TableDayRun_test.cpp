// A day with tables played headless, as in ShiftRun_test.cpp: day 3 with the cleaner kept,
// its guests served by the test's player, which also clears the dirty tables: the first one
// itself (the cleaner is off duty for it), the others by sending the cleaner. Every group's
// states are logged through the level's hooks, with the level's time, to check that each one
// thought, ate (at a table) and paid for as long as the room says, its plates full while it
// ate and dirty after, and that seated guests sit on their chairs. The shift's frames are
// stepped 50 ms apart on the fake clock, so it takes a third of the frames.
#include "frontend/FrontLookups.h"
#include "testing/ScriptedRunTesting.h"
#include "testing/ShiftPlayerTesting.h"
#include "testing/ShownNodesTesting.h"

#include "actors/Customer.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "customers/CustomerGroup.h"
#include "kitchen/IconBalloon.h"
#include "frontend/DayWon.h"
#include "frontend/DialogHint.h"
#include "frontend/scenes/SceneGame.h"
#include "kitchen/Chair.h"
#include "kitchen/Table.h"
#include "level/CuvLevel.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "objects/Task.h"
#include "objects/TaskSystem.h"
#include "player/CuvPlayer.h"
#include "render/Quad.h"
#include "scene/Dialog.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "testing/TempFolder.h"
#include "widgets/Button.h"
#include "widgets/Switch.h"
#include "world/Room.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using namespace Ovra;
using namespace Cuv::Testing;
// The run's step, not the customers' one.
using Cuv::Testing::Step;

using TableDayRunTest = Ovra::testing::ApplicationTest;

// Logs each group's states with the level's time as it enters them (after the state's own
// entry, so the table's plates show what the state did), and clears the dirty tables: the
// first one by the hero, with the cleaner off duty until it is clean, the others by the
// cleaner. The hooks the room has are called first.
const char* const TableDayScript = R"(
visits = {}
local entered = level.onCustomerGroupStateEntered
function level:onCustomerGroupStateEntered(group, state)
    if entered then
        entered(self, group, state)
    end
    if not group.visitId then
        visits[#visits + 1] = { kind = group.groupKind, states = {}, times = {}, plates = {} }
        group.visitId = #visits
    end
    local visit = visits[group.visitId]
    visit.states[#visit.states + 1] = state
    visit.times[#visit.times + 1] = self.elapsedTime
    local table = group.table
    visit.plates[#visit.plates + 1] = table and table.plateState or "-"
end

-- The states of every visit as one line each, e.g. "1 Lookout@2000 ...".
function visitsText()
    local lines = {}
    for id, visit in ipairs(visits) do
        local parts = { tostring(visit.kind) }
        for i, state in ipairs(visit.states) do
            parts[#parts + 1] = state .. "@" .. math.floor(visit.times[i]) .. "/" .. visit.plates[i]
        end
        lines[#lines + 1] = table.concat(parts, " ")
    end
    return table.concat(lines, "\n")
end

local pick = testPlayer.pick
local heroTable = nil
heroCleaned = false
function testPlayer.pick()
    local cleaner = level:getObject("cleaner")
    if heroTable and heroTable.plateState ~= "dirty" then
        heroTable, heroCleaned = nil, true
        cleaner.onDuty = true
    end
    if taskSystem:hasTaskFor(hero) then
        return nil
    end
    -- Clicked again until the hero takes it on: a tip may open over the first click.
    if heroTable then
        return heroTable
    end
    for _, name in ipairs({ "T", "T2" }) do
        local table = level:getObject(name)
        if table and table.plateState == "dirty" then
            if not heroCleaned then
                heroTable = table
                cleaner.onDuty = false
                return table
            elseif not taskSystem:hasTaskFor(cleaner) then
                return table
            end
        end
    end
    return pick()
end
)";

// Where a sprite's picture is on the screen.
RectF pictureOf(const Sprite* sprite)
{
    const RectF& local = sprite->getQuad()->getBoundingRect();
    const PointF topLeft = sprite->toGlobal(local.x, local.y);
    const PointF bottomRight = sprite->toGlobal(local.x + local.width, local.y + local.height);
    return {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
}

std::string placed(const GameNode* node, const RectF& r)
{
    std::ostringstream text;
    text << node->getName().bytes() << " " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    return text.str();
}

// Whether a group of that size has a place it fits free: as many free places in a row in a
// line of the counter's queue for a counter group, a table of enough chairs that no group
// holds (dirty or not: a group without a table takes a dirty one too) for a table group.
bool placeFreeFor(const CuvLevel* level, const Queue* counter, const CustomerGroup* group)
{
    const int size = group->getSize();
    if (group->getGroupKind() == CustomerGroup::KindTable) {
        OvVector<Table*> tables;
        Level::collectOfClass(level->getGameLayer().get(), tables);
        for (const Table* table : tables)
            if (table->getUsedInGameplay() && !table->isOccupied() && table->getNumChairs() >= size)
                return true;
        return false;
    }
    if (group->getGroupKind() != CustomerGroup::KindCounter || !counter)
        return false;
    for (const Queue::Line& line : counter->getLines()) {
        int inRow = 0;
        for (const std::shared_ptr<QueuePosition>& position : line) {
            inRow = position && !position->getSpot() ? inRow + 1 : 0;
            if (inRow >= size)
                return true;
        }
    }
    return false;
}

// How long each group has had a guest waiting in the entry's line while a place it fits was
// free, frame by frame; the longest such wait of the run and who waited.
struct EntryWatch
{
    std::map<const CustomerGroup*, int> waited;
    int longest = 0;
    std::string longestText;

    void look(const CuvLevel* level, int frameMs, const std::string& when)
    {
        const Room* room = level->getCurrentRoom();
        const Queue* entry = room ? room->queueIn() : nullptr;
        const Queue* counter = room ? room->queueOut() : nullptr;
        if (!entry)
            return;
        std::set<const CustomerGroup*> atEntry;
        OvVector<Customer*> customers;
        Level::collectOfClass(level->getGameLayer().get(), customers);
        for (const Customer* customer : customers) {
            const auto* group = dynamic_cast<const CustomerGroup*>(customer->getGroup());
            if (group && !group->isLeaving() && entry->holdsCharacter(customer))
                atEntry.insert(group);
        }
        std::map<const CustomerGroup*, int> still;
        for (const CustomerGroup* group : atEntry) {
            if (!placeFreeFor(level, counter, group))
                continue;
            const int ms = (waited.count(group) ? waited.at(group) : 0) + frameMs;
            still[group] = ms;
            if (ms > longest) {
                longest = ms;
                longestText = "a group of " + std::to_string(group->getSize()) + " (kind " +
                              std::to_string(group->getGroupKind()) + ", state " + group->getState().bytes() +
                              ") at " + when;
            }
        }
        waited.swap(still);
    }
};

struct TableDay
{
    RunOutcome outcome;
    std::string levelFile, visits, lastSeen, printed, misplaced;
    std::set<std::string> cleaners;      // who worked at a dirty table
    std::set<std::string> consumed;      // the strips eating guests showed
    int seatedChecks = 0;                // frames a seated guest was measured against its chair
    int thinkingWithoutIcon = 0;         // frames a thinking table showed no think icon
    int thinkingFrames = 0;
    bool heroCleaned = false, dayEnded = false;
    std::map<std::string, int> boxes;    // the tip boxes shown, by hint id
    UnownedWatch unowned;                // shown balloons no one owns, and for how many frames
    std::string orphan;                  // the first balloon left shown a second with no owner
    std::string overlap;                 // the first two grown balloons drawn over each other
    int balloonFrames = 0;
    const Dialog* lastBox = nullptr;
    EntryWatch entry;                    // groups kept at the entry while a place was free
};

TableDay playDayThreeWithTables()
{
    Ovra::testing::TempFolder runtime, data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    Ovra::Testing::FakeClock clock;
    TableDay run;
    ::testing::internal::CaptureStdout();
    run.outcome = runBundledGame(runtime.path(), clock, 6000, [&](ScriptedCuvApp& app) {
        auto view = std::make_shared<RunView>(app);
        auto game = [view] { return dynamic_cast<SceneGame*>(view->current()); };
        auto level = [game]() -> CuvLevel* { return game() ? game()->getLevel() : nullptr; };
        auto dayEnd = [game]() -> DayWon* { return game() ? dynamic_cast<DayWon*>(game()->getDayEnd()) : nullptr; };
        auto lua = [&app](const char* code) {
            LuaVar result;
            app.getLuaState()->runString(code, result);
            return result;
        };
        auto dayOpen = [view]() -> GameNode* {
            GameNode* sheet = view->partOf("day2_3");
            auto* play = sheet ? dynamic_cast<Switch*>(sheet->findChild("play", true)) : nullptr;
            return play && play->isEnabled() ? play : nullptr;
        };
        auto waitFrames = std::make_shared<int>(0);
        return std::vector<Step>{
            {"the calendar's first question",
             [view] { return view->currentIs("calendar") && view->shownDialog("NEW_PLAYER"); },
             [view] { clickAt(view->partOf("NEW_PLAYER", "BUTTON_NO")); }},
            {"the question closed", [view] { return view->currentIs("calendar") && !view->dialog("NEW_PLAYER"); },
             [view, lua] {
                 // Day 3 open, the cleaner kept from day 2's choice.
                 currentPlayer()->unlockedShift = 3;
                 lua("player:setUpgradeSelection('room1_helper_type', 'cleaner')");
                 clickAt(view->partOf("shop"));
             }},
            {"the shop", [view] { return view->currentIs("shop"); }, [view] { clickAt(view->partOf("continue")); }},
            {"day 3 open", [dayOpen] { return dayOpen() != nullptr; }, [dayOpen] { clickAt(dayOpen()); }},
            {"the shift running",
             [level] {
                 return level() && level()->getIsGamePlayLevel() &&
                        level()->getShiftState() == CuvLevel::ShiftRunning;
             },
             [&, lua] {
                 run.levelFile = currentPlayer()->levelFile.bytes();
                 lua(TestPlayerScript);
                 lua(TableDayScript);
             }},
            {"the shift played to its day end",
             [&, view, level, dayEnd, lua, waitFrames] {
                 // Each frame of the shift is 50 ms of the game's time: its own 16 and 34 more.
                 clock.advance(34);
                 CuvLevel* playing = level();
                 if (!playing)
                     return false;
                 if (DayWon* end = dayEnd()) {
                     auto* button = dynamic_cast<Button*>(end->findChild("continue", true));
                     return button && button->isVisible() && button->isEnabled();
                 }
                 run.lastSeen = std::to_string(int(playing->getElapsedTime())) + " ms, shift state " +
                                std::to_string(playing->getShiftState());
                 // What the frame shows: who works at a dirty table, the eating guests'
                 // strips, the think icons and the seated guests against their chairs.
                 for (const char* name : {"T", "T2"}) {
                     auto* table = dynamic_cast<Table*>(playing->getObject(name));
                     if (!table)
                         continue;
                     for (const std::shared_ptr<Task>& task : playing->getTaskSystem()->getRunningTasks())
                         if (table->getPlateState() == Table::PlatesDirty &&
                             TaskSystem::isWorkTaskOnObject(task.get(), table))
                             if (const auto* worker = dynamic_cast<const GameNode*>(task->getActor()))
                                 run.cleaners.insert(worker->getName().bytes());
                     for (const SmartPtr<Chair>& chair : table->getChairs()) {
                         auto* guest = chair->getNumOccupants() == 1
                                           ? dynamic_cast<Customer*>(chair->getOccupant(0))
                                           : nullptr;
                         if (!guest || !guest->getQuad() || !chair->getQuad())
                             continue;
                         ++run.seatedChecks;
                         const RectF seat = pictureOf(chair.get());
                         const RectF body = pictureOf(guest);
                         const float feet = body.y + body.height;
                         const float middle = body.x + body.width / 2.0f;
                         // The feet between the seat and the chair's foot, the body over the chair.
                         const bool onChair = feet <= seat.y + seat.height && feet >= seat.y + seat.height / 2.0f &&
                                              middle >= seat.x && middle <= seat.x + seat.width;
                         if (!onChair && run.misplaced.empty())
                             run.misplaced = chair->getName().bytes() + ": feet at " + std::to_string(feet) +
                                             ", middle " + std::to_string(middle) + "; chair " +
                                             std::to_string(seat.x) + "," + std::to_string(seat.y) + " " +
                                             std::to_string(seat.width) + "x" + std::to_string(seat.height);
                     }
                 }
                 // The balloons: each owned by someone in the room, and grown ones apart.
                 {
                     const auto owners = overheadOwners(playing);
                     auto ownerOf = [&owners](const GameNode* balloon) {
                         const SpriteExt* owner = owners.at(balloon);
                         return owner->getName().bytes() + "@" + std::to_string(int(owner->getX())) + "," +
                                std::to_string(int(owner->getY()));
                     };
                     std::vector<IconBalloon*> shown;
                     collectShown(playing, shown);
                     // A second of frames 50 ms apart: longer than any balloon's exit.
                     for (const auto& [balloon, frames] : run.unowned.look(shown, owners, ++run.balloonFrames))
                         if (frames > 20 && run.orphan.empty())
                             run.orphan = placed(balloon, pictureOf(balloon)) + " at " + run.lastSeen;
                     std::vector<std::pair<IconBalloon*, RectF>> grown;
                     for (IconBalloon* balloon : shown)
                         if (owners.count(balloon) && balloon->getScaleX() >= 1.0f && balloon->getAlpha() >= 1.0f)
                             grown.push_back({balloon, pictureOf(balloon)});
                     for (size_t i = 0; i < grown.size() && run.overlap.empty(); ++i)
                         for (size_t j = i + 1; j < grown.size() && run.overlap.empty(); ++j)
                             if (grown[i].second.intersects(grown[j].second))
                                 run.overlap = ownerOf(grown[i].first) + placed(grown[i].first, grown[i].second) +
                                               " and " + ownerOf(grown[j].first) +
                                               placed(grown[j].first, grown[j].second) + " at " + run.lastSeen;
                 }
                 OvVector<CustomerGroup*> groups;
                 Level::collectOfClass(playing->getGameLayer().get(), groups);
                 for (CustomerGroup* group : groups) {
                     if (group->getGroupKind() != CustomerGroup::KindTable || !group->getMain())
                         continue;
                     if (group->getState() == "Eating")
                         run.consumed.insert(group->getMain()->getImageName().bytes());
                     if (group->getState() == "Thinking" && group->getTable()) {
                         ++run.thinkingFrames;
                         if (!group->getTable()->getOverhead())
                             ++run.thinkingWithoutIcon;
                     }
                 }
                 // A hint box is closed by its OK.
                 if (const Dialog* hint = view->dialog("DIALOG_HINT")) {
                     if (hint != run.lastBox)
                         if (const auto* box = dynamic_cast<const DialogHint*>(hint))
                             ++run.boxes[box->getHintId().bytes()];
                     run.lastBox = hint;
                     if (hint->getAlpha() >= 1.0f && ++*waitFrames > 10) {
                         *waitFrames = 0;
                         clickAt(hint->findChild("BUTTON_OK", true));
                     }
                     return false;
                 }
                 run.lastBox = nullptr;
                 // The room runs (no box is up): who waits at the entry while a place is free.
                 run.entry.look(playing, 50, run.lastSeen);
                 if (playing->getShiftState() != CuvLevel::ShiftRunning || !playing->isInputEnabled())
                     return false;
                 // Every few frames the player looks and clicks.
                 if (++*waitFrames < 4)
                     return false;
                 *waitFrames = 0;
                 const LuaVar picked = LuaTableRef(lua("return testPlayer"), "pick").toLuaVar().call();
                 if (auto* node = dynamic_cast<GameNode*>(picked.toCppObject()))
                     clickOnPicture(node);
                 return false;
             },
             [&, lua] {
                 run.dayEnded = true;
                 run.visits = lua("return visitsText()").toString().bytes();
                 run.heroCleaned = lua("return heroCleaned").toBool();
             }},
            {"the end", [] { return true; },
             [] {
                 SDL_Event quit{};
                 quit.type = SDL_QUIT;
                 SDL_PushEvent(&quit);
             }},
            {"the quit question", [view] { return view->shownDialog("CTEXT_QUESTION_QUIT"); },
             [view] { clickAt(view->partOf("CTEXT_QUESTION_QUIT", "BUTTON_YES")); }},
        };
    });
    queued.clear();
    run.printed = ::testing::internal::GetCapturedStdout();
    return run;
}

// One visit of the log: its kind and its states with the level's time and the table's plates.
struct Visit
{
    int kind = -1;
    std::vector<std::string> states;
    std::vector<int> times;
    std::vector<std::string> plates;

    int indexOf(const std::string& state) const
    {
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i] == state)
                return static_cast<int>(i);
        return -1;
    }
    // How long the visit stayed in the state (the first time it entered it).
    int lasted(const std::string& state) const
    {
        const int at = indexOf(state);
        return at >= 0 && at + 1 < static_cast<int>(times.size()) ? times[at + 1] - times[at] : -1;
    }
};

std::vector<Visit> parseVisits(const std::string& text)
{
    std::vector<Visit> visits;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        Visit visit;
        words >> visit.kind;
        std::string word;
        while (words >> word) {
            const size_t at = word.find('@');
            const size_t slash = word.find('/', at);
            visit.states.push_back(word.substr(0, at));
            visit.times.push_back(std::atoi(word.substr(at + 1, slash - at - 1).c_str()));
            visit.plates.push_back(word.substr(slash + 1));
        }
        visits.push_back(visit);
    }
    return visits;
}

TEST_F(TableDayRunTest, TableGuestsThinkEatAndPayAndTheCleanerAndTheHeroClearTheirTables)
{
    ScopedHeadlessPlatform platform;
    const TableDay run = playDayThreeWithTables();
    ASSERT_EQ(run.outcome.failedAt, "") << "stopped waiting for " << run.outcome.failedAt << " at " << run.lastSeen
                                        << "\n" << run.printed;
    EXPECT_EQ(run.levelFile, "script/levels/room1_shift3.lua");
    EXPECT_TRUE(run.dayEnded);
    const std::vector<Visit> visits = parseVisits(run.visits);
    int tableVisits = 0, counterVisits = 0;
    for (size_t v = 0; v < visits.size(); ++v) {
        const Visit& visit = visits[v];
        SCOPED_TRACE("visit " + std::to_string(v + 1) + "\n" + run.visits);
        // Every group thought a while before it ordered, and paid before it left.
        ASSERT_GE(visit.indexOf("Thinking"), 0);
        EXPECT_GE(visit.lasted("Thinking"), 2000);
        EXPECT_LT(visit.indexOf("Thinking"), visit.indexOf("Ordering"));
        ASSERT_GE(visit.indexOf("Paying"), 0);
        EXPECT_LT(visit.indexOf("Paying"), visit.indexOf("Leaving"));
        if (visit.kind == CustomerGroup::KindCounter) {
            ++counterVisits;
            continue;
        }
        ++tableVisits;
        // At a table it ate after ordering and before paying, its plates full while it ate
        // and dirty once it was done.
        const int eating = visit.indexOf("Eating");
        ASSERT_GE(eating, 0);
        EXPECT_LT(visit.indexOf("Ordering"), eating);
        EXPECT_LT(eating, visit.indexOf("Paying"));
        EXPECT_GE(visit.lasted("Eating"), 4000);
        EXPECT_EQ(visit.plates[eating], "full");
        EXPECT_EQ(visit.plates[eating + 1], "dirty");
    }
    // The day's eight groups, half of them at tables, all served.
    EXPECT_EQ(tableVisits, 4);
    EXPECT_EQ(counterVisits, 4);
    // The eating guests lifted cups or forks.
    ASSERT_FALSE(run.consumed.empty());
    for (const std::string& image : run.consumed)
        EXPECT_TRUE(image.find("_eat_") != std::string::npos || image.find("_drink_") != std::string::npos)
            << image;
    // No group waited at the entry longer than its walk in while a place it fits was free: a
    // pair at the counter comes to its line together.
    EXPECT_LE(run.entry.longest, 2000) << run.entry.longestText;
    // The think icon stood over each thinking table.
    EXPECT_GT(run.thinkingFrames, 0);
    EXPECT_EQ(run.thinkingWithoutIcon, 0);
    // Seated guests sat on their chairs.
    EXPECT_GT(run.seatedChecks, 0);
    EXPECT_EQ(run.misplaced, "");
    // The hero cleared one table, the cleaner the others.
    EXPECT_TRUE(run.heroCleaned);
    EXPECT_EQ(run.cleaners, (std::set<std::string>{"cleaner", "hero"}));
    // Each tip's box came once: the cleaner's, closed while tables stayed dirty, did not come
    // back to stop the shift again.
    EXPECT_EQ(run.boxes.count("CLEANER"), 1u);
    for (const auto& [id, boxes] : run.boxes)
        EXPECT_EQ(boxes, 1) << id;
    EXPECT_EQ(countLogged("Missing"), 0);
    // No balloon outlives its owner, and no two are drawn over each other.
    EXPECT_GT(run.balloonFrames, 0);
    EXPECT_EQ(run.orphan, "");
    EXPECT_EQ(run.overlap, "");
    // The run repeats exactly, however busy the machine: every course with its times and
    // plates, and the scene tree at the end. A change in how a visit runs shows up here.
    EXPECT_EQ(hashText(run.visits), "4e633973c1dd8122") << run.visits;
    EXPECT_EQ(hashText(run.outcome.endState), "c4950850c87f61d5") << run.outcome.endState;
}

} // namespace
} // namespace Cuv
