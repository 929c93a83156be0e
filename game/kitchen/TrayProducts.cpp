// Tray: committing ingredients, the products placed on the tray with their throw and hints,
// and products leaving it, thrown away by a click or delivered to a guest.
#include "kitchen/Tray.h"

#include "actors/Customer.h"
#include "actors/GuestGroup.h"
#include "app/Application.h"
#include "core/Anchor.h"
#include "input/InputHandler.h"
#include "kitchen/IconBalloon.h"
#include "lua/LuaConvert.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "media/ModifierSound.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierBlink.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierFollow.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierScale.h"
#include "objects/HintManager.h"
#include "objects/ObjectController.h"
#include "objects/iHintDialog.h"
#include "player/Player.h"
#include "render/Image.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "saves/GameSettings.h"
#include "scene/Sprite.h"
#include "screens/SceneManager.h"
#include "sprites/PlaySound.h"
#include "world/Layer.h"
#include "world/Level.h"
#include "world/ProductCatalog.h"

#include <algorithm>
#include <cmath>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::PointF;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// Thrown products arc up on the way: 120 units above the straight line half way.
constexpr PointF kThrowBend{0.0f, -240.0f};
// Delivered products fade out over the end of their flight; without a target they shrink.
constexpr int kLeaveMs = 240;
// The length of one frame of the "DELETE" picture. removeProduct() multiplies it by the frame
// count, so the product fades for as long as the burst plays.
constexpr int kDeleteFrameMs = 60;
constexpr int kAdditiveBlend = 1;

// The game level's products; a plain level makes none.
const iProductCatalog* productCatalog()
{
    // Null without a level as well, so a catalog that is not null also proves that currentLevel is
    // set; callers rely on this.
    return currentLevel ? currentLevel->getProductCatalog() : nullptr;
}

// Only the Lua state of the argument matters, as the value is a global. Without a state the flight
// takes 0 ms.
int throwDuration(const LuaVar& anyTable)
{
    Ovra::LuaState* state = anyTable.getState();
    return state ? state->getGlobal("throwDuration").toInt() : 0;
}

// Every condition has to hold: a player who wants hints and may still see this one, and an
// application whose settings allow hints. A missing object counts as no.
bool hintsWanted(const char* hintId)
{
    const Player* player = Player::getCurrent();
    if (!player || !player->showHints || !player->mayShowHint(hintId))
        return false;
    const Ovra::Application* app = Ovra::theApplication;
    return app && app->getSettings() && app->getSettings()->getUseHints();
}

// A hint's box about a product or a guest; at (0, 0) it points at the subject's own hint
// position.
void openTrayHint(HintManager& hints, const char* hintId, Ovra::Sprite* subject, PointF at = {0.0f, 0.0f})
{
    hints.openHint(hintId, at, subject, subject, HintManager::DefaultFlags, iHintDialog::TipAuto, "hint", false);
}

// How far above a product on the tray its box points.
constexpr float kProductHintGap = 6.0f;

} // namespace

