// Counter: construction, its bags, the preview of a dragged customer, its station overrides
// and the Lua class.
#include "kitchen/Counter.h"

#include "actors/Customer.h"
#include "actors/Queue.h"
#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierGroup.h"
#include "objects/ObjectController.h"
#include "render/Quad.h"
#include "scene/SceneHost.h"
#include "screens/SceneManager.h"
#include "sprites/Effects.h"
#include "world/Level.h"

#include <string>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// Keeps two flows beside the desk's own work. Bags are gathered from the script's "bag1", "bag2",
// ... keys when the level starts, shown under one bag node with tag 1, and faded out with tag 0
// while the counter keeps them for the next time. A dragged customer is previewed by a copy that
// lives from pointer entry until pointer exit or drop, and both the preview and the drop first ask
// the script's "canPlace". Script callbacks run in the middle of these methods, so the objects in
// use are held by local references.
constexpr int kBagFadeMs = 850;
constexpr int kBagSparkles = 20;

} // namespace

Counter::Counter() : m_bagNode(new Ovra::GameNode())
{
    setLuaClass("Counter");
    setCharacterPosRelative(false);
    adoptChild(m_bagNode.get());
}

Counter::~Counter() = default;

bool Counter::def_isInside(float x, float y)
{
    return SpriteExt::def_isInside(x, y);
}

// Asks through the Lua name, so a function a script puts on this counter's table decides in place
// of the class's own.
bool Counter::callbackAccepts(Object* object)
{
    if (!object)
        return false;
    return LuaTableRef(getLuaObject(), "canPlace").callMethod(object->getLuaObject()).toBool();
}

void Counter::onMouseEnter(Object* dragged)
{
    auto* customer = dynamic_cast<Customer*>(dragged);
    if (!customer || !callbackAccepts(customer))
        return;
    // The callback below runs script code that may drop the last other reference to the counter.
    const SmartPtr<Counter> keep(this);
    // A previous copy is only let go: where it is shown is the script's business.
    m_dropCopy = SmartPtr<Customer>(new Customer(*customer));
    m_dropCopy->removeOverhead(true);
    // The suffix lets a script tell the preview from the customer: "ann" gives "ann_dropCopy".
    m_dropCopy->setName(customer->getName() + "_dropCopy");
    m_dropCopy->setAlpha(1.0f);
    const SmartPtr<Customer> copy = m_dropCopy;
    LuaTableRef(getLuaObject(), "onPlaceCharacter").callMethod(copy->getLuaObject());
}

void Counter::onMouseLeave(Object* dragged)
{
    auto* customer = dynamic_cast<Customer*>(dragged);
    if (!customer || !callbackAccepts(customer) || !m_dropCopy)
        return;
    const SmartPtr<Customer> copy = m_dropCopy;
    // Marked before the callback, so the script already sees the copy as leaving.
    copy->setObsolete(true);
    LuaTableRef(getLuaObject(), "onLeaveCharacter").callMethod(copy->getLuaObject());
    m_dropCopy = nullptr;
}

bool Counter::acceptsDrop(Object* dropped)
{
    // Any character may be dropped, although only customers get a preview.
    return dynamic_cast<Character*>(dropped) && callbackAccepts(dropped);
}

bool Counter::onObjectDrop(Object* dropped)
{
    if (!acceptsDrop(dropped))
        return false;
    const SmartPtr<Counter> keep(this);
    place(static_cast<Character*>(dropped));
    // Unlike the pointer leaving, a drop ends the preview without calling "onLeaveCharacter".
    if (m_dropCopy) {
        m_dropCopy->setObsolete(true);
        m_dropCopy = nullptr;
    }
    return true;
}

bool Counter::canPlace(Character* character)
{
    // The question depends on the character: with room for one and ann placed, ann still passes
    // and bob does not.
    return !isFullyOccupiedFor(character);
}

void Counter::onPlace(Character* character)
{
    if (auto* customer = dynamic_cast<Customer*>(character))
        customer->removeOverhead(true);
    // The same callback receives preview copies from onMouseEnter, so the script handles both in
    // one place.
    if (character)
        LuaTableRef(getLuaObject(), "onPlaceCharacter").callMethod(character->getLuaObject());
}

