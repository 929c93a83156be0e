// Test helpers for modifiers: a modifier that runs for a set time and records its steps, and
// a fixture that steps a tree with a fixed frame time (update, then the tree's purge), with
// the modifier classes and their factories registered in Lua.
#pragma once

#include "lua/ObjectFactory.h"
#include "modifiers/AnimTree.h"
#include "modifiers/Modifier.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/ScopedHeadlessPlatform.h"

#include <memory>
#include <string>
#include <vector>

namespace Ovra::Testing {

// Runs for duration ms (forever when negative), then finishes and hands on what is left.
// Every step it is given lands in a shared log as "name:dt".
struct TimedProbe : Modifier
{
    TimedProbe(const char* probeName, int ms, std::vector<std::string>* sharedLog)
        : duration(ms), log(sharedLog)
    {
        setName(probeName);
    }
    int update(int dt) override;
    void start() override;
    void finish() override;

    int duration;
    int elapsed = 0;
    int starts = 0;
    int finishes = 0;
    std::vector<std::string>* log;
};

std::shared_ptr<TimedProbe> makeProbe(const char* name, int ms, std::vector<std::string>* log);

class ModifierFixture : public ClassBridgeFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame: the tree's counter is raised, the tree updated with dt, then purged.
    // Answers what the update left over.
    int step(int dt);
    // Steps until the frame count is reached.
    void steps(int count, int dt);
    // The native modifier behind a Lua expression's value.
    Modifier* modifierAt(const char* expression);

    std::unique_ptr<ObjectFactory> m_factory;
    std::shared_ptr<AnimTree> m_tree;
    std::vector<std::string> m_log;
    ScopedHeadlessPlatform m_platform;
};

} // namespace Ovra::Testing
