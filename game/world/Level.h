// Level: the root node of one playable level and the hub everything inside it reaches: its
// layers, areas, view, task system, trigger system, event, HUD and hero, its score, its story
// and pause counters, its clock, its music and its resource index, and the answers its
// subclasses refine. currentLevel is the one level being played.
#pragma once

#include "core/Rectangle.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"
#include "input/iInputListener.h"
#include "lua/LuaVar.h"
#include "scene/Sprite.h"
#include "sprites/DisplayedCounter.h"
#include "sprites/SpriteExt.h"
#include "sprites/SpriteWorld.h"
#include "world/Layer.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace Ovra {
class Mask;
class ModifierBlink;
class Random;
} // namespace Ovra

namespace Cuv {

class Character;
class Desk;
class Event;
class Grid;
class Area;
class Hints;
class LevelEvent;
class LevelTaskSystem;
class LevelTriggers;
class Object;
class Station;
class Target;
class TaskSystem;
class TriggerSystem;
class View;
// What the game level answers for the layers below it (see the block at getShift).
class CustomerGroup;
class iProductCatalog;
class iRestaurant;
class iShift;
class iShiftStatistics;

// A level is what its sprites see as SpriteLevel (sprites/SpriteWorld.h): its members of the
// same names below answer that interface, so the sprites beneath the level core reach it
// without including this header.
class Level : public Ovra::Sprite, public Ovra::iInputListener, public SpriteLevel
{
public:
    using _Factory = Ovra::NodeFactory<Level>;

    // At (0, 0) without image; takes a snapshot of the resource manager's names, unloads the
    // current level, becomes current and sets the Lua global "level" to its table.
    Level();
    // Never runs while the level is current (currentLevel holds it); touches no global.
    ~Level() override;

    // The frame: the task system's animations, the highlight blink, then, while the level
    // adds time, the clock (scaled by the level's speed, only with a current player) and the
    // event. The children are ticked by the node tree, not here.
    void tick(int elapsedMs) override;

    // The description: the level file's own keyword, the sprite's keys, the five pointer and
    // trigger callbacks (a text is evaluated as a Lua expression), "layoutId", the view
    // centred on (0, 0) and a hint holder when there is none.
    void setup(const Ovra::LuaVar& desc) override;
    // Runs a level or event script (not remembered for reruns), then its animation companion:
    // the path less its extension plus "_animations.lua", with the first "/levels/" (else
    // "/events/") turned into "/animations/"; only when an archive holds it.
    static void runLevelScript(const Ovra::utf8string& path);
    // Every value of the table through add; the results are dropped.
    virtual void createObjects(const Ovra::LuaVar& descriptions);
    // One object from its description: a named slot picks among its "objects" variants by the
    // player's upgrade choice and may hide the object ("createItem", "defaultShow",
    // "showExceptions"); then the appearance "choice", "onCreate", the game layer, "onLink"
    // and the level's "onObjectCreated". Null when nothing (or no extended sprite) is made.
    virtual Ovra::SmartPtr<SpriteExt> add(const Ovra::LuaVar& desc);
    // Folds the owned shop items of the player's room (global "shopDesc") into the value
    // tables of the level, the hero or the named sprites: factors multiply, summands add.
    void applyShopUpgrades();
    // A keyword that turns the show rule of object descriptions around; no duplicate check.
    void addShowObjectKeyword(const Ovra::utf8string& keyword) { m_showObjectKeywords.pushBack(keyword); }