void Counter::onLeave(Character* character)
{
    if (!isClickable())
        getController()->setClickable(true);
    if (character)
        character->resetQueueSpot();
}

void Counter::onPlaceCharacter(Character* character)
{
    Station::onPlaceCharacter(character);
    if (character)
        character->updateChildPositions();
}

void Counter::onLevelInitialized()
{
    Desk::onLevelInitialized();
    if (Queue* queue = getQueue()) {
        // Sums the lines' lengths: lines of 3 and 2 positions give room for 5. Without a queue the
        // maximum stays as it was.
        int positions = 0;
        for (const Queue::Line& line : queue->getLines())
            positions += line.size();
        setMaxOccupants(positions);
    }
    for (int i = 1;; ++i) {
        const std::string key = "bag" + std::to_string(i);
        const LuaVar name = LuaTableRef(getLuaObject(), key.c_str()).toLuaVar();
        // Stopping at the first gap keeps the numbering tight: the bag of key i is always entry i
        // - 1, the line index showBag and hideBag take.
        if (!name.isString() || name.toString().empty() || !currentLevel)
            break;
        SpriteExt* bag = currentLevel->getSpriteExt(name.toString());
        if (!bag)
            break;
        m_bags.pushBack(SmartPtr<SpriteExt>(bag));
        bag->setVisible(true);
        bag->setAlpha(0.0f);
        // The bag will hang under the counter's node, so its level position becomes an offset:
        // (350, 380) with the counter at (300, 400) gives (50, -20).
        bag->setLocation(bag->getX() - getX(), bag->getY() - getY());
    }
}

void Counter::showBag(int line)
{
    if (line < 0 || line >= m_bags.size())
        return;
    SpriteExt* bag = m_bags[line].get();
    // A faded bag was made obsolete to leave the scene; shown again it stays.
    bag->setObsolete(false);
    bag->setTag(1);
    bag->setAlpha(1.0f);
    m_bagNode->adoptChild(bag);
}

void Counter::hideBag(int line)
{
    // Tag 1 means shown; without this test a second call would start another fade and more
    // sparkles.
    if (line < 0 || line >= m_bags.size() || m_bags[line]->getTag() != 1)
        return;
    fadeBag(m_bags[line].get());
}

void Counter::setBagsInactive()
{
    // The children are collected with references first, so the walk along the siblings is over
    // before any fade starts.
    Ovra::OvVector<SmartPtr<SpriteExt>> shown;
    for (Ovra::GameNode* child = m_bagNode->getFirstChild(); child; child = child->getSibling())
        if (auto* bag = dynamic_cast<SpriteExt*>(child))
            shown.pushBack(SmartPtr<SpriteExt>(bag));
    for (const SmartPtr<SpriteExt>& bag : shown)
        fadeBag(bag.get());
}

void Counter::fadeBag(SpriteExt* bag)
{
    // Cleared at the start of the fade, so hideBag does nothing while the bag is still fading.
    bag->setTag(0);
    const SmartPtr<Ovra::GameNode> node(bag);
    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup(utf8string());
    // The obsolete step follows the alpha step, so the bag leaves the scene once it has faded.
    if (group)
        group->add(Ovra::makeModifierAlpha(node, 1.0f, 0.0f, kBagFadeMs))
            ->add(Ovra::makeModifierObsolete(node));
    // Without a quad the size is zero. A height of 30 puts the sparkles at y = 20 - 30 = -10.
    const Ovra::RectF bounds = bag->getQuad() ? bag->getQuad()->getBoundingRect() : Ovra::RectF();
    Effects::sparkles(bag, Ovra::PointF{0.0f, 20.0f - bounds.height}, true, bounds.width, kBagSparkles,
                      nullptr);
}

void Counter::registerLuaClass(Ovra::LuaState* state)
{
    // The parent class has to exist before the new class can be based on it.
    if (!Ovra::hasLuaClass("Desk", state))
        Desk::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Counter", state, "Desk");
    if (cls.isNil())
        return;
    Ovra::bindSelfMethod(cls, "setBagsInactive", &Counter::setBagsInactive);
}

} // namespace Cuv
