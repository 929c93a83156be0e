// A scripted run of the bundled game, headless: the real application on SDL's offscreen driver
// and OpenAL's null driver, a fake clock, a seeded Random and temporary data folders, driven
// by synthetic SDL mouse events at named nodes. Logo, calendar, the first question, the shop
// with a purchase, back to the calendar, and the quit question on a window close.
#include "frontend/CuvApp.h"

#include "frontend/Checkbook.h"
#include "frontend/DayWon.h"
#include "frontend/scenes/SceneGame.h"
#include "frontend/scenes/ShopItem.h"
#include "frontend/scenes/ShopScene.h"
#include "level/CuvLevel.h"
#include "level/EndLevelInfo.h"
#include "media/SoundManager.h"
#include "net/DataGatherer.h"
#include "platform/SingleInstance.h"
#include "player/CuvPlayer.h"
#include "saves/PlayerManager.h"
#include "scene/AbstractPainter.h"
#include "scene/Dialog.h"
#include "scene/Sprite.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "widgets/Button.h"
#include "widgets/Label.h"
#include "widgets/Switch.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using namespace Ovra;

// One step of the script: it waits until ready holds, then acts once.
struct Step
{
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
};

// SDL events waiting for their frame: one per frame, so a press and its release come apart.
std::vector<SDL_Event> queued;

