// The layout of every screen the scripted runs pass through, headless as in ShiftRun_test.cpp:
// runs of the bundled game walk the splash, the calendar with its question, the profile list
// and name dialog, the shop, day 1 (episode card, opening board, the shift with its pause
// menu, options, help pages and each tip in turn, the closing board, the lost day-end screen,
// the retried shift served and won with its floaters showing, the shop after a purchase, the
// calendar with the won day, the quit question), day 2 (its story, the helper's choice, the
// shift with tables and its expert mark reached, and won: the episode's day end with its share
// panel), day 3 (its opening board, the oven's new-product badge and its event bar open) and
// day 4 (every help page, the tip on a wrong item offered, the topped pie's tip by the guest at a
// table who wants it, won, the story that closes the week, the announcement). At each screen the layout check runs; through the shifts the room
// is checked against the HUD strip every few frames. With OVRA_SCREENS_DIR set (`make screens`) each screen
// is also drawn into a PNG file there, and the problems are printed instead of failing the run. One more run
// of day 4 reads the frames back after each click the kitchen refuses, for the tray's shake; runs of day 1
// and day 3 in a window of 1280 x 1024 pixels look at where the tips on a machine stand there.
#include "frontend/FrontLookups.h"
#include "testing/ScreenWalkTesting.h"
#include "testing/ScriptedRunTesting.h"
#include "testing/ShiftPlayerTesting.h"

#include "actors/Customer.h"
#include "app/Application.h"
#include "app/DataManager.h"
#include "customers/BalloonDialog.h"
#include "customers/CustomerGroup.h"
#include "frontend/ChoiceMoment.h"
#include "frontend/DayWon.h"
#include "frontend/DialogHint.h"
#include "frontend/dialogs/DialogHelp.h"
#include "frontend/dialogs/DialogPlayerSelect.h"
#include "frontend/scenes/SceneGame.h"
#include "frontend/scenes/ShopScene.h"
#include "kitchen/Tray.h"
#include "level/CuvLevel.h"
#include "level/EndLevelInfo.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "objects/Task.h"
#include "objects/TaskSystem.h"
#include "player/CuvPlayer.h"
#include "scene/Dialog.h"
#include "scene/SceneHost.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "widgets/Button.h"
#include "widgets/Label.h"
#include "widgets/Switch.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using namespace Ovra;
using namespace Cuv::Testing;
// The run's step, not the customers' one.
using Cuv::Testing::Step;

using ScreenWalkTest = Ovra::testing::ApplicationTest;

// The room is checked against the HUD strip, its hint boxes and balloons this often while a
// shift runs.
constexpr int kHudCheckFrames = 10;

// Where a tip's box stood about the guest its text speaks of ("This guest wants pie"), the group
// the level's coach found her in, once it had faded in: whether she sat at a table, how much of
// her, of her order balloon and of the machine that makes her product (the tip's subject, which
// the level found with her) the box hid, how far from her and her balloon the box and its tail's
// tip stood and how far that tip stood from the machine, and whether the box (the level's
// "thingsNamedByHint") and the layout check each count her, her balloon and the machine among
// what the text names: where the box is hemmed in, it hides what it does not count first. And
// whether its subject, on which a click closes it and passes through, is still that machine. The
// window's size in units, for the message.
struct NamedGuestSeen
{
    bool atTable = false;
    float guestHidden = 1.0f, balloonHidden = 1.0f, machineHidden = 1.0f;
    float gap = 1e9f;
    float tailToGuest = 1e9f, tailToMachine = 0.0f;
    bool knownToTheBox = false;
    bool knownToTheCheck = false;
    bool machineIsSubject = false;
    std::string window;
};

// The share of picture the box hides.
float hiddenShare(const RectF& box, const RectF& picture)
{
    const RectF common = RectF::intersection(box, picture);
    return common.width > 0.0f && common.height > 0.0f && picture.width > 0.0f && picture.height > 0.0f
               ? common.width * common.height / (picture.width * picture.height)
               : 0.0f;
}

// How far apart two rectangles stand (0 when they touch or overlap).
float gapBetween(const RectF& a, const RectF& b)
{
    return std::hypot(std::max({0.0f, a.minX() - b.maxX(), b.minX() - a.maxX()}),
                      std::max({0.0f, a.minY() - b.maxY(), b.minY() - a.maxY()}));
}

// What the steps of a walk share: the running game, the record and a few counters.
struct Walker
{
    Walker(ScriptedCuvApp& app, ScreenRecord& record) : view(app), app(app), record(record) {}

