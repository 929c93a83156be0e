// CuvLevel: the game's level, one shift of the restaurant or a scripted scene between shifts.
// Its set-up builds the world in a fixed order from the level description and the current
// scene's HUD, fixes the day's target and expert scores, runs the script's initialisation
// hooks and opens the analytics record "level".
#pragma once

#include "core/OvVector.h"
#include "core/Rectangle.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"
#include "level/Level.h"
#include "level/world/GridNodeLock.h"
#include "lua/ObjectFactory.h"
#include "modifiers/ModifierBlink.h"

#include <memory>

namespace Ovra {
class ModifierAlpha;
class Sprite;
} // namespace Ovra

namespace Cuv {

class Area;
class Counter;
class Room;
class StationaryCharacter;
class Tray;

class CuvLevel : public Level
{
public:
    using _Factory = Ovra::NodeFactory<CuvLevel>;

    // The level base, then the members below with their starting values; the story fade is a
    // still fade from 1 to 1 on no node.
    CuvLevel();
    // The "quit" analytics first; the grid locks go before the grid, so their cells are
    // walkable again in the grid they were taken on.
    ~CuvLevel() override;

    // The whole initialisation from the level description, in its fixed order.
    void setup(const Ovra::LuaVar& desc) override;

    // Index 5 is the floater layer; every other index a plain layer.
    Ovra::SmartPtr<Layer> createLayer(int index) override;
    // The width widened to the longest "cells" row (in code points) and written back into the
    // description with the height; the "#" and "X" cells are then locked for the level's life.
    Ovra::SmartPtr<Grid> createGrid(const Ovra::LuaVar& description) override;
    // Every area hangs under the area layer; rooms get their blackouts there and start dimmed.
    void createAreas(const Ovra::LuaVar& descriptions) override;
    // Binds the HUD's tray ("TRAY" below the level, null when missing or no tray).
    Ovra::SmartPtr<Ovra::Sprite> createHud(const Ovra::LuaVar& description) override;

    // From the level table's "animationDescs"[animation]: its "sound"; its
    // "holdCycleDuration" points interpolated at a random place by the script's
    // "getInterpolatedValue", rounded half to even; false "shouldPlayInStoryMode" only stops it.
    Ovra::utf8string getAnimationSound(const Ovra::utf8string& animation) override;
    int getAnimationHoldCycleDuration(const Ovra::utf8string& animation) override;
    bool shouldPlayInStoryMode(const Ovra::utf8string& animation) override;

    // The staff. Without a cleaner the hero cleans; a cleaner whose table says "blockWork"
    // lets nobody clean; otherwise it cleans while its script's "isWorkActive" says so, and
    // the hero does the rest. The setters keep the Lua globals "cleaner" and "entertainer".
    Character* cleaner() const;
    void setCleaner(const Ovra::SmartPtr<StationaryCharacter>& cleaner);
    StationaryCharacter* entertainer() const { return m_entertainer.get(); }
    void setEntertainer(const Ovra::SmartPtr<StationaryCharacter>& entertainer);
    // The first counter below the game layer named as the current room's pay queue; a node of
    // that name that is no counter hides none of its children. Null without a current room.
    Counter* counter() const;
    // An area by id (a number, truncated), by name (a text) or as the area of the target any
    // other value makes; taken to be a room. Null when nothing matches.
    Room* getRoom(const Ovra::LuaVar& value) const;
    // The same search without the room check; scripts get whatever area it finds.
    Area* findArea(const Ovra::LuaVar& value) const;
    Room* getCurrentRoom() const { return m_currentRoom; }

    // New arrays for scripts: the customers below the game layer, depth first; their groups,
    // each once, in the order of its first customer; the level's product names.
    Ovra::LuaVar customers() const;
    Ovra::LuaVar customerGroups() const;
    Ovra::LuaVar possibleProducts() const;
    // The script's way to a score floater: {amount, x, y, immediate, delay}.
    void handleScore(const Ovra::LuaVar& args);
    // The floater that carries a score to the HUD; it comes with the score display.
    virtual void showScoreFloater(int amount, float x, float y, bool immediate, int delay);

