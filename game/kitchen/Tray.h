// Tray: the level object on which the player stacks ingredients into products and carries
// them to the guests. It holds the finished products (containers under its "ICONS" child)
// and the current ingredient stack, and plans ahead by projecting the stack together with the
// queued work at ingredient sources into the stacks they will make.
#pragma once

#include "core/OvVector.h"
#include "core/Point.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"
#include "lua/ObjectFactory.h"
#include "objects/Object.h"

#include <functional>
#include <memory>

namespace Ovra {
class ModifierBlink;
class ModifierGroup;
class Sprite;
} // namespace Ovra

namespace Cuv {

class IconBalloon;

// One ingredient of a stack: the name the product logic uses and where it came from.
struct IngredientEntry
{
    Ovra::utf8string name;
    Ovra::SmartPtr<Object> source;
};
using IngredientStack = Ovra::OvVector<IngredientEntry>;

class Tray : public Object
{
public:
    using _Factory = Ovra::NodeFactory<Tray>;

    // Tags of the children of the icons node: products on the tray (removable or not), a
    // product leaving it, and the queued-product slots.
    enum
    {
        TagRemovable = 33,
        TagFixed = 42,
        TagLeaving = 66,
        TagQueueSlot = 99,
    };

    // Three product places, no balloon, the shared blink of the queued icons; clickable.
    Tray();
    ~Tray() override;

    // The object's setup, then the "ICONS" child (kept when it is a sprite) and the queued
    // icons' blink in an animation group of its own.
    void setup(const Ovra::LuaVar& desc) override;
    // Slides the products into their places, highlights the one under the cursor, runs the
    // sources' per-frame hook and refreshes the queued icons. Replaces the object's update.
    void tick(int elapsedMs) override;

    // ----- Products (TrayProducts.cpp) ----------------------------------------------------
    // The product containers on the tray, oldest first.
    const Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>>& getProducts() const { return m_products; }
    // Appends a container as a product, as it is.
    void addProductContainer(const Ovra::SmartPtr<Ovra::Sprite>& container);
    bool isFull() const { return m_products.size() >= m_maxSize; }

    // Takes the next projected ingredient onto the stack. The sources' "getProductToCommit"
    // may rename the result and their "onCommit" (the last one asked decides) may take the
    // completion over; otherwise a product for the tray is thrown onto it from the point (or
    // from the start popup while one shows) and a product the tray may not hold just ends the
    // stack. A completed stack is cleared; an incomplete one stays. False, changing nothing,
    // when nothing is projected beyond the stack; true otherwise, whatever the name.
    bool commitIngredient(Ovra::PointF point, const Ovra::LuaVar& source);
    // A product container after the last product (a full tray still places it, further
    // right), its product object with the level's picture, and the treat hint for a treat.
    // The container's Lua field "source" keeps source.
    Ovra::SmartPtr<Ovra::Sprite> addProduct(const Ovra::utf8string& name, const Ovra::LuaVar& source);
    // addProduct, then a copy flies from the screen point to the new place in the level's GUI
    // layer over "throwDuration" ms while the product shows faint, and a flash blinks twice.
    void playCommitAnimation(const Ovra::utf8string& name, Ovra::PointF point, const Ovra::LuaVar& source);
    // A click throws away the first removable product under the input handler's mouse; the
    // click is always taken.
    bool cpp_onClick() override;
    // The same for a screen point; whether a product was thrown away.
    bool removeProductAt(float x, float y);
    // Throws a product taken off the list away, unless the level's "onRemoveProductFromTray"
    // takes care of it: it grows and fades while "DELETE" plays once, 60 ms a frame.
    void removeProduct(const Ovra::SmartPtr<Ovra::Sprite>& container);
    // Delivered products leave the tray: each flies to the target (to the centre of it) over
    // "throwDuration" ms, fading out over its last 240 ms, or shrinks away in 240 ms without
    // one. They are out of the list at once and gone when their animation ends.
    void removeProductsToTarget(const Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>>& products,
                                Ovra::GameNode* target);
    // A guest was offered the tray and took none of it: the wrong-item hint, at the first
    // product it may throw away; when that hint does not open (seen before, hints off, no
    // such product), the tray's refusal, so the hand-over never passes without a sign.
    void onOfferRefused();
    int getCustomerChainCount() const { return m_customerChainCount; }
    void setCustomerChainCount(int count) { m_customerChainCount = count; }

    // ----- The ingredient stack ---------------------------------------------------------
    const IngredientStack& getCurrentIngredients() const { return m_currentIngredients; }
    // The names of the stack's entries run together, nothing added or removed.
    static Ovra::utf8string joinNames(const IngredientStack& stack);
    Ovra::utf8string getCurrentIngredientsName() const { return joinNames(m_currentIngredients); }
    // The last entry's name; "" on an empty stack.
    Ovra::utf8string getLastIngredient() const;
    // The source of entry index (from 1); null outside the stack or without a source.
    Object* getIngredientSource(int index) const;
    void addHintArrowToRemove(const Ovra::utf8string& hintId) { m_hintArrowIds.pushBack(hintId); }
    const Ovra::OvVector<Ovra::utf8string>& getHintArrowIds() const { return m_hintArrowIds; }