    SceneGame* game() const { return dynamic_cast<SceneGame*>(view.current()); }
    CuvLevel* level() const { return game() ? game()->getLevel() : nullptr; }
    DayWon* dayEnd() const { return game() ? dynamic_cast<DayWon*>(game()->getDayEnd()) : nullptr; }
    Button* dayEndButton(const char* name) const
    {
        DayWon* end = dayEnd();
        auto* button = end ? dynamic_cast<Button*>(end->findChild(name, true)) : nullptr;
        return button && button->isVisible() && button->isEnabled() ? button : nullptr;
    }
    bool shiftRunning() const
    {
        return level() && level()->getIsGamePlayLevel() && level()->getShiftState() == CuvLevel::ShiftRunning;
    }
    // True once the condition has held for that many frames in a row; the count starts over.
    bool heldFor(bool condition, int frames)
    {
        if (!condition) {
            held = 0;
            return false;
        }
        if (++held <= frames)
            return false;
        held = 0;
        return true;
    }
    void runLua(const std::string& code) const
    {
        LuaVar ignored;
        app.getLuaState()->runString(code.c_str(), ignored);
    }
    void visit(const std::string& screen, const std::string& part = "") { record.visit(app, screen, part); }
    // Every few frames of a shift: the room against the HUD strip, a hint box against what it
    // speaks of and the balloons, noted for the screen.
    void watchHud(const std::string& screen)
    {
        if (++hudFrames % kHudCheckFrames == 0)
            record.note(screen, roomProblems(app));
    }
    // A hint box open long enough is closed by its OK; with visitEach, each tip the first time it
    // shows is a screen of its own ("hint-1-order", "hint-2-juice", ...), so the tips can be
    // looked at in turn. True while one is up.
    bool closeHint(bool visitEach)
    {
        const Dialog* hint = view.dialog("DIALOG_HINT");
        if (!hint)
            return false;
        if (hint->getAlpha() >= 1.0f && ++hintFrames > 30) {
            hintFrames = 0;
            const auto* box = dynamic_cast<const DialogHint*>(hint);
            std::string id = box ? box->getHintId().bytes() : std::string();
            if (visitEach && std::find(hintsVisited.begin(), hintsVisited.end(), id) == hintsVisited.end()) {
                hintSeen = true;
                hintsVisited.push_back(id);
                std::transform(id.begin(), id.end(), id.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                if (box)
                    noteNamedGuest(*box);
                visit("hint", screenTag + std::to_string(hintsVisited.size()) + "-" + id);
            }
            clickAt(hint->findChild("BUTTON_OK", true));
        }
        return true;
    }
    // For a tip of the level's coach that speaks of a guest: where its box stands about her.
    void noteNamedGuest(const DialogHint& box)
    {
        const std::string id = box.getHintId().bytes();
        const std::string state = "local state = level and level.tipStates and level.tipStates['" + id + "'] ";
        LuaVar found, subject;
        app.getLuaState()->runString((state + "return state and state.guests").c_str(), found);
        app.getLuaState()->runString((state + "return state and state.subject").c_str(), subject);
        const auto* group = dynamic_cast<const CustomerGroup*>(found.toCppObject());
        const Customer* guest = group ? group->getMain() : nullptr;
        const Object* over = group ? group->getOverheadObject() : nullptr;
        const GameNode* balloon = over ? over->getOverhead().get() : nullptr;
        const auto* machine = dynamic_cast<const Sprite*>(subject.toCppObject());
        if (!guest || !balloon || !machine)
            return;
        NamedGuestSeen& seen = namedGuests[id];
        const RectF at = LayoutCheck::pictureRect(box);
        const RectF guestAt = LayoutCheck::pictureRect(*guest);
        const RectF balloonAt = LayoutCheck::pictureRect(*balloon);
        const RectF machineAt = LayoutCheck::pictureRect(*machine);
        seen.atTable = group->getTable() != nullptr;
        seen.guestHidden = hiddenShare(at, guestAt);
        seen.balloonHidden = hiddenShare(at, balloonAt);
        seen.machineHidden = hiddenShare(at, machineAt);
        seen.gap = std::min(gapBetween(at, guestAt), gapBetween(at, balloonAt));
        if (const std::optional<PointF> corner = box.getTailCorner()) {
            const RectF tip{at.x + corner->x * at.width, at.y + corner->y * at.height, 0.0f, 0.0f};
            seen.tailToGuest = std::min(gapBetween(tip, guestAt), gapBetween(tip, balloonAt));
            seen.tailToMachine = gapBetween(tip, machineAt);
        }
        auto holdsAll = [guest, balloon, machine](const std::vector<const GameNode*>& named) {
            return std::find(named.begin(), named.end(), guest) != named.end() &&
                   std::find(named.begin(), named.end(), balloon) != named.end() &&
                   std::find(named.begin(), named.end(), machine) != named.end();
        };
        const LuaVar listed =
            LuaTableRef(level()->getLuaObject(), "thingsNamedByHint").callMethod(box.getHintId());
        std::vector<const GameNode*> kept;
        for (int i = 1; listed.isTable() && i <= listed.length(); ++i)
            kept.push_back(dynamic_cast<const GameNode*>(listed.getAt(i).toCppObject()));
        seen.knownToTheBox = holdsAll(kept);
        seen.knownToTheCheck = holdsAll(gameLayoutCheck(app).hintNamed(box));
        seen.machineIsSubject = machine == box.getSubject();
        if (const auto& window = app.getWindow())
            seen.window = std::to_string(std::lround(window->getUnitWidth())) + "x" +
                          std::to_string(std::lround(window->getUnitHeight())) + " units";
    }
    // The test's player (or another player of the same form) picks what to click, every few
    // frames, as ShiftRun_test.cpp does; with an argument, the pick is asked with it. True when
    // it was asked and picked nothing.
    bool serve(const char* player = "testPlayer", std::optional<bool> argument = std::nullopt)
    {
        if (!shiftRunning() || !level()->isInputEnabled() || ++serveFrames % 12 != 0)
            return false;
        const LuaVar pick = LuaTableRef(app.getLuaState()->getGlobal(player).toLuaVar(), "pick").toLuaVar();
        const LuaVar picked =
            argument ? pick.call(LuaVar::fromBool(app.getLuaState().get(), *argument)) : pick.call();
        auto* node = dynamic_cast<GameNode*>(picked.toCppObject());
        if (node)
            clickOnPicture(node);
        return !node;
    }
    // A speech balloon of the level with its text shown.
    bool speechShown() const
    {
        CuvLevel* playing = level();
        if (!playing)
            return false;
        auto speaking = [](GameNode* node) {
            auto* balloon = dynamic_cast<BalloonDialog*>(node);
            if (!balloon || !balloon->isVisible() || balloon->getAlpha() < 1.0f)
                return GameNode::VisitContinue;
            auto hasText = [](GameNode* part) {
                auto* label = dynamic_cast<Label*>(part);
                return label && !label->getText().empty() ? GameNode::VisitStop : GameNode::VisitContinue;
            };
            return GameNode::findInSubtree(balloon, hasText) ? GameNode::VisitStop : GameNode::VisitContinue;
        };
        return GameNode::findInSubtree(playing, speaking) != nullptr;
    }
    // Any speech balloon of the level still drawn, however faint.
    bool balloonDrawn() const
    {
        CuvLevel* playing = level();
        auto drawn = [](GameNode* node) {
            auto* balloon = dynamic_cast<BalloonDialog*>(node);
            if (!balloon || !balloon->isVisible() || balloon->isObsolete())
                return GameNode::VisitContinue;
            return balloon->getAlpha() > 0.0f ? GameNode::VisitStop : GameNode::VisitContinue;
        };
        return playing && GameNode::findInSubtree(playing, drawn) != nullptr;
    }
    ChoiceMoment* choice() const
    {
        CuvLevel* playing = level();
        auto isChoice = [](GameNode* node) {
            return dynamic_cast<ChoiceMoment*>(node) ? GameNode::VisitStop : GameNode::VisitContinue;
        };
        return playing ? dynamic_cast<ChoiceMoment*>(GameNode::findInSubtree(playing, isChoice)) : nullptr;
    }
    // What the run saw last, for a failure's message.
    std::string seen() const
    {
        std::string text =
            "scene " + (view.current() ? view.current()->getName().bytes() : std::string("none"));
        if (CuvLevel* playing = level())
            text += ", shift state " + std::to_string(playing->getShiftState()) +
                    (playing->getIsGamePlayLevel() ? "" : ", story") +
                    (playing->isShiftClosed() ? ", closed" : "");
        if (view.current())
            for (const auto& open : view.current()->getDialogs())
                text += ", dialog " + open->getName().bytes();
        return text;
    }

    RunView view;
    ScriptedCuvApp& app;
    ScreenRecord& record;
    int held = 0;
    int hintFrames = 0;
    int hudFrames = 0;
    int serveFrames = 0;
    bool hintSeen = false;
    std::vector<std::string> hintsVisited;
    std::map<std::string, NamedGuestSeen> namedGuests;
    // Before the number of a tip's picture: a run in another window keeps its own.
    std::string screenTag;
    int helpPagesSeen = 0;
    std::string lastSeen;
};

// A player who offers a guest what the guest did not order: with the hero idle, the button of a
// ready product that no guest ordering wants, then, once it is on the tray, the guest. With
// done, it throws away what is on the tray and nobody ordering wants.
const char* const WrongOfferScript = R"(
wrongOffer = {}
function wrongOffer.pick(done)
    if not level or not hero or not taskSystem or not tray or taskSystem:hasTaskFor(hero) then
        return nil
    end
    local wanted, guest = {}, nil
    for _, group in ipairs(level.customerGroups or {}) do
        local step = group.state == "Ordering" and group.order and group.order.currentStep
        if step then
            guest = guest or group.main
            for _, name in ipairs(step.productNames or {}) do
                wanted[name] = true
            end
        end
    end
    local unwanted = nil
    for _, product in ipairs(tray.products or {}) do
        if not wanted[product.name] then
            unwanted = unwanted or product
        end
    end
    if done then
        return unwanted and unwanted:firstChild() or nil
    end
    if unwanted then
        return guest
    end
    if not guest or #(tray.products or {}) > 0 then
        return nil
    end
    for _, name in ipairs({ "#juice", "#cake", "#coffee" }) do
        local button = level:getIngredientButton(name)
        if not wanted[name] and button and button.state == "available" then
            return button
        end
    end
    return nil
end
)";

// How far the tray is drawn from where the reference frame shows it, in whole pixels (right
// positive): the shift within kTrayShiftSearch that best matches the reference at the tray's
// two ends (its art and the floor beside them), where none of its products or queued icons
// stand. tray is the tray's picture on the screen, in pixels.
constexpr int kTrayShiftSearch = 24;

