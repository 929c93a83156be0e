// Level: the current level, construction, the creation of its parts, the frame, the counters,
// the clock and the plain answers of the level base.
#include "world/Level.h"

#include "app/Application.h"
#include "lua/LuaClass.h"
#include "lua/LuaConvert.h"
#include "lua/LuaHost.h"
#include "lua/LuaTableRef.h"
#include "lua/ObjectFactory.h"
#include "modifiers/ModifierBlink.h"
#include "player/Hints.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceObject.h"
#include "resources/ResourceSection.h"
#include "saves/PlayerManager.h"
#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Layer.h"
#include "world/LevelEvent.h"
#include "world/LevelTaskSystem.h"
#include "world/LevelTriggers.h"
#include "world/PointerTarget.h"
#include "world/View.h"
#include "world/WorldForSprites.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace Cuv {

using Ovra::utf8string;

// Keeps the level being played and gives the base behaviour of a level: it builds layers, grid,
// areas, view, event, triggers and HUD from script descriptions, and runs the clock, the score and
// the resource name index. Constructing a level unloads the previous one and puts the new one in
// currentLevel and in the Lua global "level". Grid and grid layer, like trigger system and system
// layer, may arrive in either order, because both sides call the same attach method. The story
// counter decides whether clock and event advance, while the pause counter drives the suspended
// state. Later parts lean on earlier ones, so layers should exist before the HUD or objects are
// added.
Ovra::SmartPtr<Level> currentLevel;

namespace {

const std::string kLayerSuffix = "=layer";
// 175 / 255: the brightest the highlight pulse gets.
constexpr float kHighlightBlinkAlpha = 0.6862745f;

// The application's Lua state while it is open; null otherwise.
Ovra::LuaState* openLuaState()
{
    // A state object without an interpreter counts as closed, so callers test one pointer only.
    Ovra::LuaState* state = Ovra::luaHost().luaState;
    return state && state->interpreter() ? state : nullptr;
}

// A null object still writes the global, as an empty value, so scripts do not go on seeing a part
// the level has let go. Without an open Lua state nothing happens.
void setLuaGlobal(const char* name, const Ovra::LuaObject* object)
{
    if (Ovra::LuaState* state = openLuaState())
        state->getGlobal(name) = object ? object->getLuaObject() : Ovra::LuaVar(state);
}

// The node the description makes, as T; null when it makes none of that class.
template <typename T> Ovra::SmartPtr<T> createNode(const Ovra::LuaVar& description)
{
    Ovra::ObjectFactory* factory = Ovra::hostObjectFactory();
    return factory ? factory->createAs<T>(description) : Ovra::SmartPtr<T>();
}

bool hasCurrentPlayer()
{
    const Ovra::Application* app = Ovra::theApplication;
    return app && app->getPlayerManager() && app->getPlayerManager()->getCurrentPlayer();
}

// A number global of the scripts; 0 when missing or not a number.
float numberGlobal(const char* name)
{
    Ovra::LuaState* state = openLuaState();
    if (!state)
        return 0.0f;
    const Ovra::LuaVar value = state->getGlobal(name).toLuaVar();
    return value.isNumber() ? static_cast<float>(value.toNumber()) : 0.0f;
}

} // namespace

Level::Level()
{
    // Objects may ask for the blink before a game level's set-up makes its own.
    createHighlightBlink();
    // The resource index: a snapshot of every name, so existence checks are hash lookups.
    if (Ovra::ResourceManager* resources = Ovra::currentResourceManager()) {
        m_resourcesBySection.clear();
        for (const std::shared_ptr<Ovra::ResourceSection>& section : resources->getSections()) {
            // The bare subscript files an empty name set, so a section without resources has an
            // entry too.
            m_resourcesBySection[section->getName()];
            for (const std::shared_ptr<Ovra::ResourceObject>& resource : section->getResources())
                if (resource)
                    addToResourceIndex(section->getName(), resource->getName());
        }
    }
    // The lower limit is set before the clamps run, and both numbers go through them: the real
    // score and the one shown.
    m_score.minimum = 0;
    m_score.bounded = true;
    m_score.value = m_score.clamp(m_score.value);
    m_score.displayed = m_score.clamp(m_score.displayed);

    setLuaClass("Level");
    // This must come before the assignment below: unloadCurrentLevel acts on whatever currentLevel
    // holds, so afterwards it would mark this new level obsolete.
    unloadCurrentLevel();
    currentLevel = Ovra::SmartPtr<Level>(this);
    // Its sprites reach it through the hooks of the layer below.
    connectSpritesToWorld();
    setLuaGlobal("level", this);
}