// Takes the next ingredient of the front stack. The result says whether one was taken, not whether
// a product came of it: it is true even if the stack is still unfinished.
bool Tray::commitIngredient(PointF point, const LuaVar& source)
{
    const Ovra::OvVector<IngredientStack> stacks = projectStacks("getIngredientNameForLogic");
    // Equal sizes mean that the front stack is already used up, so there is no entry at the index
    // read next.
    if (stacks.empty() || stacks.front().size() <= m_currentIngredients.size())
        return false;
    m_currentIngredients.pushBack(stacks.front()[m_currentIngredients.size()]);
    utf8string name = getCurrentIngredientsName();
    if (!m_queueSlots.empty())
        m_queueSlots.front()->setName(name);
    if (m_startPopup) {
        const Ovra::OvVector<SmartPtr<Ovra::Sprite>>& slots = m_startPopup->getSlots();
        // With a popup open the product starts from there, at the height of the third slot, and
        // the caller's point is dropped.
        point = {m_startPopup->screenX(),
                 m_startPopup->screenY() + (slots.size() > 2 ? slots[2]->getY() : 0.0f)};
    }

    // The callbacks may change the stack; they are asked about the stack as it was.
    const IngredientStack stack = m_currentIngredients;
    // The sources rename in turn, each given the name that the one before it returned, so their
    // order matters. All of this comes before onCommit, which gets the final name.
    for (const IngredientEntry& entry : stack) {
        if (!entry.source)
            continue;
        const LuaTableRef rename(entry.source->getLuaObject(), "getProductToCommit");
        if (rename.isCallable())
            name = rename.callMethod(name).toString();
    }
    // Every source with an onCommit is called, but only the last answer counts. The fourth
    // argument is true for the last entry of the stack alone: two ingredients give false, then
    // true.
    LuaVar result;
    for (int i = 0; i < stack.size(); ++i) {
        if (!stack[i].source)
            continue;
        const LuaTableRef onCommit(stack[i].source->getLuaObject(), "onCommit");
        if (onCommit.toBool())
            result = onCommit.callMethod(name, point.x, point.y, i == stack.size() - 1);
    }
    // Nil means that no callback decided. Then a name valid under the stricter question is placed
    // on the tray, and one valid only under the looser question just ends the stack. A false from
    // a callback is an answer too and skips this step.
    if (result.isNil()) {
        const iProductCatalog* products = productCatalog();
        if (products && products->isValidProduct(name, true)) {
            playCommitAnimation(name, point, source);
            result = LuaVar::fromBool(getLuaObject().getState(), true);
        } else if (products && products->isValidProduct(name, false)) {
            result = LuaVar::fromBool(getLuaObject().getState(), true);
        }
    }
    // Any other outcome keeps the ingredients, so that the next commit continues the same stack.
    if (result.toBool())
        clearCurrentIngredients();
    return true;
}

// Builds two levels: a container that holds the place, tag and name, and a product object inside
// it. Other methods find the product as the container's first child, so nothing may be put before
// it.
SmartPtr<Ovra::Sprite> Tray::addProduct(const utf8string& name, const LuaVar& source)
{
    m_customerChainCount = 0;
    SmartPtr<Ovra::Sprite> container(new Ovra::Sprite());
    container->setTag(TagRemovable);
    const iProductCatalog* products = productCatalog();
    if (products) {
        // A product whose settings have canBeRemovedFromTray equal to false gets TagFixed, which
        // removeProductAt() and onOfferRefused() pass over. Without settings it stays removable.
        const LuaVar settings = LuaTableRef(currentLevel->getLuaObject(), "productSettings").toLuaVar();
        if (settings.isTable()) {
            const LuaVar product = LuaTableRef(settings, name.c_str()).toLuaVar();
            if (product.isTable() && LuaTableRef(product, "canBeRemovedFromTray") == false)
                container->setTag(TagFixed);
        }
    }
    container->setName(name);
    // Kept on the container's Lua object, so scripts that are handed the container can tell where
    // the product came from.
    LuaTableRef(container->getLuaObject(), "source") = source;
    m_products.pushBack(container);

    // The place is counted from where the last product stands now: at 60 with a spacing of 60 the
    // new one starts at 120. If that product is still sliding, the new one starts one spacing
    // behind it.
    if (Ovra::GameNode* last = lastProductChild()) {
        container->setX(last->getX() + m_slotSpacing);
        Ovra::GameNode::moveInFrontOf(container.get(), last);
        container->setObsolete(false);
    } else if (m_iconsNode) {
        m_iconsNode->adoptChild(container.get());
    } else {
        // A tray without its "ICONS" child still shows its products, on itself.
        adoptChild(container.get());
    }

    SmartPtr<Object> product(new Object());
    product->setAnchorAlignment(Ovra::Anchor::Center);
    if (products)
        product->setImage(products->productIconImage(name));
    product->getController()->setClickable(true);
    container->adoptChild(product.get());
    openProductHints(name, product.get());
    return container;
}

