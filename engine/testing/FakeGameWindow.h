// FakeGameWindow: a game window without a platform window, whose desktop size, mouse
// position and full-screen success a test sets; and a listener that records messages.
#pragma once

#include "core/MessageSender.h"
#include "core/iMessageListener.h"
#include "window/GameWindow.h"

#include <functional>
#include <vector>

namespace Ovra {

class FakeGameWindow : public GameWindow
{
public:
    FakeGameWindow(MessageSender* sender, bool fullScreenAllowed, int screenWidth = 1920,
                   int screenHeight = 1080);

    void destroyWindow() override { m_created = false; }
    void show() override { ++shows; }
    void acceptDroppedFiles(bool) override {}
    bool createWindow() override
    {
        m_created = true;
        return true;
    }
    void applyWindowRect() override {}

    void setMouse(float x, float y) { m_mouse = {x, y}; }
    void setScreen(int width, int height) { setScreenSize(width, height); }

    bool created() const { return m_created; }

    // What applyFullscreen answers for a switch to full screen.
    bool fullscreenWorks = true;
    // Whether the window system shows a full screen it accepted (X without a window manager
    // accepts and never shows it).
    bool fullscreenGranted = true;
    bool isShownFullscreen() const override { return isFullscreen() && fullscreenGranted; }
    int shows = 0;
    int hides = 0;
    int cursorApplications = 0;
    OvVector<bool> fullscreenSwitches;

protected:
    PointF getMousePixels() const override { return m_mouse; }
    bool applyFullscreen(bool fullscreen) override
    {
        fullscreenSwitches.pushBack(fullscreen);
        return !fullscreen || fullscreenWorks;
    }
    void hide() override { ++hides; }
    void applyCursor() override { ++cursorApplications; }

private:
    PointF m_mouse{10, 10};
    bool m_created = false;
};

// Keeps every message a sender delivers; react runs on each as it arrives.
class MessageRecorder : public iMessageListener
{
public:
    explicit MessageRecorder(MessageSender& sender) { sender.addListener(this); }
    void onMessage(const Message& message) override
    {
        messages.push_back(message);
        if (react)
            react(message);
    }
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const Message& m : messages)
            out.push_back(m.getId());
        return out;
    }

    std::vector<Message> messages;
    std::function<void(const Message&)> react;
};

} // namespace Ovra