// Defaulted here, where the headers of Area, Grid, View and the other held classes are included;
// Level.h only forward declares them.
Level::~Level() = default;

void Level::tick(int elapsedMs)
{
    if (m_taskSystem && !m_taskSystem->isSuspended())
        m_taskSystem->tick(elapsedMs);
    // The blink advances before the early return, so highlights keep pulsing in story mode while
    // the clock and the event stand still.
    if (m_highlightBlink)
        m_highlightBlink->update(elapsedMs);
    if (!needsToAddLevelTime())
        return;
    // The clock runs on scaled time: with a multiplier of 2, a 16 ms frame adds 32 ms. The event
    // below gets the unscaled 16 ms, and it advances even when the timer is inactive or there is
    // no player.
    if (m_timerActive && hasCurrentPlayer())
        m_elapsedTime += calcValue("levelTimeSpeedMultiplier", 1.0f, nullptr) * static_cast<float>(elapsedMs);
    if (m_currentEvent)
        m_currentEvent->update(elapsedMs);
}

void Level::unloadCurrentLevel()
{
    if (!currentLevel)
        return;
    // The local copy keeps the level alive until this function ends, even if the hook changes
    // currentLevel. During onUnload the level is still the current one, so code reached from the
    // hook can use currentLevel.
    const Ovra::SmartPtr<Level> level = currentLevel;
    level->onUnload();
    level->setObsolete(true);
    currentLevel = nullptr;
}

void Level::onUnload()
{}

void Level::removeLayers()
{
    for (const Ovra::SmartPtr<Layer>& layer : m_layers)
        if (layer)
            layer->setObsolete(true);
    m_layers.clear();
    // The named layers are extra references to layers of the list. Each is dropped, or an obsolete
    // layer would stay reachable through its getter; after createLayers they have to be set again.
    m_gameLayer = nullptr;
    m_guiLayer = nullptr;
    m_gridLayer = nullptr;
    m_dragLayer = nullptr;
    m_floaterLayer = nullptr;
    m_systemLayer = nullptr;
    m_balloonLayer = nullptr;
    m_topLayer = nullptr;
}

void Level::createLayers(int count)
{
    removeLayers();
    for (int index = 0; index < count; ++index) {
        Ovra::SmartPtr<Layer> layer = createLayer(index);
        // A null layer is stored as well, so that list position, creation index and tag stay
        // equal: if index 1 makes nothing, the layer made for 2 is still found at 2.
        m_layers.pushBack(layer);
        if (!layer)
            continue;
        layer->setTag(index);
        addChild(layer);
    }
}

Ovra::SmartPtr<Layer> Level::createLayer(int /*index*/)
{
    return Ovra::SmartPtr<Layer>(new Layer());
}

void Level::setSystemLayer(const Ovra::SmartPtr<Layer>& layer)
{
    m_systemLayer = layer;
    attachTriggerSystem();
}

bool Level::removeAreas()
{
    // Cells refer to areas by number only, so they would go on naming areas that are gone. They
    // are reset to -1 before the areas are released.
    if (m_grid)
        for (int i = 0; i < m_grid->count(); ++i)
            m_grid->nodes()[i].areaId = -1;
    for (auto& [id, area] : m_areas)
        if (area)
            area->setObsolete(true);
    m_areas.clear();
    return true;
}

// Adds to the areas already there; removeAreas has to be called first for a fresh set. The grid is
// handed out once after the loop, since createArea alone does not touch the cells.
void Level::createAreas(const Ovra::LuaVar& descriptions)
{
    if (!descriptions.isTable())
        return;
    for (auto it = descriptions.begin(); it != descriptions.end(); ++it)
        createArea(it.value());
    assignGridToAreas();
}

// Called by createAreas and by createGrid, so whichever comes second fills in the cells.
void Level::assignGridToAreas()
{
    if (!m_grid)
        return;
    for (auto& [id, area] : m_areas)
        if (area)
            area->assignGrid(*m_grid);
}

Ovra::SmartPtr<Area> Level::createArea(const Ovra::LuaVar& description)
{
    Ovra::SmartPtr<Area> area = createNode<Area>(description);
    if (area)
        m_areas[area->getAreaId()] = area;
    return area;
}

Area* Level::getArea(int areaId) const
{
    const auto it = m_areas.find(areaId);
    return it == m_areas.end() ? nullptr : it->second.get();
}

Ovra::SmartPtr<View> Level::createView(const Ovra::LuaVar& description)
{
    m_view = createNode<View>(description);
    return m_view;
}

