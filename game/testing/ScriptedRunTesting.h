// Test support for scripted runs of the bundled game: the real application driven by a list of
// steps, each waiting for a state and then acting once, and synthetic SDL events (clicks,
// drags, typing) at named nodes, one event per frame. The run's random numbers are seeded, and
// the scene tree at shutdown is kept for a hash.
#pragma once

#include "frontend/CuvApp.h"
#include "testing/OnePixelFrames.h"

#include "core/Clock.h"
#include "platform/SingleInstance.h"
#include "scene/Dialog.h"
#include "scene/Sprite.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "widgets/Label.h"
#include "window/GameWindow.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace Cuv::Testing {

// One step of the script: it waits until ready holds, then acts once.
struct Step
{
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
};

// SDL events waiting for their frame: one per frame, so a press and its release come apart.
inline std::vector<SDL_Event> queued;

class ScriptedCuvApp : public CuvApp
{
public:
    std::vector<Step> steps;
    size_t next = 0;
    int frame = 0;
    int maxFrames = 3000;
    std::string endState;
    std::string failedAt;
    // The main loop's frames drawn whole, for a run that reads them back or keeps pictures
    // (`make screens`); otherwise each fills one pixel (OnePixelFrames.h). A picture taken in a
    // step (captureScreen) is drawn whole either way.
    bool wholeFrames = std::getenv("OVRA_SCREENS_DIR") != nullptr;
    // With a width, the game's window asked for at that many pixels: the room's units scaled to
    // fit it whole, its sides cut where it is narrower than the room (1280 x 1024 shows 960 x 768
    // units). Larger than the headless display, it covers it, its frames scaled onto it. 0: the
    // manifest's window.
    int windowWidth = 0, windowHeight = 0;

    // The same random numbers on every run.
    ScriptedCuvApp() { setRandomSeed(100); }

protected:
    void loadComponent(const Ovra::LuaVar& description) override
    {
        if (windowWidth > 0 && description.isTable() &&
            Ovra::LuaTableRef(description, "name").toLuaVar().toString() == "GameWindow") {
            Ovra::LuaVar sized = description;
            int width = 0, height = 0;
            sized.readInt("width", width);
            sized.readInt("height", height);
            if (!sized.readInt("unitWidth", width))
                sized["unitWidth"] = static_cast<double>(width);
            if (!sized.readInt("unitHeight", height))
                sized["unitHeight"] = static_cast<double>(height);
            sized["width"] = static_cast<double>(windowWidth);
            sized["height"] = static_cast<double>(windowHeight);
            CuvApp::loadComponent(sized);
            return;
        }
        CuvApp::loadComponent(description);
    }
    bool mainLoopStep() override
    {
        if (++frame > maxFrames) {
            failedAt = next < steps.size() ? steps[next].what : "the end";
            return false;
        }
        if (!queued.empty()) {
            SDL_PushEvent(&queued.front());
            queued.erase(queued.begin());
        } else if (next < steps.size() && steps[next].ready()) {
            if (steps[next].act)
                steps[next].act();
            ++next;
        }
        if (wholeFrames)
            return CuvApp::mainLoopStep();
        const OnePixelFrame onePixel;
        return CuvApp::mainLoopStep();
    }
    void shutdown() override
    {
        std::ostringstream out;
        describe(getSceneManager() ? getSceneManager()->getScenesNode() : nullptr, 0, out);
        endState = out.str();
        CuvApp::shutdown();
    }

private:
    static void describe(const Ovra::GameNode* node, int depth, std::ostringstream& out)
    {
        if (!node)
            return;
        out << std::string(depth * 2, ' ') << node->getName().bytes()
            << (node->isVisible() ? " shown" : " hidden") << " @" << std::lround(node->getX()) << ","
            << std::lround(node->getY());
        if (const auto* label = dynamic_cast<const Ovra::Label*>(node))
            out << " \"" << label->getText().bytes() << "\"";
        out << "\n";
        for (const Ovra::GameNode* child = node->getFirstChild(); child; child = child->getSibling())
            describe(child, depth + 1, out);
    }
};

inline uint64_t fnv1a(const std::string& text)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// What a run came to: the program's status, the step it stopped waiting for ("" when every
// step ran), how many steps ran and the scene tree at shutdown.
struct RunOutcome
{
    int status = -1;
    std::string failedAt;
    size_t reached = 0;
    std::string endState;
};

// One run of the bundled game on the clock, its command-line hand-over in the runtime folder
// (later runs of the same test share the saves, so they read the same players file). script
// gives the steps, given the application; the application is theApplication while it runs.
inline RunOutcome runBundledGame(const std::string& runtimeFolder, Ovra::iClock& clock, int maxFrames,
                                 const std::function<std::vector<Step>(ScriptedCuvApp&)>& script)
{
    Ovra::SingleInstanceGuard::setRuntimeFolderOverride(Ovra::utf8string(runtimeFolder));
    auto* app = new ScriptedCuvApp();
    app->setProgramDir(OVRA_SOURCE_DIR "/data");
    app->setClock(clock);
    app->maxFrames = maxFrames;
    Ovra::theApplication = app;
    app->steps = script(*app);
    RunOutcome outcome;
    outcome.status = app->run();
    outcome.failedAt = app->failedAt;
    outcome.reached = app->next;
    outcome.endState = app->endState;
    delete app;
    Ovra::theApplication = nullptr;
    Ovra::SingleInstanceGuard::setRuntimeFolderOverride(Ovra::utf8string());
    return outcome;
}

