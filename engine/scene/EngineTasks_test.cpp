// The update, render and purge tasks over a small tree, with stand-ins for the animation
// tree, the renderer and the window.
#include "loop/TaskManager.h"
#include "scene/TaskPurge.h"
#include "scene/TaskRender.h"
#include "scene/TaskTickUpdate.h"
#include "scene/iDrawContext.h"
#include "testing/FakeClock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Log = std::vector<std::string>;

// Writes a line to the shared log for each tick and each draw, so a test can compare the visiting
// order of the whole tree with one expected list.
struct Ticking : GameNode
{
    Ticking(const char* name, Log* log) : GameNode(name), m_log(log) {}
    void tick(int ms) override { m_log->push_back(getName().bytes() + ":" + std::to_string(ms)); }
    void draw(Graphics*) override { m_log->push_back("draw " + getName().bytes()); }
    Log* m_log;
};

// nextFrame counts up from 0, so the first update carries frame 1. The frame member also tells
// whether a paused tree was advanced.
struct FakeAnimTree : iTaskAnimTree
{
    explicit FakeAnimTree(Log* log) : m_log(log) {}
    bool isPaused() const override { return paused; }
    int nextFrame() override { return ++frame; }
    void updateFrame(int ms, int f) override
    {
        m_log->push_back("anim " + std::to_string(ms) + "@" + std::to_string(f));
    }
    void purge() override { m_log->push_back("anim purge"); }
    bool paused = false;
    int frame = 0;
    Log* m_log;
};

// ready and drawn are what beginFrame and endFrame answer, so a test can let either end of a frame
// fail.
struct FakeContext : iDrawContext
{
    explicit FakeContext(Log* log) : m_log(log) {}
    Graphics* getGraphics() override { return nullptr; }
    void pushClip(const ClipShape&) override {}
    void popClip() override {}
    void pushTransform(const Matrix3x3& m) override
    {
        // The scale factors sit on the matrix diagonal, m0 for x and m4 for y. They are logged as
        // whole hundredths, 1.25 as 125, to keep float formatting out of the expected text.
        m_log->push_back("scale " + std::to_string(int(m.m0 * 100)) + "," + std::to_string(int(m.m4 * 100)));
    }
    void popTransform() override { m_log->push_back("pop"); }
    bool beginFrame() override
    {
        m_log->push_back("begin");
        return ready;
    }
    bool endFrame() override
    {
        m_log->push_back("end");
        return drawn;
    }
    void clear(const Color& color) override
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", color.packed);
        m_log->push_back(std::string("clear ") + text);
    }
    bool ready = true;
    bool drawn = true;
    Log* m_log;
};

struct FakeRenderer : iTaskRenderer
{
    explicit FakeRenderer(Log* log) : context(log), m_log(log) {}
    bool isDeviceLost() override { return lost; }
    int restoreDevice() override
    {
        m_log->push_back("restore");
        return restoreResult;
    }
    iDrawContext* getScreenContext() override { return &context; }
    Color getClearColor() const override { return clearColor; }
    void present() override { m_log->push_back("present"); }
    void purgeImageData(uint64_t now) override { m_log->push_back("purge images " + std::to_string(now)); }
    FakeContext context;
    // Alpha comes first. The parts 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153, in hex 33, 66
    // and 99, which gives the FF336699 in the expected logs.
    Color clearColor{1.0f, 0.2f, 0.4f, 0.6f};
    bool lost = false;
    int restoreResult = 0;
    Log* m_log;
};

struct FakeWindow : iTaskWindow
{
    bool isSessionInactive() const override { return inactive; }
    float getPixelsPerUnit() const override { return scale; }
    bool inactive = false;
    float scale = 1;
};

class EngineTasks : public ::testing::Test
{
protected:
    // Builds root, a below it and a1 below a. The links hold the references to a and a1, while
    // root lives through its SmartPtr.
    EngineTasks()
    {
        Ticking* a = new Ticking("a", &log);
        GameNode::linkAsLastChild(a, root.get());
        GameNode::linkAsLastChild(new Ticking("a1", &log), a);
    }

