// Fixture for dialog tests: the frame runner with the "Dialog" factory registered without a
// scene manager, a button-like test node whose command entry is its script's "onClick", the
// runner's recording renderer as the painters' renderer, piece images found by reference, an
// optional game window, and mouse events sent through the input handler.
#pragma once

#include "core/MessageSender.h"
#include "input/InputHandler.h"
#include "input/InputMessages.h"
#include "lua/LuaClass.h"
#include "lua/ObjectFactory.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/RecordingRenderer.h"
#include "scene/Dialog.h"
#include "scene/SceneHost.h"
#include "testing/FakeGameWindow.h"
#include "testing/FrameRunner.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ovra::Testing {

using EventLog = std::vector<std::string>;

// Takes presses inside its quad and fires its script's "onClick", as buttons do; its command
// entry is that "onClick". Presses, releases and moves inside it are logged by name.
class TestButton : public Sprite, public iInputListener
{
public:
    using _Factory = NodeFactory<TestButton>;

    TestButton() { setLuaClass("TestButton"); }
    void setup(const LuaVar& desc) override
    {
        Sprite::setup(desc);
        iInputListener::readInputSetup(desc);
    }
    bool isInputListener() const override { return true; }
    LuaTableRef getCommandCallback() override { return LuaTableRef(getLuaObject(), "onClick"); }
    bool onMouseLeftDown(const MouseMessageData* data) override
    {
        if (!isInside(data->x, data->y))
            return false;
        note("down");
        fireEvent("onClick");
        return true;
    }
    bool onMouseLeftUp(const MouseMessageData* data) override
    {
        if (isInside(data->x, data->y))
            note("up");
        return false;
    }
    bool onMouseMoved(const MouseMessageData* data) override
    {
        if (isInside(data->x, data->y))
            note("moved");
        return false;
    }

    static void registerLuaClass(LuaState* state)
    {
        if (!hasLuaClass("Sprite", state))
            Sprite::registerLuaClass(state);
        LuaVar cls = createLuaClass("TestButton", state, "Sprite");
        iInputListener::bindLuaMembers(cls);
    }

    static inline EventLog* log = nullptr;

private:
    void note(const char* what)
    {
        if (log)
            log->push_back(getName().bytes() + " " + what);
    }
};

// A dialog whose native command handler records what reaches it.
class RecordingDialog : public Dialog
{
public:
    using _Factory = NodeFactory<RecordingDialog>;

    void handleCommand(const utf8string& command, GameNode* sender) override
    {
        if (log)
            log->push_back("native " + command.bytes() + " from " +
                           (sender ? sender->getName().bytes() : "-"));
    }
    void build() override
    {
        if (log)
            log->push_back("build");
    }
    void afterClose() override
    {
        if (log)
            log->push_back("afterClose");
    }
    void afterHide() override
    {
        if (log)
            log->push_back("afterHide");
    }

    static inline EventLog* log = nullptr;
};

class DialogFixture : public FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        TestButton::log = &events;
        RecordingDialog::log = &events;
        m_factory->registerFactory("Dialog", std::make_shared<Dialog::_Factory>());
        m_factory->registerFactory("RecordingDialog", std::make_shared<RecordingDialog::_Factory>());
        m_factory->registerFactory("TestButton", std::make_shared<TestButton::_Factory>());
        SceneHost& host = sceneHost();
        host.renderer = [this]() -> Renderer* { return &m_runner->renderer(); };
        host.window = [this]() -> GameWindow* { return window.get(); };
        host.findImage = [this](const utf8string& reference) -> std::shared_ptr<Image> {
            const auto it = images.find(reference.bytes());
            return it == images.end() ? nullptr : it->second;
        };
    }
    void TearDown() override
    {
        run("d = nil; e = nil; p = nil; b = nil");
        SceneHost& host = sceneHost();
        host.renderer = nullptr;
        host.window = nullptr;
        host.findImage = nullptr;
        TestButton::log = nullptr;
        RecordingDialog::log = nullptr;
        FrameFixture::TearDown();
        window.reset();
    }

    // A window of that pixel size laid out for 1024 × 768 units.
    void useWindow(int width, int height)
    {
        window = std::make_shared<FakeGameWindow>(&sender, false);
        ASSERT_TRUE(window->initialize("Dialog", width, height, 1024, 768, 1024, 768));
    }

    // An image of one w × h frame in one colour, found under the reference.
    std::shared_ptr<Image> addImage(const std::string& reference, int w, int h, uint32_t argb = 0xFF808080u)
    {
        std::shared_ptr<Image> image = m_runner->renderer().createImage(reference.c_str(), 1, w, h);
        ImageData& data = *image->getFrame(0)->getData();
        EXPECT_TRUE(data.lock(Lockable::LockWrite));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                data.getPixels()[y * data.getPitch() / 4 + x] = argb;
        data.unlock();
        images[reference] = image;
        return image;
    }
    // Pieces for the painter description kCornersAndEdges: corners 16 × 16, edges 10 × 10, no
    // centre, so a size asked for fits to 32 + whole tiles of 10.
    void addCornerAndEdgePieces()
    {
        addImage("corner:p", 16, 16);
        addImage("edge:p", 10, 10);
    }
    static constexpr const char* kCornersAndEdges =
        "{ class = 'DialogPainter', section = 'p', images = { 'corner', 'edge', 'corner', 'edge', '', "
        "'edge', 'corner', 'edge', 'corner' } }";

    // The dialog the global holds.
    Dialog* dialog(const char* global = "d") { return dynamic_cast<Dialog*>(eval(global).toCppObject()); }
    // A new dialog below the game tree from a description, kept in the global d.
    Dialog* newDialog(const std::string& description)
    {
        run(("d = gameTree:newChild(" + description + ")").c_str());
        Dialog* made = dialog();
        EXPECT_TRUE(made) << description;
        return made;
    }

    void mouse(int kind, float x, float y, bool doubleClick = false)
    {
        m_runner->input().onMessage(
            Message(kind, std::make_shared<MouseMessageData>(x, y, kind == MsgMouseMoved ? 0 : MouseLeft,
                                                             doubleClick)));
    }
    void press(float x, float y) { mouse(MsgMouseLeftDown, x, y); }
    void release(float x, float y) { mouse(MsgMouseLeftUp, x, y); }
    void move(float x, float y) { mouse(MsgMouseMoved, x, y); }
    void frame() { m_runner->frame(); }
    // One frame that delivers a press and a release at the point.
    void click(float x, float y)
    {
        press(x, y);
        release(x, y);
        frame();
    }

    EventLog events;
    std::map<std::string, std::shared_ptr<Image>> images;
    MessageSender sender;
    std::shared_ptr<FakeGameWindow> window;
};

} // namespace Ovra::Testing
