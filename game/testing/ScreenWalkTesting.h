// Test support for walks through the game's screens: the layout check applied to the running
// game (its labels, and in a shift the room against the HUD strip), the screens' list with
// their numbers, and a picture of the screen as the render task would draw it, read back for a
// test to look at or written as a PNG file when OVRA_SCREENS_DIR names a folder (`make screens`).
#pragma once

#include "frontend/ChoiceMoment.h"
#include "frontend/CuvApp.h"
#include "frontend/DayWon.h"
#include "frontend/DialogHint.h"
#include "testing/LayoutCheck.h"
#include "frontend/scenes/SceneGame.h"
#include "frontend/scenes/ShopItem.h"
#include "testing/ShownNodesTesting.h"

#include "actors/Customer.h"
#include "customers/CustomerGroup.h"
#include "kitchen/IconBalloon.h"
#include "kitchen/IngredientButton.h"
#include "kitchen/Table.h"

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
#include "core/WeakRef.h"

#include <png.h>

#include <algorithm>
#include <cctype>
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

// People and balloons this near what a hint's box is placed by (the gap between their pictures)
// are its neighbours: the guests waiting beside her, the hero working nearby.
constexpr float kHintNearby = 240.0f;

// Whom each balloon of the level speaks for: the group of the guest holding it as its overhead,
// or of the table while the group sits there, else that sprite. A balloon let go of keeps the owner it had, remembered from the
// looks before, while it is still drawn.
inline std::map<const Ovra::GameNode*, const Ovra::GameNode*> balloonOwners(Ovra::GameNode* root)
{
    struct Remembered
    {
        Ovra::WeakRef<Ovra::GameNode> balloon;
        Ovra::WeakRef<Ovra::GameNode> owner;
    };
    static std::map<const Ovra::GameNode*, Remembered> remembered;
    if (root)
        for (const auto& [balloon, sprite] : overheadOwners(root)) {
            Ovra::GameNode* owner = sprite;
            if (const auto* customer = dynamic_cast<const Customer*>(sprite); customer && customer->getGroup())
                owner = customer->getGroup();
            else if (const auto* table = dynamic_cast<const Table*>(sprite))
                // A table speaks for the group at it (its thought, its order); a dirty one left
                // behind speaks for itself.
                if (auto* group = dynamic_cast<CustomerGroup*>(table->getGroup());
                    group && (group->getState() == CustomerGroup::StateThinking ||
                              group->getState() == CustomerGroup::StateOrdering ||
                              group->getState() == CustomerGroup::StateEating))
                    owner = group;
            remembered[balloon] = {Ovra::WeakRef<Ovra::GameNode>(const_cast<Ovra::GameNode*>(balloon)),
                                   Ovra::WeakRef<Ovra::GameNode>(owner)};
        }
    std::map<const Ovra::GameNode*, const Ovra::GameNode*> owners;
    for (auto it = remembered.begin(); it != remembered.end();) {
        const Ovra::SmartPtr<Ovra::GameNode> balloon = it->second.balloon.lock();
        const Ovra::SmartPtr<Ovra::GameNode> owner = it->second.owner.lock();
        if (!balloon || balloon.get() != it->first || !owner) {
            it = remembered.erase(it);
            continue;
        }
        owners[it->first] = owner.get();
        ++it;
    }
    return owners;
}

