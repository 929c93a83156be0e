// CuvLevel: construction, destruction and the initialisation from the level description: the
// layers, the grid from its "cells", the areas and rooms, the view, the HUD and tray, the
// event, the triggers, the hero, the scores, the script's hooks and the record "level".
#include "level/CuvLevel.h"

#include "actors/Character.h"
#include "actors/StationaryCharacter.h"
#include "app/Application.h"
#include "kitchen/Tray.h"
#include "level/Event.h"
#include "level/FloaterLayer.h"
#include "level/events/EventBar.h"
#include "level/events/TriggerSystem.h"
#include "lua/LuaCall.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaTableRef.h"
#include "modifiers/ModifierAlpha.h"
#include "net/DataGatherer.h"
#include "objects/TaskSystem.h"
#include "player/Player.h"
#include "render/Quad.h"
#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "sprites/ThresholdSprite.h"
#include "widgets/Label.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Room.h"
#include "world/Target.h"
#include "world/View.h"

#include <algorithm>
#include <string>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// These indices are positions in m_layers and also pick the entry in kLayerNames, so the
// constants, the name table and the count have to change together.
constexpr int kLayerCount = 10;
constexpr int kGameLayer = 1;
constexpr int kAreaLayer = 2;
constexpr int kGridLayer = 3;
constexpr int kGuiLayer = 4;
constexpr int kFloaterLayer = 5;
constexpr int kDragLayer = 6;
constexpr int kSystemLayer = 7;
constexpr int kBalloonLayer = 8;
constexpr int kTopLayer = 9;
// Layer 0 keeps the default name.
const char* const kLayerNames[kLayerCount] = {nullptr,         "Game layer",    "Area layer", "Grid layer",
                                              "GUI layer",     "Floater layer", "Drag layer", "System layer",
                                              "Balloon layer", "Top layer"};
// The layers the view scrolls, in the order it moves them; the rest stay on the screen.
const int kViewLayers[] = {kGameLayer, kAreaLayer, kDragLayer, kGridLayer, kFloaterLayer, kBalloonLayer};

// Anything that is not a table yields nil instead of being indexed, so lookups can be nested and a
// missing link simply comes out as nil at the end.
LuaVar field(const LuaVar& table, const char* key)
{
    return table.isTable() ? LuaTableRef(table, key).toLuaVar() : LuaVar();
}

// The same nil rule as field, for numeric keys; computeTargetScores chains two of these to go from
// room to shift.
LuaVar element(const LuaVar& table, int index)
{
    return table.isTable() ? table.getAt(index) : LuaVar();
}

// The current scene's Lua table; nil without an application, a scene manager or a scene.
LuaVar currentSceneTable()
{
    const Ovra::Application* app = Ovra::theApplication;
    Ovra::Scene* scene = app && app->getSceneManager() ? app->getSceneManager()->getCurrentScene() : nullptr;
    return scene ? scene->getLuaObject() : LuaVar();
}

} // namespace

CuvLevel::CuvLevel() : m_storyFade(Ovra::makeModifierAlpha(Ovra::SmartPtr<Ovra::GameNode>(), 1.0f, 1.0f, 0))
{
    setLuaClass("CuvLevel");
}

// The body runs before the members and the base class are torn down, which is why the grid and the
// locks can still be used here.
CuvLevel::~CuvLevel()
{
    // Sent first, while the products, locks and characters have not yet been let go.
    sendEndLevelAnalytics("quit");
    m_productNames.clear();
    // The level is no longer current here, so each lock is handed back to the level's own
    // grid, which still lives.
    for (GridNodeLock& lock : m_gridLocks)
        lock.releaseFrom(getGrid());
    m_gridLocks.clear();
    m_clockBlink.reset();
    m_storyFade.reset();
    m_entertainer = nullptr;
    m_cleaner = nullptr;
    m_tray = nullptr;
}

