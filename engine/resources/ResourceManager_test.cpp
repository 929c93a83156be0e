// The resource manager: references, on-demand loading, typed getters, unloading, decoder
// sharing, the worker thread and the script functions.
#include "resources/ResourceManager.h"

#include "core/DebugLog.h"
#include "core/ScopedLock.h"
#include "render/Image.h"
#include "render/RecordingRenderer.h"
#include "resources/ImageLoader.h"
#include "resources/Mask.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceMask.h"
#include "resources/ResourceSection.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/ImageFixtures.h"
#include "testing/LuaTesting.h"
#include "testing/ResourceManagerFixture.h"

#include <gtest/gtest.h>

#include <png.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Ovra {
namespace {

using Ovra::Testing::encodePng;

class ResourceManagerTest : public Testing::ResourceManagerFixture
{};

TEST_F(ResourceManagerTest, ReferencesSplitAtTheFirstColon)
{
    auto menu = addImage("menu", "BG_MAIN", "bg.png");
    auto odd = addImage("menu:x", "BG_MAIN", "bg.png");
    auto game = addImage("game", "BG_GAME", "bg.png");
    struct Case
    {
        const char* reference;
        std::shared_ptr<ResourceImage> expected;
    };
    const Case cases[] = {
        {"BG_MAIN:menu", menu}, {"BG_MAIN:menu:x", odd}, {"BG_GAME:menu", nullptr},
        {"BG_GAME", game},      {"BG_GAME:game", game},  {"bg_game", nullptr},
        {"BG_MAIN:", nullptr},  {"NOTHING", nullptr},    {":menu", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_manager->findResource(c.reference), c.expected) << c.reference;
        EXPECT_EQ(m_manager->hasResource(c.reference), c.expected != nullptr) << c.reference;
    }
    // Unqualified, a name in two sections comes from one of them.
    const auto either = m_manager->findResource("BG_MAIN");
    EXPECT_TRUE(either == menu || either == odd);
    // Finding never loads.
    EXPECT_FALSE(menu->hasData());
    EXPECT_TRUE(m_manager->findSection("menu:x"));
    EXPECT_FALSE(m_manager->findSection("MENU"));
}

TEST_F(ResourceManagerTest, FailedLoadsGiveEmptyAndKeepTheirReason)
{
    auto missing = addImage("menu", "GONE", "gone.png");
    EXPECT_FALSE(m_manager->getImage("GONE"));
    EXPECT_FALSE(m_manager->getImage("GONE"));
    EXPECT_TRUE(m_manager->hasResource("GONE"));
    EXPECT_EQ(missing->getStatusText(), "\"gone.png\" Error: Unspecified. [0]");
    // An image that failed is tried again, and a later success counts.
    m_folder.write("gone.png", encodePng(1, 1, PNG_COLOR_TYPE_GRAY, {3}));
    EXPECT_TRUE(m_manager->getImage("GONE"));
    EXPECT_EQ(missing->getStatus(), -1);
}

TEST_F(ResourceManagerTest, ImagesOfOneFileShareOneDecoder)
{
    auto first = addImage("a", "ONE", "bg.png");
    auto second = addImage("b", "TWO", "bg.png");
    auto other = addImage("b", "THREE", "BG.png");
    first->prepare(m_manager.get());
    second->prepare(m_manager.get());
    other->prepare(m_manager.get());
    ASSERT_TRUE(first->getDecoder());
    EXPECT_EQ(first->getDecoder(), second->getDecoder());
    EXPECT_NE(first->getDecoder(), other->getDecoder());
    // The texture is then found by file name; the image has its own frames.
    EXPECT_TRUE(m_manager->getImage("ONE"));
    EXPECT_TRUE(m_manager->getImage("TWO"));
    EXPECT_EQ(m_renderer->getImageDataCount(), 1);
}

// Counts the worker's idle passes, and those it began with a stop already asked for: a test
// follows the worker's own progress, which a busy machine slows down but does not reorder,
// rather than a clock.
class CountingManager : public Testing::QueueingManager
{
public:
    // The worker starts in the base's constructor and may go idle through the base's
    // pauseWhenIdle before this class is complete, with nothing to wake it; a wake once it is
    // makes its next idle pass one of ours.
    template <typename... Args>
    explicit CountingManager(Args&&... args) : QueueingManager(std::forward<Args>(args)...)
    {
        wake();
    }
    // pauseWhenIdle is the body's: the body ends before the override goes.
    ~CountingManager() override { stopAndJoin(); }

    void pauseWhenIdle() override
    {
        QueueingManager::pauseWhenIdle();
        if (isStopRequested())
            ++passesAfterStop;
        ++idlePasses;
    }