    // ----- Pointer ----------------------------------------------------------------------
    // The input handler reaches the level through the node tree, which asks each node.
    bool isInputListener() const override { return true; }
    // Running tasks, then the event, then the level's script, then the object's own script;
    // nothing is handled while the game layer is hidden.
    bool onMouseMoved(const Ovra::MouseMessageData* mouse) override;
    bool onMouseLeftDown(const Ovra::MouseMessageData* mouse) override;
    bool onMouseLeftUp(const Ovra::MouseMessageData* mouse) override;
    bool onMouseRightDown(const Ovra::MouseMessageData* mouse) override;
    // The object under the pointer: the first a running task names, else the topmost
    // clickable object hit; none while input is disabled.
    virtual void updateMouseOver(float x, float y);
    // The topmost clickable object of the visible game layer under the point, whether or not
    // input is enabled; null when none is hit.
    SpriteExt* findClickableObjectAt(float x, float y) const;
    // The left-button release: tasks, then the event, the level's script and the object's.
    virtual bool handleObjectClick(const Ovra::MouseMessageData* mouse);
    // "nextLevel" goes to the current scene's command handling; answers false.
    virtual bool handleTrigger(const Ovra::utf8string& name, const Ovra::LuaVar& data);
    // Clears the selection, with the selected state off and its objects clickable again.
    void cancelSelectedObject();
    // The level core holds objects by their sprite; these typed readers, like the others below
    // that name a class of a higher layer, are templates the caller instantiates where the
    // class is known. A held sprite that is no T reads as null.
    template <typename T = Object> T* getMouseOverObject() const
    {
        return dynamic_cast<T*>(m_mouseOverObject.get());
    }
    template <typename T = Object> T* getMouseDownObject() const
    {
        return dynamic_cast<T*>(m_mouseDownObject.get());
    }
    SpriteExt* getSpriteUnderMouse() const { return m_spriteUnderMouse.get(); }
    // The level table's "resourceSection" (empty when absent), and that plus "_icons".
    Ovra::utf8string resourceSection() const;
    Ovra::utf8string iconSection() const;

    // The layer that holds the level's objects; sprites keep their depth order inside it.
    const Ovra::SmartPtr<SpriteExt>& getGameLayer() const override { return m_gameLayer; }
    void setGameLayer(const Ovra::SmartPtr<SpriteExt>& layer) { m_gameLayer = layer; }
    // The layer over the game layer that the view never scrolls: the HUD, and the overheads of
    // sprites that name no parent for them.
    const Ovra::SmartPtr<SpriteExt>& getGuiLayer() const override { return m_guiLayer; }
    void setGuiLayer(const Ovra::SmartPtr<SpriteExt>& layer) { m_guiLayer = layer; }

    // The first extended sprite of that name below the game layer; null without a game layer.
    SpriteExt* getSpriteExt(const Ovra::utf8string& name) const;
    // The same search for the other classes; findByName is the object search queues use.
    // Templates: the classes belong to higher layers, whose files instantiate them.
    template <typename T = Object> T* getObject(const Ovra::utf8string& name) const
    {
        return findFirstByName<T>(m_gameLayer.get(), name);
    }
    template <typename T = Object> T* findByName(const Ovra::utf8string& name) const
    {
        return getObject<T>(name);
    }
    template <typename T = Station> T* getStation(const Ovra::utf8string& name) const
    {
        return getObject<T>(name);
    }
    template <typename T = Character> T* getCharacter(const Ovra::utf8string& name) const
    {
        return getObject<T>(name);
    }
    template <typename T = Desk> T* getDesk(const Ovra::utf8string& name) const { return getObject<T>(name); }
    // The first direct child of the game layer that is a desk whose queue holds the character
    // in one of its spots; deeper desks are not looked at.
    template <typename T = Desk> T* findDeskFor(const Character* character) const;
    // Every character (object) below the game layer, into the emptied vector; answers how many.
    template <typename T = Character> int collectCharacters(Ovra::OvVector<T*>& out) const
    {
        out.clear();
        return m_gameLayer ? collectOfClass(m_gameLayer.get(), out) : 0;
    }
    template <typename T = Object> int collectObjects(Ovra::OvVector<T*>& out) const
    {
        out.clear();
        return m_gameLayer ? collectOfClass(m_gameLayer.get(), out) : 0;
    }
    // A new array of the game layer's own children whose Lua field "className" is the text
    // (Lua equality), in child order; obsolete children count, grandchildren are not looked at.
    Ovra::LuaVar getSpritesByExactType(const Ovra::utf8string& className) const;

