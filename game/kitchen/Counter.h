// Counter: the desk where guests seated at the counter queue, order and pay; the level names
// it as its room's pay queue. It shows a bag per queue line for a delivered order and takes
// customers the player drags onto it, previewing a copy while the pointer is over it.
#pragma once

#include "core/OvVector.h"
#include "core/SmartPtr.h"
#include "kitchen/Desk.h"
#include "lua/ObjectFactory.h"

namespace Cuv {

class Customer;

class Counter : public Desk
{
public:
    using _Factory = Ovra::NodeFactory<Counter>;

    // With its bag node as a child; a leaving character is not handed back to the game layer.
    Counter();
    ~Counter() override;

    // Only the counter's own picture: points over its occupants are not over the counter.
    bool def_isInside(float x, float y) override;
    // A dragged customer the "canPlace" callback accepts gets a preview copy, and loses it
    // when it leaves.
    void onMouseEnter(Object* dragged) override;
    void onMouseLeave(Object* dragged) override;
    // A character the "canPlace" callback accepts.
    bool acceptsDrop(Object* dropped) override;
    // Places an accepted character here and drops the preview.
    bool onObjectDrop(Object* dropped) override;
    // Room for the character; a lock on the counter does not matter.
    bool canPlace(Character* character) override;
    // A customer's overhead pops out; then the "onPlaceCharacter" callback.
    void onPlace(Character* character) override;
    // The counter is clickable again and the character gives up its queue spot.
    void onLeave(Character* character) override;
    // The station animation, then the character's child sprites are placed again.
    void onPlaceCharacter(Character* character) override;
    // Room for every queue position; the level sprites "bag1", "bag2", ... until the first
    // missing one become the bags of lines 0, 1, ..., placed relative to the counter.
    void onLevelInitialized() override;

    // The bag of the line, shown under the bag node; an index beyond the bags does nothing.
    void showBag(int line);
    // A shown bag fades out in 850 ms with sparkles and leaves the scene; others stay.
    void hideBag(int line);
    // Every bag under the bag node fades out, whether or not it counts as shown.
    void setBagsInactive();

    Ovra::GameNode* getBagNode() const { return m_bagNode.get(); }
    const Ovra::OvVector<Ovra::SmartPtr<SpriteExt>>& getBags() const { return m_bags; }
    Customer* getDropCopy() const { return m_dropCopy.get(); }

    // "Counter" on "Desk", with "setBagsInactive".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // The counter's "canPlace" callback on its table; a missing or failing one refuses.
    bool callbackAccepts(Object* object);
    void fadeBag(SpriteExt* bag);

    Ovra::SmartPtr<Customer> m_dropCopy;
    Ovra::SmartPtr<Ovra::GameNode> m_bagNode;
    Ovra::OvVector<Ovra::SmartPtr<SpriteExt>> m_bags;
};

} // namespace Cuv