void Tray::openProductHints(const utf8string& name, Object* /*product*/) const
{
    HintManager* hints = hintManager();
    // Product hints belong to the game level: a plain level makes no products.
    Level* level = currentLevel.get();
    // Only names with "treat" in them, and without "watercan", lead to this hint. The catalog
    // check also makes level usable below.
    if (!hints || !productCatalog() || !hintsWanted("SpecialTreatGroup") || !name.contains("treat") ||
        name.contains("watercan"))
        return;
    // The treat goes to the last group ordering.
    Customer* treatTarget = nullptr;
    Ovra::OvVector<Customer*> customers;
    Level::collectOfClass(level->getGameLayer().get(), customers);
    // Each match replaces the one before, so the last is kept. Comparing with the group's main
    // guest counts a group once, and a group that wants nothing is passed over.
    for (Customer* customer : customers) {
        const GuestGroup* group = customer->getGroup();
        if (group && group->getMain() == customer && group->getWantedProducts())
            treatTarget = customer;
    }
    if (treatTarget)
        openTrayHint(*hints, "SpecialTreatGroup", treatTarget);
}

// Explains a refused hand-over with a hint on the first product that can be thrown away, and falls
// back to refuse() if no hint could be opened.
void Tray::onOfferRefused()
{
    HintManager* hints = hintManager();
    if (hints && hintsWanted("WrongItemOnTray"))
        for (const SmartPtr<Ovra::Sprite>& container : m_products)
            if (container && container->getTag() == TagRemovable)
                if (auto* product = dynamic_cast<Ovra::Sprite*>(container->getFirstChild())) {
                    // The product stands on its centre: the box points at the top of it, from
                    // above, and leaves it in sight.
                    const float above =
                        std::ceil(product->getHeight() * product->getScaleY() * 0.5f) + kProductHintGap;
                    // The offset is negative because y grows downwards. A product 41 high at scale
                    // 1 has a half height of 20.5, rounded up to 21; with the gap the box points
                    // 27 above its centre.
                    openTrayHint(*hints, "WrongItemOnTray", product, PointF{0.0f, -above});
                    return;
                }
    // No tip to explain it (seen once, hints off, nothing to throw away): the hand-over is
    // refused as the kitchen refuses a click, or the hero's walk there and back says nothing.
    refuse();
}