    Log log;
    SmartPtr<GameNode> root{new Ticking("root", &log)};
    std::shared_ptr<FakeAnimTree> anim = std::make_shared<FakeAnimTree>(&log);
};

// Nodes tick parent before child. A suspended root and a paused animation tree are both skipped,
// so the log stays empty and the frame stays at 1. A task given neither of them runs without
// effect.
TEST_F(EngineTasks, UpdateTicksTheTreeThenAdvancesTheAnimationTree)
{
    TaskTickUpdate update(root, anim);
    EXPECT_EQ(update.getName(), "UpdateTask");
    update.run(16);
    EXPECT_EQ(log, (Log{"root:16", "a:16", "a1:16", "anim 16@1"}));

    log.clear();
    root->setSuspended(true);
    anim->paused = true;
    update.run(16);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(anim->frame, 1);

    TaskTickUpdate bare(nullptr, nullptr);
    bare.run(16);
}

// At a scale of 1 no transform is pushed at all. At 1.25 the draw calls are enclosed by a push and
// a pop, with the clear outside them.
TEST_F(EngineTasks, RenderClearsDrawsUnderTheWindowScaleAndPresentsEveryFrame)
{
    FakeRenderer renderer(&log);
    FakeWindow window;
    TaskRender render(root, &renderer, &window);
    EXPECT_EQ(render.getName(), "RenderTask");

    render.run(16);
    EXPECT_EQ(log, (Log{"begin", "clear FF336699", "draw root", "draw a", "draw a1", "end", "present"}));

    // A tree that draws nothing still gives a cleared, presented frame.
    log.clear();
    TaskRender empty(SmartPtr<GameNode>(), &renderer, &window);
    empty.run(16);
    EXPECT_EQ(log, (Log{"begin", "clear FF336699", "end", "present"}));

    // A frame the context could not carry out is not presented.
    log.clear();
    window.scale = 1.25f;
    renderer.context.drawn = false;
    render.run(16);
    EXPECT_EQ(log, (Log{"begin", "clear FF336699", "scale 125,125", "draw root", "draw a", "draw a1", "pop",
                        "end"}));

    struct Case
    {
        bool inactive, lost;
        int restore;
        bool ready;
        Log expected;
    };
    // The rows stop a frame at successive gates: an inactive session before anything is called, a
    // non-zero restore result before begin, and a context that is not ready before the clear.
    const Case cases[] = {
        {true, false, 0, true, {}},
        {false, true, 3, true, {"restore"}},
        {false, true, 0, false, {"restore", "begin"}},
    };
    for (const Case& c : cases) {
        log.clear();
        window.inactive = c.inactive;
        renderer.lost = c.lost;
        renderer.restoreResult = c.restore;
        renderer.context.ready = c.ready;
        render.run(16);
        EXPECT_EQ(log, c.expected);
    }

    log.clear();
    // Without a renderer the task has nothing to draw on and has to leave the tree undrawn.
    TaskRender(root, nullptr, &window).run(16);
    EXPECT_TRUE(log.empty());
}

// The image purge needs a frame time, which comes with the manager. Run by itself, the task
// removes nodes and purges the animation tree but leaves the images alone. Added to a manager
// whose clock stands at 5000, it passes that time on.
TEST_F(EngineTasks, PurgeRemovesObsoleteNodesThenModifiersThenImageData)
{
    Testing::FakeClock clock(5000);
    FakeRenderer renderer(&log);
    auto purge = std::make_shared<TaskPurge>(root, anim, &renderer);
    EXPECT_EQ(purge->getName(), "PurgeTask");
    root->getFirstChild()->setObsolete(true);

    purge->run(16); // no manager: no image purge
    EXPECT_EQ(root->getFirstChild(), nullptr);
    EXPECT_EQ(log, (Log{"anim purge"}));

    log.clear();
    TaskManager manager(clock);
    manager.addTask(purge);
    manager.stampFrame();
    manager.runFrame();
    EXPECT_EQ(log, (Log{"anim purge", "purge images 5000"}));
}

} // namespace
} // namespace Ovra