std::shared_ptr<LevelEvent> Level::makeEvent(const Ovra::LuaVar& description)
{
    Ovra::ObjectFactory* factory = Ovra::hostObjectFactory();
    m_currentEvent =
        factory ? std::dynamic_pointer_cast<LevelEvent>(factory->createShared(description)) : nullptr;
    // Set even when the description made no event, which takes the previous event away from the
    // scripts. The header's setCurrentEvent changes the pointer alone and leaves this global as it
    // is.
    setLuaGlobal("event", m_currentEvent.get());
    return m_currentEvent;
}

Ovra::SmartPtr<LevelTriggers> Level::makeTriggerSystem(const Ovra::LuaVar& description)
{
    m_triggerSystem = createNode<LevelTriggers>(description);
    attachTriggerSystem();
    return m_triggerSystem;
}

void Level::attachTriggerSystem()
{
    if (m_triggerSystem && m_systemLayer)
        m_systemLayer->addChild(m_triggerSystem);
}

Ovra::SmartPtr<Ovra::Sprite> Level::createHud(const Ovra::LuaVar& description)
{
    if (m_hud)
        m_hud->setObsolete(true);
    m_hud = createNode<Ovra::Sprite>(description);
    if (!m_hud)
        return m_hud;
    // Without a GUI layer the HUD is still made and connected but gets no parent here. setGuiLayer
    // does not add it later, so the layer has to be set first.
    if (m_guiLayer)
        m_guiLayer->addChild(m_hud);
    // The HUD's buttons speak to the scene the level plays in.
    const Ovra::Application* app = Ovra::theApplication;
    if (app && app->getSceneManager())
        if (Ovra::Scene* scene = app->getSceneManager()->getCurrentScene())
            scene->connectCommands(m_hud.get());
    return m_hud;
}

Ovra::SmartPtr<SpriteExt> Level::addToGameLayer(const Ovra::SmartPtr<SpriteExt>& sprite)
{
    if (m_gameLayer && sprite) {
        m_gameLayer->addChild(sprite);
        sprite->updateChildPositions();
    }
    return sprite;
}

bool Level::isDragging() const
{
    return m_draggedObject != nullptr;
}

bool Level::isRunning() const
{
    return m_storyCounter < 1;
}

bool Level::needsToAddLevelTime() const
{
    return isRunning();
}

void Level::addHeroWalkDistance(float /*distance*/)
{}

bool Level::isInputEnabled() const
{
    return !isSuspended();
}

// With amount 50 and showNow false, the real score changes now and the shown one waits for
// addDisplayedScore(50). With showNow true both change here, so a later addDisplayedScore for the
// same amount would show it twice.
void Level::addScore(int amount, bool showNow)
{
    m_score.add(amount);
    if (showNow)
        m_score.addDisplayed(amount);
}

void Level::addDisplayedScore(int amount)
{
    m_score.addDisplayed(amount);
}

// Calls nest: after two starts and one end the counter is 1, so the level is still in story mode
// and its clock still stands.
void Level::startStory(bool /*flag1*/, bool /*flag2*/)
{
    ++m_storyCounter;
    refreshPointer();
}

void Level::endStory(bool /*flag*/)
{
    if (m_storyCounter > 0)
        --m_storyCounter;
}

bool Level::onMessageClick(const utf8string& /*text1*/, const utf8string& /*text2*/, Object* /*object*/)
{
    return false;
}

void Level::finishTaskAnimations()
{
    if (m_taskSystem)
        m_taskSystem->skipAnimations(false);
}

void Level::onPausedChanged(bool /*paused*/)
{}

bool Level::isLevelActive() const
{
    return true;
}

bool Level::onMouseDown(Object* /*object*/)
{
    return false;
}

bool Level::onMouseUp(Object* /*object*/)
{
    return false;
}

bool Level::onClick(Object* /*object*/)
{
    return false;
}

bool Level::onObjectDrop(Object* /*dropped*/, Object* /*target*/)
{
    return false;
}

void Level::incPaused()
{
    ++m_pauseCounter;
    setSuspended(true);
    // Reported on every call, also when the level was already paused, so an override must cope
    // with repeated true.
    onPausedChanged(true);
}

void Level::decPaused()
{
    --m_pauseCounter;
    setSuspended(m_pauseCounter > 0);
    // Reports the state that remains: going from 2 pauses to 1 passes true, going from 1 to 0
    // passes false.
    onPausedChanged(isSuspended());
}

