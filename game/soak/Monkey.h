// Monkey: the seeded maker of an unlucky player's input for the soak run. Each gesture is a
// short list of SDL events (clicks, drags, wheel turns, keys, window changes, close requests)
// aimed at what the view shows; the same seed and views give the same gestures.
#pragma once

#include <SDL2/SDL_events.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Cuv {

// Something on screen worth clicking, in window pixels.
struct MonkeyTarget
{
    enum Kind
    {
        Button,
        Customer,
        Table,
        Product,
        Thing,
        KindCount,
    };
    static const char* kindName(Kind kind);
    int x = 0, y = 0, width = 0, height = 0;
    Kind kind = Thing;
    // Inside an open dialog, which usually takes every click while it is up.
    bool inDialog = false;
    // A click here takes the game on towards a shift played to its end: the calendar's days,
    // a continue or OK, a resume, a question's no.
    bool onward = false;
};

// What the monkey sees before a gesture.
struct MonkeyView
{
    uint32_t windowId = 0;
    int width = 0, height = 0;
    std::vector<MonkeyTarget> targets;
    // The quit question's two answers, while it is up.
    std::optional<MonkeyTarget> quitYes, quitNo;
    // A shift is running that the run needs played to its end: no gesture that pauses or
    // leaves it (focus, minimise, escape, function keys, the console, close requests) and no
    // aim at a button outside a dialog (the HUD's menu); other clicks go on as before.
    bool keepPlaying = false;
    // The run still needs a shift played to its end and none is running: no gesture that
    // leaves or pauses (as keepPlaying), and a click at a target mostly goes to an onward one.
    bool seekShift = false;
};

// One event and the frames to let pass after it.
struct MonkeyStep
{
    SDL_Event event{};
    int waitFrames = 0;
};

class Monkey
{
public:
    enum Gesture
    {
        ClickTarget,
        ClickAnywhere,
        RightClick,
        Drag,
        Wheel,
        Typing,
        Escape,
        Return,
        FunctionKey,
        CheatConsole,
        FocusChange,
        MinimiseRestore,
        CloseRequest,
        AnswerQuitYes,
        AnswerQuitNo,
        GestureCount,
    };
    static const char* gestureName(Gesture gesture);

    explicit Monkey(uint64_t seed);

    // The next gesture for this view, never empty: a close request is answered (either way,
    // by chance) once its question shows.
    std::vector<MonkeyStep> next(const MonkeyView& view);
    // Frames of rest before the next gesture.
    int restFrames();

    const std::array<uint64_t, GestureCount>& counts() const { return m_counts; }
    Gesture lastGesture() const { return m_last; }
    // Gestures aimed at a target, by the target's kind.
    const std::array<uint64_t, MonkeyTarget::KindCount>& aimedAt() const { return m_aimedAt; }

private:
    uint64_t below(uint64_t bound) { return bound ? m_random() % bound : 0; }
    double unit() { return static_cast<double>(m_random() >> 11) * 0x1p-53; }
    Gesture pickAny();
    // A gesture that would pause or leave a shift played on becomes a click at a target.
    Gesture pick(bool keepPlaying);
    // A point inside the target, or anywhere in the window without one.
    SDL_Point pointIn(const MonkeyView& view, const MonkeyTarget* target);
    const MonkeyTarget* chooseTarget(const MonkeyView& view);

    std::mt19937_64 m_random;
    std::array<uint64_t, GestureCount> m_counts{};
    std::array<uint64_t, MonkeyTarget::KindCount> m_aimedAt{};
    // Gestures left to wait for the quit question after a close request.
    int m_awaitingQuestion = 0;
    Gesture m_last = GestureCount;
};

} // namespace Cuv