class ScriptedCuvApp : public CuvApp
{
public:
    std::vector<Step> steps;
    size_t next = 0;
    int frame = 0;
    int maxFrames = 3000;
    std::string endState;
    std::string failedAt;

protected:
    // The same random numbers on every run.
    void loadComponent(const LuaVar& description) override
    {
        if (description.isTable() && LuaTableRef(description, "name").toLuaVar().toString() == "Random") {
            LuaVar seeded = description;
            LuaVar seed = LuaVar::newTable(getLuaState().get());
            seed["value"] = 100;
            seeded["seed"] = seed;
            CuvApp::loadComponent(seeded);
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
    static void describe(const GameNode* node, int depth, std::ostringstream& out)
    {
        if (!node)
            return;
        out << std::string(depth * 2, ' ') << node->getName().bytes() << (node->isVisible() ? " shown" : " hidden")
            << " @" << std::lround(node->getX()) << "," << std::lround(node->getY());
        if (const auto* label = dynamic_cast<const Label*>(node))
            out << " \"" << label->getText().bytes() << "\"";
        out << "\n";
        for (const GameNode* child = node->getFirstChild(); child; child = child->getSibling())
            describe(child, depth + 1, out);
    }
};

uint64_t fnv1a(const std::string& text)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// A click in the middle of a node, as the window would report it.
void clickAt(const GameNode* node)
{
    ASSERT_TRUE(node);
    const PointF at = node->getScreenLocation();
    float w = 0, h = 0;
    if (const auto* sprite = dynamic_cast<const Sprite*>(node)) {
        w = sprite->getWidth();
        h = sprite->getHeight();
    }
    const int x = static_cast<int>(at.x + w / 2), y = static_cast<int>(at.y + h / 2);
    // The game's window: the last one made that is still open.
    Uint32 window = 0;
    for (Uint32 id = 1; id < 32; ++id)
        if (SDL_GetWindowFromID(id))
            window = id;
    SDL_Event motion{};
    motion.motion.windowID = window;
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    queued.push_back(motion);
    for (const Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
        SDL_Event button{};
        button.type = type;
        button.button.button = SDL_BUTTON_LEFT;
        button.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        button.button.clicks = 1;
        button.button.windowID = window;
        button.button.x = x;
        button.button.y = y;
        queued.push_back(button);
    }
}

using ScriptedRunTest = Ovra::testing::ApplicationTest;

TEST_F(ScriptedRunTest, LogoCalendarShopPurchaseAndQuit)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    Ovra::Testing::FakeClock clock;
    auto* app = new ScriptedCuvApp();
    app->setProgramDir(OVRA_SOURCE_DIR "/data");
    app->setClock(clock);
    Ovra::theApplication = app;

    SceneManager* scenes = nullptr;
    auto current = [&]() -> Scene* {
        scenes = app->getSceneManager().get();
        return scenes ? scenes->getCurrentSceneOrTransition() : nullptr;
    };
    auto currentIs = [&](const char* name) {
        Scene* scene = current();
        return scene && scene->getName() == name && scene->getState() == Scene::StateActive;
    };
    auto partOf = [&](const char* name) { return current() ? current()->findChild(name, true) : nullptr; };
    // A dialog done fading in, which takes clicks.
    auto shownDialog = [&](const char* name) {
        const SmartPtr<Dialog> dialog = current() ? current()->findDialog(name) : SmartPtr<Dialog>();
        return dialog && dialog->getAlpha() >= 1.0f;
    };
    auto player = [] { return dynamic_cast<CuvPlayer*>(Player::getCurrent()); };
    auto shop = [&] { return dynamic_cast<ShopScene*>(current()); };
    bool answeredNo = false, sawLogo = false, dayOneCurrent = false, backShown = false, counted = false;
    int moneyBefore = 0;
    std::string playersPath;

    app->steps = {
        {"the logo", [&] { return currentIs("splash"); }, [&] { sawLogo = true; }},
        {"the calendar's first question",
         [&] { return currentIs("calendar") && shownDialog("NEW_PLAYER"); },
         [&] {
             GameNode* day = partOf("day1_1");
             auto* play = day ? dynamic_cast<Switch*>(day->findChild("play", true)) : nullptr;
             dayOneCurrent = play && play->isChecked();
             clickAt(current()->findDialog("NEW_PLAYER")->findChild("BUTTON_NO", true));
         }},
        {"the question closed", [&] { return currentIs("calendar") && !current()->findDialog("NEW_PLAYER"); },
         [&] {
             // The bundled manifest has no analytics; the answer is then only the profile's flag.
             if (const auto& gatherer = app->getDataGatherer()) {
                 LuaVar retention = gatherer->getSessionData("retention_data");
                 const LuaVar playedBefore = retention["played_before"].toLuaVar();
                 answeredNo = playedBefore.isBoolean() && !playedBefore.toBool();
             } else {
                 answeredNo = player()->hasSeenPlayedBeforeQuestion;
             }
             player()->money = 500;
             clickAt(partOf("shop"));
         }},
        {"the shop", [&] { return currentIs("shop") && shop() && !shop()->getItems().empty(); },
         [&] {
             backShown = shop()->isBackButtonShown();
             moneyBefore = shop()->getCheckbook() ? shop()->getCheckbook()->getMoney() : -1;
             clickAt(shop()->getItems()[0]->getBuyButton());
         }},
        {"the purchase", [&] { return shop() && shop()->getItems()[0]->isBought(); },
         [&] {}},
        {"the checkbook counted down",
         [&] {
             return shop() && shop()->getCheckbook() &&
                    shop()->getCheckbook()->getMoneyLabel()->getText() == utf8string("400");
         },
         [&] {
             counted = true;
             clickAt(partOf("continue"));
         }},
        {"back on the calendar", [&] { return currentIs("calendar"); },
         [&] {
             playersPath = app->getPlayerManager()->getPlayersFilePath().bytes();
             SDL_Event quit{};
             quit.type = SDL_QUIT;
             SDL_PushEvent(&quit);
         }},
        {"the quit question", [&] { return shownDialog("CTEXT_QUESTION_QUIT"); },
         [&] { clickAt(current()->findDialog("CTEXT_QUESTION_QUIT")->findChild("BUTTON_YES", true)); }},
    };
    const int status = app->run();
    const std::string failedAt = app->failedAt;
    const size_t reached = app->next;
    const std::string endState = app->endState;
    delete app;
    Ovra::theApplication = nullptr;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());

