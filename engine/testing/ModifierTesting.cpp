// Test helpers for modifiers.
#include "testing/ModifierTesting.h"

#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierFactories.h"
#include "modifiers/ModifierFraction.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierHost.h"
#include "scene/GameNode.h"

namespace Ovra::Testing {

// Provides a modifier that logs and counts what is done to it, and a fixture that drives a
// modifier tree frame by frame. Each update given to a probe goes into the shared log; the answer
// is -1 while it still runs, or the unused milliseconds once its duration is reached. SetUp builds
// the factories before the tree and publishes both, and TearDown withdraws them before releasing
// them.
int TimedProbe::update(int dt)
{
    log->push_back(getName().bytes() + ":" + std::to_string(dt));
    if (duration < 0)
        return -1;
    const int before = elapsed;
    elapsed += dt;
    if (elapsed < duration)
        return -1;
    finish();
    // Only the time up to the duration is used: with duration 100, 90 elapsed and dt 16, the probe
    // needs 10 and hands on 6.
    return dt - (duration - before);
}

void TimedProbe::start()
{
    ++starts;
    Modifier::start();
}

void TimedProbe::finish()
{
    ++finishes;
    Modifier::finish();
}

std::shared_ptr<TimedProbe> makeProbe(const char* name, int ms, std::vector<std::string>* log)
{
    return std::make_shared<TimedProbe>(name, ms, log);
}

void ModifierFixture::SetUp()
{
    ClassBridgeFixture::SetUp();
    GameNode::registerLuaClass(m_state.get());
    m_factory = std::make_unique<ObjectFactory>(m_state.get());
    m_factory->registerSharedFactory("Modifier", std::make_shared<ModifierFactory>());
    m_factory->registerSharedFactory("ModifierGroup", std::make_shared<SharedFactoryOf<ModifierGroup>>());
    m_factory->registerSharedFactory("ModifierDelay", std::make_shared<SharedFactoryOf<ModifierDelay>>());
    m_factory->registerSharedFactory("ModifierFraction",
                                     std::make_shared<SharedFactoryOf<ModifierFraction>>());
    m_factory->registerSharedFactory("ModifierAlpha", std::make_shared<SharedFactoryOf<ModifierAlpha>>());
    // The host gets a plain pointer while m_factory keeps ownership, so TearDown must null it
    // before the reset.
    modifierHost().objectFactory = m_factory.get();
    m_tree = std::make_shared<AnimTree>();
    connectAnimTree(m_tree);
    m_state->getGlobal("tree") = m_tree->getLuaObject();
}

void ModifierFixture::TearDown()
{
    // Needs the Lua state, so it runs before the base class's TearDown.
    m_state->getGlobal("tree").setNil();
    disconnectAnimTree(m_tree);
    modifierHost().objectFactory = nullptr;
    m_tree.reset();
    m_factory.reset();
    ClassBridgeFixture::TearDown();
}

int ModifierFixture::step(int dt)
{
    const int left = m_tree->updateChildren(dt, m_tree->nextFrame());
    // Purging waits until the update has returned; the answer is the update's leftover time.
    m_tree->purge();
    return left;
}

void ModifierFixture::steps(int count, int dt)
{
    for (int i = 0; i < count; ++i)
        step(dt);
}

Modifier* ModifierFixture::modifierAt(const char* expression)
{
    // Null when the object is not a Modifier. The caller gets no ownership, so something else must
    // keep the object alive.
    return dynamic_cast<Modifier*>(eval(expression).toCppObject());
}

} // namespace Ovra::Testing