inline std::string hashText(const std::string& text)
{
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(text)));
    return hash;
}

// The game's window: the last one made that is still open.
inline Uint32 gameWindowId()
{
    Uint32 window = 0;
    for (Uint32 id = 1; id < 32; ++id)
        if (SDL_GetWindowFromID(id))
            window = id;
    return window;
}

// Where a point of the window's units is on the screen, as SDL reports a pointer there: the
// game's pixels, then the letterbox that maps them onto the display.
inline Ovra::PointI windowPixel(const Ovra::PointF& at)
{
    const Ovra::GameWindow* window = Ovra::theApplication ? Ovra::theApplication->getWindow().get() : nullptr;
    if (!window)
        return {static_cast<int>(at.x), static_cast<int>(at.y)};
    const float ppu = window->getPixelsPerUnit();
    return {static_cast<int>((at.x * ppu + window->getOffsetX()) / window->getScaleX()),
            static_cast<int>((at.y * ppu + window->getOffsetY()) / window->getScaleY())};
}

inline void queueMotion(int x, int y)
{
    SDL_Event motion{};
    motion.motion.windowID = gameWindowId();
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    queued.push_back(motion);
}

inline void queueLeftButton(Uint32 type, int x, int y)
{
    SDL_Event button{};
    button.type = type;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    button.button.clicks = 1;
    button.button.windowID = gameWindowId();
    button.button.x = x;
    button.button.y = y;
    queued.push_back(button);
}

// The middle of a node's picture on the screen (its anchor counted), or its place.
inline Ovra::PointF middleOf(const Ovra::GameNode* node)
{
    return node->getGlobalCenter();
}

// A click in the middle of a node, as the window would report it.
inline void clickAt(const Ovra::GameNode* node)
{
    ASSERT_TRUE(node);
    const Ovra::PointI at = windowPixel(middleOf(node));
    queueMotion(at.x, at.y);
    queueLeftButton(SDL_MOUSEBUTTONDOWN, at.x, at.y);
    queueLeftButton(SDL_MOUSEBUTTONUP, at.x, at.y);
}

// Pressing in the middle of a node, moving the mouse by (dx, dy) in two moves and letting go.
inline void dragBy(const Ovra::GameNode* node, int dx, int dy)
{
    ASSERT_TRUE(node);
    const Ovra::PointI at = windowPixel(middleOf(node));
    const int x = at.x, y = at.y;
    queueMotion(x, y);
    queueLeftButton(SDL_MOUSEBUTTONDOWN, x, y);
    queueMotion(x + dx / 2, y + dy / 2);
    queueMotion(x + dx, y + dy);
    queueLeftButton(SDL_MOUSEBUTTONUP, x + dx, y + dy);
}

// Text typed into whatever has the keyboard focus, as one input event.
inline void typeText(const std::string& text)
{
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    typed.text.windowID = gameWindowId();
    std::strncpy(typed.text.text, text.c_str(), sizeof typed.text.text - 1);
    queued.push_back(typed);
}

// A key pressed and released.
inline void pressKey(SDL_Keycode key, SDL_Scancode scancode)
{
    for (const Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = gameWindowId();
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = scancode;
        queued.push_back(event);
    }
}

// What the steps of a run look at: the current scene and its parts and dialogs.
class RunView
{
public:
    explicit RunView(CuvApp& app) : m_app(app) {}

    Ovra::Scene* current() const
    {
        Ovra::SceneManager* scenes = m_app.getSceneManager().get();
        return scenes ? scenes->getCurrentSceneOrTransition() : nullptr;
    }
    bool currentIs(const char* name) const
    {
        Ovra::Scene* scene = current();
        return scene && scene->getName() == name && scene->getState() == Ovra::Scene::StateActive;
    }
    // Current and active with no change of scene asked for.
    bool settledOn(const char* name) const
    {
        Ovra::SceneManager* scenes = m_app.getSceneManager().get();
        return currentIs(name) && scenes && !scenes->getPendingScene();
    }
    Ovra::GameNode* partOf(const char* name) const
    {
        return current() ? current()->findChild(name, true) : nullptr;
    }
    Ovra::Dialog* dialog(const char* name) const
    {
        return current() ? current()->findDialog(name).get() : nullptr;
    }
    // A dialog done fading in, which takes clicks.
    bool shownDialog(const char* name) const
    {
        const Ovra::Dialog* open = dialog(name);
        return open && open->getAlpha() >= 1.0f;
    }
    // A part of a dialog of the current scene.
    Ovra::GameNode* partOf(const char* dialogName, const char* name) const
    {
        Ovra::Dialog* open = dialog(dialogName);
        return open ? open->findChild(name, true) : nullptr;
    }
    CuvApp& app() const { return m_app; }

private:
    CuvApp& m_app;
};

// The end of a run: the window's close asked for, then Yes to the quit question.
inline void appendQuitSteps(std::vector<Step>& steps, RunView view)
{
    steps.push_back({"the quit", [] { return true; },
                     [] {
                         SDL_Event quit{};
                         quit.type = SDL_QUIT;
                         SDL_PushEvent(&quit);
                     }});
    steps.push_back({"the quit question", [view] { return view.shownDialog("CTEXT_QUESTION_QUIT"); },
                     [view] { clickAt(view.partOf("CTEXT_QUESTION_QUIT", "BUTTON_YES")); }});
}

} // namespace Cuv::Testing
