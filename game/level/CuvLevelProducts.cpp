// CuvLevel: the product list worked out once per level from its icons and ingredient
// buttons, the name tests and icons for the tray, orders and scripts, and product choices.
#include "level/CuvLevel.h"

#include "kitchen/IngredientButton.h"
#include "level/Event.h"
#include "lua/LuaTableRef.h"
#include "player/Player.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceObject.h"
#include "resources/ResourceSection.h"
#include "scene/GameNode.h"

#include <set>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// Resources whose name begins with this are products, and the rest of the name is the product's:
// "product7" gives "7", and plain "product" gives the empty name.
constexpr const char* kProductPrefix = "product";
constexpr const char* kIconPrefix = "icon";

bool isStringField(const LuaVar& table, const char* key)
{
    return LuaTableRef(table, key).isString();
}

} // namespace

// Two lists are crossed here: the names the icon section has pictures for, and the ingredients the
// buttons of the game layer can give. The set drops duplicates when several buttons give the same
// ingredient, and empty names are left out before it is filled.
void CuvLevel::initPossibleProducts()
{
    Ovra::OvVector<IngredientButton*> buttons;
    collectOfClass(getGameLayer().get(), buttons);
    std::set<utf8string> available;
    for (IngredientButton* button : buttons)
        for (const utf8string& name : button->listPossibleIngredients())
            if (!name.empty())
                available.insert(name);
    // The settings come second because this assignment replaces the whole list; applied earlier,
    // they would be lost with the old entries.
    m_productNames = ProductList::offering(productImageNames(), available);
    m_productNames.applySettings(LuaTableRef(getLuaObject(), "productSettings").toLuaVar());
}

// Returns an empty list when the level has no icon section, when there is no resource manager or
// when the section is not found, so a level without icons offers no products.
Ovra::OvVector<utf8string> CuvLevel::productImageNames() const
{
    Ovra::OvVector<utf8string> names;
    const utf8string section = iconSection();
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    const std::shared_ptr<Ovra::ResourceSection> found =
        section.empty() || !resources ? nullptr : resources->findSection(section);
    if (!found)
        return names;
    const utf8string prefix(kProductPrefix);
    // Only a match at position 0 counts, so "iconbun" in the same section is passed over.
    for (const std::shared_ptr<Ovra::ResourceObject>& resource : found->getResources())
        if (resource && resource->getName().find(prefix) == 0)
            names.pushBack(resource->getName().substr(prefix.length()));
    return names;
}

bool CuvLevel::isValidProduct(const utf8string& name, bool requireValidForTray) const
{
    return m_productNames.isValidProduct(name, requireValidForTray);
}

bool CuvLevel::isValidProductStart(const utf8string& name) const
{
    return m_productNames.isValidProductStart(name);
}

bool CuvLevel::isValidProductOrStart(const utf8string& name, bool anyContinuation) const
{
    return m_productNames.isValidProductOrStart(name, anyContinuation);
}

bool CuvLevel::isValidProductStartBeforeHash(const utf8string& name) const
{
    return m_productNames.isValidProductStartBeforeHash(name);
}

bool CuvLevel::productContainsAfterStart(const utf8string& start, const utf8string& text) const
{
    return m_productNames.productContainsAfterStart(start, text);
}

// Only builds the name: nothing checks that such a resource exists. A name that is not in the
// product list gets the "icon" prefix, so "bun" becomes "iconbun".
utf8string CuvLevel::productIconName(const utf8string& name) const
{
    return (m_productNames.find(name) ? kProductPrefix : kIconPrefix) + name;
}

// A listed product's image is requested without a test, since its name was taken from a resource
// of this section. Another name may have no icon, so that is tested first and null is returned
// when there is none.
std::shared_ptr<Ovra::Image> CuvLevel::productIconImage(const utf8string& name) const
{
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    if (!resources)
        return nullptr;
    const utf8string suffix = ":" + iconSection();
    if (m_productNames.find(name))
        return resources->getImage(kProductPrefix + name + suffix);
    const utf8string icon = kIconPrefix + name;
    return hasResource(icon, true) ? resources->getImage(icon + suffix) : nullptr;
}

bool CuvLevel::hasIconImage(const utf8string& name) const
{
    return hasResource(name + ":" + iconSection(), true);
}

Ovra::OvVector<utf8string> CuvLevel::eventProductNames() const
{
    const std::shared_ptr<Event> event = getCurrentEvent();
    return event ? event->getProductNames() : Ovra::OvVector<utf8string>();
}

// The choice is stored before any slot is added again, because add gets only the slot's
// description and not the choice. The key joins layout and group, as in "cafe_coffee". Without a
// current player nothing is stored, but the objects are still swapped.
void CuvLevel::setProductChoice(const utf8string& group, const utf8string& choice)
{
    if (Player* player = Player::getCurrent())
        player->selectUpgrade(utf8string(getLayoutId().bytes() + "_" + group.bytes()), choice, true);

    // Collected first and made obsolete after: the walk must not see the tree change. It
    // takes the layer itself and every node below, obsolete ones included.
    Ovra::OvVector<Ovra::SmartPtr<Ovra::GameNode>> grouped;
    if (Ovra::GameNode* layer = getGameLayer().get())
        Ovra::GameNode::findInSubtree(layer, [&](Ovra::GameNode* node) {
            if (LuaTableRef(node->getLuaObject(), "upgradeGroup").toLuaVar() == group)
                grouped.pushBack(Ovra::SmartPtr<Ovra::GameNode>(node));
            // The walk goes on below a match too, so a group member that is the child of another
            // one is also collected.
            return static_cast<int>(Ovra::GameNode::VisitContinue);
        });
    for (const Ovra::SmartPtr<Ovra::GameNode>& node : grouped)
        node->setObsolete(true);

    const LuaVar objects = LuaTableRef(getLuaObject(), "objects").toLuaVar();
    // With no object descriptions there is nothing to put back; the choice and the removals above
    // still stand.
    if (!objects.isTable())
        return;
    for (auto slot = objects.begin(); slot != objects.end(); ++slot) {
        const LuaVar desc = slot.value();
        if (!desc.isTable() || !isStringField(desc, "name"))
            continue;
        const LuaVar variants = LuaTableRef(desc, "objects").toLuaVar();
        if (!variants.isTable())
            continue;
        // One variant of the group is enough: the whole slot is added once and the loop stops, so
        // a slot with two variants of the group does not appear twice. An object standing alone,
        // without a list of variants, is not added again.
        for (auto variant = variants.begin(); variant != variants.end(); ++variant) {
            const LuaVar v = variant.value();
            if (v.isTable() && isStringField(v, "class") && isStringField(v, "upgradeGroup") &&
                LuaTableRef(v, "upgradeGroup").toString() == group) {
                add(desc);
                break;
            }
        }
    }
}

} // namespace Cuv
