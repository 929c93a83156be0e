// Level: the root node of one playable level and what the game's sprites read of it while it
// runs: its script table, its game layer, its story mode, its resource index and the answers
// its subclasses refine (values, animation sounds and holds, story fading), its task system
// and its hero. currentLevel is the one level being played.
#pragma once

#include "core/SmartPtr.h"
#include "core/utf8string.h"
#include "objects/SpriteExt.h"
#include "scene/Sprite.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace Cuv {

class Character;
class Event;
class Grid;
class Object;
class TaskSystem;

class Level : public Ovra::Sprite
{
public:
    // At (0, 0) without image, with an empty resource index and outside story mode.
    Level();
    ~Level() override;

    // The layer that holds the level's objects; sprites keep their depth order inside it.
    const Ovra::SmartPtr<SpriteExt>& getGameLayer() const { return m_gameLayer; }
    void setGameLayer(const Ovra::SmartPtr<SpriteExt>& layer) { m_gameLayer = layer; }
    // The layer over the game layer that the view never scrolls: the HUD, and the overheads of
    // sprites that name no parent for them.
    const Ovra::SmartPtr<SpriteExt>& getGuiLayer() const { return m_guiLayer; }
    void setGuiLayer(const Ovra::SmartPtr<SpriteExt>& layer) { m_guiLayer = layer; }

    // The first extended sprite of that name below the game layer; null without a game layer.
    SpriteExt* getSpriteExt(const Ovra::utf8string& name) const;
    // The first node below the root (the root itself is not tested) with that name and of
    // class T, depth first in drawing order; obsolete nodes are passed over with their
    // subtrees, and a node of another class hides none of its children.
    template <typename T> static T* findFirstByName(Ovra::GameNode* root, const Ovra::utf8string& name);

    // A new task system replaces the level's; the Lua global "taskSystem" becomes its table.
    Ovra::SmartPtr<TaskSystem> createTaskSystem();
    TaskSystem* getTaskSystem() const { return m_taskSystem.get(); }
    // The player's character; the Lua global "hero" follows it (nil for none).
    virtual Character* getHero() const;
    void setHero(const Ovra::SmartPtr<Character>& hero);
    // The current level's task system and hero; null without a current level.
    static TaskSystem* getCurrentTaskSystem();
    static Character* getCurrentHero();

    // The event of the running shift, whose table gets the level's announcements after the
    // level's own; none outside events.
    const std::shared_ptr<Event>& getCurrentEvent() const { return m_currentEvent; }
    void setCurrentEvent(const std::shared_ptr<Event>& event) { m_currentEvent = event; }
    // The object the player picked; the level's mouse dispatch fills it in.
    Object* getSelectedObject() const { return m_selectedObject.get(); }
    void setSelectedObject(Object* object);
    // Tells a selected object's controller it is no longer selected, and clears the selection.
    void resetSelectedObject();
    // The walk grid; null until the level has one. A new grid replaces the old one, whose
    // claims are then left alone.
    Grid* getGrid() const { return m_grid.get(); }
    void setGrid(const Ovra::SmartPtr<Grid>& grid);

    // Story mode lasts while the counter is above 0.
    int getStoryCounter() const { return m_storyCounter; }
    bool inStoryMode() const { return m_storyCounter > 0; }

    // The value named key for the sprite (which may be null); the plain level knows no values
    // and answers the default.
    virtual float calcValue(const Ovra::utf8string& key, float defaultValue, SpriteExt* sprite);
    // How bright sprites are drawn during story mode; fully bright in the plain level.
    virtual float getStoryFadeAlpha();
    virtual float getActiveStoryFadeAlpha();
    // The sound a level animation plays at the start of each cycle; none by default.
    virtual Ovra::utf8string getAnimationSound(const Ovra::utf8string& animation);
    // The pause in ms between cycles of an animation; none by default.
    virtual int getAnimationHoldCycleDuration(const Ovra::utf8string& animation);
    // Whether an animation runs while the level is in story mode; yes by default.
    virtual bool shouldPlayInStoryMode(const Ovra::utf8string& animation);

    // Whether any section of the resource index holds the name. Otherwise, with allowSection,
    // "name:section" is split at its first colon and answers whether that section holds the
    // name ("name:" asks every section).
    virtual bool hasResource(const Ovra::utf8string& name, bool allowSection) const;
    // Names entered from a resource called name + "=layer" (an image drawn over another).
    virtual bool isLayeredResource(const Ovra::utf8string& name) const;
    // The full resource name of such a name; empty for any other name.
    virtual Ovra::utf8string getLayeredResourceName(const Ovra::utf8string& name) const;

    // "Level" on "Sprite".
    static void registerLuaClass(Ovra::LuaState* state);

protected:
    // Files a resource of the section in the index; a name ending in "=layer" is filed
    // without the suffix and remembered as layered.
    void addToResourceIndex(const Ovra::utf8string& section, const Ovra::utf8string& name);
    // Replaces the task system and points the Lua global "taskSystem" at it (nil for none).
    void setTaskSystem(const Ovra::SmartPtr<TaskSystem>& taskSystem);

    int m_storyCounter = 0;
    Ovra::SmartPtr<SpriteExt> m_guiLayer;

private:
    Ovra::SmartPtr<SpriteExt> m_gameLayer;
    Ovra::SmartPtr<TaskSystem> m_taskSystem;
    Ovra::SmartPtr<Character> m_hero;
    std::shared_ptr<Event> m_currentEvent;
    Ovra::SmartPtr<Object> m_selectedObject;
    Ovra::SmartPtr<Grid> m_grid;
    std::unordered_map<Ovra::utf8string, std::unordered_set<Ovra::utf8string>> m_resourcesBySection;
    std::unordered_map<Ovra::utf8string, Ovra::utf8string> m_layeredResources;
};

template <typename T> T* Level::findFirstByName(Ovra::GameNode* root, const Ovra::utf8string& name)
{
    if (!root)
        return nullptr;
    for (Ovra::GameNode* child = root->getFirstChild(); child; child = child->getSibling()) {
        if (child->isObsolete())
            continue;
        if (child->getName() == name)
            if (T* found = dynamic_cast<T*>(child))
                return found;
        if (T* found = findFirstByName<T>(child, name))
            return found;
    }
    return nullptr;
}

// The level being played; null between levels.
extern Ovra::SmartPtr<Level> currentLevel;

} // namespace Cuv