// The order of the steps matters: layers come before what is placed on them, objects before the
// hero search, areas before the "areaId" lookup, and the script hooks run near the end, when hero,
// tray and scores are in place.
void CuvLevel::setup(const LuaVar& desc)
{
    Level::setup(desc);
    createTaskSystem();
    createHighlightBlink();

    createLayers(kLayerCount);
    // An index past the end gives an empty pointer, so the setters below receive null rather than
    // an out-of-range element.
    const auto layer = [this](int index) {
        return index < m_layers.size() ? m_layers[index] : Ovra::SmartPtr<Layer>();
    };
    setGameLayer(layer(kGameLayer));
    setGridLayer(layer(kGridLayer));
    setGuiLayer(layer(kGuiLayer));
    setDragLayer(layer(kDragLayer));
    setFloaterLayer(layer(kFloaterLayer));
    setSystemLayer(layer(kSystemLayer));
    setBalloonLayer(layer(kBalloonLayer));
    setTopLayer(layer(kTopLayer));
    // Starts at 1 because entry 0 of the name table is null.
    for (int index = 1; index < kLayerCount; ++index)
        if (const Ovra::SmartPtr<Layer> named = layer(index))
            named->setName(kLayerNames[index]);

    createGrid(field(desc, "grid"));
    createObjects(field(desc, "objects"));
    createAreas(field(desc, "areas"));
    if (createView(field(desc, "view")))
        for (int index : kViewLayers)
            getView()->addLayer(layer(index).get());

    const LuaVar topLeft = field(desc, "kitchenAreaTopLeft");
    const LuaVar bottomRight = field(desc, "kitchenAreaBottomRight");
    // Both corners are needed, otherwise m_kitchenArea is left as it was. Corners (100, 50) and
    // (400, 250) give a rectangle at (100, 50) that is 300 wide and 200 high.
    if (topLeft.toBool() && bottomRight.toBool()) {
        const Ovra::PointF a = topLeft.toPoint();
        const Ovra::PointF b = bottomRight.toPoint();
        m_kitchenArea = Ovra::RectF{a.x, a.y, b.x - a.x, b.y - a.y};
    }

    // The HUD belongs to the scene the level plays in, not to the level description.
    const LuaVar hud = field(currentSceneTable(), "gui");
    if (hud.isTable())
        createHud(hud);
    // Only an explicit false hides the tray; a description without the key leaves it as it is.
    if (m_tray && desc.isTable() && desc["showTray"] == false)
        m_tray->setVisible(false);
    createStoryBars();
    if (m_guiLayer && desc.isTable() && desc["hideGUI"] == true)
        m_guiLayer->setVisible(false);

    const LuaVar eventDesc = field(desc, "eventDesc");
    if (eventDesc.isTable())
        createEvent(eventDesc);
    const LuaVar triggers = field(desc, "trigger");
    if (triggers.isTable())
        createTriggerSystem(triggers);

    // The grid sprite is sized to its cells, so its quad is the world's size.
    Ovra::RectF extent{0, 0, 0, 0};
    // Only the size of the quad is used and the origin stays at (0, 0); without a grid or a quad
    // the extent is empty.
    if (getGrid() && getGrid()->getQuad()) {
        const Ovra::RectF& bounds = getGrid()->getQuad()->getBoundingRect();
        extent = Ovra::RectF{0, 0, bounds.width, bounds.height};
    }
    setExtent(extent);

    const LuaVar areaId = field(desc, "areaId");
    // createAreas has hidden every room, so this shows just the starting one. An id that names an
    // area which is not a Room leaves m_currentRoom null, and then nothing is shown or centred.
    if (areaId.isNumber()) {
        m_currentRoom = dynamic_cast<Room*>(getArea(Ovra::LuaIndexing::truncateToInt(areaId.toNumber())));
        if (m_currentRoom) {
            m_currentRoom->setRoomVisible(true);
            if (getView()) {
                const Ovra::PointF at = Target::ofArea(m_currentRoom).getWorldPos();
                getView()->centerOn(at.x, at.y);
            }
        }
    }

    // A hero that is already set is kept. Otherwise the child named by "heroId", or "hero" when
    // that is no string, is used; if it is missing or not a Character, the hero is set to null.
    if (!getHero()) {
        const LuaVar heroId = field(desc, "heroId");
        const utf8string name = heroId.isString() ? heroId.toString() : utf8string("hero");
        setHero(Ovra::SmartPtr<Character>(dynamic_cast<Character*>(findChild(name, true))));
    }

    // The upgrades go into the value tables before the tray is sized, so a bought
    // "maxTraySize" reaches the tray.
    if (getIsGamePlayLevel())
        applyShopUpgrades();
    if (m_tray) {
        if (getIsGamePlayLevel()) {
            m_tray->setMaxSize(calcValueI("maxTraySize", 0, nullptr));
            // Published as a global before runInitializationHooks, so the scripts called there can
            // already reach the tray.
            if (Ovra::LuaState* state = getLuaObject().getState())
                state->getGlobal("tray") = m_tray->getLuaObject();
        } else {
            // A level without game play gives up its tray, so m_tray is null from here on and
            // later users have to test it.
            m_tray->setObsolete(true);
            m_tray = nullptr;
        }
    }

    // Cleared for every kind of level, because openLevelRecord writes both scores even when no
    // game play computes them.
    m_targetScore = 0;
    m_expertScore = 0;
    if (getIsGamePlayLevel()) {
        computeTargetScores(desc);
        updateScoreDisplay();
        computeLevelDuration();
    }
    runInitializationHooks();
    // openLevelRecord uses the application and the gatherer without testing them, so it depends on
    // this check.
    if (Ovra::theApplication && Ovra::theApplication->getDataGatherer())
        openLevelRecord();
}