int trayDrawnShift(const ScreenShot& reference, const ScreenShot& now, const RectF& tray)
{
    const int top = std::max(0, static_cast<int>(tray.minY()));
    const int bottom = std::min(now.height, static_cast<int>(tray.maxY()));
    const int left = static_cast<int>(tray.minX());
    const int right = static_cast<int>(tray.maxX());
    // Each end, with room beside it for the widest shift looked for.
    const int bands[2][2] = {{left - kTrayShiftSearch - 4, left + 18},
                             {right - 18, right + kTrayShiftSearch + 4}};
    const auto channelGap = [](uint32_t a, uint32_t b) {
        long gap = 0;
        for (int bit = 0; bit < 24; bit += 8)
            gap += std::labs(long((a >> bit) & 0xFF) - long((b >> bit) & 0xFF));
        return gap;
    };
    int best = 0;
    long bestGap = -1;
    for (int shift = 0; shift <= kTrayShiftSearch; shift = shift > 0 ? -shift : 1 - shift) {
        long gap = 0;
        for (const auto& band : bands)
            for (int y = top; y < bottom; ++y)
                for (int x = std::max(band[0], 0); x < std::min(band[1], now.width); ++x) {
                    const int from = x - shift;
                    if (from >= 0 && from < reference.width)
                        gap += channelGap(now.at(x, y), reference.at(from, y));
                }
        // The nearest shift wins a tie: a tray standing still is at 0.
        if (bestGap < 0 || gap < bestGap) {
            best = shift;
            bestGap = gap;
        }
    }
    return best;
}

// What the frames read back after one refused click showed of the tray.
struct TrayShakeSeen
{
    bool shook = false;
    int widest = 0;
    bool backInTime = false;
    std::vector<int> shifts;
};

// A step that waits (10 s at most) for the tray to shake and then reads every frame back: the
// widest shift of the tray drawn, and whether the frames from 340 ms after the shake began (one
// frame's step beyond) show it at its place again, still.
Step trayShakeWatch(const std::shared_ptr<Walker>& walk, Ovra::Testing::FakeClock& clock,
                    const ScreenShot& reference, TrayShakeSeen& seen, const std::string& what)
{
    auto since = std::make_shared<uint64_t>(0);
    auto began = std::make_shared<uint64_t>(0);
    auto after = std::make_shared<int>(0);
    return {"the tray's shake after " + what,
            [walk, &clock, &reference, &seen, since, began, after] {
                Tray* tray = walk->level() ? walk->level()->getTray() : nullptr;
                if (!tray)
                    return false;
                if (*since == 0)
                    *since = clock.current();
                if (!seen.shook) {
                    if (!tray->isShaking())
                        return clock.current() - *since > 10000;
                    seen.shook = true;
                    *began = clock.current();
                }
                const float scale = walk->app.getWindow() ? walk->app.getWindow()->getPixelsPerUnit() : 1.0f;
                const RectF unit = LayoutCheck::pictureRect(*tray);
                const RectF pixels{unit.x * scale, unit.y * scale, unit.width * scale, unit.height * scale};
                const int shift = trayDrawnShift(reference, captureScreen(walk->app), pixels);
                seen.shifts.push_back(shift);
                seen.widest = std::max(seen.widest, std::abs(shift));
                if (clock.current() - *began <= 340 + 17)
                    return false;
                seen.backInTime = (*after == 0 || seen.backInTime) && shift == 0 && !tray->isShaking();
                return ++*after >= 2;
            },
            [] {}};
}

// A player who declines a guest: the main guest of an ordering group whose step wants none of
// what the tray holds, with the hero idle and something on the tray.
const char* const DeclinedGuestScript = R"(
declinedGuest = {}
function declinedGuest.pick()
    if not level or not hero or not taskSystem or not tray or taskSystem:hasTaskFor(hero)
        or #(tray.products or {}) == 0 then
        return nil
    end
    for _, group in ipairs(level.customerGroups or {}) do
        local step = group.state == "Ordering" and group.order and group.order.currentStep
        if step then
            local wants = false
            for _, name in ipairs(step.productNames or {}) do
                for _, product in ipairs(tray.products) do
                    wants = wants or product.name == name
                end
            end
            if not wants then
                return group.main
            end
        end
    end
    return nil
end
)";

// A window close, and Yes to the question it asks (itself a screen when visitQuestion).
void quitSteps(const std::shared_ptr<Walker>& walk, std::vector<Step>& steps, bool visitQuestion)
{
    steps.push_back({"the quit", [] { return true; },
                     [] {
                         SDL_Event quit{};
                         quit.type = SDL_QUIT;
                         SDL_PushEvent(&quit);
                     }});
    steps.push_back({"the quit question",
                     [walk] { return walk->heldFor(walk->view.shownDialog("CTEXT_QUESTION_QUIT"), 10); },
                     [walk, visitQuestion] {
                         if (visitQuestion)
                             walk->visit("quit-question");
                         clickAt(walk->view.partOf("CTEXT_QUESTION_QUIT", "BUTTON_YES"));
                     }});
}

// From the start of the game: the splash, the calendar and its first question, the profile list
// and its name dialog (a profile added), the shop and back, and day 1 until its shift runs.
std::vector<Step> frontSteps(const std::shared_ptr<Walker>& walk)
{
    auto calendarFree = [walk] {
        return walk->view.settledOn("calendar") && walk->view.current()->getDialogs().empty();
    };
    auto list = [walk] { return dynamic_cast<DialogPlayerSelect*>(walk->view.dialog("player_select")); };
    return {
        {"the splash", [walk] { return walk->heldFor(walk->view.currentIs("splash"), 40); },
         [walk] { walk->visit("splash"); }},
        {"the calendar's first question",
         [walk] {
             return walk->heldFor(walk->view.currentIs("calendar") && walk->view.shownDialog("NEW_PLAYER"),
                                  10);
         },
         [walk] {
             walk->visit("calendar-question");
             clickAt(walk->view.partOf("NEW_PLAYER", "BUTTON_NO"));
         }},
        {"the calendar", [walk, calendarFree] { return walk->heldFor(calendarFree(), 30); },
         [walk] {
             walk->visit("calendar");
             clickAt(walk->view.partOf("players"));
         }},
        {"the profile list", [walk] { return walk->heldFor(walk->view.shownDialog("player_select"), 10); },
         [walk, list] {
             walk->visit("profiles");
             clickAt(list()->getAddButton());
         }},
        {"the name dialog", [walk] { return walk->heldFor(walk->view.shownDialog("new_player"), 10); },
         [walk] {
             walk->visit("profile-name");
             typeText("Bea");
             pressKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
         }},
        {"the new profile's question",
         [walk] {
             return !walk->view.dialog("new_player") && walk->view.settledOn("calendar") &&
                    walk->view.shownDialog("NEW_PLAYER");
         },
         [walk] { clickAt(walk->view.partOf("NEW_PLAYER", "BUTTON_NO")); }},
        {"the calendar's shop button", calendarFree, [walk] { clickAt(walk->view.partOf("shop")); }},
        {"the shop",
         [walk] {
             auto* shop = dynamic_cast<ShopScene*>(walk->view.current());
             return walk->heldFor(walk->view.settledOn("shop") && shop && !shop->getItems().empty(), 60);
         },
         [walk] {
             walk->visit("shop");
             clickAt(walk->view.partOf("continue"));
         }},
        {"day 1", calendarFree,
         [walk] {
             GameNode* first = walk->view.partOf("day1_1");
             clickAt(first ? first->findChild("play", true) : nullptr);
         }},
        {"the game scene with its level", [walk] { return walk->view.currentIs("game") && walk->level(); },
         [walk] {
             if (walk->level()->getShiftState() == CuvLevel::ShiftNew)
                 walk->runLua("level:startGame()");
         }},
        {"the episode card", [walk] { return walk->heldFor(walk->view.shownDialog("episode"), 30); },
         [walk] { walk->visit("episode-card"); }},
        // The shift boards show nothing for 300 ms and hold their caption from about 800 ms on.
        {"the opening board", [walk] { return walk->heldFor(walk->view.shownDialog("shift_start"), 50); },
         [walk] { walk->visit("shift-start"); }},
    };
}