    // Whether a route leads from the start's world position to the goal's, rounded to whole
    // pixels; a throw-away path and finder search the walk grid each call.
    bool canWalkFromTo(const Target& from, const Target& to);
    // From the level script's "validPosition" when it has a true value there; else true.
    bool canWalkTo(const Target& to);
    // Up to 1000 random pixels of the mask (x drawn before y), the first one set; false when
    // none hits, and at once, drawing nothing, for a mask without width or height.
    static bool findPointInMask(const Ovra::Mask& mask, Ovra::Random& random, Ovra::PointF& out);
    // The same on the resource manager's mask of that name with the shared generator: a new
    // table {x, y}, or nil.
    static Ovra::LuaVar getPointInMask(const Ovra::utf8string& name);
    // The first node below the root (the root itself is not tested) with that name and of
    // class T, depth first in drawing order; obsolete nodes are passed over with their
    // subtrees, and a node of another class hides none of its children.
    template <typename T> static T* findFirstByName(Ovra::GameNode* root, const Ovra::utf8string& name);

    // A new task system (T, the actors' TaskSystem) replaces the level's; the Lua global
    // "taskSystem" becomes its table. The readers cast statically: TaskSystem is the one
    // LevelTaskSystem there is, as Event is the one LevelEvent.
    template <typename T = TaskSystem> Ovra::SmartPtr<T> createTaskSystem()
    {
        const Ovra::SmartPtr<T> made(new T());
        setTaskSystem(made);
        return made;
    }
    template <typename T = TaskSystem> T* getTaskSystem() const
    {
        return static_cast<T*>(m_taskSystem.get());
    }
    // The player's character; the Lua global "hero" follows it (nil for none).
    template <typename T = Character> T* getHero() const { return dynamic_cast<T*>(m_hero.get()); }
    void setHero(const Ovra::SmartPtr<SpriteExt>& hero);
    // The current level's task system and hero; null without a current level.
    template <typename T = TaskSystem> static T* getCurrentTaskSystem()
    {
        return currentLevelOrNull() ? currentLevelOrNull()->getTaskSystem<T>() : nullptr;
    }
    template <typename T = Character> static T* getCurrentHero()
    {
        return currentLevelOrNull() ? currentLevelOrNull()->getHero<T>() : nullptr;
    }

    // The event of the running shift, whose table gets the level's announcements after the
    // level's own; none outside events. E is the game level's Event.
    template <typename E = Event> std::shared_ptr<E> getCurrentEvent() const
    {
        return std::static_pointer_cast<E>(m_currentEvent);
    }
    void setCurrentEvent(const std::shared_ptr<LevelEvent>& event) { m_currentEvent = event; }
    // The object the player picked; the level's mouse dispatch fills it in.
    template <typename T = Object> T* getSelectedObject() const
    {
        return dynamic_cast<T*>(m_selectedObject.get());
    }
    // Anything but an object (a pointer target) clears the selection.
    void setSelectedObject(SpriteExt* object);
    // Tells a selected object's controller it is no longer selected, and clears the selection.
    void resetSelectedObject();
    // The object the player drags; objects hear of it on hover and drag updates.
    template <typename T = Object> T* getDraggedObject() const
    {
        return dynamic_cast<T*>(m_draggedObject.get());
    }
    // Anything but an object (a pointer target) ends the drag.
    void setDraggedObject(SpriteExt* object);
    // The shared pulse of selected objects and of those the hero is about to work at: an
    // endless blink from 0 to 0.6862745 in 300 ms and back, advanced by the level's tick.
    Ovra::ModifierBlink* getHighlightBlink() const { return m_highlightBlink.get(); }
    // The hint holder of the shown hints; null until the level has one.
    Hints* getHints() const { return m_hints.get(); }
    void setHints(const Ovra::SmartPtr<Hints>& hints);
    // The walk grid; null until the level has one. A new grid replaces the old one, whose
    // claims are then left alone.
    Grid* getGrid() const { return m_grid.get(); }
    void setGrid(const Ovra::SmartPtr<Grid>& grid);
    // The layer the grid hangs under; setting it attaches an existing grid there.
    Layer* getGridLayer() const { return m_gridLayer.get(); }
    virtual void setGridLayer(const Ovra::SmartPtr<Layer>& layer);
    // Marks the grid obsolete and lets it go.
    virtual void removeGrid();
    // The old grid goes first, so a description that makes no grid leaves none; the new one
    // hangs under the grid layer and its cells learn their areas.
    virtual Ovra::SmartPtr<Grid> createGrid(const Ovra::LuaVar& description);
    // Adds the grid under the grid layer, when both exist.
    void attachGrid();
    // A new endless highlight pulse replaces the old one (which is in no animation tree: the
    // level's tick is what advances it).
    const std::shared_ptr<Ovra::ModifierBlink>& createHighlightBlink();

