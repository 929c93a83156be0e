// SoakApp: the monkey's events in, the record's observations out.
#include "soak/SoakApp.h"

#include "soak/SoakReading.h"

#include "actors/Customer.h"
#include "actors/Station.h"
#include "frontend/DayWon.h"
#include "frontend/scenes/SceneGame.h"
#include "input/KeyCode.h"
#include "kitchen/Chair.h"
#include "kitchen/IngredientButton.h"
#include "kitchen/Table.h"
#include "kitchen/Tray.h"
#include "level/CuvLevel.h"
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "platform/KeyCodes.h"
#include "platform/PlatformServices.h"
#include "platform/headless/HeadlessPlatformServices.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceObject.h"
#include "resources/ResourceSection.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "testing/OnePixelFrames.h"
#include "widgets/Button.h"
#include "window/GameWindow.h"

#include <SDL2/SDL_video.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace Cuv {

using namespace Ovra;

namespace {

constexpr uint64_t kReadEveryFrames = 60;
constexpr uint64_t kSceneSettleFrames = 120;
// A shift's start is read half a second of frames after the shift is first seen: its scene is
// up, its first guests not yet.
constexpr uint64_t kShiftReadFrames = 30;
// A shift's end is read in the frame after its day-end screen is first seen, before any gesture
// reaches it: the monkey leaves a won day's screen for the shop within ten frames at times.
constexpr uint64_t kShiftEndReadFrames = 1;

MonkeyTarget::Kind kindOf(const GameNode* node, bool& wanted)
{
    wanted = true;
    if (dynamic_cast<const Customer*>(node))
        return MonkeyTarget::Customer;
    if (dynamic_cast<const Table*>(node) || dynamic_cast<const Chair*>(node))
        return MonkeyTarget::Table;
    if (dynamic_cast<const IngredientButton*>(node) || dynamic_cast<const Tray*>(node) ||
        dynamic_cast<const Station*>(node))
        return MonkeyTarget::Product;
    if (dynamic_cast<const Ovra::Button*>(node))
        return MonkeyTarget::Button;
    if (dynamic_cast<const Object*>(node))
        return MonkeyTarget::Thing;
    wanted = false;
    return MonkeyTarget::Thing;
}

MonkeyTarget targetAt(const GameNode* node, MonkeyTarget::Kind kind, bool inDialog)
{
    const PointF at = node->getScreenLocation();
    MonkeyTarget target;
    target.x = static_cast<int>(at.x);
    target.y = static_cast<int>(at.y);
    if (const auto* sprite = dynamic_cast<const Sprite*>(node)) {
        target.width = static_cast<int>(sprite->getWidth());
        target.height = static_cast<int>(sprite->getHeight());
    }
    target.kind = kind;
    target.inDialog = inDialog;
    return target;
}

// The buttons that take the game on towards a shift's end: a day to play on the calendar, a
// continue (the day's end, the shop), and the answers that close a card, a menu or a question
// and stay in the game.
bool leadsOn(const GameNode* node)
{
    const auto* button = dynamic_cast<const Ovra::Button*>(node);
    if (!button || !button->isEnabled())
        return false;
    static const char* const names[] = {"continue", "BUTTON_OK", "BUTTON_RESUME", "BUTTON_NO", "back"};
    const std::string& name = button->getName().bytes();
    return button->getCommand().bytes() == "day" ||
           std::any_of(std::begin(names), std::end(names),
                       [&name](const char* onward) { return name == onward; });
}

void collect(const GameNode* node, bool inDialog, const MonkeyView& view, std::vector<MonkeyTarget>& out)
{
    if (!node || !node->isVisible())
        return;
    // A dialog still fading in or out takes no clicks yet.
    if (const auto* dialog = dynamic_cast<const Dialog*>(node); dialog && !dynamic_cast<const Scene*>(node)) {
        if (dialog->getAlpha() < 1.0f)
            return;
        inDialog = true;
    }
    // The day-end screen takes every click while it is up, as a dialog does.
    if (dynamic_cast<const DayWon*>(node))
        inDialog = true;
    bool wanted = false;
    const MonkeyTarget::Kind kind = kindOf(node, wanted);
    if (wanted) {
        MonkeyTarget target = targetAt(node, kind, inDialog);
        target.onward = leadsOn(node);
        if (target.x + target.width > 0 && target.y + target.height > 0 && target.x < view.width &&
            target.y < view.height)
            out.push_back(target);
    }
    for (const GameNode* child = node->getFirstChild(); child; child = child->getSibling())
        collect(child, inDialog, view, out);
}

HeadlessPlatformServices* headlessServices()
{
    return dynamic_cast<HeadlessPlatformServices*>(getPlatformServices().get());
}

} // namespace