// Looks up the scores by room and shift, passes them through calcValueI and derives the maximum
// from the expert score. Without a player or a matching entry the lookup leaves the zeros set in
// setup, and calcValueI still runs on them.
void CuvLevel::computeTargetScores(const LuaVar& desc)
{
    if (Player* player = Player::getCurrent()) {
        const int room = player->getCurrentRoom();
        const int shift = player->getCurrentShift();
        LuaVar scores = element(element(field(desc, "storyTargetScores"), room), shift);
        // The key is built per room: room 3 asks for "room3_helper_type".
        const utf8string helper = "room" + utf8string(std::to_string(room)) + "_helper_type";
        if (player->getUpgradeSelection(helper) == utf8string("restocker")) {
            const LuaVar restocker =
                element(element(field(desc, "storyTargetScores_restocker"), room), shift);
            // The restocker scores replace the normal ones only where this room and shift has an
            // entry, so that table may be sparse.
            if (restocker.isTable())
                scores = restocker;
        }
        if (scores.isTable()) {
            m_targetScore = LuaTableRef(scores, "target").toInt();
            m_expertScore = LuaTableRef(scores, "expert").toInt();
        }
    }
    m_targetScore = calcValueI("targetScore", m_targetScore, nullptr);
    m_expertScore = calcValueI("expertScore", m_expertScore, nullptr);
    // Single precision on purpose: 1235 gives 1358.5 and so 1358.
    const float expertMargin = static_cast<float>(m_expertScore) * 1.1f;
    // The maximum is only ever raised here; a larger value already held stays.
    m_maximumScore = std::max(m_maximumScore, Ovra::LuaIndexing::truncateToInt(expertMargin));
}