// The product is put on the tray at once and shown half transparent, while a copy of it flies
// there from the given point. So the tray's contents are right from the start, whatever the
// animation does.
void Tray::playCommitAnimation(const utf8string& name, PointF point, const LuaVar& source)
{
    const SmartPtr<Ovra::Sprite> container = addProduct(name, source);
    const SmartPtr<Ovra::GameNode> product(container->getFirstChild());
    auto* picture = dynamic_cast<Ovra::Sprite*>(product.get());
    if (!picture)
        return;

    // Copied before the original is dimmed and before the flash is added to it.
    const SmartPtr<Ovra::Sprite> flyer(new Ovra::Sprite(*picture));
    Ovra::GameNode* gui = currentLevel ? currentLevel->getGuiLayer().get() : nullptr;
    PointF from = point;
    PointF to = container->getScreenLocation();
    // Both ends are screen positions at first and are turned into the gui layer's own coordinates,
    // since the flyer becomes a child of that layer and its path is measured there.
    if (gui) {
        from = gui->toNodeLocal(point.x, point.y);
        to = gui->toNodeLocal(to.x, to.y);
        flyer->setLocation(from.x, from.y);
        gui->addChild(SmartPtr<Ovra::GameNode>(flyer.get()));
    } else {
        flyer->setLocation(from.x, from.y);
    }
    flyer->setAlpha(1.0f);
    picture->setAlpha(0.5f);

    // A second copy laid over the product. Its location is set to zero because, as a child, it is
    // placed relative to the picture it was copied from.
    const SmartPtr<Ovra::Sprite> flash(new Ovra::Sprite(*picture));
    flash->setLocation(0.0f, 0.0f);
    flash->setBlendMode(kAdditiveBlend);
    flash->setAlpha(0.0f);
    picture->addChild(SmartPtr<Ovra::GameNode>(flash.get()));

    playSound("SOUND_FOOD_TO_TRAY:sound", 1.0f, 0.0f, 1.0f);
    const SmartPtr<Ovra::GameNode> flyerNode(flyer.get());
    const SmartPtr<Ovra::GameNode> flashNode(flash.get());
    // The steps run one after another: a 15 ms delay, the flight, the landing sound, the end of
    // the flyer. The handle is to the last of them, so what is hung on it with also() waits for
    // the landing.
    const std::shared_ptr<Ovra::Modifier> landed =
        Ovra::addSceneAnimationGroup("Commit ingredient")
            ->add(Ovra::makeModifierDelay(15))
            ->add(Ovra::makeModifierFollow(flyerNode, nullptr, from, kThrowBend, to, kThrowBend,
                                           throwDuration(getLuaObject())))
            ->add(Ovra::makeModifierSound("SOUND_FOOD_ON_TRAY", "sound", 1.0f, 0.0f, 1.0f, 0))
            ->add(Ovra::makeModifierObsolete(flyerNode));
    // The product becomes opaque as the flyer goes, so that one replaces the other without a gap;
    // the flash is dropped after its blinks.
    landed->also(Ovra::makeModifierAlpha(product, 1.0f, 0));
    landed->also(Ovra::makeModifierBlink(flashNode, 0.0f, 1.0f, 100, 100, 0, 0, 2))
        ->add(Ovra::makeModifierObsolete(flashNode));
}

// The click counts as handled whether or not a product was under the mouse.
bool Tray::cpp_onClick()
{
    const Ovra::Application* app = Ovra::theApplication;
    if (app && app->getInputHandler())
        removeProductAt(app->getInputHandler()->getLastMouseX(), app->getInputHandler()->getLastMouseY());
    return true;
}

// Throws away the first removable product at the given position, at most one per call. The product
// is asked and not its container, because the product has the picture.
bool Tray::removeProductAt(float x, float y)
{
    for (int i = 0; i < m_products.size(); ++i) {
        // A handle of its own, and not a reference into the list: it keeps the container alive
        // after the entry is erased.
        const SmartPtr<Ovra::Sprite> container = m_products[i];
        const Ovra::GameNode* product = container->getFirstChild();
        if (container->getTag() != TagRemovable || !product || !product->isInside(x, y))
            continue;
        // Taken off the list before removeProduct() runs, so the place is free even if the level's
        // hook takes over and no animation is played.
        m_products.eraseAt(i);
        removeProduct(container);
        return true;
    }
    return false;
}

void Tray::removeProduct(const SmartPtr<Ovra::Sprite>& container)
{
    if (!container)
        return;
    if (currentLevel) {
        const LuaTableRef hook(currentLevel->getLuaObject(), "onRemoveProductFromTray");
        // A hook that returns true has dealt with the product itself: the tag, the picture and the
        // sound are then left alone.
        if (hook.toBool() && hook.callMethod(container->getLuaObject()).toBool())
            return;
    }
    // From here on the container is only a picture on its way out and no longer passes for a
    // removable product.
    container->setTag(TagLeaving);
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    std::shared_ptr<Ovra::Image> image = resources ? resources->getImage("DELETE") : nullptr;
    // Without the picture the burst counts as one frame, so the product still fades, in 60 ms.
    // Five frames would give 5 * 60 = 300 ms.
    const int frames = image ? std::max(image->getFrameCount(), 1) : 1;
    const int duration = kDeleteFrameMs * frames;
    const SmartPtr<Ovra::Sprite> burst(new Ovra::Sprite());
    burst->setImage(std::move(image));
    burst->setAnchorAlignment(Ovra::Anchor::Center);
    // The burst goes in after the product, so the product object stays the first child.
    container->addChild(SmartPtr<Ovra::GameNode>(burst.get()));

    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup(utf8string());
    if (auto* product = dynamic_cast<Object*>(container->getFirstChild())) {
        // The product stays in the scene until the animation ends, so it has to stop taking clicks
        // now.
        product->getController()->setClickable(false);
        const SmartPtr<Ovra::GameNode> client(product);
        group->add(Ovra::makeModifierAlpha(client, 0.0f, duration));
        group->add(Ovra::makeModifierScale(client, 1.3f, duration));
    }
    // The container is dropped when the burst has played its frames once, and takes both the
    // product and the burst with it.
    group->add(Ovra::ModifierFrame::create(burst, kDeleteFrameMs, 1, 0))
        ->add(Ovra::makeModifierObsolete(SmartPtr<Ovra::GameNode>(container.get())));
    playSound("SOUND_REMOVE_FROM_TRAY:sound", 1.0f, 0.0f, 1.0f);
}