    // Story mode lasts while the counter is above 0.
    int getStoryCounter() const { return m_storyCounter; }
    bool inStoryMode() const override { return m_storyCounter > 0; }

    // The value named key for the sprite (which may be null): the base from the sprite's or
    // the level's "values" (else the default), times the factors, plus the summands, each entry
    // read through the level script's "getDifficultyValue". Nothing is cached or created.
    float calcValue(const Ovra::utf8string& key, float defaultValue, SpriteExt* sprite) override;
    // calcValue truncated toward zero (and held within int).
    int calcValueI(const Ovra::utf8string& key, int defaultValue, SpriteExt* sprite) override;
    virtual int calcValueI(const Ovra::utf8string& key, SpriteExt* sprite);
    // The highest a speech balloon of the room may reach, in screen units: below the HUD
    // strip (the global "hudStripHeight"), and in story mode below the story's top bar too
    // ("storyBarsTopHeight"); 0 when the scripts give neither.
    virtual float getBalloonTopLimit() const;
    // How bright sprites are drawn during story mode; fully bright in the plain level.
    virtual float getStoryFadeAlpha();
    float getActiveStoryFadeAlpha() override;
    // The sound a level animation plays at the start of each cycle; none by default.
    Ovra::utf8string getAnimationSound(const Ovra::utf8string& animation) override;
    // The pause in ms between cycles of an animation; none by default.
    int getAnimationHoldCycleDuration(const Ovra::utf8string& animation) override;
    // Whether an animation runs while the level is in story mode; yes by default.
    bool shouldPlayInStoryMode(const Ovra::utf8string& animation) override;

    // Whether any section of the resource index holds the name. Otherwise, with allowSection,
    // "name:section" is split at its first colon and answers whether that section holds the
    // name ("name:" asks every section).
    bool hasResource(const Ovra::utf8string& name, bool allowSection) const override;
    // Whether any section holds a name that continues the prefix with "_", as the names the
    // image search composes from parts do; lets that search skip a whole branch of them. A
    // level that answers hasResource for more names answers this for them too.
    bool hasResourceContinuing(const Ovra::utf8string& prefix) const override;
    // The image names composed from animation parts (SpriteLevel::ComposedName), by section
    // and part list, with the order the search left the parts in. Forgotten whenever the
    // index grows.
    const ComposedName* findComposedName(const std::string& key) const override;
    void rememberComposedName(const std::string& key, const ComposedName& composed) override;
    // Names entered from a resource called name + "=layer" (an image drawn over another).
    bool isLayeredResource(const Ovra::utf8string& name) const override;
    // The full resource name of such a name; empty for any other name.
    Ovra::utf8string getLayeredResourceName(const Ovra::utf8string& name) const override;

    // Lets the current level go: onUnload, marked obsolete, then no longer current. Nothing
    // without a current level.
    static void unloadCurrentLevel();
    // Hook run when the level stops being current; empty.
    virtual void onUnload();

