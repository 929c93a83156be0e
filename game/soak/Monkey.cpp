// Monkey: the gestures and the SDL events they are made of.
#include "soak/Monkey.h"

#include <algorithm>

namespace Cuv {

namespace {

// How often each gesture comes, per mille; clicks at what is shown lead, so the monkey gets
// deep into the game, and close requests are rare enough that shifts get played.
constexpr std::array<int, Monkey::AnswerQuitYes> kWeights = {
    430, // ClickTarget
    170, // ClickAnywhere
    30,  // RightClick
    90,  // Drag
    40,  // Wheel
    60,  // Typing
    40,  // Escape
    40,  // Return
    30,  // FunctionKey
    15,  // CheatConsole
    20,  // FocusChange
    15,  // MinimiseRestore
    8,   // CloseRequest
};

// Share of close requests whose question is answered yes (which ends the program).
constexpr double kQuitYesShare = 0.3;
// Share of the clicks at a target that go to an onward one while the run seeks a shift: enough
// to get from the calendar through the cards into a shift in a minute or two, few enough that
// the rest of each screen is still played.
constexpr double kOnwardShare = 0.6;

SDL_Event motion(uint32_t window, SDL_Point at, uint32_t buttons)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = window;
    event.motion.x = at.x;
    event.motion.y = at.y;
    event.motion.state = buttons;
    return event;
}

// The zeroed event leaves the unset fields at 0; clicks is 1 for a single click and 2 for the
// second half of a double one.
SDL_Event button(uint32_t window, SDL_Point at, uint8_t which, bool down, uint8_t clicks)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = window;
    event.button.button = which;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = clicks;
    event.button.x = at.x;
    event.button.y = at.y;
    return event;
}

SDL_Event key(uint32_t window, SDL_Keycode sym, SDL_Scancode code, bool down, uint16_t mod = 0)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = window;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = code;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event windowEvent(uint32_t window, uint8_t what)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window;
    event.window.event = what;
    return event;
}

void press(std::vector<MonkeyStep>& steps, uint32_t window, SDL_Keycode sym, SDL_Scancode code, uint16_t mod = 0)
{
    steps.push_back({key(window, sym, code, true, mod)});
    steps.push_back({key(window, sym, code, false, mod), 1});
}

// Takes only a to z and 0 to 9, since the scancode is worked out by offset and SDL's key codes for
// these equal their characters. The text event sits between press and release because SDL reports
// typed text apart from keys.
void typeCharacter(std::vector<MonkeyStep>& steps, uint32_t window, char c)
{
    const bool digit = c >= '0' && c <= '9';
    // SDL's scancodes run 1 to 9 and then 0, so '7' is SDL_SCANCODE_1 + 6, while '0' by the same
    // sum would land one before the 1, on Z.
    const SDL_Scancode code = digit ? (c == '0' ? SDL_SCANCODE_0 : SDL_Scancode(SDL_SCANCODE_1 + (c - '1')))
                                    : SDL_Scancode(SDL_SCANCODE_A + (c - 'a'));
    steps.push_back({key(window, c, code, true)});
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = window;
    // The event was zeroed, so the byte after the character already ends the string.
    text.text.text[0] = c;
    steps.push_back({text});
    steps.push_back({key(window, c, code, false), 1});
}

void click(std::vector<MonkeyStep>& steps, uint32_t window, SDL_Point at, uint8_t which, uint8_t clicks)
{
    // The pointer moves first, so the press comes where the last motion already put it.
    steps.push_back({motion(window, at, 0)});
    steps.push_back({button(window, at, which, true, clicks)});
    steps.push_back({button(window, at, which, false, clicks)});
}

} // namespace

const char* MonkeyTarget::kindName(Kind kind)
{
    // Indexed by Kind, so the names must keep the enum's order; a name too few would leave a null
    // pointer.
    static const char* const names[KindCount] = {"button", "customer", "table", "product", "other object"};
    return kind >= 0 && kind < KindCount ? names[kind] : "?";
}

const char* Monkey::gestureName(Gesture gesture)
{
    // Same order as Gesture. The last two are never drawn by weight; next() records them when it
    // answers the quit question.
    static const char* const names[GestureCount] = {
        "click at a target", "click anywhere", "right click",   "drag",         "wheel",
        "letters, digits",   "escape",         "return",        "function key", "cheat console",
        "focus lost/gained", "minimise/restore", "close request", "quit answered yes", "quit answered no",
    };
    return gesture >= 0 && gesture < GestureCount ? names[gesture] : "?";
}

Monkey::Monkey(uint64_t seed) : m_random(seed) {}

Monkey::Gesture Monkey::pick(bool keepPlaying)
{
    // The draw is made first and then replaced, so the barred gestures' weight goes to
    // ClickTarget: 430 + 128 = 558 of the 988 in all. Return and typing stay.
    const Gesture gesture = pickAny();
    if (!keepPlaying)
        return gesture;
    switch (gesture) {
    case Escape:
    case FunctionKey:
    case CheatConsole:
    case FocusChange:
    case MinimiseRestore:
    case CloseRequest:
        return ClickTarget;
    default:
        return gesture;
    }
}

