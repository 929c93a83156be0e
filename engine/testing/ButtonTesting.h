// ButtonFixture: buttons in a headless frame loop, driven by synthetic input messages on a fake
// clock: a fake game window for the cursor requests, the runner's input handler as the
// application's, sounds that note their plays, strip images by name, and a backdrop under the
// buttons that takes whatever they let through.
#pragma once

#include "core/LowerCase.h"
#include "input/InputHandler.h"
#include "input/KeyCode.h"
#include "render/Image.h"
#include "render/RecordingRenderer.h"
#include "resources/iSoundEffect.h"
#include "scene/SceneHost.h"
#include "testing/FakeGameWindow.h"
#include "testing/FrameRunner.h"
#include "widgets/Button.h"
#include "widgets/WidgetHost.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Ovra::Testing {

using Log = std::vector<std::string>;

// A sound that notes its name when played.
class RecordingSound : public iSoundEffect
{
public:
    RecordingSound(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}
    int play(float volume, float pan, float pitch, bool looped) override
    {
        EXPECT_EQ(volume, 1.0f);
        EXPECT_EQ(pan, 0.0f);
        EXPECT_EQ(pitch, 1.0f);
        EXPECT_FALSE(looped);
        m_log->push_back(m_name);
        return 1;
    }
    int getLength() const override { return 100; }

private:
    std::string m_name;
    Log* m_log;
};

// Lies under the buttons and takes every press, release and key that reaches it.
class Backdrop : public GameNode, public iInputListener
{
public:
    bool isInputListener() const override { return true; }
    void resetInputState() override {}
    bool onMouseLeftDown(const MouseMessageData*) override { return note("down"); }
    bool onMouseLeftUp(const MouseMessageData*) override { return note("up"); }
    bool onKeyDown(const KeyboardMessageData*) override { return note("keydown"); }
    bool onChar(const KeyboardMessageData*) override { return note("char"); }
    bool onKeyUp(const KeyboardMessageData*) override { return note("keyup"); }

    Log passed;

private:
    bool note(const char* what)
    {
        passed.push_back(what);
        return true;
    }
};

// A key message: its character, the lower-case text of it and the engine's key code.
struct Key
{
    int id;
    int character;
    int keyCode = KeyNone;
    bool repeat = false;
};

// Inside and outside the buttons at (100, 100), whose strips have 40 x 20 frames.
constexpr float InX = 110;
constexpr float InY = 105;
constexpr float OutX = 300;
constexpr float OutY = 300;

class ButtonFixture : public FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        m_runner->setStep(10);
        sceneHost().window = [this] { return m_window.get(); };
        sceneHost().findImage = [this](const utf8string& reference) -> std::shared_ptr<Image> {
            const auto found = m_images.find(reference.bytes());
            return found == m_images.end() ? nullptr : found->second;
        };
        WidgetHost& host = widgetHost();
        host.inputHandler = [this] { return &m_runner->input(); };
        host.findSound = [this](const utf8string& reference) -> std::shared_ptr<iSoundEffect> {
            if (!m_knownSounds.count(reference.bytes()))
                return nullptr;
            return std::make_shared<RecordingSound>(reference.bytes(), &m_plays);
        };
        RecordingRenderer& renderer = m_runner->renderer();
        for (int frames : {1, 2, 3, 4})
            m_images["strip" + std::to_string(frames)] = std::make_shared<Image>(
                frames, renderer.createTextureData("strip", 1, 40, 20 * frames, false));
        m_images["glow"] = std::make_shared<Image>(1, renderer.createTextureData("glow", 1, 60, 30, false));
        m_backdrop = SmartPtr<Backdrop>(new Backdrop());
        m_runner->root().adoptChild(m_backdrop.get());
        run("clicks = 0");
    }
    void TearDown() override
    {
        m_backdrop.reset();
        WidgetHost& host = widgetHost();
        host.inputHandler = nullptr;
        host.findSound = nullptr;
        sceneHost().window = nullptr;
        sceneHost().findImage = nullptr;
        run("clicks = nil");
        FrameFixture::TearDown();
        m_images.clear();
    }

    // A button at (100, 100) with a four-frame strip, counting its clicks in the global
    // "clicks", with the sounds CLICK, OVER and NOPE; extra keys are added to the description.
    Button* add(const std::string& extra = "")
    {
        const std::string desc =
            "{class = 'Button', x = 100, y = 100, image = 'strip4', clickSound = 'CLICK', "
            "overSound = 'OVER', disabledSound = 'NOPE', "
            "onClick = function(self) clicks = clicks + 1 end, " +
            extra + "}";
        return addFrom(desc);
    }
    Button* addFrom(const std::string& desc)
    {
        const SmartPtr<Button> button = m_factory->createAs<Button>(eval(desc.c_str()));
        EXPECT_TRUE(button) << desc;
        if (button)
            m_runner->root().adoptChild(button.get());
        return button.get();
    }
    int clicks() { return static_cast<int>(eval("clicks").toNumber()); }

    void mouse(int id, float x, float y, int buttons = 0)
    {
        m_runner->input().onMessage(Message(id, std::make_shared<MouseMessageData>(x, y, buttons, false)));
        m_runner->frame();
    }
    void key(const Key& k)
    {
        auto data = std::make_shared<KeyboardMessageData>();
        data->character = k.character;
        data->text = toLowerCodePoint(static_cast<uint32_t>(k.character));
        data->keyCode = k.keyCode;
        data->repeat = k.repeat;
        m_runner->input().onMessage(Message(k.id, data));
        m_runner->frame();
    }
    int handCursors() const { return m_window->getCursorRequestCount(Button::HandCursor); }

    std::unique_ptr<FakeGameWindow> m_window = std::make_unique<FakeGameWindow>(nullptr, true);
    std::map<std::string, std::shared_ptr<Image>> m_images;
    std::set<std::string> m_knownSounds = {"CLICK", "OVER", "NOPE", "CLICK:ui"};
    Log m_plays;
    SmartPtr<Backdrop> m_backdrop;
};

} // namespace Ovra::Testing