    EXPECT_EQ(status, 0);
    EXPECT_EQ(failedAt, "") << "stopped waiting for " << failedAt << " after " << reached << " steps";
    EXPECT_TRUE(sawLogo);
    EXPECT_TRUE(dayOneCurrent);
    EXPECT_TRUE(answeredNo);
    EXPECT_TRUE(backShown);
    EXPECT_EQ(moneyBefore, 500);
    EXPECT_TRUE(counted);
    EXPECT_FALSE(playersPath.empty());

    // The next start reads the players file back: the purchase and the answered question.
    int boughtStatus = -1;
    bool asked = false;
    app = new ScriptedCuvApp();
    app->setProgramDir(OVRA_SOURCE_DIR "/data");
    app->setClock(clock);
    app->maxFrames = 2;
    Ovra::theApplication = app;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    app->steps = {{"the profile", [&] { return player() != nullptr; },
                   [&] {
                       boughtStatus = player()->upgrades["coffee_machine"].status["upgrade"];
                       asked = player()->hasSeenPlayedBeforeQuestion;
                   }}};
    app->run();
    delete app;
    Ovra::theApplication = nullptr;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
    EXPECT_TRUE(boughtStatus == 1 || boughtStatus == 2) << boughtStatus;
    EXPECT_TRUE(asked);
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(endState)));
    EXPECT_EQ(std::string(hash), "d5d4bcc817a5d1bd") << endState;
}

// ----- A day: from the calendar through a shift to the shop ------------------------------------

// A pointer event of the game's window at a point, queued for its own frame.
void pointerAt(Uint32 type, float atX, float atY)
{
    Uint32 window = 0;
    for (Uint32 id = 1; id < 32; ++id)
        if (SDL_GetWindowFromID(id))
            window = id;
    SDL_Event event{};
    const int x = static_cast<int>(atX), y = static_cast<int>(atY);
    if (type == SDL_MOUSEMOTION) {
        event.motion.windowID = window;
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.windowID = window;
        event.button.x = x;
        event.button.y = y;
    }
    event.type = type;
    queued.push_back(event);
}

// Grips a node in its middle and drags it dx to the side.
void dragBy(const GameNode* node, float dx)
{
    ASSERT_TRUE(node);
    const auto* sprite = dynamic_cast<const Sprite*>(node);
    ASSERT_TRUE(sprite);
    const PointF at = node->getScreenLocation();
    const float x = at.x + sprite->getWidth() / 2, y = at.y + sprite->getHeight() / 2;
    pointerAt(SDL_MOUSEMOTION, x, y);
    pointerAt(SDL_MOUSEBUTTONDOWN, x, y);
    for (int step = 1; step <= 4; ++step)
        pointerAt(SDL_MOUSEMOTION, x + dx * step / 4, y);
    pointerAt(SDL_MOUSEBUTTONUP, x + dx, y);
}

