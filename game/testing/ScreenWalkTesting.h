// Test support for walks through the game's screens: the layout check applied to the running
// game (its labels, and in a shift the room against the HUD strip), the screens' list with
// their numbers, and a picture of the screen as the render task would draw it, written as a
// PNG file when OVRA_SCREENS_DIR names a folder (`make screens`).
#pragma once

#include "frontend/ChoiceMoment.h"
#include "frontend/CuvApp.h"
#include "frontend/DayWon.h"
#include "frontend/DialogHint.h"
#include "testing/LayoutCheck.h"
#include "frontend/scenes/SceneGame.h"
#include "frontend/scenes/ShopItem.h"

#include "customers/BalloonDialog.h"
#include "level/CuvLevel.h"
#include "lua/LuaTableRef.h"
#include "render/ImageData.h"
#include "render/Renderer.h"
#include "scene/GameNode.h"
#include "scene/RendererTaskServices.h"
#include "scene/iDrawContext.h"
#include "screens/SceneManager.h"
#include "testing/ImageFixtures.h"
#include "widgets/Button.h"
#include "window/GameWindow.h"
#include "world/Layer.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Cuv::Testing {

// Every screen a walk passes, in the order of the pictures' numbers.
inline const std::vector<std::string>& walkScreens()
{
    static const std::vector<std::string> screens = {
        "splash",       "calendar-question", "calendar",     "profiles",     "profile-name",  "shop",
        "episode-card", "shift-start",       "shift",        "pause-menu",   "options",       "help",
        "hint",         "shift-close",       "day-end-lost", "day-end-won",  "quit-question", "story",
        "choice",       "shift-tables",      "week-story",   "announcement", "shift-event",
        "day-end-episode",
    };
    return screens;
}

// "07-episode-card", or with a part "12-help-2".
inline std::string screenFileName(const std::string& screen, const std::string& part = "")
{
    const std::vector<std::string>& screens = walkScreens();
    size_t number = 0;
    while (number < screens.size() && screens[number] != screen)
        ++number;
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%02zu-", number + 1);
    return prefix + screen + (part.empty() ? "" : "-" + part);
}

// The folder `make screens` asks the pictures for; empty in a plain test run.
inline std::string screensFolder()
{
    const char* folder = std::getenv("OVRA_SCREENS_DIR");
    return folder ? folder : "";
}

// Where the price's glyphs stand on a shop card's tag (200 x 236, made by
// tools/make_front_art.py: "$300" at most, centred in the rows 182 to 214), in fractions of the tag.
inline const Ovra::RectF kShopPriceBand{60.0f / 200.0f, 186.0f / 236.0f, 80.0f / 200.0f, 22.0f / 236.0f};

// The layout check for the game's window, with the game's panels (the day-end screen, the
// choice overlay) and frames (a shop card, a speech or order balloon) beside its dialogs, and
// the hint boxes' subjects.
inline LayoutCheck gameLayoutCheck(CuvApp& app)
{
    const auto& window = app.getWindow();
    const Ovra::RectF area{0.0f, 0.0f, window ? window->getUnitWidth() : 1024.0f,
                           window ? window->getUnitHeight() : 768.0f};
    LayoutCheck check(area);
    check.isPanel = [](const Ovra::GameNode& node) {
        return dynamic_cast<const DayWon*>(&node) || dynamic_cast<const ChoiceMoment*>(&node);
    };
    check.isFrame = [](const Ovra::GameNode& node) {
        return dynamic_cast<const ShopItem*>(&node) || dynamic_cast<const BalloonDialog*>(&node);
    };
    // A button's caption (a day's switch, a plank) is painted into its art, inside the plank's
    // rim, and so is a shop card's price, in the band of its tag above the buy button.
    check.paintedText = [](const Ovra::GameNode& node) -> std::optional<Ovra::RectF> {
        if (dynamic_cast<const Ovra::Button*>(&node))
            return Ovra::RectF{0.05f, 0.1f, 0.9f, 0.8f};
        if (dynamic_cast<const ShopItem*>(&node))
            return kShopPriceBand;
        return std::nullopt;
    };
    check.hintSubject = [](const Ovra::GameNode& node) -> const Ovra::GameNode* {
        const auto* hint = dynamic_cast<const DialogHint*>(&node);
        return hint ? hint->getSubject() : nullptr;
    };
    // A panel's background says so in its description (the day end's score panel).
    check.isBackground = [](const Ovra::GameNode& node) {
        return Ovra::LuaTableRef(node.getLuaObject(), "panelBackground").toBool();
    };
    return check;
}

// The level of the current game scene, if a shift or story is on.
inline CuvLevel* currentLevel(CuvApp& app)
{
    Ovra::SceneManager* scenes = app.getSceneManager().get();
    auto* game = scenes ? dynamic_cast<SceneGame*>(scenes->getCurrentSceneOrTransition()) : nullptr;
    return game ? game->getLevel() : nullptr;
}

// A HUD text reads at a glance when its glyphs stand this high, as the game's other texts do
// (a small font's capitals are a little over half of it), and keeps this margin from the strip's
// edges.
constexpr float kHudMinTextHeight = 20.0f;
constexpr float kHudTextMargin = 2.0f;