    // The current stack followed by the ingredients that the running and then the pending
    // work tasks of the level will add, as the stacks they make: an ingredient that cannot
    // continue the stack before it starts a new one, and the cut-off stack is kept only when
    // it is a product or a start, or its last source vouches for it. callback names the
    // sources' script function that says which ingredient a task adds.
    Ovra::OvVector<IngredientStack> projectStacks(const char* callback) const;
    // Whether the name can follow what the tray and the queued work will hold; a product or a
    // start on its own always can, even on a full tray.
    bool isValidNextIngredient(const Ovra::utf8string& name) const;
    // The current stack and the name make a product for the tray or the start of one.
    bool makesValidProductOrStart(const Ovra::utf8string& name) const;
    bool makesValidProduct(const Ovra::utf8string& name) const;
    // Gives up a compound that nothing queued can complete any more (counted on the level).
    void checkCompoundIngredients();
    // Empties the stack, fades the start popup away, takes the hints' arrows off and forgets
    // what the first queued slot showed.
    void clearCurrentIngredients();
    // Appends an entry (for the commit, which comes with the popup).
    void pushIngredient(const IngredientEntry& entry) { m_currentIngredients.pushBack(entry); }

    // ----- Display ----------------------------------------------------------------------
    // The number of product places: the art for that many, and slots for the queued icons.
    // A negative number is logged and composes the art of no middle piece.
    int getMaxSize() const { return m_maxSize; }
    void setMaxSize(int maxSize);
    // Composes "TRAY_LEFT", maxSize times "TRAY_MIDDLE" and "TRAY_RIGHT" into the tray's
    // image and takes the middle piece's width as the distance between places. Art of zero
    // width (or a left piece of zero height) changes nothing.
    void buildBackground();
    // Shows the products the projected stacks will make in the slots after the products.
    void updateQueuedIcons(const Ovra::OvVector<IngredientStack>& stacks);
    // A quick shake from side to side, back where it stood after 340 ms: the tray's "no" to a
    // click it will not take. A shake under way is not doubled, which would end it beside its
    // place.
    void shake();
    bool isShaking() const;
    // The refusal the player sees and hears: the shake and the refusal sound
    // ("SOUND_FLOATER_NEGATIVE_1:sound"), the sound again for each refusal. Counted, so the
    // level knows a click it passed on was refused.
    void refuse();
    int getRefusalCount() const { return m_refusalCount; }
    float getSlotSpacing() const { return m_slotSpacing; }
    Ovra::Sprite* getIconsNode() const { return m_iconsNode.get(); }
    const Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>>& getQueueSlots() const { return m_queueSlots; }
    const std::shared_ptr<Ovra::ModifierBlink>& getQueueBlink() const { return m_queueBlink; }

    // ----- The start popup (TrayPopup.cpp) -------------------------------------------------
    // Shows a compound product being put together: a new popup at the point (in the level's
    // GUI layer) fades in with the first ingredient and a plus; a later call animates the
    // stack so far taking the next projected ingredient, merging into the finished product or
    // combining into the bigger part. Durations below 100 ms count as 100.
    void showStartPopup(int duration, Ovra::PointF point, int tipType, bool mayMergeOnStart);
    // The balloon shown over the tray while a compound product is assembled; a click on the
    // floor does not move the hero while there is one.
    IconBalloon* getStartPopup() const { return m_startPopup.get(); }
    void setStartPopup(const Ovra::SmartPtr<IconBalloon>& popup);
    bool hasOrderBalloon() const { return m_startPopup != nullptr; }

    // "Tray" on "Object", with its script interface (Tray_lua.cpp).
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // The work object of every running and then every pending work task of the level's task
    // system whose actor still exists.
    static void forEachWorkSource(const std::function<void(Object*)>& visit);
    // The last child of the icons node that is a product (anything but a queued slot).
    Ovra::GameNode* lastProductChild() const;
    // The treat hint for a product just placed.
    void openProductHints(const Ovra::utf8string& name, Object* product) const;

    Ovra::SmartPtr<Ovra::Sprite> m_iconsNode;
    int m_maxSize = 3;
    float m_slotSpacing = 0;
    Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>> m_products;
    Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>> m_queueSlots;
    IngredientStack m_currentIngredients;
    std::shared_ptr<Ovra::ModifierBlink> m_queueBlink;
    Ovra::SmartPtr<IconBalloon> m_startPopup;
    int m_customerChainCount = 0;
    Ovra::OvVector<Ovra::utf8string> m_hintArrowIds;
    std::weak_ptr<Ovra::ModifierGroup> m_shake;
    int m_refusalCount = 0;
};

} // namespace Cuv