// How long (ms of the level's time) each balloon of owners has stood shown below its full size,
// as looked at every few frames: a pop in or out passes in a moment, one stopped halfway stays.
inline std::map<const Ovra::GameNode*, float>
balloonsSmallFor(const std::map<const Ovra::GameNode*, const Ovra::GameNode*>& owners, const Level* level)
{
    struct Since
    {
        Ovra::WeakRef<Ovra::GameNode> balloon;
        float ms;
    };
    static std::map<const Ovra::GameNode*, Since> since;
    const float now = level ? level->getElapsedTime() : 0.0f;
    std::map<const Ovra::GameNode*, float> small;
    for (const auto& [node, owner] : owners) {
        const auto* sprite = dynamic_cast<const Ovra::Sprite*>(node);
        const bool shownSmall = sprite && sprite->isVisible() && !sprite->isObsolete() && sprite->getAlpha() > 0.0f &&
                                sprite->getScaleX() > 0.0f && sprite->getScaleY() > 0.0f &&
                                (sprite->getScaleX() < 0.99f || sprite->getScaleY() < 0.99f);
        auto found = since.find(node);
        if (!shownSmall) {
            if (found != since.end())
                since.erase(found);
            continue;
        }
        // A new balloon in the place of one gone, or another level's clock, starts over.
        if (found == since.end() || found->second.balloon.lock().get() != node || found->second.ms > now)
            found = since.insert_or_assign(node, Since{Ovra::WeakRef<Ovra::GameNode>(const_cast<Ovra::GameNode*>(node)),
                                                       now})
                        .first;
        small[node] = now - found->second.ms;
    }
    for (auto it = since.begin(); it != since.end();)
        it = owners.count(it->first) ? std::next(it) : since.erase(it);
    return small;
}

// The people of the level (its characters) and the balloons over them that stand within
// kHintNearby of what a hint's box stands by, with the owner of each such balloon.
inline std::vector<const Ovra::GameNode*> hintNeighboursOf(const DialogHint& hint)
{
    std::vector<const Ovra::GameNode*> near;
    const Ovra::Sprite* placedBy = hint.getPlacedBy();
    Level* level = Cuv::currentLevel.get();
    Ovra::GameNode* room = level ? level->getGameLayer().get() : nullptr;
    if (!placedBy || !room)
        return near;
    const Ovra::RectF at = LayoutCheck::pictureRect(*placedBy);
    auto isNear = [&at](const Ovra::GameNode& node) {
        const Ovra::RectF picture = LayoutCheck::pictureRect(node);
        if (picture.width <= 0.0f || picture.height <= 0.0f)
            return false;
        const float dx = std::max({0.0f, at.minX() - picture.maxX(), picture.minX() - at.maxX()});
        const float dy = std::max({0.0f, at.minY() - picture.maxY(), picture.minY() - at.maxY()});
        return dx <= kHintNearby && dy <= kHintNearby;
    };
    auto add = [&near](const Ovra::GameNode* node) {
        if (node && std::find(near.begin(), near.end(), node) == near.end())
            near.push_back(node);
    };
    Ovra::OvVector<SpriteExt*> sprites;
    Level::collectOfClass(room, sprites);
    for (SpriteExt* sprite : sprites) {
        const bool person = dynamic_cast<CuvCharacter*>(sprite) != nullptr;
        const SpriteExt* balloon = sprite->getOverhead().get();
        const bool balloonShown = balloon && balloon->isVisible() && !balloon->isObsolete();
        if (person && sprite->isVisible() && isNear(*sprite)) {
            add(sprite);
            if (balloonShown)
                add(balloon);
        }
        if (balloonShown && isNear(*balloon)) {
            add(balloon);
            if (person)
                add(sprite);
        }
    }
    return near;
}