TEST_F(ScriptedRunTest, ADayFromTheCalendarThroughTheShiftToTheShop)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    Ovra::Testing::FakeClock clock;
    auto* app = new ScriptedCuvApp();
    app->setProgramDir(OVRA_SOURCE_DIR "/data");
    app->setClock(clock);
    app->maxFrames = 8000;
    Ovra::theApplication = app;

    auto current = [&]() -> Scene* {
        SceneManager* scenes = app->getSceneManager().get();
        return scenes ? scenes->getCurrentSceneOrTransition() : nullptr;
    };
    auto currentIs = [&](const char* name) {
        Scene* scene = current();
        return scene && scene->getName() == name && scene->getState() == Scene::StateActive;
    };
    auto partOf = [&](const char* name) { return current() ? current()->findChild(name, true) : nullptr; };
    auto dialog = [&](const char* name) {
        return current() ? current()->findDialog(name) : SmartPtr<Dialog>();
    };
    auto shownDialog = [&](const char* name) { return dialog(name) && dialog(name)->getAlpha() >= 1.0f; };
    auto partOfDialog = [&](const char* name, const char* part) {
        return dialog(name) ? dialog(name)->findChild(part, true) : nullptr;
    };
    // The help shows one page at a time, the others transparent.
    auto pageShown = [&](const char* page) {
        const auto* sprite = dynamic_cast<const Sprite*>(partOfDialog("help", page));
        return sprite && sprite->getAlpha() >= 1.0f;
    };
    auto player = [] { return dynamic_cast<CuvPlayer*>(Player::getCurrent()); };
    auto game = [&] { return dynamic_cast<SceneGame*>(current()); };
    auto level = [&]() -> CuvLevel* { return game() ? game()->getLevel() : nullptr; };
    auto musicVolume = [] {
        return SoundManager::current() ? SoundManager::current()->getMusicVolume() : -1.0f;
    };
    auto dayEndBook = [&]() -> Checkbook* {
        auto* screen = game() ? dynamic_cast<DayWon*>(game()->getDayEnd()) : nullptr;
        return screen ? screen->getCheckbook() : nullptr;
    };

    bool sawStartBoard = false, menuPaused = false, helpPaged = false, hintArrow = false;
    float musicBefore = -1, musicDragged = -1, musicAfterCancel = -1;
    int hintPauses = -1, pausesAfterHint = -1, moneyAtEnd = 0, decoration = 0;
    std::string bannerImage;

    app->steps = {
        {"the calendar's first question", [&] { return currentIs("calendar") && shownDialog("NEW_PLAYER"); },
         [&] { clickAt(partOfDialog("NEW_PLAYER", "BUTTON_NO")); }},
        {"the first day", [&] { return currentIs("calendar") && !dialog("NEW_PLAYER"); },
         [&] {
             GameNode* day = partOf("day1_1");
             clickAt(day ? day->findChild("play", true) : nullptr);
         }},
        {"the game scene with its level", [&] { return currentIs("game") && level(); },
         [&] {
             // The level's script starts its game; a script that does not, is started here.
             if (level()->getShiftState() == CuvLevel::ShiftNew) {
                 LuaVar ignored;
                 app->getLuaState()->runString("level:startGame()", ignored);
             }
         }},
        {"the shift start board", [&] { return dialog("shift_start") != nullptr; },
         [&] { sawStartBoard = true; }},
        {"the shift running", [&] { return level() && level()->getShiftState() == CuvLevel::ShiftRunning; },
         [&] { clickAt(partOf("menu_button_round")); }},
        {"the pause menu", [&] { return shownDialog("ingame_menu"); },
         [&] {
             menuPaused = level()->getPauseCounter() > 0;
             clickAt(partOfDialog("ingame_menu", "BUTTON_SETTINGS"));
         }},
        {"the settings", [&] { return shownDialog("settings"); },
         [&] {
             musicBefore = musicVolume();
             // Gripped on its track the knob jumps under the pointer, then follows it.
             dragBy(partOfDialog("settings", "SLIDER_MUSICVOL"), -80);
         }},
        {"the music slider dragged", [&] { return queued.empty() && musicVolume() != musicBefore; },
         [&] {
             musicDragged = musicVolume();
             clickAt(partOfDialog("settings", "BUTTON_CANCEL"));
         }},
        {"the settings cancelled", [&] { return !dialog("settings") && shownDialog("ingame_menu"); },
         [&] {
             musicAfterCancel = musicVolume();
             clickAt(partOfDialog("ingame_menu", "BUTTON_HELP"));
         }},
        {"the help's first page", [&] { return shownDialog("help"); },
         [&] { clickAt(partOfDialog("help", "BUTTON_NEXT")); }},
        {"the help's second page", [&] { return pageShown("BACK_2"); },
         [&] {
             helpPaged = !pageShown("BACK_1");
             clickAt(partOfDialog("help", "BUTTON_PREV"));
         }},
        {"the help's first page again", [&] { return pageShown("BACK_1"); },
         [&] { clickAt(partOfDialog("help", "BUTTON_OK")); }},
        {"the help closed", [&] { return !dialog("help") && shownDialog("ingame_menu"); },
         [&] { clickAt(partOfDialog("ingame_menu", "BUTTON_RESUME")); }},
        {"the shift going on", [&] { return !dialog("ingame_menu") && level()->getPauseCounter() == 0; },
         [&] {
             // A point in the lower left quarter: the box hangs above and right of it.
             LuaVar ignored;
             app->getLuaState()->runString(
                 "hintManager:openHint({ hintId = 'DirtyTables', x = 300, y = 600 })", ignored);
         }},
        {"the hint", [&] { return shownDialog("DIALOG_HINT"); },
         [&] {
             const auto& painter = dialog("DIALOG_HINT")->getPainter();
             hintArrow = painter && painter->getImageNames()[6] == utf8string("BORDER_HINT_BOT_LEFT_ARROW");
             hintPauses = level()->getPauseCounter();
             clickAt(partOfDialog("DIALOG_HINT", "BUTTON_OK"));
         }},
        {"the hint closed", [&] { return !dialog("DIALOG_HINT"); },
         [&] {
             pausesAfterHint = level()->getPauseCounter();
             // The shift ends won: the record the level would leave, then its last command.
             auto info = std::make_shared<EndLevelInfo>();
             info->room = 1;
             info->shift = 1;
             info->score = 1500;
             info->targetScore = 1000;
             info->expertScore = 2000;
             info->money = player()->money;
             moneyAtEnd = info->money;
             decoration = static_cast<int>(
                 app->getLuaState()->getGlobal("decorationMoneyTarget").toLuaVar().toNumber());
             player()->lastEndLevelInfo = info;
             game()->handleCommand("nextLevel", nullptr);
         }},
        {"the day-end screen paid the star",
         [&] {
             return dayEndBook() && dayEndBook()->getMoneyLabel()->getText() ==
                                        utf8string(std::to_string(moneyAtEnd + decoration));
         },
         [&] {
             if (auto* banner =
                     dynamic_cast<Sprite*>(game()->getDayEnd()->findChild("SPRITE_WON_TEXT", true)))
                 bannerImage = banner->getImage() ? "shown" : "none";
             clickAt(game()->getDayEnd()->findChild("continue", true));
         }},
        {"the shop", [&] { return currentIs("shop"); },
         [&] {
             SDL_Event quit{};
             quit.type = SDL_QUIT;
             SDL_PushEvent(&quit);
         }},
        {"the quit question", [&] { return shownDialog("CTEXT_QUESTION_QUIT"); },
         [&] { clickAt(partOfDialog("CTEXT_QUESTION_QUIT", "BUTTON_YES")); }},
    };
    const int status = app->run();
    const std::string failedAt = app->failedAt;
    const size_t reached = app->next;
    const std::string endState = app->endState;
    delete app;
    Ovra::theApplication = nullptr;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
    queued.clear();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(failedAt, "") << "stopped waiting for " << failedAt << " after " << reached << " steps";
    EXPECT_TRUE(sawStartBoard);
    EXPECT_TRUE(menuPaused);
    EXPECT_LT(musicDragged, musicBefore);
    EXPECT_FLOAT_EQ(musicAfterCancel, musicBefore);
    EXPECT_TRUE(helpPaged);
    EXPECT_TRUE(hintArrow);
    EXPECT_EQ(hintPauses, 1);
    EXPECT_EQ(pausesAfterHint, 0);
    EXPECT_GT(decoration, 0);
    EXPECT_EQ(bannerImage, "shown");
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(endState)));
    EXPECT_EQ(std::string(hash), "32d73dda50ad7818") << endState;
}

} // namespace
} // namespace Cuv