Monkey::Gesture Monkey::pickAny()
{
    // Summed rather than written down, so a weight can be changed alone; at present they come to
    // 988.
    int total = 0;
    for (int weight : kWeights)
        total += weight;
    int roll = static_cast<int>(below(static_cast<uint64_t>(total)));
    for (size_t i = 0; i < kWeights.size(); ++i) {
        // Walks the weights as stretches of one line: a roll of 615 passes ClickTarget (185 left)
        // and ClickAnywhere (15 left) and stops at RightClick, as 15 < 30. The index is the
        // gesture, so kWeights must follow the enum's order.
        if (roll < kWeights[i])
            return static_cast<Gesture>(i);
        roll -= kWeights[i];
    }
    // A roll below the total always stops inside the loop; this only gives the function an ending.
    return ClickAnywhere;
}

// With a target the point falls in the middle half of its box, otherwise anywhere in the view.
SDL_Point Monkey::pointIn(const MonkeyView& view, const MonkeyTarget* target)
{
    if (target) {
        // Towards the middle, where the shape of a sprite most likely is.
        const int dx = target->width > 2 ? static_cast<int>(below(static_cast<uint64_t>(target->width / 2 + 1))) -
                                               target->width / 4
                                         : 0;
        const int dy = target->height > 2 ? static_cast<int>(below(static_cast<uint64_t>(target->height / 2 + 1))) -
                                                target->height / 4
                                          : 0;
        // The inner max keeps the upper bound from going below 0 for an empty view, which
        // std::clamp does not allow.
        return {std::clamp(target->x + target->width / 2 + dx, 0, std::max(view.width - 1, 0)),
                std::clamp(target->y + target->height / 2 + dy, 0, std::max(view.height - 1, 0))};
    }
    // At least 1, so that an empty view still has a range to draw from. Braces evaluate left to
    // right, so x is drawn before y on every compiler.
    return {static_cast<int>(below(static_cast<uint64_t>(std::max(view.width, 1)))),
            static_cast<int>(below(static_cast<uint64_t>(std::max(view.height, 1))))};
}

// The pointer returned points into view.targets and lives no longer than the view. Null means
// nothing may be aimed at, which pointIn() turns into a point anywhere.
const MonkeyTarget* Monkey::chooseTarget(const MonkeyView& view)
{
    // An open dialog takes the clicks: mostly aim at it. A shift played on keeps off the
    // buttons outside dialogs, which pause it or leave it.
    // A run that seeks a shift mostly takes the way on, the open dialog's first.
    std::vector<const MonkeyTarget*> inDialog, allowed, onward, onwardInDialog;
    for (const MonkeyTarget& target : view.targets) {
        if (target.inDialog)
            inDialog.push_back(&target);
        if (!view.keepPlaying || target.inDialog || target.kind != MonkeyTarget::Button)
            allowed.push_back(&target);
        if (view.seekShift && target.onward)
            (target.inDialog ? onwardInDialog : onward).push_back(&target);
    }
    if (allowed.empty())
        return nullptr;
    // While a dialog offers a way on, those behind it are dropped.
    if (!onwardInDialog.empty())
        onward = onwardInDialog;
    const MonkeyTarget* target = nullptr;
    // With a dialog open that has an onward target, 60% of picks go to such a target, 30% to any
    // in the dialog and 10% to any allowed one, which again includes the dialog's.
    if (!onward.empty() && unit() < kOnwardShare)
        target = onward[below(onward.size())];
    else
        target = !inDialog.empty() && unit() < 0.75 ? inDialog[below(inDialog.size())]
                                                    : allowed[below(allowed.size())];
    ++m_aimedAt[target->kind];
    return target;
}