    std::atomic<int> idlePasses{0};
    std::atomic<int> passesAfterStop{0};
};

// Polls until the condition holds, for as long as it takes: the test waits for the event, and a
// worker that never brings it about is ended by the test run's own limit.
template <typename Condition> void waitUntil(Condition condition)
{
    while (!condition())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(ResourceManagerTest, WorkerStartsAtOnceAndStopsWhenAsked)
{
    EXPECT_TRUE(m_manager->isRunning());
    EXPECT_TRUE(m_manager->isDoneLoading()); // empty queue, running worker
    waitForLoading(*m_manager, {});
    m_manager->stop();
    EXPECT_FALSE(m_manager->isRunning());
    EXPECT_GE(m_manager->getEndTime(), m_manager->getStartTime());
    // Nothing is queued: done, stopped worker or not.
    EXPECT_TRUE(m_manager->isDoneLoading());
    int pumped = 0;
    waitForLoading(*m_manager, [&] { ++pumped; });
    EXPECT_EQ(pumped, 0);
}

// The idle worker, asked to stop, ends by itself without another pass: it is not given up on.
// Waited for as long as it takes, so that a slow machine does not count as a missed stop; one
// that missed it would go on passing (its idle sleep is over once a stop is asked).
TEST_F(ResourceManagerTest, IdleWorkerAskedToStopEndsByItselfWithoutAnotherPass)
{
    std::vector<std::string> log;
    setDebugLogSink([&](const utf8string& entry) { log.push_back(entry.bytes()); });
    CountingManager manager(m_state.get());
    waitUntil([&] { return manager.idlePasses > 0; });
    manager.requestStop();
    manager.wake();
    waitUntil([&] { return !manager.isRunning() || manager.passesAfterStop > 2; });
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(manager.passesAfterStop.load(), 0);
    EXPECT_TRUE(manager.waitForEnd(OvThread::kNoTimeout)); // ended by itself: joined
    EXPECT_GE(manager.getEndTime(), manager.getStartTime());
    setDebugLogSink({});
    for (const std::string& entry : log)
        EXPECT_EQ(entry.find("given up"), std::string::npos) << entry;
}

// The idle worker sleeps until there is work: a queued section wakes it, with nobody asking
// whether loading is done (which wakes it too). The section is queued once the worker has gone
// idle, so that only the queue's wake can bring it to the image.
TEST_F(ResourceManagerTest, IdleWorkerWakesForAQueuedSection)
{
    CountingManager manager(m_state.get());
    ASSERT_TRUE(manager.isRunning());
    auto image = std::make_shared<ResourceImage>(m_renderer);
    image->setName("BG");
    image->setFile("bg.png");
    manager.obtainSection("level")->add(image);
    waitUntil([&] { return manager.idlePasses > 0; });
    manager.queueSection("level");
    waitUntil([&] {
        // The worker loads under its thread mutex.
        ScopedLock lock(manager.getMutex());
        return image->hasData();
    });
    EXPECT_TRUE(image->hasData());
    EXPECT_TRUE(manager.isDoneLoading());
}

TEST_F(ResourceManagerTest, DoneLoadingMeansNothingQueuedIsLeftWhateverTheWorker)
{
    m_manager->stop();
    ASSERT_FALSE(m_manager->isRunning());
    EXPECT_TRUE(m_manager->isDoneLoading());
    // A queued section with an image still to load is not done, and waiting for the stopped
    // worker returns instead of hanging.
    const std::shared_ptr<ResourceImage> image = addImage("level", "BG", "bg.png");
    m_manager->queueSection("level");
    EXPECT_FALSE(m_manager->isDoneLoading());
    int pumped = 0;
    waitForLoading(*m_manager, [&] { ++pumped; });
    EXPECT_EQ(pumped, 0);
    // Loaded on the calling thread, the section leaves the queue.
    ASSERT_TRUE(m_manager->getImage("BG:level"));
    EXPECT_TRUE(m_manager->isDoneLoading());
    // A queued name without a section holds nothing to load.
    m_manager->queueSection("nosuch");
    EXPECT_TRUE(m_manager->isDoneLoading());
}

TEST_F(ResourceManagerTest, ScriptLoadingFunctionsAnswerFalse)
{
    EXPECT_FALSE(eval("qvf.startLoading('level')").toBool());
    EXPECT_TRUE(eval("qvf.startLoading(12) == false").toBool());
    EXPECT_TRUE(eval("qvf.waitingFor('x') == false").toBool());
    EXPECT_TRUE(eval("select('#', qvf.clearLoadProgress()) == 0").toBool());
}

TEST_F(ResourceManagerTest, SectionsReplaceSameNamedResourcesInPlace)
{
    auto section = m_manager->obtainSection("s");
    auto a = addImage("s", "A", "bg.png");
    auto b = addImage("s", "B", "bg.png");
    auto a2 = addImage("s", "A", "other.png");
    ASSERT_EQ(section->getResources().size(), 2);
    EXPECT_EQ(section->getResources()[0], a2);
    EXPECT_EQ(section->firstUnloaded(), a2);
    EXPECT_FALSE(section->isLoaded());
    EXPECT_TRUE(m_manager->obtainSection("empty")->isLoaded());
    EXPECT_EQ(m_manager->obtainSection("s"), section);
}

} // namespace
} // namespace Ovra
