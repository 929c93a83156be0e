// Test doubles of the level for the game's tests: values, animation sounds, holds and story
// answers, a resource index of their own, the resource names and prefixes asked for, in
// order, and the unloads and pause changes the level was told of.
#pragma once

#include "world/Level.h"
#include "world/LevelTriggers.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Cuv::Testing {

class TestLevel : public Level
{
public:
    // The named values; any other key answers the default.
    float calcValue(const Ovra::utf8string& key, float defaultValue, SpriteExt* sprite) override
    {
        askedBy = sprite;
        const auto it = values.find(key.bytes());
        return it == values.end() ? defaultValue : it->second;
    }
    // Records every reference asked for, then looks it up in the index.
    bool hasResource(const Ovra::utf8string& name, bool allowSection) const override
    {
        asked.push_back(name.bytes());
        return Level::hasResource(name, allowSection);
    }
    // The same for the prefixes asked about.
    bool hasResourceContinuing(const Ovra::utf8string& prefix) const override
    {
        askedPrefixes.push_back(prefix.bytes());
        return Level::hasResourceContinuing(prefix);
    }

    Ovra::utf8string getAnimationSound(const Ovra::utf8string& animation) override
    {
        const auto it = sounds.find(animation.bytes());
        return it == sounds.end() ? Ovra::utf8string() : Ovra::utf8string(it->second);
    }
    int getAnimationHoldCycleDuration(const Ovra::utf8string& animation) override
    {
        const auto it = holds.find(animation.bytes());
        return it == holds.end() ? 0 : it->second;
    }
    bool shouldPlayInStoryMode(const Ovra::utf8string& animation) override
    {
        return !stillInStory.contains(animation.bytes());
    }

    void onUnload() override { ++unloads; }
    void onPausedChanged(bool paused) override { pauseChanges.push_back(paused); }

    void addResource(const char* section, const char* name) { addToResourceIndex(section, name); }
    void setTriggerSystem(const Ovra::SmartPtr<LevelTriggers>& triggers) { m_triggerSystem = triggers; }
    void setStoryCounter(int counter) { m_storyCounter = counter; }
    using Level::setTaskSystem;

    std::map<std::string, float> values;
    // By animation name: the cycle sound, the hold between cycles, and whether the animation
    // stands still in story mode.
    std::map<std::string, std::string> sounds;
    std::map<std::string, int> holds;
    std::set<std::string> stillInStory;
    SpriteExt* askedBy = nullptr;
    mutable std::vector<std::string> asked;
    mutable std::vector<std::string> askedPrefixes;
    int unloads = 0;
    std::vector<bool> pauseChanges;
};

} // namespace Cuv::Testing