// The scripts are called in a fixed sequence: the level's set-up hooks, then the event's, then the
// products are prepared, and only after that both are told about the products. In each pair the
// level hears before its event.
void CuvLevel::runInitializationHooks()
{
    const LuaVar& table = getLuaObject();
    // Both hooks are optional, and each gets the level's table as its argument, as a Lua method
    // call would pass self.
    for (const char* name : {"initializeMultipliersAndAdders", "defaultOnInitialized"}) {
        const LuaVar hook = field(table, name);
        if (hook.isFunction())
            hook.call(table);
    }
    LuaTableRef(table, "onLevelInitialized").callMethod();
    const std::shared_ptr<Event>& event = getCurrentEvent();
    if (event)
        LuaTableRef(event->getLuaObject(), "onInitialized").callMethod();
    // These run between the two rounds of hooks, so what "onInitialized" code changes is in place
    // before the products are worked out, and "onProductsInitialized" code sees the result.
    updateTableGroupSize();
    initScoreIndicators();
    initPossibleProducts();
    LuaTableRef(table, "onProductsInitialized").callMethod();
    if (event) {
        const LuaVar hook = field(event->getLuaObject(), "onProductsInitialized");
        if (hook.isCallable())
            hook.call(event->getLuaObject());
    }
}

void CuvLevel::openLevelRecord()
{
    LuaVar record = Ovra::theApplication->getDataGatherer()->openSessionRecord("level", this);
    // Without a record table there is nothing to fill in, and the level carries on.
    if (!record.isTable())
        return;
    // The player's progress is left out when there is no current player; the fields after this
    // block are written regardless.
    if (const Player* player = Player::getCurrent()) {
        record["Room"] = player->getCurrentRoom();
        record["Shift"] = player->getCurrentShift();
        record["UnlockedRoom"] = player->unlockedRoom;
        record["UnlockedShift"] = player->unlockedShift;
        record["LevelFile"] = player->levelFile;
        record["SubLevel"] = player->level;
    }
    // Stored as the text "true" or "false", not as a Lua boolean, so a reader has to compare
    // strings.
    record["GamePlay"] = utf8string(getIsGamePlayLevel() ? "true" : "false");
    record["TargetScore"] = m_targetScore;
    record["ExpertScore"] = m_expertScore;
}

// Only the floater index gets its own class; every other index falls through to the base.
Ovra::SmartPtr<Layer> CuvLevel::createLayer(int index)
{
    if (index == kFloaterLayer)
        return Ovra::SmartPtr<Layer>(new FloaterLayer());
    return Level::createLayer(index);
}

// Widens the description to fit its "cells", lets the base build the grid, then applies the cells
// to it. The locks collected on the way stay in m_gridLocks until the destructor releases them.
Ovra::SmartPtr<Grid> CuvLevel::createGrid(const LuaVar& description)
{
    const LuaVar cells = field(description, "cells");
    if (cells.isTable()) {
        int width = LuaTableRef(description, "gridWidth").toInt();
        const int height = LuaTableRef(description, "gridHeight").toInt();
        // The width grows to the longest string row and never shrinks: a "gridWidth" of 8 with
        // rows of 10 and 7 characters becomes 10. The height is taken as given, not counted from
        // the rows.
        for (const auto& row : cells)
            if (row.value().isString())
                width = std::max(width, row.value().toString().length());
        // Written back, so the grid's own set-up reads the widened size.
        LuaVar table = description;
        table["gridWidth"] = width;
        table["gridHeight"] = height;
    }
    Ovra::SmartPtr<Grid> grid = Level::createGrid(description);
    // The cells need an existing grid, so this has to follow the base call.
    if (cells.isTable())
        Grid::applyCells(cells, grid.get(), m_gridLocks);
    return grid;
}

// The base fills m_areas; this pass then puts each area on the area layer and starts every room
// hidden, leaving setup to show the one named by "areaId".
void CuvLevel::createAreas(const LuaVar& descriptions)
{
    Level::createAreas(descriptions);
    Layer* areaLayer = kAreaLayer < m_layers.size() ? m_layers[kAreaLayer].get() : nullptr;
    for (auto& [id, area] : m_areas) {
        if (!area)
            continue;
        if (areaLayer)
            areaLayer->addChild(area);
        if (auto* room = dynamic_cast<Room*>(area.get())) {
            room->createBlackouts(areaLayer);
            room->setRoomVisible(false);
        }
    }
}

} // namespace Cuv
