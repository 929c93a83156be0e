// SeenScreen: the drawn nodes read as a person reads the screen. Product icons are known by
// their pictures (the level's icon for each product it makes), the pay icon by its own, the
// machines by the frame their state draws.
#include "playtest/SeenScreen.h"

#include "actors/Customer.h"
#include "customers/OrderBalloon.h"
#include "frontend/ChoiceMoment.h"
#include "frontend/CuvApp.h"
#include "frontend/DayWon.h"
#include "frontend/scenes/SceneGame.h"
#include "kitchen/Chair.h"
#include "kitchen/IngredientButton.h"
#include "kitchen/Table.h"
#include "kitchen/Tray.h"
#include "level/CuvLevel.h"
#include "level/events/EventObject.h"
#include "lua/LuaTableRef.h"
#include "objects/Task.h"
#include "render/Quad.h"
#include "objects/TaskSystem.h"
#include "scene/Dialog.h"
#include "scene/SceneHost.h"
#include "scene/Sprite.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "widgets/Button.h"
#include "widgets/Switch.h"

#include <cmath>
#include <map>

namespace Cuv {

using namespace Ovra;

// Turns the live scene tree into the record the playtest player decides from, made of names,
// points and states rather than nodes. readScreen is the way in: it takes the boxes first, then
// either the plain scene's buttons, the day-end buttons or the level, where readShift adds the
// kitchen. The helpers share two rules: a thing counts only if it and everything above it is
// showing, and its point is the middle of its picture in whole screen pixels. Nothing is kept
// between calls, so each look starts from an empty record.
bool isShown(const GameNode* node)
{
    // A null node skips the loop and comes out as shown, so callers test the pointer first.
    for (; node; node = node->getParent()) {
        if (!node->isVisible())
            return false;
        if (const auto* sprite = dynamic_cast<const Sprite*>(node); sprite && sprite->getAlpha() <= 0.0f)
            return false;
    }
    return true;
}

// Prefers the picture's bounding box, since the drawn part may sit off the centre of its node;
// nodes without a quad fall back to their own centre.
SeenPoint middleOnScreen(const GameNode* node)
{
    PointF at = node->getGlobalCenter();
    if (const auto* sprite = dynamic_cast<const Sprite*>(node); sprite && sprite->getQuad()) {
        const RectF& picture = sprite->getQuad()->getBoundingRect();
        // The box is in the sprite's own coordinates: x 10 and width 40 give 30, which toGlobal
        // then places on the screen.
        at = sprite->toGlobal(picture.x + picture.width / 2.0f, picture.y + picture.height / 2.0f);
    }
    return {static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y))};
}

// With equal names the first one wins. The pointer leads into presses, so it is good only while
// that list is unchanged.
const SeenScreen::Press* SeenScreen::press(const std::string& name) const
{
    for (const Press& each : presses)
        if (each.name == name)
            return &each;
    return nullptr;
}