// With a "closeDelay" of 5000 and a last trigger at 60000 the result is 65000. The value is a
// snapshot: it needs the trigger system in place first, and must be computed again when that
// system changes.
void Level::computeLevelDuration()
{
    m_levelDuration = calcValueI("closeDelay", 0, nullptr);
    if (m_triggerSystem)
        m_levelDuration += m_triggerSystem->getLastFireTime();
    m_levelDuration = std::max(m_levelDuration, 1);
}

int Level::collectUpgradeGroup(Ovra::GameNode* root, Ovra::OvVector<SpriteExt*>& out, const utf8string& group)
{
    walkBelow(root, [&](Ovra::GameNode* node) {
        // The static cast relies on isInUpgradeGroup having already found the node to be a
        // SpriteExt. Returning false afterwards keeps the walk going through the whole tree.
        if (isInUpgradeGroup(node, group))
            out.pushBack(static_cast<SpriteExt*>(node));
        return false;
    });
    // The vector is not emptied first, so the answer includes entries the caller already had in
    // it.
    return out.size();
}

bool Level::isInUpgradeGroup(Ovra::GameNode* node, const utf8string& group)
{
    auto* sprite = dynamic_cast<SpriteExt*>(node);
    if (!sprite)
        return false;
    const Ovra::LuaVar field = Ovra::LuaTableRef(sprite->getLuaObject(), "upgradeGroup").toLuaVar();
    return field == group;
}

bool toSpriteExt(const Ovra::LuaVar& value, SpriteExt*& out)
{
    Ovra::Interface* native = value.toCppObject();
    if (!native) {
        // A null pointer is an answer; anything else (a destroyed object's text) is none.
        if (!value.isLightUserdata())
            return false;
        out = nullptr;
        return true;
    }
    out = Ovra::LuaConvertDetail::castObject<SpriteExt>(native);
    return out != nullptr;
}

void Level::setDraggedObject(SpriteExt* object)
{
    m_draggedObject = Ovra::SmartPtr<SpriteExt>(dynamic_cast<iPointerTarget*>(object) ? object : nullptr);
}

void Level::setHints(const Ovra::SmartPtr<Hints>& hints)
{
    m_hints = hints;
}

// The cast keeps the rule that a held selection is a pointer target, which resetSelectedObject
// depends on: its cast to a reference would throw for anything else. Null passes through and
// clears the selection. The former object's selected state is not switched off here.
void Level::setSelectedObject(SpriteExt* object)
{
    m_selectedObject = Ovra::SmartPtr<SpriteExt>(dynamic_cast<iPointerTarget*>(object) ? object : nullptr);
}

void Level::resetSelectedObject()
{
    if (!m_selectedObject)
        return;
    // The copy keeps the sprite alive while its pointer group reacts, even if that reaction
    // changes the selection.
    const Ovra::SmartPtr<SpriteExt> selected = m_selectedObject;
    dynamic_cast<iPointerTarget&>(*selected).getPointerGroup()->setSelectedState(false);
    m_selectedObject = nullptr;
}

void Level::setTaskSystem(const Ovra::SmartPtr<LevelTaskSystem>& taskSystem)
{
    m_taskSystem = taskSystem;
    setLuaGlobal("taskSystem", taskSystem.get());
}

// Swaps the pointer only: the grid is neither attached to the grid layer nor given its area ids,
// and the old one is not marked obsolete. createGrid does all of that.
void Level::setGrid(const Ovra::SmartPtr<Grid>& grid)
{
    m_grid = grid;
}

void Level::setGridLayer(const Ovra::SmartPtr<Layer>& layer)
{
    m_gridLayer = layer;
    attachGrid();
}

void Level::removeGrid()
{
    if (!m_grid)
        return;
    m_grid->setObsolete(true);
    m_grid = nullptr;
}

Ovra::SmartPtr<Grid> Level::createGrid(const Ovra::LuaVar& description)
{
    removeGrid();
    m_grid = createNode<Grid>(description);
    attachGrid();
    // The new cells know no areas yet, so areas created before this grid write their ids into it
    // now.
    assignGridToAreas();
    return m_grid;
}

void Level::attachGrid()
{
    if (m_grid && m_gridLayer)
        m_gridLayer->addChild(m_grid);
}

// getHighlightBlink hands out a plain pointer, so one fetched earlier should be fetched again
// after this call. One full pulse lasts 600 ms, 300 up and 300 down.
const std::shared_ptr<Ovra::ModifierBlink>& Level::createHighlightBlink()
{
    m_highlightBlink = std::make_shared<Ovra::ModifierBlink>(0, 0.0f, kHighlightBlinkAlpha, 300, 300, 0, 0);
    return m_highlightBlink;
}