// Sends the given products to a guest, or shrinks them where they stand if there is no target. The
// list passed in must not be m_products itself, since entries are erased from that while this one
// is being walked.
void Tray::removeProductsToTarget(const Ovra::OvVector<SmartPtr<Ovra::Sprite>>& products,
                                  Ovra::GameNode* target)
{
    const int flight = throwDuration(getLuaObject());
    // A short throw fades at once: the fade keeps its full length, past the landing.
    const int fadeAfter = std::max(flight - kLeaveMs, 0);
    for (const SmartPtr<Ovra::Sprite>& container : products) {
        if (!container)
            continue;
        container->setTag(TagLeaving);
        const SmartPtr<Ovra::GameNode> containerNode(container.get());
        const SmartPtr<Ovra::GameNode> product(container->getFirstChild());
        // An empty container has nothing to animate and is dropped at once.
        if (!product) {
            container->setObsolete(true);
        } else if (target) {
            // Read before the product is moved to another layer, while the container still tells
            // where it stands on the screen.
            const PointF start = container->getScreenLocation();
            const PointF centre = target->getCenter();
            const PointF location = target->getLocation();
            // The target's centre relative to its location: a location of (100, 200) and a centre
            // of (120, 170) give (20, -30). It is passed along with the target instead of a fixed
            // end point.
            const PointF offset{centre.x - location.x, centre.y - location.y};
            // The product leaves its container so that it flies above the rest of the scene. The
            // container no longer owns it, which is why both have to be marked obsolete below.
            if (Ovra::GameNode* top = currentLevel ? currentLevel->getTopLayer() : nullptr)
                top->adoptChild(product.get());
            const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup(utf8string());
            group->add(
                Ovra::makeModifierFollow(product, target, start, kThrowBend, offset, kThrowBend, flight));
            // Runs beside the flight. With a flight of 600 ms the fade starts at 360 and ends on
            // landing; with one of 100 it starts at 0 and ends at 240, and only then do the
            // product and its container go.
            group->add(Ovra::makeModifierDelay(fadeAfter))
                ->add(Ovra::makeModifierAlpha(product, 0.0f, kLeaveMs))
                ->add(Ovra::makeModifierObsolete(product))
                ->also(Ovra::makeModifierObsolete(containerNode));
        } else {
            // The product stays in its container here, so dropping the container after the
            // shrinking removes both.
            Ovra::addSceneAnimationGroup(utf8string())
                ->add(Ovra::makeModifierScale(product, 0.0f, kLeaveMs))
                ->add(Ovra::makeModifierObsolete(containerNode));
        }
        // Searched by identity and not by index, because the two lists need not be in the same
        // order. A container that is not on the list is still animated, and nothing is erased for
        // it.
        for (int i = 0; i < m_products.size(); ++i)
            if (m_products[i] == container) {
                m_products.eraseAt(i);
                break;
            }
    }
}

} // namespace Cuv