namespace {

// Every shown button under the node that takes a click, by its name.
void collectButtons(const GameNode* root, const std::string& prefix, std::vector<SeenScreen::Press>& out)
{
    // The cast is there because the search takes a non-const node; the visitor itself changes
    // nothing.
    GameNode::findInSubtree(const_cast<GameNode*>(root), [&](GameNode* node) {
        if (!node->isVisible())
            return int(GameNode::VisitSkipChildren);
        // isShown is still needed after the visibility test: it also catches sprites faded to
        // nothing and hidden nodes above the root.
        if (auto* button = dynamic_cast<Button*>(node); button && button->isEnabled() && isShown(button))
            out.push_back({prefix + button->getName().bytes(), middleOnScreen(button)});
        return int(GameNode::VisitContinue);
    });
}

// The objects a balloon of products hangs over: a guest, a table, the hatch.
bool ownsBalloons(const GameNode* node)
{
    return dynamic_cast<const Customer*>(node) || dynamic_cast<const Table*>(node) ||
           dynamic_cast<const EventObject*>(node);
}

// A guest seated at the table, shown: where a click serves its group.
const GameNode* seatedGuest(const Table* table)
{
    // Only the first occupant of each chair is looked at, and the first one shown is taken. Null
    // means there is nobody to click, and readShift then drops the order.
    for (const SmartPtr<Chair>& chair : table->getChairs())
        if (chair && chair->getNumOccupants() > 0)
            if (const GameNode* guest = dynamic_cast<const GameNode*>(chair->getOccupant(0)); guest && isShown(guest))
                return guest;
    return nullptr;
}

// Preparing and spoiling come before stock, so a busy machine reads Busy even with stock left. In
// the remaining states the stock alone decides.
SeenButton::Look lookOf(IngredientButton& button)
{
    switch (button.getState()) {
    case IngredientButton::Prepare:
        return SeenButton::Busy;
    case IngredientButton::Decay:
    case IngredientButton::Inactive:
        return SeenButton::Spoilt;
    default:
        return button.checkStock() ? SeenButton::Ready : SeenButton::Empty;
    }
}

// Looks at running tasks only, so work that is still waiting its turn does not count.
bool worksAt(const TaskSystem* tasks, const Object* object)
{
    if (!tasks)
        return false;
    for (const std::shared_ptr<Task>& task : tasks->getRunningTasks())
        if (TaskSystem::isWorkTaskOnObject(task.get(), object))
            return true;
    return false;
}

void readShift(CuvLevel& level, SeenScreen& seen)
{
    GameNode* layer = level.getGameLayer().get();
    if (!layer)
        return;
    // Keyed by the image's address, so a balloon slot is recognised only when it draws the very
    // Image object the level returns for that product.
    std::map<const Image*, std::string> icons;
    for (const ProductName& product : level.getProductNames().entries())
        if (const std::shared_ptr<Image> icon = level.productIconImage(product.name))
            icons[icon.get()] = product.name.bytes();
    const std::shared_ptr<Image> payIcon = hostImage("pay_icon:icons");

    // The balloons hang over their guests, tables and the hatch: each object holds its own.
    OvVector<SpriteExt*> objects;
    Level::collectOfClass(layer, objects);
    for (SpriteExt* owner : objects) {
        auto* balloon = dynamic_cast<OrderBalloon*>(owner->getOverhead().get());
        if (!balloon || !isShown(balloon) || !isShown(owner) || !ownsBalloons(owner))
            continue;
        SeenOrder order;
        bool pays = false;
        for (const SmartPtr<Sprite>& slot : balloon->getSlots()) {
            if (!slot || !slot->isVisible())
                continue;
            const Image* image = slot->getImage().get();
            // A picture that is neither the pay icon nor a known product is passed over, and the
            // rest of the balloon still counts.
            if (payIcon && image == payIcon.get())
                pays = true;
            else if (auto found = icons.find(image); found != icons.end())
                order.wants.push_back(found->second);
        }
        // One pay icon makes the whole balloon a payment: it raises the flag and gives no order,
        // even if products were found beside it.
        if (pays) {
            seen.someonePays = true;
            continue;
        }
        if (order.wants.empty())
            continue;
        order.balloon = middleOnScreen(balloon);
        if (auto* table = dynamic_cast<Table*>(owner)) {
            // The balloon belongs to the table, but the click has to land on a guest, so a table
            // with nobody shown gives no order.
            const GameNode* guest = seatedGuest(table);
            if (!guest)
                continue;
            order.where = SeenOrder::Table;
            order.clickAt = middleOnScreen(guest);
        } else {
            // ownsBalloons let through guests, tables and event objects only, and tables are
            // handled above, so what is not an event object here is a guest.
            order.where = dynamic_cast<EventObject*>(owner) ? SeenOrder::Hatch : SeenOrder::Counter;
            order.clickAt = middleOnScreen(owner);
        }
        seen.orders.push_back(order);
    }

    const TaskSystem* tasks = level.getTaskSystem();
    OvVector<IngredientButton*> buttons;
    Level::collectOfClass(layer, buttons);
    for (IngredientButton* button : buttons) {
        if (!isShown(button))
            continue;
        const std::string product = LuaTableRef(button->getLuaObject(), "ingredientName").toLuaVar().toString().bytes();
        if (!product.empty())
            seen.buttons.push_back({product, middleOnScreen(button), lookOf(*button)});
    }
    OvVector<Table*> tables;
    Level::collectOfClass(layer, tables);
    // Any running work task on the table is taken as cleaning, whoever carries it out.
    for (Table* table : tables)
        if (isShown(table))
            seen.tables.push_back({middleOnScreen(table), table->getPlateState() == Table::PlatesDirty,
                                   worksAt(tasks, table)});

    // With no tray shown, its places, products and stack name keep the defaults of an empty
    // record.
    if (Tray* tray = level.getTray(); tray && isShown(tray)) {
        seen.trayPlaces = tray->getMaxSize();
        for (const SmartPtr<Sprite>& product : tray->getProducts())
            if (product && product->isVisible())
                seen.tray.push_back({product->getName().bytes(), middleOnScreen(product.get())});
        seen.trayStack = tray->getCurrentIngredientsName().bytes();
    }
    if (GameNode* counter = level.getObject("counter"))
        seen.counter = middleOnScreen(counter);
    // Only what he does now shows (a walk, or work at a machine or table); what he was asked
    // to do after it is drawn nowhere and is not read.
    const Object* heroNode = level.getHero<Object>();
    // The hero is fetched as a plain Object and has to be an Actor as well, because tasks name
    // their actor.
    if (const auto* hero = dynamic_cast<const Actor*>(heroNode); hero && tasks && isShown(heroNode))
        for (const std::shared_ptr<Task>& task : tasks->getRunningTasks())
            if (task && task->getActor() == hero)
                seen.heroBusy = true;
}

} // namespace