    // Layers, by index; each one's tag is its index.
    const Ovra::OvVector<Ovra::SmartPtr<Layer>>& getLayers() const { return m_layers; }
    // Marks every layer obsolete and lets the layers and the named layers go.
    virtual void removeLayers();
    // Replaces the layers by count new ones (createLayer), added as children in index order.
    virtual void createLayers(int count);
    // A plain layer; subclasses choose by index.
    virtual Ovra::SmartPtr<Layer> createLayer(int index);
    // The named layers, chosen among the layers by the subclass. Setting the system layer
    // attaches the trigger system to it.
    virtual void setDragLayer(const Ovra::SmartPtr<Layer>& layer) { m_dragLayer = layer; }
    virtual void setFloaterLayer(const Ovra::SmartPtr<Layer>& layer) { m_floaterLayer = layer; }
    virtual void setSystemLayer(const Ovra::SmartPtr<Layer>& layer);
    virtual void setBalloonLayer(const Ovra::SmartPtr<Layer>& layer) { m_balloonLayer = layer; }
    virtual void setTopLayer(const Ovra::SmartPtr<Layer>& layer) { m_topLayer = layer; }
    Layer* getDragLayer() const { return m_dragLayer.get(); }
    Layer* getFloaterLayer() const { return m_floaterLayer.get(); }
    Layer* getSystemLayer() const { return m_systemLayer.get(); }
    Layer* getBalloonLayer() const { return m_balloonLayer.get(); }
    Layer* getTopLayer() const { return m_topLayer.get(); }

    // Clears every grid cell's area id (-1), marks every area obsolete and forgets them;
    // answers true.
    virtual bool removeAreas();
    // An area from each value of the table, then the grid handed to them all.
    virtual void createAreas(const Ovra::LuaVar& descriptions);
    // Every area writes its id into the grid cells it covers; nothing without a grid.
    void assignGridToAreas();
    // The area the description makes, filed under its id (replacing one of the same id); null
    // and nothing filed when the description makes no area.
    virtual Ovra::SmartPtr<Area> createArea(const Ovra::LuaVar& description);
    Area* getArea(int areaId) const;
    // The first area, in the map's iteration order, whose node name is the name; null for none.
    Area* getAreaByName(const Ovra::utf8string& name) const;
    // The area at that place of the map's iteration order; null outside it.
    Area* getAreaByIndex(int index) const;
    int getAreaCount() const { return static_cast<int>(m_areas.size()); }
    // The camera the description makes (null when it makes none); it joins no layer here.
    virtual Ovra::SmartPtr<View> createView(const Ovra::LuaVar& description);
    View* getView() const { return m_view.get(); }
    // The event the description makes, or none; the Lua global "event" follows it.
    template <typename E = Event> std::shared_ptr<E> createEvent(const Ovra::LuaVar& description)
    {
        return std::static_pointer_cast<E>(makeEvent(description));
    }
    // The trigger system the description makes (null when none), attached to the system layer.
    template <typename T = TriggerSystem>
    Ovra::SmartPtr<T> createTriggerSystem(const Ovra::LuaVar& description)
    {
        return Ovra::SmartPtr<T>(static_cast<T*>(makeTriggerSystem(description).get()));
    }
    LevelTriggers* getTriggerSystem() const { return m_triggerSystem.get(); }
    // Adds the trigger system under the system layer, when both exist.
    virtual void attachTriggerSystem();
    // Replaces the HUD by the one the description makes, added under the GUI layer.
    virtual Ovra::SmartPtr<Ovra::Sprite> createHud(const Ovra::LuaVar& description);
    Ovra::Sprite* getHud() const { return m_hud.get(); }
    // Adds the sprite under the game layer and places its children; nothing without one.
    virtual Ovra::SmartPtr<SpriteExt> addToGameLayer(const Ovra::SmartPtr<SpriteExt>& sprite);