// The words of a text in lower case, letters only ("Click a ready oven!": click, a, ready, oven).
inline std::set<std::string> lowerCaseWordsOf(const std::string& text)
{
    std::set<std::string> words;
    std::string word;
    for (const char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
    return words;
}

// The machines of the room a text names: a kitchen button whose name or ingredient is a word
// of the text ("oven", "berries"; "cake" for the cake display), as the bundled English texts
// name them.
inline std::vector<IngredientButton*> machinesNamedIn(const std::string& text, Ovra::GameNode* room)
{
    std::vector<IngredientButton*> named;
    if (!room)
        return named;
    const std::set<std::string> words = lowerCaseWordsOf(text);
    auto inText = [&words](std::string name) {
        name.erase(0, name.find_first_not_of('#'));
        return !name.empty() && (words.count(name) || words.count(name + "s"));
    };
    Ovra::OvVector<IngredientButton*> buttons;
    Level::collectOfClass(room, buttons);
    for (IngredientButton* button : buttons) {
        const std::string ingredient =
            Ovra::LuaTableRef(button->getLuaObject(), "ingredientName").toLuaVar().toString().bytes();
        if (button->isVisible() && (inText(button->getName().bytes()) || inText(ingredient)))
            named.push_back(button);
    }
    return named;
}

// The guests a text speaks of ("This guest wants pie with cream and berries"), with the order
// balloons over them or their tables: the main guest of each group ordering a product all of
// whose parts are words of the text, of the products that match the most parts (the topped pie
// before the plain one). None when the text speaks of no guest.
inline std::vector<const Ovra::GameNode*> guestsNamedIn(const std::string& text, Ovra::GameNode* room)
{
    std::vector<const Ovra::GameNode*> named;
    if (!room)
        return named;
    const std::set<std::string> words = lowerCaseWordsOf(text);
    if (!words.count("guest"))
        return named;
    // How many parts of the product the text names; 0 unless it names them all.
    auto partsNamed = [&words](const std::string& product) {
        int parts = 0;
        std::string part;
        for (const char c : product + "#") {
            if (c != '#') {
                part += c;
            } else if (!part.empty()) {
                if (!words.count(part) && !words.count(part + "s"))
                    return 0;
                ++parts;
                part.clear();
            }
        }
        return parts;
    };
    Ovra::OvVector<CustomerGroup*> groups;
    Level::collectOfClass(room, groups);
    std::vector<std::pair<CustomerGroup*, int>> asking;
    int most = 0;
    for (CustomerGroup* group : groups) {
        // What the order's current step wants, as the scripts read it.
        Ovra::LuaVar wanted;
        if (group->getState() == CustomerGroup::StateOrdering) {
            const Ovra::LuaVar order = Ovra::LuaTableRef(group->getLuaObject(), "order").toLuaVar();
            const Ovra::LuaVar step = order.isTable() ? Ovra::LuaTableRef(order, "currentStep").toLuaVar()
                                                      : Ovra::LuaVar();
            if (step.isTable())
                wanted = Ovra::LuaTableRef(step, "productNames").toLuaVar();
        }
        int best = 0;
        for (int i = 1; wanted.isTable() && i <= wanted.length(); ++i)
            best = std::max(best, partsNamed(wanted.getAt(i).toString().bytes()));
        if (best > 0)
            asking.emplace_back(group, best);
        most = std::max(most, best);
    }
    for (const auto& [group, parts] : asking) {
        if (parts < most)
            continue;
        if (const Customer* main = group->getMain())
            named.push_back(main);
        if (const Object* over = group->getOverheadObject(); over && over->getOverhead())
            named.push_back(over->getOverhead().get());
    }
    return named;
}

// The machines of the room a hint's text names, and the guests it speaks of.
inline std::vector<const Ovra::GameNode*> hintNamedOf(const DialogHint& hint)
{
    const Ovra::Label* text = hint.getTextLabel();
    Level* level = Cuv::currentLevel.get();
    if (!text || !level)
        return {};
    const std::vector<IngredientButton*> machines =
        machinesNamedIn(text->getText().bytes(), level->getGameLayer().get());
    std::vector<const Ovra::GameNode*> named(machines.begin(), machines.end());
    for (const Ovra::GameNode* guest : guestsNamedIn(text->getText().bytes(), level->getGameLayer().get()))
        named.push_back(guest);
    return named;
}

// The machines of the room in sight: the kitchen's buttons.
inline std::vector<const Ovra::GameNode*> roomMachines()
{
    Level* level = Cuv::currentLevel.get();
    Ovra::GameNode* room = level ? level->getGameLayer().get() : nullptr;
    std::vector<const Ovra::GameNode*> machines;
    if (!room)
        return machines;
    Ovra::OvVector<IngredientButton*> buttons;
    Level::collectOfClass(room, buttons);
    for (IngredientButton* button : buttons)
        if (button->isVisible())
            machines.push_back(button);
    return machines;
}

// The layout check for the game's window, with the game's panels (the day-end screen, the
// choice overlay) and frames (a shop card, a speech or order balloon) beside its dialogs, the
// hint boxes' placings (what each stands by: the guest a tip speaks of, else its subject), their
// neighbours, the machines they name and the room's other machines, and the balloons' owners.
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
    // The check judges a box by what it stands by, which it calls the box's subject.
    check.hintSubject = [](const Ovra::GameNode& node) -> const Ovra::GameNode* {
        const auto* hint = dynamic_cast<const DialogHint*>(&node);
        return hint ? hint->getPlacedBy() : nullptr;
    };
    check.hintNeighbours = [](const Ovra::GameNode& node) {
        const auto* hint = dynamic_cast<const DialogHint*>(&node);
        return hint ? hintNeighboursOf(*hint) : std::vector<const Ovra::GameNode*>{};
    };
    check.hintNamed = [](const Ovra::GameNode& node) {
        const auto* hint = dynamic_cast<const DialogHint*>(&node);
        return hint ? hintNamedOf(*hint) : std::vector<const Ovra::GameNode*>{};
    };
    check.hintMachines = [](const Ovra::GameNode& node) {
        return dynamic_cast<const DialogHint*>(&node) ? roomMachines() : std::vector<const Ovra::GameNode*>{};
    };
    check.hintTail = [](const Ovra::GameNode& node) -> std::optional<Ovra::PointF> {
        const auto* hint = dynamic_cast<const DialogHint*>(&node);
        return hint ? hint->getTailCorner() : std::nullopt;
    };
    check.hintSubjectBalloons = [](const Ovra::GameNode& node) {
        const auto* hint = dynamic_cast<const DialogHint*>(&node);
        const auto* placedBy = hint ? dynamic_cast<const SpriteExt*>(hint->getPlacedBy()) : nullptr;
        return placedBy && placedBy->getOverhead()
                   ? std::vector<const Ovra::GameNode*>{placedBy->getOverhead().get()}
                   : std::vector<const Ovra::GameNode*>{};
    };
    Ovra::GameNode* level = Cuv::currentLevel.get();
    check.balloonOwner = [owners = balloonOwners(level)](const Ovra::GameNode& node) -> const Ovra::GameNode* {
        const auto found = owners.find(&node);
        return found == owners.end() ? nullptr : found->second;
    };
    check.isBalloonFrame = [](const Ovra::GameNode& node) { return dynamic_cast<const IconBalloon*>(&node) != nullptr; };
    check.balloonSmallMs = [small = balloonsSmallFor(balloonOwners(level), Cuv::currentLevel.get())](
                               const Ovra::GameNode& node) {
        const auto found = small.find(&node);
        return found == small.end() ? 0.0f : found->second;
    };
    // A panel's background says so in its description (the day end's score panel).
    check.isBackground = [](const Ovra::GameNode& node) {
        return Ovra::LuaTableRef(node.getLuaObject(), "panelBackground").toBool();
    };
    // ... and the width of its painted rim ("panelBorder").
    check.backgroundBorder = [](const Ovra::GameNode& node) {
        const Ovra::LuaVar border = Ovra::LuaTableRef(node.getLuaObject(), "panelBorder").toLuaVar();
        return border.isNumber() ? static_cast<float>(border.toNumber()) : 0.0f;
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

// Pictures of the room and hint boxes drawn over the HUD strip of the current level, and the
// HUD's texts too small, cut by the strip or drawn over its marks; none without a level or a
// shown HUD.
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
    for (LayoutProblem& problem : check.checkHintOverHud(*app.getGameTree(), strip))
        problems.push_back(problem);
    return problems;
}

// What the room shows as it stands, looked at every few frames of a shift: the HUD's strip
// (hudProblems), hint boxes over what they speak of or away from it, and the balloons, one per
// owner and none left empty.
inline std::vector<LayoutProblem> roomProblems(CuvApp& app)
{
    std::vector<LayoutProblem> problems = hudProblems(app);
    if (!app.getGameTree() || !currentLevel(app))
        return problems;
    const LayoutCheck check = gameLayoutCheck(app);
    for (LayoutProblem& problem : check.checkHintCover(*app.getGameTree()))
        problems.push_back(problem);
    for (LayoutProblem& problem : check.checkHintAim(*app.getGameTree()))
        problems.push_back(problem);
    for (LayoutProblem& problem : check.checkBalloons(*app.getGameTree()))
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
    for (LayoutProblem& problem : check.checkHintAim(*app.getGameTree()))
        problems.push_back(problem);
    for (LayoutProblem& problem : check.checkBalloons(*app.getGameTree()))
        problems.push_back(problem);
    for (LayoutProblem& problem : check.checkPanels(*app.getGameTree()))
        problems.push_back(problem);
    for (LayoutProblem& problem : hudProblems(app))
        problems.push_back(problem);
    return problems;
}

// The screen as the render task would draw it now: the back buffer's pixels, 0xAARRGGBB row by
// row from the top.
struct ScreenShot
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;

    bool empty() const { return argb.empty(); }
    uint32_t at(int x, int y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
};

// Draws the game tree as the render task does, without presenting, and reads the back buffer
// back; empty when there is no renderer or nothing was read.
inline ScreenShot captureScreen(CuvApp& app)
{
    ScreenShot shot;
    Ovra::Renderer* renderer = app.getRenderer().get();
    if (!renderer || !app.getGameTree())
        return shot;
    Ovra::RendererTaskServices services(renderer);
    Ovra::iDrawContext* context = services.getScreenContext();
    if (!context || !context->beginFrame())
        return shot;
    context->clear(services.getClearColor());
    const float scale = app.getWindow() ? app.getWindow()->getPixelsPerUnit() : 1.0f;
    if (scale != 1.0f)
        context->pushTransform(Ovra::Matrix3x3(scale, scale, 1.0f));
    Ovra::GameNode::drawNodeTree(app.getGameTree().get(), *context);
    if (scale != 1.0f)
        context->popTransform();
    context->endFrame();
    const std::shared_ptr<Ovra::ImageData> back = renderer->captureBackBuffer();
    if (!back || !back->lock(Ovra::Lockable::LockRead))
        return shot;
    shot.width = back->getWidth();
    shot.height = back->getHeight();
    const int stride = back->getPitch() > 0 ? back->getPitch() / 4 : back->getTextureWidth();
    const uint32_t* pixels = back->getPixels();
    shot.argb.resize(size_t(shot.width) * size_t(shot.height));
    for (int y = 0; y < shot.height; ++y)
        std::copy(pixels + size_t(y) * size_t(stride),
                  pixels + size_t(y) * size_t(stride) + size_t(shot.width),
                  shot.argb.begin() + std::ptrdiff_t(size_t(y) * size_t(shot.width)));
    back->unlock();
    return shot;
}

// The screen as captureScreen reads it, written to path as an RGB PNG. False when there is no
// renderer or nothing was read.
inline bool writeScreenPng(CuvApp& app, const std::string& path)
{
    const ScreenShot shot = captureScreen(app);
    if (shot.empty())
        return false;
    std::vector<uint8_t> rgb(size_t(shot.width) * size_t(shot.height) * 3);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uint32_t argb = shot.at(x, y);
            uint8_t* out = &rgb[(size_t(y) * size_t(shot.width) + size_t(x)) * 3];
            out[0] = uint8_t(argb >> 16);
            out[1] = uint8_t(argb >> 8);
            out[2] = uint8_t(argb);
        }
    std::ofstream file(path, std::ios::binary);
    file << Ovra::Testing::encodePng(shot.width, shot.height, PNG_COLOR_TYPE_RGB, rgb);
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
