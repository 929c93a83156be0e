// Test doubles of the level for the game's tests: values and a resource index of their own,
// and the resource names asked for, in order.
#pragma once

#include "level/Level.h"

#include <map>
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

    void addResource(const char* section, const char* name) { addToResourceIndex(section, name); }
    void setStoryCounter(int counter) { m_storyCounter = counter; }

    std::map<std::string, float> values;
    SpriteExt* askedBy = nullptr;
    mutable std::vector<std::string> asked;
};

} // namespace Cuv::Testing
