// What the transitions ask of the program when the host leaves a part empty: the current
// resource manager's loader and unload pass (nothing without one), and the host's clock.
#include "screens/TransitionHost.h"

#include "testing/FakeClock.h"
#include "testing/ResourceManagerFixture.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

// Answers the fixture's manager as the current one; the archives stay the fixture's.
class CurrentManagerHost : public iResourceHost
{
public:
    CurrentManagerHost(iResourceHost* archives, ResourceManager* manager)
        : m_archives(archives), m_manager(manager), m_previous(resourceHost())
    {
        setResourceHost(this);
    }
    ~CurrentManagerHost() override { setResourceHost(m_previous); }
    const ArchiveManager* getResourceArchives() const override { return m_archives->getResourceArchives(); }
    ResourceManager* getCurrentResourceManager() const override { return m_manager; }

private:
    iResourceHost* m_archives;
    ResourceManager* m_manager;
    iResourceHost* m_previous;
};

class TransitionHostTest : public Testing::ResourceManagerFixture
{
protected:
    void TearDown() override
    {
        transitionHost() = TransitionHost();
        ResourceManagerFixture::TearDown();
    }
};

TEST_F(TransitionHostTest, WithoutAResourceManagerNothingLoadsAndNothingUnloads)
{
    EXPECT_TRUE(transitionLoadingDone());
    transitionUnloadResources();
}

TEST_F(TransitionHostTest, TheCurrentResourceManagerAnswersAndUnloadsItsImages)
{
    CurrentManagerHost host(m_app.get(), m_manager.get());
    const std::shared_ptr<ResourceImage> image = addImage("title", "bg", "bg.png");
    ASSERT_TRUE(m_manager->ensureLoaded(image));
    EXPECT_TRUE(transitionLoadingDone()) << "a running worker with nothing queued";
    transitionUnloadResources();
    EXPECT_FALSE(image->hasData());
    // A stopped worker with nothing queued is done too: a fade through black waiting for it
    // ends; a queued section still to load keeps it waiting.
    m_manager->stop();
    EXPECT_TRUE(transitionLoadingDone());
    addImage("level", "bg2", "bg.png");
    m_manager->queueSection("level");
    EXPECT_FALSE(transitionLoadingDone());
}

TEST_F(TransitionHostTest, FilledPartsTakeOverAndSleepsGoToTheHostsClock)
{
    CurrentManagerHost host(m_app.get(), m_manager.get());
    int unloads = 0;
    transitionHost().isDoneLoading = [] { return false; };
    transitionHost().unloadResources = [&] { ++unloads; };
    const std::shared_ptr<ResourceImage> image = addImage("title", "bg", "bg.png");
    ASSERT_TRUE(m_manager->ensureLoaded(image));
    EXPECT_FALSE(transitionLoadingDone());
    transitionUnloadResources();
    EXPECT_EQ(unloads, 1);
    EXPECT_TRUE(image->hasData());
    Testing::FakeClock clock(0);
    transitionHost().clock = &clock;
    transitionSleep(10);
    EXPECT_EQ(clock.sleeps, std::vector<int64_t>{10});
}

} // namespace
} // namespace Ovra