    // Whether an object is being dragged.
    virtual bool isDragging() const;
    // Running while not in story mode. Pausing does not stop it: code that means "running
    // and not paused" also tests getPauseCounter() <= 0.
    virtual bool isRunning() const;
    // Whether the clock and the event advance: while running.
    virtual bool needsToAddLevelTime() const;
    // The hero walked that far in one frame; nothing in the plain level.
    virtual void addHeroWalkDistance(float distance);
    // Input goes to the level while it is not paused.
    virtual bool isInputEnabled() const;
    // Adds to the score; showNow shows it at once instead of when its floater arrives.
    virtual void addScore(int amount, bool showNow);
    // A score floater carrying the amount has arrived.
    virtual void addDisplayedScore(int amount);
    // Story mode nests; endStory never takes the counter below 0. The flags are the
    // subclass's.
    virtual void startStory(bool flag1, bool flag2);
    virtual void endStory(bool flag);
    // A click on a message balloon; not handled here.
    virtual bool onMessageClick(const Ovra::utf8string& text1, const Ovra::utf8string& text2, Object* object);
    // Runs every scripted animation to its end at once.
    virtual void finishTaskAnimations();
    // Told of each pause change; nothing here.
    virtual void onPausedChanged(bool paused);
    // Whether the music follows the level's choice now; always here.
    virtual bool isLevelActive() const;
    // Pointer defaults the level script's callbacks fall back to: not handled.
    virtual bool onMouseDown(Object* object);
    virtual bool onMouseUp(Object* object);
    virtual bool onClick(Object* object);
    virtual bool onObjectDrop(Object* dropped, Object* target);

    // Pauses nest; the level is suspended while the counter is above 0. decPaused has no
    // lower bound: one too many leaves the counter negative, and the next incPaused pauses
    // all the same.
    void incPaused();
    void decPaused();
    int getPauseCounter() const { return m_pauseCounter; }

    // The level clock in ms and the length of the shift.
    float getElapsedTime() const { return m_elapsedTime; }
    int getLevelDuration() const { return m_levelDuration; }
    // "closeDelay" plus the fire time of the last trigger, at least 1 ms.
    void computeLevelDuration();
    bool isTimerActive() const { return m_timerActive; }
    void setTimerActive(bool active) { m_timerActive = active; }
    bool getAllowSkipStory() const { return m_allowSkipStory; }
    void setAllowSkipStory(bool allow) { m_allowSkipStory = allow; }
    bool getIsGamePlayLevel() const { return m_isGamePlayLevel; }
    void setIsGamePlayLevel(bool gamePlay) { m_isGamePlayLevel = gamePlay; }
    const DisplayedCounter& getScore() const { return m_score; }
    // The level's extent in level coordinates; the view keeps its centre inside it.
    const Ovra::RectF& getExtent() const { return m_extent; }
    void setExtent(const Ovra::RectF& extent) { m_extent = extent; }
    const Ovra::utf8string& getLayoutId() const { return m_layoutId; }
    const Ovra::OvVector<Ovra::utf8string>& getShowObjectKeywords() const { return m_showObjectKeywords; }

    // The music: chosen from the streams that exist by mood and room, started with the fade
    // times of the Lua globals "musicFadeOut_", "musicFadeIn_" and "musicFadeDelay_" followed
    // by "quick" or "slow". Only re-chosen when the music or the mood changed.
    void playMusic();
    // Fades the music out (1000 ms), or chooses and starts it again.
    void pauseMusic(bool paused);
    // A text sets the mood; a table sets music ("music" or [1]), mood ("mood" or [2]) and
    // quick fading ("quickFade", or the first boolean of [2] and [3]). Nothing starts here.
    void setMusicAndMood(const Ovra::LuaVar& value);
    void setMusicMood(const Ovra::utf8string& mood) { m_musicMood = mood; }
    const Ovra::utf8string& getMusic() const { return m_music; }
    void setMusic(const Ovra::utf8string& music) { m_music = music; }
    const Ovra::utf8string& getMusicMood() const { return m_musicMood; }
    bool getQuickFade() const { return m_quickFade; }
    void setQuickFade(bool quick) { m_quickFade = quick; }
    const Ovra::utf8string& getPlayingMusic() const { return m_playingMusic; }
    // Fades the active music to {volume or [1]} over {duration or [2]} ms (0 and 1000 when
    // missing); nothing without sound or music.
    static void fadeMusic(const Ovra::LuaVar& value);