SoakApp::SoakApp(Monkey& monkey, SoakRecord& record, uint64_t randomSeed, uint64_t startMs, uint64_t endMs)
    : m_monkey(monkey), m_record(record), m_startMs(startMs), m_endMs(endMs)
{
    setRandomSeed(randomSeed);
}

MonkeyView SoakApp::look()
{
    MonkeyView view;
    const std::shared_ptr<GameWindow>& window = getWindow();
    auto* sdlWindow = window ? static_cast<SDL_Window*>(window->getNativeWindow()) : nullptr;
    if (sdlWindow) {
        view.windowId = SDL_GetWindowID(sdlWindow);
        SDL_GetWindowSize(sdlWindow, &view.width, &view.height);
    }
    const SceneManager* scenes = getSceneManager().get();
    if (!scenes)
        return view;
    collect(scenes->getScenesNode(), false, view, view.targets);
    if (Scene* scene = scenes->getCurrentSceneOrTransition()) {
        // Until the run has ended the shifts it seeks by now, a running shift is played on, and so
        // is its day-end screen until the shop; a paused shift is left to the monkey to resume. A
        // tip's box, which holds one pause until it is closed, is part of playing the shift.
        const auto* game = dynamic_cast<const SceneGame*>(scene);
        const CuvLevel* level = game ? game->getLevel() : nullptr;
        const int pauses = level ? level->getPauseCounter() : 0;
        const bool tipOnly = pauses == 1 && scene->findDialog("DIALOG_HINT");
        const bool running =
            level && level->isRunning() && (pauses <= 0 || tipOnly) && !game->isFocusPaused();
        const bool dayEnd = game && game->getDayEnd();
        const int sought =
            shiftsSoughtBy(m_record.shiftsEndedAtLeast, getClock().now() - m_startMs, m_endMs - m_startMs);
        const bool shiftDue = m_record.shiftsEnded < sought;
        view.keepPlaying = (shiftDue && running) || (m_record.shopsAfterShiftEnd < sought && dayEnd);
        // Anywhere else, until then, the monkey makes its way to a shift and back into it.
        view.seekShift = shiftDue && !view.keepPlaying;
        const SmartPtr<Dialog> question = scene->findDialog("CTEXT_QUESTION_QUIT");
        if (question && question->isVisible() && question->getAlpha() >= 1.0f) {
            const GameNode* yes = question->findChild("BUTTON_YES", true);
            const GameNode* no = question->findChild("BUTTON_NO", true);
            if (yes && no) {
                view.quitYes = targetAt(yes, MonkeyTarget::Button, true);
                view.quitNo = targetAt(no, MonkeyTarget::Button, true);
            }
        }
    }
    return view;
}