// Makes one whole gesture as a list of events. A quit question expected from an earlier close
// request comes first; otherwise a gesture is drawn, recorded in m_last and m_counts, and built
// from the view.
std::vector<MonkeyStep> Monkey::next(const MonkeyView& view)
{
    const uint32_t window = view.windowId;
    std::vector<MonkeyStep> steps;
    // A close request sets this to 5, so the next five calls look for the question. Until both
    // answers are in view, ordinary gestures go on; after the fifth call the wait lapses.
    if (m_awaitingQuestion > 0) {
        --m_awaitingQuestion;
        if (view.quitYes && view.quitNo) {
            m_awaitingQuestion = 0;
            const bool yes = unit() < kQuitYesShare;
            m_last = yes ? AnswerQuitYes : AnswerQuitNo;
            ++m_counts[m_last];
            click(steps, window, pointIn(view, yes ? &*view.quitYes : &*view.quitNo), SDL_BUTTON_LEFT, 1);
            return steps;
        }
    }
    // Seeking a shift bars the same gestures as playing one, though in chooseTarget() only
    // keepPlaying rules out buttons.
    const Gesture gesture = pick(view.keepPlaying || view.seekShift);
    m_last = gesture;
    ++m_counts[gesture];
    switch (gesture) {
    case ClickTarget:
    case ClickAnywhere: {
        // With nothing to aim at, a ClickTarget lands anywhere but still counts as ClickTarget.
        const SDL_Point at = pointIn(view, gesture == ClickTarget ? chooseTarget(view) : nullptr);
        click(steps, window, at, SDL_BUTTON_LEFT, 1);
        // One click in ten is followed by a second at the same point, marked as a double click.
        if (unit() < 0.1)
            click(steps, window, at, SDL_BUTTON_LEFT, 2);
        break;
    }
    case RightClick:
        click(steps, window, pointIn(view, unit() < 0.5 ? chooseTarget(view) : nullptr), SDL_BUTTON_RIGHT, 1);
        break;
    case Drag: {
        SDL_Point at = pointIn(view, unit() < 0.7 ? chooseTarget(view) : nullptr);
        const SDL_Point to = pointIn(view, unit() < 0.5 ? chooseTarget(view) : nullptr);
        steps.push_back({motion(window, at, 0)});
        steps.push_back({button(window, at, SDL_BUTTON_LEFT, true, 1)});
        const int moves = 2 + static_cast<int>(below(6));
        for (int i = 1; i <= moves; ++i) {
            // Each move covers i/moves of what is left, not of the whole way: from 0 to 100 in 4
            // moves it stops at 25, 62, 90 and 100. The last covers all that is left, so the
            // release comes where the pointer is.
            at = {at.x + (to.x - at.x) * i / moves, at.y + (to.y - at.y) * i / moves};
            steps.push_back({motion(window, at, SDL_BUTTON_LMASK), static_cast<int>(below(3))});
        }
        steps.push_back({button(window, to, SDL_BUTTON_LEFT, false, 1)});
        break;
    }
    case Wheel: {
        steps.push_back({motion(window, pointIn(view, unit() < 0.5 ? chooseTarget(view) : nullptr), 0)});
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.windowID = window;
        // From -3 to 3, so both directions come up, and now and then a wheel event with no
        // movement.
        wheel.wheel.y = static_cast<int>(below(7)) - 3;
        wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        steps.push_back({wheel});
        break;
    }
    case Typing: {
        static const char characters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        const int count = 1 + static_cast<int>(below(8));
        // The - 1 leaves out the string's closing zero, which typeCharacter() cannot turn into a
        // key.
        for (int i = 0; i < count; ++i)
            typeCharacter(steps, window, characters[below(sizeof characters - 1)]);
        break;
    }
    case Escape:
        press(steps, window, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
        break;
    case Return:
        press(steps, window, SDLK_RETURN, SDL_SCANCODE_RETURN);
        break;
    case FunctionKey: {
        const int n = static_cast<int>(below(12));
        // F1 to F12 are consecutive in both SDL's key codes and its scancodes, so one offset
        // serves both.
        press(steps, window, SDLK_F1 + n, SDL_Scancode(SDL_SCANCODE_F1 + n));
        break;
    }
    case CheatConsole: {
        // Control with F8 opens the developer console; what follows is typed into it.
        steps.push_back({key(window, SDLK_LCTRL, SDL_SCANCODE_LCTRL, true, KMOD_LCTRL)});
        press(steps, window, SDLK_F8, SDL_SCANCODE_F8, KMOD_LCTRL);
        steps.push_back({key(window, SDLK_LCTRL, SDL_SCANCODE_LCTRL, false, KMOD_LCTRL), 1});
        static const char characters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        // May be 0, which leaves the console opened with nothing typed.
        const int count = static_cast<int>(below(10));
        for (int i = 0; i < count; ++i)
            typeCharacter(steps, window, characters[below(sizeof characters - 1)]);
        if (unit() < 0.5)
            press(steps, window, SDLK_RETURN, SDL_SCANCODE_RETURN);
        break;
    }
    case FocusChange:
        // Loss and gain go into one gesture, so no later gesture starts with the focus still lost.
        steps.push_back({windowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST), 5 + static_cast<int>(below(120))});
        steps.push_back({windowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED)});
        break;
    case MinimiseRestore:
        steps.push_back({windowEvent(window, SDL_WINDOWEVENT_MINIMIZED), 5 + static_cast<int>(below(120))});
        steps.push_back({windowEvent(window, SDL_WINDOWEVENT_RESTORED)});
        break;
    case CloseRequest: {
        SDL_Event close = windowEvent(window, SDL_WINDOWEVENT_CLOSE);
        if (unit() < 0.5) {
            // Half the requests come as SDL_QUIT instead of the window's close. SDL_Event is a
            // union, so it is cleared first to drop the window fields.
            close = SDL_Event{};
            close.type = SDL_QUIT;
        }
        steps.push_back({close, 30});
        m_awaitingQuestion = 5;
        break;
    }
    // Only the two quit answers get here, and pick() never returns them.
    default:
        break;
    }
    return steps;
}

// The long rest is 30 to 269 frames and the short one 2 to 21, about 25 on average.
int Monkey::restFrames()
{
    // Mostly quick, now and then a pause long enough for animations and customers to move on.
    return unit() < 0.1 ? 30 + static_cast<int>(below(240)) : 2 + static_cast<int>(below(20));
}

} // namespace Cuv