// The help open from the pause menu: each page the day shows once it has faded in, then OK
// on the last, and back to the shift.
Step helpPagesStep(const std::shared_ptr<Walker>& walk)
{
    auto help = [walk] { return dynamic_cast<DialogHelp*>(walk->view.dialog("help")); };
    return {"the help pages",
            [walk, help] {
                DialogHelp* shown = help();
                if (!shown)
                    return walk->helpPagesSeen > 0 && walk->view.shownDialog("ingame_menu");
                const int page = shown->getCurrentPage();
                const Sprite* pageSprite = shown->getPage(page);
                const bool faded =
                    shown->getAlpha() >= 1.0f && (!pageSprite || pageSprite->getAlpha() >= 1.0f);
                if (page < walk->helpPagesSeen || !walk->heldFor(faded, 10))
                    return false;
                walk->helpPagesSeen = page + 1;
                walk->visit("help", std::to_string(page + 1));
                clickAt(page + 1 < shown->getPageCount() ? shown->getNextButton() : shown->getOkButton());
                return false;
            },
            [walk] { clickAt(walk->view.partOf("ingame_menu", "BUTTON_RESUME")); }};
}

// In a running shift of day 1: the pause menu, its options and every help page, then back.
std::vector<Step> menuSteps(const std::shared_ptr<Walker>& walk)
{
    return {
        {"the shift",
         [walk] { return walk->heldFor(walk->shiftRunning() && walk->level()->isInputEnabled(), 20); },
         [walk] {
             walk->visit("shift");
             clickAt(walk->view.partOf("menu_button_round"));
         }},
        {"the pause menu", [walk] { return walk->heldFor(walk->view.shownDialog("ingame_menu"), 10); },
         [walk] {
             walk->visit("pause-menu");
             clickAt(walk->view.partOf("ingame_menu", "BUTTON_SETTINGS"));
         }},
        {"the options", [walk] { return walk->heldFor(walk->view.shownDialog("settings"), 10); },
         [walk] {
             walk->visit("options");
             clickAt(walk->view.partOf("settings", "BUTTON_CANCEL"));
         }},
        {"the menu again",
         [walk] { return !walk->view.dialog("settings") && walk->view.shownDialog("ingame_menu"); },
         [walk] { clickAt(walk->view.partOf("ingame_menu", "BUTTON_HELP")); }},
        helpPagesStep(walk),
    };
}

// A new profile brought to the calendar with the given day open, and the day started: the first
// question answered, the day unlocked (with the helper chosen in day 2's story, if any), and the
// calendar built anew on the way back from the shop.
std::vector<Step> startDaySteps(const std::shared_ptr<Walker>& walk, int shift, const char* helper = nullptr)
{
    const std::string dayName = "day" + std::to_string((shift + 1) / 2) + "_" + std::to_string(shift);
    auto dayOpen = [walk, dayName]() -> GameNode* {
        GameNode* sheet = walk->view.partOf(dayName.c_str());
        auto* play = sheet ? dynamic_cast<Switch*>(sheet->findChild("play", true)) : nullptr;
        return play && play->isEnabled() ? play : nullptr;
    };
    return {
        {"the calendar's first question",
         [walk] { return walk->view.currentIs("calendar") && walk->view.shownDialog("NEW_PLAYER"); },
         [walk] { clickAt(walk->view.partOf("NEW_PLAYER", "BUTTON_NO")); }},
        {"the question closed",
         [walk] { return walk->view.currentIs("calendar") && !walk->view.dialog("NEW_PLAYER"); },
         [walk, shift, helper] {
             currentPlayer()->unlockedShift = shift;
             if (helper)
                 currentPlayer()->selectUpgrade("room1_helper_type", helper, true);
             clickAt(walk->view.partOf("shop"));
         }},
        {"the shop", [walk] { return walk->view.currentIs("shop"); },
         [walk] { clickAt(walk->view.partOf("continue")); }},
        {"day " + std::to_string(shift) + " open", [dayOpen] { return dayOpen() != nullptr; },
         [dayOpen] { clickAt(dayOpen()); }},
    };
}

// A tip that speaks of a guest stood by her, at her table or at the counter, its tail at her or
// her order, and left her, her order and the machine that makes it in sight: by the machine it
// explains, it would read as speaking of whoever waits there.
void expectByTheGuestWhoAsks(const Walker& walk, const std::string& tip, bool atTable)
{
    SCOPED_TRACE(tip);
    const auto found = walk.namedGuests.find(tip);
    ASSERT_NE(found, walk.namedGuests.end()) << "the tip's guest was not looked at";
    const NamedGuestSeen& seen = found->second;
    SCOPED_TRACE(seen.window);
    EXPECT_EQ(seen.atTable, atTable) << "the walk's tip no longer finds its guest where it did";
    EXPECT_LE(seen.guestHidden, LayoutCheck::kHintCoverShare);
    EXPECT_LE(seen.balloonHidden, LayoutCheck::kHintCoverShare);
    EXPECT_LE(seen.machineHidden, LayoutCheck::kHintCoverShare);
    EXPECT_LE(seen.gap, LayoutCheck::kHintReach);
    EXPECT_LE(seen.tailToGuest, LayoutCheck::kHintReach) << "the tail does not point at her";
    EXPECT_LT(seen.tailToGuest, seen.tailToMachine) << "the tail points at the machine rather than at her";
    EXPECT_TRUE(seen.knownToTheBox) << "the box does not know the guest and the machine its text names";
    EXPECT_TRUE(seen.knownToTheCheck) << "the layout check does not know the guest and the machine the tip names";
    EXPECT_TRUE(seen.machineIsSubject) << "a click on the machine the tip explains no longer closes it";
}

// What every walk must have seen, and its problems: a failure of the test in a plain run,
// printed when `make screens` takes the pictures.
void expectWalked(const ScreenRecord& record, const std::vector<std::string>& screens)
{
    for (const std::string& screen : screens)
        EXPECT_NE(std::find(record.reached.begin(), record.reached.end(), screen), record.reached.end())
            << screen;
    if (screensFolder().empty())
        EXPECT_EQ(record.problemCount(), 0u) << record.report();
    else
        std::cout << record.report();
    EXPECT_EQ(record.failedPictures, std::vector<std::string>());
}