// Pictures of the room drawn over the HUD strip of the current level, and the HUD's texts too
// small, cut by the strip or drawn over its marks; none without a level or a shown HUD.
inline std::vector<LayoutProblem> hudProblems(CuvApp& app)
{
    CuvLevel* level = currentLevel(app);
    Ovra::GameNode* hud = level ? level->getHud() : nullptr;
    if (!hud || !app.getGameTree())
        return {};
    for (const Ovra::GameNode* up = hud; up; up = up->getParent())
        if (!up->isVisible())
            return {};
    const LayoutCheck check = gameLayoutCheck(app);
    const Ovra::RectF strip = check.hudStrip(*hud);
    std::vector<const Ovra::GameNode*> room = {level->getGameLayer().get(), level->getDragLayer(),
                                               level->getBalloonLayer()};
    for (const auto& layer : level->getLayers())
        if (layer && layer->getName() == "Area layer")
            room.push_back(layer.get());
    std::vector<LayoutProblem> problems = check.checkHudCover(*app.getGameTree(), *hud, strip, room);
    for (LayoutProblem& problem : check.checkHudTexts(*hud, strip, kHudMinTextHeight, kHudTextMargin))
        problems.push_back(problem);
    return problems;
}

// Everything the layout check finds on the screen as it stands.
inline std::vector<LayoutProblem> screenProblems(CuvApp& app)
{
    if (!app.getGameTree())
        return {};
    const LayoutCheck check = gameLayoutCheck(app);
    std::vector<LayoutProblem> problems = check.checkLabels(*app.getGameTree());
    for (LayoutProblem& problem : check.checkHintCover(*app.getGameTree()))
        problems.push_back(problem);
    for (LayoutProblem& problem : check.checkPanels(*app.getGameTree()))
        problems.push_back(problem);
    for (LayoutProblem& problem : hudProblems(app))
        problems.push_back(problem);
    return problems;
}

// Draws the game tree as the render task does, without presenting, and writes the back
// buffer to path as an RGB PNG. False when there is no renderer or nothing was read.
inline bool writeScreenPng(CuvApp& app, const std::string& path)
{
    Ovra::Renderer* renderer = app.getRenderer().get();
    if (!renderer || !app.getGameTree())
        return false;
    Ovra::RendererTaskServices services(renderer);
    Ovra::iDrawContext* context = services.getScreenContext();
    if (!context || !context->beginFrame())
        return false;
    context->clear(services.getClearColor());
    const float scale = app.getWindow() ? app.getWindow()->getPixelsPerUnit() : 1.0f;
    if (scale != 1.0f)
        context->pushTransform(Ovra::Matrix3x3(scale, scale, 1.0f));
    Ovra::GameNode::drawNodeTree(app.getGameTree().get(), *context);
    if (scale != 1.0f)
        context->popTransform();
    context->endFrame();
    const std::shared_ptr<Ovra::ImageData> shot = renderer->captureBackBuffer();
    if (!shot || !shot->lock(Ovra::Lockable::LockRead))
        return false;
    const int width = shot->getWidth(), height = shot->getHeight();
    const int stride = shot->getPitch() > 0 ? shot->getPitch() / 4 : shot->getTextureWidth();
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    const uint32_t* pixels = shot->getPixels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t argb = pixels[size_t(y) * size_t(stride) + size_t(x)];
            uint8_t* out = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            out[0] = uint8_t(argb >> 16);
            out[1] = uint8_t(argb >> 8);
            out[2] = uint8_t(argb);
        }
    shot->unlock();
    std::ofstream file(path, std::ios::binary);
    file << Ovra::Testing::encodePng(width, height, PNG_COLOR_TYPE_RGB, rgb);
    return bool(file);
}

// What a walk saw: the screens it reached and the problems found on each, every fault once
// (as first seen).
struct ScreenRecord
{
    std::vector<std::string> reached;
    std::map<std::string, std::vector<std::string>> problems;
    std::map<std::string, std::set<std::string>> keys;
    std::vector<std::string> pictures;
    std::vector<std::string> failedPictures;

    void note(const std::string& screen, const std::vector<LayoutProblem>& found)
    {
        std::vector<std::string>& list = problems[screen];
        for (const LayoutProblem& problem : found)
            if (keys[screen].insert(problem.key).second)
                list.push_back(problem.text);
    }
    // At a screen: the layout checked, and a picture taken when `make screens` asks for one.
    void visit(CuvApp& app, const std::string& screen, const std::string& part = "")
    {
        if (std::find(reached.begin(), reached.end(), screen) == reached.end())
            reached.push_back(screen);
        note(screen, screenProblems(app));
        const std::string folder = screensFolder();
        if (folder.empty())
            return;
        const std::string path = folder + "/" + screenFileName(screen, part) + ".png";
        (writeScreenPng(app, path) ? pictures : failedPictures).push_back(path);
    }
    // Every problem, screen by screen in the walk's order.
    std::string report() const
    {
        std::string text;
        for (const std::string& screen : walkScreens()) {
            const auto found = problems.find(screen);
            if (found == problems.end() || found->second.empty())
                continue;
            text += "screen " + screenFileName(screen) + ":\n";
            for (const std::string& line : found->second)
                text += "  " + line + "\n";
        }
        return text;
    }
    size_t problemCount() const
    {
        size_t count = 0;
        for (const auto& [screen, list] : problems)
            count += list.size();
        return count;
    }
};

} // namespace Cuv::Testing