void Level::setHero(const Ovra::SmartPtr<SpriteExt>& hero)
{
    m_hero = hero;
    setLuaGlobal("hero", hero.get());
}

Level* Level::currentLevelOrNull()
{
    return currentLevel.get();
}

SpriteExt* Level::getSpriteExt(const utf8string& name) const
{
    return findFirstByName<SpriteExt>(m_gameLayer.get(), name);
}

float Level::getBalloonTopLimit() const
{
    const float hud = numberGlobal("hudStripHeight");
    // The larger strip wins; they are not summed. With a HUD strip of 60 and a story bar of 90 the
    // limit is 90 in story mode and 60 outside it.
    return inStoryMode() ? std::max(hud, numberGlobal("storyBarsTopHeight")) : hud;
}

float Level::getStoryFadeAlpha()
{
    return 1.0f;
}

float Level::getActiveStoryFadeAlpha()
{
    // Goes through the virtual method, so a subclass only overrides getStoryFadeAlpha to change
    // what sprites get.
    return getStoryFadeAlpha();
}

utf8string Level::getAnimationSound(const utf8string& /*animation*/)
{
    return utf8string();
}

int Level::getAnimationHoldCycleDuration(const utf8string& /*animation*/)
{
    return 0;
}

bool Level::shouldPlayInStoryMode(const utf8string& /*animation*/)
{
    return true;
}

// The whole text is tried first, so a name that itself contains a colon can match. Otherwise
// "lamp:room" asks section "room" for "lamp". "lamp:" calls this method again with "lamp", which
// holds no colon any more, so it recurses at most once.
bool Level::hasResource(const utf8string& name, bool allowSection) const
{
    for (const auto& [section, names] : m_resourcesBySection)
        if (names.contains(name))
            return true;
    if (!allowSection)
        return false;
    const std::string& bytes = name.bytes();
    const size_t colon = bytes.find(':');
    if (colon == std::string::npos)
        return false;
    const utf8string base(bytes.substr(0, colon));
    const utf8string section(bytes.substr(colon + 1));
    if (section.empty())
        return hasResource(base, true);
    const auto it = m_resourcesBySection.find(section);
    return it != m_resourcesBySection.end() && it->second.contains(base);
}

bool Level::isLayeredResource(const utf8string& name) const
{
    return m_layeredResources.contains(name);
}

utf8string Level::getLayeredResourceName(const utf8string& name) const
{
    const auto it = m_layeredResources.find(name);
    return it == m_layeredResources.end() ? utf8string() : it->second;
}

bool Level::hasResourceContinuing(const utf8string& prefix) const
{
    return m_continuedPrefixes.contains(prefix.bytes());
}

// The pointer leads into the map and is valid only until addToResourceIndex clears it, so callers
// should not keep it.
const Level::ComposedName* Level::findComposedName(const std::string& key) const
{
    const auto it = m_composedNames.find(key);
    return it == m_composedNames.end() ? nullptr : &it->second;
}

void Level::rememberComposedName(const std::string& key, const ComposedName& composed)
{
    m_composedNames[key] = composed;
}

void Level::addToResourceIndex(const utf8string& section, const utf8string& name)
{
    // A new name may change what any part list composes to.
    m_composedNames.clear();
    const std::string& bytes = name.bytes();
    std::unordered_set<utf8string>& names = m_resourcesBySection[section];
    std::string filed = bytes;
    // The length is tested first because the unsigned subtraction would wrap for a name shorter
    // than the suffix. "lamp_red=layer" is filed as "lamp_red", and the layered map leads from
    // there back to the full name. That map is not split by section, so the last resource filed
    // under a base name wins.
    if (bytes.size() >= kLayerSuffix.size() &&
        bytes.compare(bytes.size() - kLayerSuffix.size(), kLayerSuffix.size(), kLayerSuffix) == 0) {
        filed = bytes.substr(0, bytes.size() - kLayerSuffix.size());
        m_layeredResources[utf8string(filed)] = name;
    }
    names.insert(utf8string(filed));
    // "lamp_red_big" files the prefixes "lamp" and "lamp_red" but not itself, so
    // hasResourceContinuing answers true for a full name only when some longer name goes on from
    // it.
    for (size_t cut = filed.find('_'); cut != std::string::npos; cut = filed.find('_', cut + 1))
        m_continuedPrefixes.insert(filed.substr(0, cut));
}

} // namespace Cuv