TEST_F(ScreenWalkTest, DayOneFromTheSplashLostThenWon)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    Ovra::Testing::FakeClock clock;
    ScreenRecord record;
    std::string lastSeen;
    int score = -1, target = -1;
    const RunOutcome outcome = runBundledGame(runtime.path(), clock, 16000, [&](ScriptedCuvApp& app) {
        auto walk = std::make_shared<Walker>(app, record);
        std::vector<Step> steps = frontSteps(walk);
        const std::vector<Step> menus = menuSteps(walk);
        steps.insert(steps.end(), menus.begin(), menus.end());
        // Nobody served and the doors closed before the first guest is in: the day is lost.
        steps.push_back({"the doors closed",
                         [walk] { return walk->shiftRunning() && !walk->view.dialog("ingame_menu"); },
                         [walk] { walk->level()->closeShift(); }});
        steps.push_back({"the closing board",
                         [walk] { return walk->heldFor(walk->view.shownDialog("shift_close"), 50); },
                         [walk] { walk->visit("shift-close"); }});
        steps.push_back({"the lost day's end",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             walk->closeHint(false);
                             // Laid out: the banner dropped in and the tip faded in under the count.
                             const Label* tip = walk->dayEnd() ? walk->dayEnd()->getFailTip() : nullptr;
                             return walk->heldFor(walk->dayEndButton("retry") && tip && tip->getAlpha() >= 1.0f,
                                                  30);
                         },
                         [walk] {
                             walk->visit("day-end-lost");
                             clickAt(walk->dayEndButton("retry"));
                         }});
        // The day again, served by the test's player (the first hint is a screen), then won
        // outright: the doors close and the guests inside are served until they have gone.
        steps.push_back({"the retried shift",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             return walk->shiftRunning() && !walk->dayEnd();
                         },
                         [walk] { walk->runLua(TestPlayerScript); }});
        steps.push_back({"the shift served",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             walk->watchHud("shift");
                             if (walk->closeHint(true))
                                 return false;
                             walk->serve();
                             return walk->hintSeen && walk->serveFrames > 900 && walk->shiftRunning();
                         },
                         [walk] {
                             // The coffee's tip stands by the guest at the counter who asks.
                             expectByTheGuestWhoAsks(*walk, "COFFEE", false);
                             walk->runLua("level:handleScore({ 700, 500, 300 })");
                             walk->level()->closeShift();
                         }});
        steps.push_back(
            {"the won day's end",
             [walk, &lastSeen] {
                 lastSeen = walk->seen();
                 walk->watchHud("shift");
                 if (!walk->closeHint(false))
                     walk->serve();
                 DayWon* end = walk->dayEnd();
                 const auto* today =
                     end ? dynamic_cast<Label*>(end->findChild("LABEL_SCORE_TODAY_SCORE", true)) : nullptr;
                 return walk->heldFor(walk->dayEndButton("continue") && today && !today->isVisible(), 90);
             },
             [walk, &score, &target] {
                 if (const auto& info = currentPlayer()->lastEndLevelInfo) {
                     score = info->score;
                     target = info->targetScore;
                 }
                 walk->visit("day-end-won");
                 clickAt(walk->dayEndButton("continue"));
             }});
        // With the day's money the first offer is bought: its check mark stands on the card.
        auto firstItem = [walk]() -> ShopItem* {
            auto* shop = dynamic_cast<ShopScene*>(walk->view.current());
            return shop && !shop->getItems().empty() ? shop->getItems()[0] : nullptr;
        };
        steps.push_back({"the shop after the day",
                         [walk, firstItem] {
                             ShopItem* item = firstItem();
                             return walk->heldFor(walk->view.settledOn("shop") && item && item->getBuyButton() &&
                                                      item->getBuyButton()->isVisible(),
                                                  30);
                         },
                         [firstItem] { clickAt(firstItem()->getBuyButton()); }});
        steps.push_back({"the shop after the purchase",
                         [walk, firstItem] {
                             ShopItem* item = firstItem();
                             auto* mark = item ? item->findChild("bought_button", true) : nullptr;
                             return walk->heldFor(mark && mark->isVisible(), 90);
                         },
                         [walk] {
                             walk->visit("shop", "bought");
                             clickAt(walk->view.partOf("continue"));
                         }});
        // The calendar with the won day's star on its sheet.
        steps.push_back({"the calendar after the day",
                         [walk] { return walk->heldFor(walk->view.settledOn("calendar"), 60); },
                         [walk] { walk->visit("calendar", "won"); }});
        quitSteps(walk, steps, true);
        return steps;
    });
    ASSERT_EQ(outcome.failedAt, "") << "stopped waiting for " << outcome.failedAt << " at " << lastSeen;
    EXPECT_GE(score, target);
    expectWalked(record, {"splash", "calendar-question", "calendar", "profiles", "profile-name", "shop",
                          "episode-card", "shift-start", "shift", "pause-menu", "options", "help", "hint",
                          "shift-close", "day-end-lost", "day-end-won", "quit-question"});
}

// Day 2: its episode card, then its story with the speech of the hero and the two helpers,
// the helper's choice, the shift in which guests take the tables and leave one dirty, each
// tip of the day looked at (its box clear of the table it speaks of), the expert mark
// reached, and the day won: the end of the episode with its share panel.
TEST_F(ScreenWalkTest, DayTwosStoryChoiceTablesAndEpisodeEnd)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    Ovra::Testing::FakeClock clock;
    ScreenRecord record;
    std::string lastSeen;
    int speechUnderCard = 0;
    const RunOutcome outcome = runBundledGame(runtime.path(), clock, 9000, [&](ScriptedCuvApp& app) {
        auto walk = std::make_shared<Walker>(app, record);
        std::vector<Step> steps = startDaySteps(walk, 2);
        // The day opens with its episode card, and its story speaks once the card has gone.
        steps.push_back({"the episode card", [walk] { return walk->view.shownDialog("episode"); },
                         [] {}});
        steps.push_back({"the story",
                         [walk, &lastSeen, &speechUnderCard] {
                             lastSeen = walk->seen();
                             CuvLevel* level = walk->level();
                             if (walk->balloonDrawn() && walk->view.dialog("episode"))
                                 ++speechUnderCard;
                             return walk->heldFor(level && !level->getIsGamePlayLevel() &&
                                                      level->inStoryMode() && walk->speechShown(),
                                                  15);
                         },
                         [walk] { walk->visit("story"); }});
        steps.push_back({"the choice",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             ChoiceMoment* choice = walk->choice();
                             return walk->heldFor(
                                 choice && choice->getAlpha() >= 1.0f && choice->getOptionCount() > 0, 30);
                         },
                         [walk] {
                             walk->visit("choice");
                             clickAt(walk->choice()->getButton(0));
                         }});
        steps.push_back({"the shift",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             walk->closeHint(false);
                             return walk->shiftRunning();
                         },
                         [walk] { walk->runLua(TestPlayerScript); }});
        // Served until a group sits at a table; each tip of the day is a screen.
        steps.push_back(
            {"the guests at a table",
             [walk, &lastSeen] {
                 lastSeen = walk->seen();
                 walk->watchHud("shift-tables");
                 if (walk->closeHint(true))
                     return false;
                 walk->serve();
                 LuaVar seated;
                 walk->app.getLuaState()->runString(
                     "for _, g in ipairs(level and level.customerGroups or {}) do "
                     "if g.table and (g.state == 'Thinking' or g.state == 'Ordering' or g.state == 'Eating') "
                     "then return true end end return false",
                     seated);
                 return walk->heldFor(seated.toBool(), 60);
             },
             [walk] { walk->visit("shift-tables"); }});
        // Served on until the guests have left a table dirty and its tip has shown.
        steps.push_back({"the dirty table's tip",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             const std::vector<std::string>& seen = walk->hintsVisited;
                             if (walk->closeHint(true))
                                 return std::find(seen.begin(), seen.end(), "DIRTY") != seen.end();
                             walk->serve();
                             return false;
                         },
                         [walk] { walk->runLua("level:handleScore({ 700, 500, 300 })"); }});
        // The marks passed at once: the "Expert!" banner over the room, grown to its full size,
        // then the doors close.
        steps.push_back({"the expert mark reached",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             walk->closeHint(false);
                             CuvLevel* level = walk->level();
                             Layer* top = level ? level->getTopLayer() : nullptr;
                             const std::shared_ptr<Image> art = Ovra::hostImage("EXPERT_REACHED");
                             bool grown = false;
                             for (GameNode* part = top && top->getParent() ? top->getParent()->getFirstChild()
                                                                           : nullptr;
                                  art && part && !grown; part = part->getSibling()) {
                                 const auto* banner = dynamic_cast<Sprite*>(part);
                                 grown = banner && banner->getImage() == art && banner->isVisible() &&
                                         banner->getAlpha() >= 1.0f && banner->getScaleX() >= 1.0f &&
                                         banner->getScaleY() >= 1.0f;
                             }
                             return walk->heldFor(grown, 10);
                         },
                         [walk] {
                             walk->visit("shift-tables", "expert");
                             walk->level()->closeShift();
                         }});
        // The episode's last day won: the guests inside served until they have gone, then the
        // score panel moved up for the share panel, which has faded in below it.
        steps.push_back({"the episode's day end",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             walk->watchHud("shift-tables");
                             if (!walk->closeHint(false))
                                 walk->serve();
                             DayWon* end = walk->dayEnd();
                             auto* share = end ? dynamic_cast<Sprite*>(end->findChild("fb", true)) : nullptr;
                             return walk->heldFor(walk->dayEndButton("continue") && share &&
                                                      share->isVisible() && share->getAlpha() >= 1.0f,
                                                  90);
                         },
                         [walk] { walk->visit("day-end-episode"); }});
        quitSteps(walk, steps, false);
        return steps;
    });
    ASSERT_EQ(outcome.failedAt, "") << "stopped waiting for " << outcome.failedAt << " at " << lastSeen;
    EXPECT_EQ(speechUnderCard, 0) << "frames with a story balloon under the episode card";
    expectWalked(record, {"story", "choice", "shift-tables", "hint", "day-end-episode"});
}

