// Level: the resource index lookups, the plain answers of the level base and its Lua class.
#include "level/Level.h"

#include "actors/Character.h"
#include "actors/TaskSystem.h"
#include "level/Event.h"
#include "level/world/Grid.h"
#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "objects/Object.h"
#include "objects/ObjectController.h"

#include <string>

namespace Cuv {

using Ovra::utf8string;

// Keeps the parts a running level owns and answers what sprites ask of it. Setting the task system
// or the hero also rewrites a Lua global, so scripts and C++ see the same object. Resource names
// enter through addToResourceIndex, which fills the section sets and the layered map that the
// lookups read. The static getters go through currentLevel and give null while it is empty.
Ovra::SmartPtr<Level> currentLevel;

namespace {

const std::string kLayerSuffix = "=layer";

} // namespace

Level::Level()
{
    setLuaClass("Level");
}

Level::~Level() = default;

void Level::setSelectedObject(Object* object)
{
    m_selectedObject = Ovra::SmartPtr<Object>(object);
}

void Level::resetSelectedObject()
{
    if (!m_selectedObject)
        return;
    // The local pointer keeps the object alive through the controller call, even if that call
    // changes m_selectedObject.
    const Ovra::SmartPtr<Object> selected = m_selectedObject;
    selected->getController()->setSelectedState(false);
    m_selectedObject = nullptr;
}

Ovra::SmartPtr<TaskSystem> Level::createTaskSystem()
{
    setTaskSystem(Ovra::SmartPtr<TaskSystem>(new TaskSystem()));
    return m_taskSystem;
}

void Level::setTaskSystem(const Ovra::SmartPtr<TaskSystem>& taskSystem)
{
    m_taskSystem = taskSystem;
    // Without a running interpreter the member still changes and the global is left as it was.
    if (Ovra::LuaState* state = Ovra::luaHost().luaState; state && state->interpreter())
        state->getGlobal("taskSystem") = taskSystem ? taskSystem->getLuaObject() : Ovra::LuaVar(state);
}

void Level::setGrid(const Ovra::SmartPtr<Grid>& grid)
{
    m_grid = grid;
}

Character* Level::getHero() const
{
    return m_hero.get();
}

void Level::setHero(const Ovra::SmartPtr<Character>& hero)
{
    m_hero = hero;
    if (Ovra::LuaState* state = Ovra::luaHost().luaState; state && state->interpreter())
        state->getGlobal("hero") = hero ? hero->getLuaObject() : Ovra::LuaVar(state);
}

TaskSystem* Level::getCurrentTaskSystem()
{
    return currentLevel ? currentLevel->getTaskSystem() : nullptr;
}

Character* Level::getCurrentHero()
{
    return currentLevel ? currentLevel->getHero() : nullptr;
}

SpriteExt* Level::getSpriteExt(const utf8string& name) const
{
    return findFirstByName<SpriteExt>(m_gameLayer.get(), name);
}

float Level::calcValue(const utf8string& /*key*/, float defaultValue, SpriteExt* /*sprite*/)
{
    return defaultValue;
}

float Level::getStoryFadeAlpha()
{
    return 1.0f;
}

float Level::getActiveStoryFadeAlpha()
{
    // Goes through the virtual getter, so a subclass that refines getStoryFadeAlpha changes this
    // answer too.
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

bool Level::hasResource(const utf8string& name, bool allowSection) const
{
    // The whole name is tried first, colon included, so a resource filed as "a:b" is found before
    // any split.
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
    // For "pot:" the section is empty and the call repeats with "pot". That base holds no colon,
    // so the recursion ends there.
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

void Level::addToResourceIndex(const utf8string& section, const utf8string& name)
{
    const std::string& bytes = name.bytes();
    std::unordered_set<utf8string>& names = m_resourcesBySection[section];
    // The size test must come first: the sizes are unsigned, and the subtraction would wrap for a
    // name shorter than the suffix. "pot=layer" has 9 bytes, so 9 - 6 = 3 are kept and "pot" is
    // filed.
    if (bytes.size() >= kLayerSuffix.size() &&
        bytes.compare(bytes.size() - kLayerSuffix.size(), kLayerSuffix.size(), kLayerSuffix) == 0) {
        const utf8string base(bytes.substr(0, bytes.size() - kLayerSuffix.size()));
        // The map has no section key; the same base filed from another section stores the same
        // full name again.
        m_layeredResources[base] = name;
        names.insert(base);
    } else {
        names.insert(name);
    }
}

void Level::registerLuaClass(Ovra::LuaState* state)
{
    // The parent class has to exist before Level is created on it; the test avoids registering
    // Sprite twice.
    if (!Ovra::hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    Ovra::createLuaClass("Level", state, "Sprite");
}

} // namespace Cuv