    Tray* getTray() const { return m_tray.get(); }
    int getTargetScore() const { return m_targetScore; }
    int getExpertScore() const { return m_expertScore; }
    int getMaximumScore() const { return m_maximumScore; }
    void setMaximumScore(int score) { m_maximumScore = score; }
    const Ovra::RectF& getKitchenArea() const { return m_kitchenArea; }
    const Ovra::OvVector<GridNodeLock>& getGridLocks() const { return m_gridLocks; }
    const std::shared_ptr<Ovra::ModifierAlpha>& getStoryFade() const { return m_storyFade; }
    bool getExitAllCharactersRequested() const { return m_exitAllCharactersRequested; }
    void setExitAllCharactersRequested(bool requested) { m_exitAllCharactersRequested = requested; }
    bool getPlayEndLevelSound() const { return m_playEndLevelSound; }
    void setPlayEndLevelSound(bool play) { m_playEndLevelSound = play; }
    const Ovra::OvVector<Ovra::utf8string>& getProductNames() const { return m_productNames; }
    float getHeroWalkDistance() const { return m_heroWalkDistance; }

    // "CuvLevel" on "Level", with its script interface (CuvLevel_lua.cpp).
    static void registerLuaClass(Ovra::LuaState* state);

protected:
    // The steps of the initialisation that later parts of the game fill in: the story bars,
    // the score display and indicators, the tables' group sizes, the product names and the
    // end-of-level analytics. Each does nothing yet.
    virtual void createStoryBars() {}
    virtual void updateScoreDisplay() {}
    virtual void initScoreIndicators() {}
    virtual void updateTableGroupSize() {}
    virtual void initPossibleProducts() {}
    void sendEndLevelAnalytics(const Ovra::utf8string& reason);

    // The target and expert scores of the player's room and shift, through the level's
    // multipliers and adders; the maximum at least 1.1 times the expert score.
    void computeTargetScores(const Ovra::LuaVar& desc);
    // The script's initialisation hooks, in their order.
    void runInitializationHooks();
    // Opens the analytics record "level" and writes the level's identity into it.
    void openLevelRecord();

    Room* m_currentRoom = nullptr;
    Ovra::SmartPtr<Tray> m_tray;
    int m_targetScore = 0;
    int m_expertScore = 0;
    int m_maximumScore = 0;
    int m_shiftState = 0;
    int m_endLevelDelay = 1000;
    bool m_autoStartShift = true;
    bool m_isShiftClosed = false;
    bool m_addLevelTime = true;
    bool m_inputAlwaysEnabled = false;
    float m_eventCompletedTime = -1.0f;
    float m_heroWalkDistance = 0;
    Ovra::SmartPtr<StationaryCharacter> m_cleaner;
    Ovra::SmartPtr<StationaryCharacter> m_entertainer;
    std::shared_ptr<Ovra::ModifierVariableBlink> m_clockBlink;
    std::shared_ptr<Ovra::ModifierAlpha> m_storyFade;
    Ovra::OvVector<GridNodeLock> m_gridLocks;
    Ovra::RectF m_kitchenArea{0, 0, 0, 0};
    bool m_exitAllCharactersRequested = false;
    bool m_playEndLevelSound = true;
    Ovra::OvVector<Ovra::utf8string> m_productNames;
};

// The text with every bracketed part "[...]" taken out, by code point; an unclosed "[" takes
// the rest of the text with it. Product names compare this way.
Ovra::utf8string removeBracketedText(const Ovra::utf8string& text);

// A variable blink made with the blink's own parameters that blinks the sprite (one of its
// blinking sprites); stored in out and answered. Added to no tree: the owner advances it.
using BlinkRange = Ovra::ModifierVariableBlink::Range;
std::shared_ptr<Ovra::ModifierVariableBlink>
makeModifierVariableBlink(std::shared_ptr<Ovra::ModifierVariableBlink>& out, Ovra::Sprite* sprite,
                          float restAlpha, float blinkAlpha, BlinkRange toBlink, BlinkRange toRest,
                          BlinkRange blinkHold, BlinkRange restHold);

} // namespace Cuv