// Day 4: every page of the help, the day served until its tip has shown, then the day won: the
// story that closes the week, the day's result, then the calendar's announcement of the
// finished game.
TEST_F(ScreenWalkTest, DayFoursClosingStoryAndTheAnnouncement)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    Ovra::Testing::FakeClock clock;
    ScreenRecord record;
    std::string lastSeen;
    int speechUnderResult = 0;
    int helpPagesSeen = 0, helpPagesListed = -1;
    const RunOutcome outcome = runBundledGame(runtime.path(), clock, 12000, [&](ScriptedCuvApp& app) {
        auto walk = std::make_shared<Walker>(app, record);
        std::vector<Step> steps = startDaySteps(walk, 4, "cleaner");
        // On the last day the help shows all its pages but the courier's (day 3's alone): each
        // is drawn.
        steps.push_back({"the shift's pause menu",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             const bool free = !walk->closeHint(false);
                             return walk->heldFor(
                                 free && walk->shiftRunning() && walk->level()->isInputEnabled(), 20);
                         },
                         [walk] { clickAt(walk->view.partOf("menu_button_round")); }});
        steps.push_back({"the pause menu's help",
                         [walk] { return walk->heldFor(walk->view.shownDialog("ingame_menu"), 10); },
                         [walk] { clickAt(walk->view.partOf("ingame_menu", "BUTTON_HELP")); }});
        steps.push_back(helpPagesStep(walk));
        steps.push_back({"the help's pages counted", [] { return true; },
                         [walk, &helpPagesSeen, &helpPagesListed] {
                             helpPagesSeen = walk->helpPagesSeen;
                             LuaVar listed;
                             walk->app.getLuaState()->runString(
                                 "local n = 0; for _, page in ipairs(dialogs.help.pages) do "
                                 "if type(page) ~= 'table' or (page.toShift or 4) >= 4 then n = n + 1 end end; "
                                 "return n",
                                 listed);
                             helpPagesListed = static_cast<int>(listed.toNumber());
                         }});
        steps.push_back({"the shift",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             return walk->shiftRunning() && !walk->view.dialog("ingame_menu") &&
                                    !walk->closeHint(false);
                         },
                         [walk] {
                             walk->runLua(TestPlayerScript);
                             walk->runLua(WrongOfferScript);
                         }});
        // A product nobody ordered fetched and offered to an ordering guest: the tip on the
        // wrong item, a screen of its own, points at the item on the tray from close by, as
        // the room's checks see every few frames. Then the item is thrown away.
        steps.push_back({"the wrong item's tip",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             walk->watchHud("shift");
                             if (walk->closeHint(true))
                                 return false;
                             const std::vector<std::string>& seen = walk->hintsVisited;
                             const bool shown =
                                 std::find(seen.begin(), seen.end(), "WrongItemOnTray") != seen.end();
                             return walk->serve("wrongOffer", shown) && shown;
                         },
                         [] {}});
        // Served (the cleaner clearing the tables) until the topped pie's tip has shown, a screen
        // of its own: its box stands by the guest it names, at her table, and leaves her, her
        // order, the machines it names and the HUD in sight, as the room's checks see every few
        // frames.
        steps.push_back({"the topped pie's tip",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             walk->watchHud("shift");
                             const std::vector<std::string>& seen = walk->hintsVisited;
                             if (walk->closeHint(true))
                                 return std::find(seen.begin(), seen.end(), "TOPPING") != seen.end();
                             walk->serve();
                             return false;
                         },
                         [walk] {
                             expectByTheGuestWhoAsks(*walk, "TOPPING", true);
                             // The rest of the day is not the point here: the target is scored at once.
                             walk->runLua("level:handleScore({ 700, 500, 300 })");
                             walk->level()->closeShift();
                         }});
        // The won shift goes straight on to the story that closes the week (the shift's second
        // level); the day's result follows the story, never over its speech.
        steps.push_back({"the week's story",
                         [walk, &lastSeen, &speechUnderResult] {
                             lastSeen = walk->seen();
                             walk->closeHint(false);
                             if (walk->dayEnd() && walk->balloonDrawn())
                                 ++speechUnderResult;
                             CuvLevel* level = walk->level();
                             return walk->heldFor(level && !level->getIsGamePlayLevel() && level->inStoryMode() &&
                                                      walk->speechShown() && !walk->dayEnd(),
                                                  15);
                         },
                         [walk] { walk->visit("week-story"); }});
        steps.push_back({"the day won",
                         [walk, &lastSeen, &speechUnderResult] {
                             lastSeen = walk->seen();
                             if (walk->dayEnd() && walk->balloonDrawn())
                                 ++speechUnderResult;
                             return walk->heldFor(walk->dayEndButton("continue") != nullptr, 30);
                         },
                         [walk] { clickAt(walk->dayEndButton("continue")); }});
        steps.push_back({"the announcement",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             if (walk->view.settledOn("shop") && ++walk->serveFrames > 30) {
                                 walk->serveFrames = 0;
                                 clickAt(walk->view.partOf("continue"));
                             }
                             return walk->heldFor(walk->view.currentIs("calendar") &&
                                                      walk->view.shownDialog("gamecompleted"),
                                                  60);
                         },
                         [walk] { walk->visit("announcement"); }});
        quitSteps(walk, steps, false);
        return steps;
    });
    ASSERT_EQ(outcome.failedAt, "") << "stopped waiting for " << outcome.failedAt << " at " << lastSeen;
    EXPECT_EQ(speechUnderResult, 0) << "frames with a story balloon under the day's result";
    EXPECT_GT(helpPagesListed, 3);
    EXPECT_EQ(helpPagesSeen, helpPagesListed);
    expectWalked(record, {"help", "week-story", "announcement"});
}