bool SoakApp::mainLoopStep()
{
    const uint64_t now = getClock().now();
    sampleMemory(now);
    if (now >= m_endMs) {
        m_timeUp = true;
        return false;
    }
    bool releaseControl = false;
    if (m_wait > 0) {
        --m_wait;
    } else if (!m_queue.empty()) {
        SDL_Event event = m_queue.front().event;
        m_wait = m_queue.front().waitFrames;
        m_queue.pop_front();
        // The developer console reads Control from the platform, not from the event.
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
            const bool control = (event.key.keysym.mod & KMOD_CTRL) != 0;
            if (control && event.type == SDL_KEYDOWN && !m_controlHeld)
                holdControl(true);
            releaseControl = control && event.type == SDL_KEYUP && event.key.keysym.sym == SDLK_LCTRL;
        }
        SDL_PushEvent(&event);
        ++m_record.events;
    } else if (--m_rest <= 0) {
        const MonkeyView view = look();
        for (MonkeyStep& step : m_monkey.next(view))
            m_queue.push_back(step);
        if (m_record.trace)
            traceGesture(view);
        m_rest = m_monkey.restFrames();
    }

    const auto started = std::chrono::steady_clock::now();
    const double cpuStarted = threadCpuMilliseconds();
    if (m_watchdog)
        m_watchdog->frameStarted();
    bool going = false;
    {
        // The monkey reads the node tree, never a pixel.
        const Testing::OnePixelFrame onePixel;
        going = CuvApp::mainLoopStep();
    }
    if (m_watchdog)
        m_watchdog->frameEnded();
    const double cpuMs = threadCpuMilliseconds() - cpuStarted;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    ++m_record.frames;
    m_record.slowestFrameCpuMs = std::max(m_record.slowestFrameCpuMs, cpuMs);
    m_record.slowestFrameMs = std::max(m_record.slowestFrameMs, ms);
    const FrameVerdict verdict = judgeFrame(cpuMs, ms, m_record.frameLimits);
    if (verdict != FrameVerdict::Fine) {
        const Scene* scene = getSceneManager() ? getSceneManager()->getCurrentSceneOrTransition() : nullptr;
        m_record.note(verdict == FrameVerdict::Slow ? SoakRecord::SlowFrame : SoakRecord::StalledFrame,
                      std::to_string(static_cast<long>(cpuMs)) + " ms of CPU, " +
                          std::to_string(static_cast<long>(ms)) + " ms of wall time at minute " +
                          std::to_string((now - m_startMs) / 60000) + " in scene " +
                          (scene ? scene->getName().bytes() : std::string("none")));
    }
    if (releaseControl)
        holdControl(false);
    // What the start draws with, once its first frame has made the context current here.
    if (!m_rendererRead) {
        const std::string renderer = currentRenderer();
        m_rendererRead = !renderer.empty();
        if (m_rendererRead)
            m_record.renderers.insert(renderer);
    }
    observe();
    return going;
}

void SoakApp::traceGesture(const MonkeyView& view) const
{
    const Scene* scene = getSceneManager() ? getSceneManager()->getCurrentSceneOrTransition() : nullptr;
    int x = -1, y = -1;
    for (const MonkeyStep& step : m_queue)
        if (step.event.type == SDL_MOUSEBUTTONDOWN) {
            x = step.event.button.x, y = step.event.button.y;
            break;
        }
    std::fprintf(stderr, "soak trace: frame %llu, scene %s, %zu targets: %s at %d,%d\n",
                 static_cast<unsigned long long>(m_record.frames), scene ? scene->getName().c_str() : "none",
                 view.targets.size(), Monkey::gestureName(m_monkey.lastGesture()), x, y);
}

void SoakApp::shutdown()
{
    // Control is the platform's, which outlives this program: the next start must not find it held.
    if (m_controlHeld)
        holdControl(false);
    checkResources();
    CuvApp::shutdown();
}

void SoakApp::holdControl(bool down)
{
    m_controlHeld = down;
    if (auto* services = headlessServices())
        services->setVirtualKeyDown(engineKeyToVirtualKey(KeyControl), down);
    SDL_SetModState(down ? KMOD_LCTRL : KMOD_NONE);
}

