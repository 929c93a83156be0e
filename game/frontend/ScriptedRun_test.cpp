// A scripted run of the bundled game, headless: the real application on SDL's offscreen driver
// and OpenAL's null driver, a fake clock, a seeded Random and temporary data folders, driven
// by synthetic SDL mouse events at named nodes. Logo, calendar, the first question, the shop
// with a purchase, back to the calendar, and the quit question on a window close.
#include "frontend/CuvApp.h"

#include "frontend/Checkbook.h"
#include "frontend/scenes/ShopItem.h"
#include "frontend/scenes/ShopScene.h"
#include "net/DataGatherer.h"
#include "platform/SingleInstance.h"
#include "player/CuvPlayer.h"
#include "saves/PlayerManager.h"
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

} // namespace
} // namespace Cuv