// Day 3's opening board, and the day with its event bar open over the HUD: the caption, the
// bar and the count of the courier's orders, read against the HUD's rules; a tip shown on the
// way is looked at. Then the day served until the oven's and the cleaner's tips have shown.
TEST_F(ScreenWalkTest, DayThreesEventBar)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    Ovra::Testing::FakeClock clock;
    ScreenRecord record;
    std::string lastSeen;
    const RunOutcome outcome = runBundledGame(runtime.path(), clock, 16000, [&](ScriptedCuvApp& app) {
        auto walk = std::make_shared<Walker>(app, record);
        std::vector<Step> steps = startDaySteps(walk, 3, "cleaner");
        // The opening board with the greeting, in the room the oven has joined.
        steps.push_back({"the opening board",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             return walk->heldFor(walk->view.shownDialog("shift_start"), 50);
                         },
                         [walk] { walk->visit("shift-start", "day3"); }});
        // The oven's introduction: its "New product!" badge grown to its full size.
        steps.push_back({"the new product's badge",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             const DataManager* texts = theApplication ? theApplication->getDataManager().get() : nullptr;
                             const utf8string newProduct = texts ? texts->getText("NEW_PRODUCT") : utf8string();
                             CuvLevel* level = walk->level();
                             GameNode* top = level ? level->getTopLayer() : nullptr;
                             bool grown = false;
                             for (GameNode* child = top ? top->getFirstChild() : nullptr; child && !grown;
                                  child = child->getSibling()) {
                                 auto* badge = dynamic_cast<Sprite*>(child);
                                 auto* caption = badge ? dynamic_cast<Label*>(badge->getFirstChild()) : nullptr;
                                 grown = caption && caption->getText() == newProduct && badge->isVisible() &&
                                         !badge->isObsolete() && badge->getAlpha() >= 1.0f &&
                                         badge->getScaleX() >= 1.0f;
                             }
                             return walk->heldFor(grown, 5);
                         },
                         [walk] { walk->visit("shift-start", "day3-new"); }});
        steps.push_back({"the shift",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             return walk->shiftRunning() && !walk->closeHint(true) &&
                                    walk->level()->isInputEnabled();
                         },
                         [] {}});
        steps.push_back({"the event bar open",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             walk->watchHud("shift-event");
                             walk->closeHint(true);
                             CuvLevel* level = walk->level();
                             GameNode* hud = level ? level->getHud() : nullptr;
                             GameNode* bar = hud ? hud->findChild("EVENTBAR", true) : nullptr;
                             auto* caption =
                                 bar ? dynamic_cast<Sprite*>(bar->findChild("EVENT_TEXT", true)) : nullptr;
                             return walk->heldFor(caption && caption->getAlpha() >= 1.0f &&
                                                      !walk->view.dialog("DIALOG_HINT"),
                                                  // Past the count's blink.
                                                  120);
                         },
                         [walk] {
                             walk->visit("shift-event");
                             walk->runLua(TestPlayerScript);
                         }});
        // Served on to the day's end, the oven's tip and the cleaner's each a screen: the oven's
        // box stands by the pie's guest at her table, their boxes leave her and the hero in sight,
        // and the balloons show one per guest, as the room's checks see every few frames.
        steps.push_back({"the day served to its end",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             walk->watchHud("shift-event");
                             if (walk->closeHint(true))
                                 return false;
                             walk->serve();
                             return walk->dayEndButton("continue") != nullptr;
                         },
                         [walk] {
                             const std::vector<std::string>& seen = walk->hintsVisited;
                             for (const char* id : {"OVEN", "CLEANER"})
                                 EXPECT_NE(std::find(seen.begin(), seen.end(), id), seen.end()) << id;
                             expectByTheGuestWhoAsks(*walk, "OVEN", true);
                         }});
        quitSteps(walk, steps, false);
        return steps;
    });
    ASSERT_EQ(outcome.failedAt, "") << "stopped waiting for " << outcome.failedAt << " at " << lastSeen;
    expectWalked(record, {"shift-start", "shift-event", "hint"});
}

// A day served from its start in the game's window of 1280 x 1024 pixels, which shows the room's
// middle 960 x 768 units, until the tips named have shown: each stands by the guest who asks, at
// the counter or at her table, as it does at 1024 x 768.
void expectTipsByTheGuestWhoAsksIn1280x1024(int shift, const char* helper, const std::vector<std::string>& tips,
                                           bool atTable)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    Ovra::Testing::FakeClock clock;
    ScreenRecord record;
    std::string lastSeen;
    float unitWidth = 0.0f;
    const RunOutcome outcome = runBundledGame(runtime.path(), clock, 12000, [&](ScriptedCuvApp& app) {
        app.windowWidth = 1280;
        app.windowHeight = 1024;
        auto walk = std::make_shared<Walker>(app, record);
        walk->screenTag = "1280x1024-";
        std::vector<Step> steps = startDaySteps(walk, shift, helper);
        steps.push_back({"the shift",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             if (walk->level() && walk->level()->getShiftState() == CuvLevel::ShiftNew)
                                 walk->runLua("level:startGame()");
                             return walk->shiftRunning() && !walk->closeHint(false) && walk->level()->isInputEnabled();
                         },
                         [walk, &unitWidth] {
                             unitWidth = walk->app.getWindow()->getUnitWidth();
                             walk->runLua(TestPlayerScript);
                         }});
        steps.push_back({"the day's tips",
                         [walk, &lastSeen, &tips] {
                             lastSeen = walk->seen();
                             if (walk->closeHint(true))
                                 return false;
                             walk->serve();
                             const std::vector<std::string>& seen = walk->hintsVisited;
                             return std::all_of(tips.begin(), tips.end(), [&seen](const std::string& tip) {
                                 return std::find(seen.begin(), seen.end(), tip) != seen.end();
                             });
                         },
                         [walk, &tips, atTable] {
                             for (const std::string& tip : tips)
                                 expectByTheGuestWhoAsks(*walk, tip, atTable);
                         }});
        quitSteps(walk, steps, false);
        return steps;
    });
    ASSERT_EQ(outcome.failedAt, "") << "stopped waiting for " << outcome.failedAt << " at " << lastSeen;
    EXPECT_FLOAT_EQ(unitWidth, 960.0f) << "the window shows the room at another size";
}

TEST_F(ScreenWalkTest, DayOnesDrinkTipsStandByTheGuestWhoAsksInA1280x1024Window)
{
    expectTipsByTheGuestWhoAsksIn1280x1024(1, nullptr, {"COFFEE", "JUICE"}, false);
}

TEST_F(ScreenWalkTest, DayThreesOvenTipStandsByTheGuestWhoAsksInA1280x1024Window)
{
    expectTipsByTheGuestWhoAsksIn1280x1024(3, "cleaner", {"OVEN"}, true);
}