void SoakApp::observe()
{
    const SceneManager* scenes = getSceneManager().get();
    Scene* scene = scenes ? scenes->getCurrentSceneOrTransition() : nullptr;
    if (scene != m_lastScene)
        m_sceneShownAt = m_record.frames;
    if (scene != m_lastScene && scene) {
        ++m_record.sceneChanges;
        m_record.scenesVisited.insert(scene->getName().bytes());
    }
    m_lastScene = scene;
    auto* game = dynamic_cast<SceneGame*>(scene);
    const void* level = game ? game->getLevel() : nullptr;
    if (level && level != m_lastLevel) {
        ++m_record.shiftsStarted;
        m_shopDue = false;
        m_readShiftAt = m_record.frames + kShiftReadFrames;
        m_readPlace = SoakRecord::ShiftReading::ShiftStart;
    }
    if (game)
        m_lastLevel = level;
    const void* dayEnd = game ? game->getDayEnd() : nullptr;
    if (dayEnd && dayEnd != m_lastDayEnd) {
        ++m_record.shiftsEnded;
        m_shopDue = true;
        m_readShiftAt = m_record.frames + kShiftEndReadFrames;
        m_readPlace = SoakRecord::ShiftReading::ShiftEnd;
    }
    m_lastDayEnd = dayEnd;
    // The shop counts when it is the next scene after a day-end screen but the game's own.
    if (m_shopDue && scene && !game && scene->getName().bytes() != "TransitionScene") {
        if (scene->getName().bytes() == "shop")
            ++m_record.shopsAfterShiftEnd;
        m_shopDue = false;
    }
}

void SoakApp::readAtShift(uint64_t now)
{
    if (m_readShiftAt == 0 || m_record.frames < m_readShiftAt)
        return;
    m_readShiftAt = 0;
    auto* game = dynamic_cast<SceneGame*>(getSceneManager() ? getSceneManager()->getCurrentSceneOrTransition()
                                                            : nullptr);
    LuaState* lua = luaHost().luaState;
    // Read only while the place is still there: the same shift, and for its end the same day-end
    // screen.
    const bool atEnd = m_readPlace == SoakRecord::ShiftReading::ShiftEnd;
    if (!game || game->getLevel() != m_lastLevel || !lua || (atEnd && game->getDayEnd() != m_lastDayEnd))
        return;
    SoakRecord::ShiftReading reading = readWhatTheStartHolds(*lua);
    reading.place = m_readPlace;
    reading.start = m_record.programStarts;
    reading.minute = static_cast<double>(now - m_startMs) / 60000.0;
    m_record.shiftReadings.push_back(reading);
}

void SoakApp::sampleMemory(uint64_t now)
{
    readAtShift(now);
    const uint64_t minute = (now - m_startMs) / 60000;
    // The summary's resident size, read once a second of frames in a scene settled for two
    // seconds and not while a transition holds two, after the allocator has handed back the free
    // pages it keeps (a frame's loads and the transitions leave tens of MB of them). What is
    // judged is read once each program start has ended (SoakRecord::heapAfterStartKb).
    const Scene* scene = getSceneManager() ? getSceneManager()->getCurrentSceneOrTransition() : nullptr;
    if (m_record.frames % kReadEveryFrames == 0 && scene && scene->getName().bytes() != "TransitionScene" &&
        m_record.frames >= m_sceneShownAt + kSceneSettleFrames) {
        malloc_trim(0);
        const long kb = residentKilobytes();
        m_record.minutePeakKb = std::max(m_record.minutePeakKb, kb);
    }
    if (minute <= m_record.residentKb.size())
        return;
    checkResources();
    m_record.endMinute(m_record.minutePeakKb);
    m_record.minutePeakKb = 0;
}

void SoakApp::checkResources()
{
    ResourceManager* resources = currentResourceManager();
    if (!resources)
        return;
    for (const auto& section : resources->getSections())
        for (const auto& resource : section->getResources()) {
            if (!resource || resource->getStatus() == ResourceObject::StatusNone)
                continue;
            const std::string name = section->getName().bytes() + ":" + resource->getName().bytes();
            if (m_record.failedResources.insert(name).second)
                m_record.note(SoakRecord::ResourceFailure, name + ": " + resource->getStatusText().bytes());
        }
}

} // namespace Cuv
