// Tray: the level object on which the player stacks ingredients into products and carries
// them to the guests. It holds the finished products (containers under its "ICONS" child)
// and the current ingredient stack, and plans ahead by projecting the stack together with the
// queued work at ingredient sources into the stacks they will make.
#pragma once

#include "core/OvVector.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"
#include "lua/ObjectFactory.h"
#include "objects/Object.h"

#include <functional>
#include <memory>

namespace Ovra {
class ModifierBlink;
class Sprite;
} // namespace Ovra

namespace Cuv {

class CuvLevel;
class OrderBalloon;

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

    // ----- Products ---------------------------------------------------------------------
    // The product containers on the tray, oldest first.
    const Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>>& getProducts() const { return m_products; }
    // Appends a container as a product (placement and art come with the commit).
    void addProductContainer(const Ovra::SmartPtr<Ovra::Sprite>& container);
    bool isFull() const { return m_products.size() >= m_maxSize; }
    // Delivered products leave the tray: they are tagged as leaving, made obsolete and taken
    // out of the product list. The flight to the target comes with the delivery animation.
    void removeProductsToTarget(const Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>>& products,
                                Ovra::GameNode* target);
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
    float getSlotSpacing() const { return m_slotSpacing; }
    Ovra::Sprite* getIconsNode() const { return m_iconsNode.get(); }
    const Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>>& getQueueSlots() const { return m_queueSlots; }
    const std::shared_ptr<Ovra::ModifierBlink>& getQueueBlink() const { return m_queueBlink; }

    // The balloon shown over the tray while a compound product is assembled; a click on the
    // floor does not move the hero while there is one.
    OrderBalloon* getStartPopup() const { return m_startPopup.get(); }
    void setStartPopup(const Ovra::SmartPtr<OrderBalloon>& popup);
    bool hasOrderBalloon() const { return m_startPopup != nullptr; }

    // "Tray" on "Object", with its script interface (Tray_lua.cpp).
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // The work object of every running and then every pending work task of the level's task
    // system whose actor still exists.
    static void forEachWorkSource(const std::function<void(Object*)>& visit);

    Ovra::SmartPtr<Ovra::Sprite> m_iconsNode;
    int m_maxSize = 3;
    float m_slotSpacing = 0;
    Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>> m_products;
    Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>> m_queueSlots;
    IngredientStack m_currentIngredients;
    std::shared_ptr<Ovra::ModifierBlink> m_queueBlink;
    Ovra::SmartPtr<OrderBalloon> m_startPopup;
    int m_customerChainCount = 0;
    Ovra::OvVector<Ovra::utf8string> m_hintArrowIds;
};

} // namespace Cuv