    // Every node of class T below the root, appended in depth-first pre-order (obsolete
    // subtrees skipped); answers the vector's size.
    template <typename T> static int collectOfClass(Ovra::GameNode* root, Ovra::OvVector<T*>& out);
    // The first node of class T below the root, in the same walk; null for none.
    template <typename T> static T* findFirstOfClass(Ovra::GameNode* root);
    // Every extended sprite below the root whose Lua field "upgradeGroup" is the group text.
    static int collectUpgradeGroup(Ovra::GameNode* root, Ovra::OvVector<SpriteExt*>& out,
                                   const Ovra::utf8string& group);
    static bool isInUpgradeGroup(Ovra::GameNode* node, const Ovra::utf8string& group);
    // The one walk of the searches: the children of root, each before its own children,
    // obsolete subtrees skipped, until visit answers true. Answers whether it stopped early.
    template <typename F> static bool walkBelow(Ovra::GameNode* root, const F& visit);

    // ----- The game level, as the layers below it reach it -----------------------------------
    // Objects, characters, the kitchen and the customers sit below the game level (CuvLevel)
    // and reach it only through these: it answers itself as the shift, its counters, the
    // restaurant and the product catalog. A plain level has no shift, keeps no counters,
    // runs no restaurant and makes no products: it answers null, and shows no floaters.
    virtual iShift* getShift() { return nullptr; }
    virtual iShiftStatistics* getShiftStatistics() { return nullptr; }
    virtual const iRestaurant* getRestaurant() const { return nullptr; }
    virtual const iProductCatalog* getProductCatalog() const { return nullptr; }
    // The floater that carries a score to the HUD, from (x, y) after delay ms.
    virtual void showScoreFloater(int /*amount*/, float /*x*/, float /*y*/, bool /*immediate*/, int /*delay*/)
    {}
    // A group ran out of patience and leaves angry.
    virtual void onAngryCustomerLeaves(CustomerGroup* /*group*/) {}

    // "Level" on "Sprite", with its script interface (Level_lua.cpp).
    static void registerLuaClass(Ovra::LuaState* state);
    // Fills the class table, its "__getters" and its "__setters".
    static void bindLuaMembers(Ovra::LuaVar& cls);
    // The script methods "calcValue" and "calcValueI": a value name, or a table holding the
    // name, the default and the sprite at 1, 2 and 3.
    static void bindValueMethods(Ovra::LuaVar& cls);

protected:
    // Files a resource of the section in the index; a name ending in "=layer" is filed
    // without the suffix and remembered as layered.
    void addToResourceIndex(const Ovra::utf8string& section, const Ovra::utf8string& name);
    // Replaces the task system and points the Lua global "taskSystem" at it (nil for none).
    void setTaskSystem(const Ovra::SmartPtr<LevelTaskSystem>& taskSystem);
    // What createEvent and createTriggerSystem make, by the level core's view of them.
    virtual std::shared_ptr<LevelEvent> makeEvent(const Ovra::LuaVar& description);
    virtual Ovra::SmartPtr<LevelTriggers> makeTriggerSystem(const Ovra::LuaVar& description);
    // currentLevel, for the static readers above (declared after the class).
    static Level* currentLevelOrNull();

    int m_storyCounter = 0;
    Ovra::SmartPtr<SpriteExt> m_guiLayer;
    // The level's own part of the node and script state, in the order it is released.
    Ovra::OvVector<Ovra::SmartPtr<Layer>> m_layers;
    std::unordered_map<int, Ovra::SmartPtr<Area>> m_areas;
    Ovra::SmartPtr<LevelTriggers> m_triggerSystem;
    Ovra::SmartPtr<Ovra::Sprite> m_hud;
    Ovra::SmartPtr<View> m_view;
    Ovra::RectF m_extent{0, 0, 0, 0};
    DisplayedCounter m_score;
    Ovra::utf8string m_layoutId;
    Ovra::SmartPtr<Layer> m_gridLayer;
    Ovra::SmartPtr<Layer> m_dragLayer;
    Ovra::SmartPtr<Layer> m_floaterLayer;
    Ovra::SmartPtr<Layer> m_systemLayer;
    Ovra::SmartPtr<Layer> m_balloonLayer;
    Ovra::SmartPtr<Layer> m_topLayer;
    Ovra::OvVector<Ovra::utf8string> m_showObjectKeywords;
    float m_elapsedTime = 0;
    int m_levelDuration = 0;
    bool m_timerActive = true;
    bool m_allowSkipStory = true;
    bool m_isGamePlayLevel = true;
    int m_pauseCounter = 0;
    Ovra::utf8string m_music = "GAME";
    Ovra::utf8string m_musicMood;
    bool m_quickFade = false;
    Ovra::utf8string m_playingMusic;
    Ovra::utf8string m_playingMood;