// Each early return hands back what has been read so far, so a caller must expect any part of the
// record to be empty.
SeenScreen readScreen(CuvApp& app)
{
    SeenScreen seen;
    SceneManager* scenes = app.getSceneManager().get();
    Scene* scene = scenes ? scenes->getCurrentSceneOrTransition() : nullptr;
    // While scenes change the record stays empty, so the player finds nothing to press on a scene
    // that is about to go.
    if (!scene || scene->getState() != Scene::StateActive || scenes->getPendingScene())
        return seen;
    seen.scene = scene->getName().bytes();
    bool boxUp = false;
    for (const SmartPtr<Dialog>& dialog : scene->getDialogs()) {
        if (!dialog)
            continue;
        // Set before the fade test, so a box that cannot be clicked yet already holds back the
        // scene's buttons and the running shift.
        boxUp = true;
        // A box still fading in takes no clicks yet.
        if (dialog->getAlpha() < 1.0f || !dialog->isVisible())
            continue;
        seen.dialogs.push_back(dialog->getName().bytes());
        collectButtons(dialog.get(), dialog->getName().bytes() + "/", seen.presses);
    }
    auto* game = dynamic_cast<SceneGame*>(scene);
    if (!game) {
        // The scene's own buttons; the calendar's days by their sheet ("day2_3/play").
        if (!boxUp)
            GameNode::findInSubtree(scene, [&](GameNode* node) {
                // The scene itself is exempt from the dialog test, so that the walk is not cut off
                // at its root.
                if (!node->isVisible() || (node != scene && dynamic_cast<Dialog*>(node)))
                    return int(GameNode::VisitSkipChildren);
                if (auto* button = dynamic_cast<Button*>(node); button && button->isEnabled() && isShown(button)) {
                    std::string name = button->getName().bytes();
                    if (dynamic_cast<Switch*>(button) && button->getParent())
                        for (const GameNode* up = button->getParent(); up; up = up->getParent())
                            if (up->getName().bytes().rfind("day", 0) == 0) {
                                name = up->getName().bytes() + "/" + name;
                                break;
                            }
                    seen.presses.push_back({name, middleOnScreen(button)});
                }
                return int(GameNode::VisitContinue);
            });
        return seen;
    }
    CuvLevel* level = game->getLevel();
    // The day-end screen hides what lies under it from the player: the level is not read and
    // shiftRunning is not set.
    if (GameNode* end = game->getDayEnd(); end && isShown(end)) {
        collectButtons(end, "dayend/", seen.presses);
        return seen;
    }
    if (!level)
        return seen;
    // The helper choice of the story: its two pictures.
    OvVector<ChoiceMoment*> choices;
    Level::collectOfClass(level, choices);
    for (ChoiceMoment* choice : choices)
        if (isShown(choice) && choice->getAlpha() >= 1.0f) {
            std::vector<SeenScreen::Press> options;
            collectButtons(choice, "choice/", options);
            // Options are named by the order they are found in, not by their own names: two
            // buttons become "choice/0" and "choice/1".
            for (size_t i = 0; i < options.size(); ++i)
                seen.presses.push_back({"choice/" + std::to_string(i), options[i].at});
        }
    seen.storyShown = !level->getIsGamePlayLevel();
    // All four must hold; a level that takes no input or has a box over it does not count as
    // running.
    seen.shiftRunning = level->getIsGamePlayLevel() && level->getShiftState() == CuvLevel::ShiftRunning &&
                        level->isInputEnabled() && !boxUp;
    // Read even when the shift is not running, so orders and tables may be filled in while
    // shiftRunning is false.
    if (level->getIsGamePlayLevel())
        readShift(*level, seen);
    return seen;
}

} // namespace Cuv