// Day 4's kitchen refusing clicks, seen as the player sees it: the frames read back after each
// refused click show the tray drawn well away from its place (swings of a few pixels read as
// nothing) and at its place again once the shake's 340 ms have passed. The refusals: a machine
// clicked while the opening board stands over the kitchen; a topping with no pie; a second click
// on the coffee machine while its cup is fetched; the oven clicked while it bakes, which sent the
// hero home as from the kitchen floor; a topping once the plain pie has landed; a hand-over the
// guest declines, with no tip to tell of it. The ready oven clicked as a tip's box fades out is
// no refusal: the tip says to click it at once, and the hero fetches its pie.
TEST_F(ScreenWalkTest, DayFoursRefusedClicksShakeTheTrayOnScreen)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    Ovra::Testing::FakeClock clock;
    ScreenRecord record;
    std::string lastSeen;
    ScreenShot reference;
    std::map<std::string, TrayShakeSeen> seen;
    const std::vector<std::string> refusals = {"a topping with no pie", "a second coffee click",
                                               "the oven baking", "a topping on a landed pie",
                                               "a declined hand-over", "a machine under the opening board"};
    bool heroStayedAfterTheCoffee = false;
    bool ovenTakenUnderTheFadingTip = false;
    bool heroStayedAtTheBakingOven = false;
    std::vector<std::string> trayAtTheEnd;
    const RunOutcome outcome = runBundledGame(runtime.path(), clock, 12000, [&](ScriptedCuvApp& app) {
        auto walk = std::make_shared<Walker>(app, record);
        const auto eval = [walk](const std::string& code) {
            LuaVar result;
            walk->app.getLuaState()->runString(("return " + code).c_str(), result);
            return result;
        };
        const auto object = [walk](const char* name) {
            return walk->level()->getGameLayer()->findChild(name, true);
        };
        // No task of the hero's waiting or under way (a walk home included).
        const auto heroIdle = [walk] {
            const Actor* hero = walk->level()->getHero();
            return walk->level()->getTaskSystem()->countTasks(
                       [hero](Task* task) { return task->getActor() == hero; }) == 0;
        };
        const auto kitchenReady = [walk, heroIdle] {
            return walk->shiftRunning() && walk->level()->isInputEnabled() &&
                   !walk->view.dialog("DIALOG_HINT") && heroIdle();
        };
        const auto readyAnd = [kitchenReady, eval](const std::string& condition) {
            return [kitchenReady, eval, condition] { return kitchenReady() && eval(condition).toBool(); };
        };
        const auto watch = [&, walk](int refusal) {
            return trayShakeWatch(walk, clock, reference, seen[refusals[refusal]], refusals[refusal]);
        };
        std::vector<Step> steps = startDaySteps(walk, 4, "cleaner");
        // The opening board over the kitchen: a click on a machine is refused, not lost.
        steps.push_back({"the opening board",
                         [walk, &lastSeen] {
                             lastSeen = walk->seen();
                             return walk->heldFor(walk->view.shownDialog("shift_start"), 20);
                         },
                         [walk, &reference, object] {
                             reference = captureScreen(walk->app);
                             clickOnPicture(object("juice"));
                         }});
        steps.push_back(watch(5));
        // No tip of the day's comes up in the middle of a refusal.
        steps.push_back({"the shift",
                         [walk, &lastSeen, kitchenReady] {
                             lastSeen = walk->seen();
                             walk->closeHint(false);
                             currentPlayer()->showHints = false;
                             return walk->heldFor(kitchenReady(), 10);
                         },
                         [walk, &reference, object] {
                             reference = captureScreen(walk->app);
                             clickOnPicture(object("cream"));
                         }});
        steps.push_back(watch(0));
        steps.push_back(
            {"the coffee ready", readyAnd("level:getObject('coffee').state == 'available'"), [object] {
                 clickOnPicture(object("coffee"));
                 clickOnPicture(object("coffee"));
             }});
        steps.push_back(watch(1));
        // A tip's box over the ready oven; its OK, and the oven clicked as the box fades out.
        steps.push_back(
            {"the oven ready",
             readyAnd("#tray.products == 1 and level:getObject('oven').state == 'available'"),
             [walk, eval, &heroStayedAfterTheCoffee] {
                 // Where the refused second click left him: at the machine he fetched from.
                 heroStayedAfterTheCoffee =
                     eval("math.abs(hero.x - level:getObject('coffee').workPos.x) < 1"
                          " and math.abs(hero.y - level:getObject('coffee').workPos.y) < 1")
                         .toBool();
                 currentPlayer()->showHints = true;
                 walk->runLua("hintManager:openHint({ hintId = 'TOPPING', subject = level:getObject('oven'),"
                              " target = level:getObject('oven') })");
             }});
        steps.push_back({"the tip's box",
                         [walk] { return walk->heldFor(walk->view.shownDialog("DIALOG_HINT"), 10); },
                         [walk] { clickAt(walk->view.partOf("DIALOG_HINT", "BUTTON_OK")); }});
        auto refusalsBefore = std::make_shared<int>(0);
        steps.push_back({"the box fading out",
                         [walk] {
                             const Dialog* box = walk->view.dialog("DIALOG_HINT");
                             return box && box->getAlpha() < 1.0f;
                         },
                         [walk, object, refusalsBefore] {
                             *refusalsBefore = walk->level()->getTray()->getRefusalCount();
                             clickOnPicture(object("oven"));
                         }});
        // The pie fetched; the oven baking the next, a click on it is refused where he stands.
        auto heroAt = std::make_shared<PointF>();
        steps.push_back({"the pie fetched under the fading tip", readyAnd("#tray.products == 2"),
                         [walk, object, heroAt, refusalsBefore, &ovenTakenUnderTheFadingTip] {
                             ovenTakenUnderTheFadingTip =
                                 walk->level()->getTray()->getRefusalCount() == *refusalsBefore;
                             currentPlayer()->showHints = false;
                             *heroAt = walk->level()->getHero()->getLocation();
                             walk->runLua("level:getObject('oven').state = 'prepare'");
                             clickOnPicture(object("oven"));
                         }});
        steps.push_back(watch(2));
        steps.push_back({"the hero after the baking oven", [] { return true; },
                         [walk, heroIdle, heroAt, &heroStayedAtTheBakingOven] {
                             heroStayedAtTheBakingOven =
                                 heroIdle() && walk->level()->getHero()->getLocation() == *heroAt;
                         }});
        steps.push_back({"the pie landed", readyAnd("#tray.products == 2"), [walk, object] {
                             walk->runLua(DeclinedGuestScript);
                             clickOnPicture(object("cream"));
                         }});
        steps.push_back(watch(3));
        // A guest ordering neither the coffee nor the pie, offered the tray; the wrong-item tip
        // is off with the player's hints.
        auto guest = std::make_shared<GameNode*>(nullptr);
        steps.push_back({"a guest to decline the tray",
                         [walk, &lastSeen, kitchenReady, guest, eval] {
                             lastSeen = walk->seen();
                             *guest =
                                 kitchenReady()
                                     ? dynamic_cast<GameNode*>(eval("declinedGuest.pick()").toCppObject())
                                     : nullptr;
                             return *guest != nullptr;
                         },
                         [guest] { clickOnPicture(*guest); }});
        steps.push_back(watch(4));
        steps.push_back({"the tray looked at", [] { return true; },
                         [walk, &trayAtTheEnd] {
                             for (const auto& product : walk->level()->getTray()->getProducts())
                                 trayAtTheEnd.push_back(product->getName().bytes());
                         }});
        quitSteps(walk, steps, false);
        return steps;
    });
    ASSERT_EQ(outcome.failedAt, "") << "stopped waiting for " << outcome.failedAt << " at " << lastSeen;
    ASSERT_FALSE(reference.empty());
    // A swing the eye catches: 12 units at the least, at the window's scale.
    const int wide = static_cast<int>(std::lround(12.0f * static_cast<float>(reference.width) / 1024.0f));
    for (const std::string& refusal : refusals) {
        SCOPED_TRACE(refusal);
        const TrayShakeSeen& shake = seen[refusal];
        EXPECT_TRUE(shake.shook);
        EXPECT_GE(shake.widest, wide) << ::testing::PrintToString(shake.shifts);
        EXPECT_TRUE(shake.backInTime) << ::testing::PrintToString(shake.shifts);
    }
    EXPECT_TRUE(heroStayedAfterTheCoffee) << "the refused coffee click sent the hero home";
    EXPECT_TRUE(ovenTakenUnderTheFadingTip) << "the oven clicked as the tip's box faded was refused";
    EXPECT_TRUE(heroStayedAtTheBakingOven) << "the click on the baking oven sent the hero off";
    EXPECT_EQ(trayAtTheEnd, (std::vector<std::string>{"#coffee", "#pie"}));
}

} // namespace
} // namespace Cuv