    // Hover changes: none within one controller; leave and enter through the controllers.
    void setMouseOverObject(SpriteExt* object);

private:
    Ovra::SmartPtr<SpriteExt> m_gameLayer;
    Ovra::SmartPtr<LevelTaskSystem> m_taskSystem;
    Ovra::SmartPtr<SpriteExt> m_hero;
    std::shared_ptr<LevelEvent> m_currentEvent;
    // Objects, by their sprite: each one is a pointer target (an object) or null.
    Ovra::SmartPtr<SpriteExt> m_selectedObject;
    Ovra::SmartPtr<SpriteExt> m_draggedObject;
    std::shared_ptr<Ovra::ModifierBlink> m_highlightBlink;
    Ovra::SmartPtr<Hints> m_hints;
    Ovra::SmartPtr<Grid> m_grid;
    std::unordered_map<Ovra::utf8string, std::unordered_set<Ovra::utf8string>> m_resourcesBySection;
    std::unordered_map<Ovra::utf8string, Ovra::utf8string> m_layeredResources;
    // Every indexed name cut before each of its "_": the prefixes some name continues.
    std::unordered_set<std::string> m_continuedPrefixes;
    std::unordered_map<std::string, ComposedName> m_composedNames;
    Ovra::SmartPtr<SpriteExt> m_spriteUnderMouse;
    Ovra::SmartPtr<SpriteExt> m_mouseOverObject;
    Ovra::SmartPtr<SpriteExt> m_mouseDownObject;

    void updateSpriteUnderMouse(float x, float y);
    // updateMouseOver and the sprite under the pointer at the input handler's last position.
    void refreshPointer();
};

template <typename F> bool Level::walkBelow(Ovra::GameNode* root, const F& visit)
{
    if (!root)
        return false;
    for (Ovra::GameNode* child = root->getFirstChild(); child; child = child->getSibling()) {
        if (child->isObsolete())
            continue;
        if (visit(child) || walkBelow(child, visit))
            return true;
    }
    return false;
}

template <typename T> T* Level::findFirstByName(Ovra::GameNode* root, const Ovra::utf8string& name)
{
    T* found = nullptr;
    walkBelow(root, [&](Ovra::GameNode* node) {
        if (node->getName() == name)
            found = dynamic_cast<T*>(node);
        return found != nullptr;
    });
    return found;
}

template <typename T> T* Level::findFirstOfClass(Ovra::GameNode* root)
{
    T* found = nullptr;
    walkBelow(root, [&](Ovra::GameNode* node) { return (found = dynamic_cast<T*>(node)) != nullptr; });
    return found;
}

template <typename T> T* Level::findDeskFor(const Character* character) const
{
    if (!m_gameLayer)
        return nullptr;
    for (Ovra::GameNode* child = m_gameLayer->getFirstChild(); child; child = child->getSibling()) {
        T* desk = dynamic_cast<T*>(child);
        auto* queue = desk ? desk->getQueue() : nullptr;
        if (queue && queue->holdsCharacter(character))
            return desk;
    }
    return nullptr;
}

template <typename T> int Level::collectOfClass(Ovra::GameNode* root, Ovra::OvVector<T*>& out)
{
    walkBelow(root, [&](Ovra::GameNode* node) {
        if (T* match = dynamic_cast<T*>(node))
            out.pushBack(match);
        return false;
    });
    return out.size();
}

// The SpriteExt a Lua value carries (a table's "__cpp" or the pointer itself). False, out
// unchanged, for a value carrying no pointer (a destroyed object's text included); true with
// null for a null pointer; false with null for an object of another class.
bool toSpriteExt(const Ovra::LuaVar& value, SpriteExt*& out);

// The level being played; null between levels.
extern Ovra::SmartPtr<Level> currentLevel;

} // namespace Cuv
