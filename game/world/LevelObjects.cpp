// Level: applying the description, running a level script with its animation companion,
// creating objects from descriptions (upgrade variants and the show rules) and folding the
// bought shop upgrades into the value tables.
#include "world/Level.h"

#include "core/FileNames.h"
#include "files/ScriptLoading.h"
#include "lua/LuaCall.h"
#include "lua/LuaHost.h"
#include "lua/LuaTableRef.h"
#include "lua/ObjectFactory.h"
#include "player/Hints.h"
#include "player/Player.h"
#include "scene/SceneHost.h"
#include "world/PointerTarget.h"
#include "world/View.h"

#include <string>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// The appearance option word the chosen upgrade is set with.
constexpr uint32_t kChoiceWorth = 513;

// Names of the script functions that setup copies from the description into the level's own Lua
// table. A callback missing here is not taken over by that loop.
const char* const kDescriptionCallbacks[] = {"onMouseDown", "onMouseUp", "onClick", "onObjectDrop",
                                             "handleTrigger"};

// What add needs of an upgrade record, copied: scripts run between the reads and the use.
struct UpgradeChoice
{
    // Tells that a player existed to read from, not that something was selected: a new record has
    // found set and an empty selection.
    bool found = false;
    utf8string selection;
    bool flag = false;
    int count = 0;
};

UpgradeChoice copyRecord(const UpgradeGroup& record)
{
    // The count belongs to the selected choice. With selection "gold" and a status of 2 for "gold"
    // it is 2; a selection without a status entry counts as 0.
    const auto it = record.status.find(record.selection);
    return {true, record.selection, record.ae, it == record.status.end() ? 0 : it->second};
}

// The record of the group that add reads. The product choice writes "<layoutId>_<group>" and
// the shop the plain group: the level's own record wins while it holds a selection. The
// prefixed one is only looked up; the plain one is made when missing.
UpgradeChoice upgradeRecordFor(const utf8string& group, const utf8string& layoutId)
{
    Player* player = Player::getCurrent();
    if (!player)
        return {};
    if (!layoutId.empty()) {
        // For layout "cafe" and group "oven" the key is "cafe_oven". A record under it with an
        // empty selection is passed over in favour of plain "oven".
        const auto it = player->upgrades.find(utf8string(layoutId.bytes() + "_" + group.bytes()));
        if (it != player->upgrades.end() && !it->second.selection.empty())
            return copyRecord(it->second);
    }
    return copyRecord(player->upgrades[group]);
}

utf8string stringField(const LuaVar& table, const char* key)
{
    // A missing field and one of another kind both read as the empty text, which callers treat as
    // not given.
    const LuaVar value = LuaTableRef(table, key).toLuaVar();
    return value.isString() ? value.toString() : utf8string();
}

bool hasStringClass(const LuaVar& desc)
{
    // Only a description that names its class as a text can be turned into a sprite; callers test
    // this before they call the factory.
    return desc.isTable() && LuaTableRef(desc, "class").isString();
}

bool isDefaultChoice(const utf8string& choice)
{
    // A missing choice and the word "default" mean the same, both for a variant and for the
    // player's selection.
    return choice.empty() || choice == "default";
}

Ovra::SmartPtr<SpriteExt> createSprite(const LuaVar& desc)
{
    Ovra::ObjectFactory* factory = Ovra::hostObjectFactory();
    return factory ? factory->createAs<SpriteExt>(desc) : Ovra::SmartPtr<SpriteExt>();
}

// The variant of a named slot the upgrade record picks; the slot itself when none does.
LuaVar chooseVariant(const LuaVar& desc, const utf8string& layoutId, UpgradeChoice& record)
{
    const LuaVar variants = LuaTableRef(desc, "objects").toLuaVar();
    if (!variants.isTable())
        return desc;
    // The slot's own description is the answer unless a variant below replaces it.
    LuaVar chosen = desc;
    // Holds until a group has been looked up, so without a player or without a group the default
    // variant is picked.
    bool selectedIsDefault = true;
    for (auto it = variants.begin(); it != variants.end(); ++it) {
        const LuaVar variant = it.value();
        if (!hasStringClass(variant))
            continue;
        const utf8string group = stringField(variant, "upgradeGroup");
        // The first variant that names a group settles the record for the whole slot; the groups
        // of later variants are not looked up. The caller gets the record back through the
        // reference.
        if (!record.found && !group.empty()) {
            record = upgradeRecordFor(group, layoutId);
            selectedIsDefault = isDefaultChoice(record.selection);
        }
        const utf8string choice = stringField(variant, "upgradeChoice");
        const bool defaultChoice = isDefaultChoice(choice);
        if (selectedIsDefault && defaultChoice)
            return variant;
        if (!record.found)
            continue;
        if (record.selection == choice)
            return variant;
        // A default variant stands in for a flagged choice until a later variant matches it.
        if (defaultChoice && record.flag)
            chosen = variant;
    }
    return chosen;
}

// Whether the show rules let the chosen description through.
bool shows(const LuaVar& chosen, const Ovra::OvVector<utf8string>& keywords)
{
    const LuaTableRef defaultShow(chosen, "defaultShow");
    // Only an explicit false hides the object by default; a missing or non-boolean field shows it.
    bool show = !(defaultShow.isBoolean() && !defaultShow.toBool());
    const LuaVar exceptions = LuaTableRef(chosen, "showExceptions").toLuaVar();
    if (!exceptions.isTable())
        return show;
    for (auto it = exceptions.begin(); it != exceptions.end(); ++it) {
        const utf8string exception = it.value().toString();
        // One match between an exception and a keyword turns the default around. With defaultShow
        // false and the exception "level3", the object appears when "level3" is a keyword.
        // Returning at once keeps a second match from turning it back.
        for (const utf8string& keyword : keywords)
            if (keyword == exception)
                return !show;
    }
    return show;
}

// A script hook of the object, as a method of its own table; errors are reported there.
void callObjectHook(SpriteExt* object, const char* name)
{
    const LuaVar& table = object->getLuaObject();
    // The object's table is looked at first, since a sprite without one has no hook to call.
    if (table.isTable())
        LuaTableRef(table, name).callMethod();
}

enum class Rule
{
    Multiply,
    Add
};

// The entry stands for a slot of a Lua table, so assigning to it changes the table even though it
// is passed by value.
void applyRule(LuaTableRef entry, const LuaVar& value, Rule rule)
{
    const LuaVar current = entry.toLuaVar();
    if (rule == Rule::Multiply) {
        // Multiplying 2 by 1.5 stores 3, and a missing current value stores the factor 1.5 itself.
        // A factor that is no number counts as 0.
        double x = value.isNumber() ? value.toNumber() : 0.0;
        if (current.isNumber())
            x *= current.toNumber();
        entry = x;
    } else if (value.isNumber()) {
        // Adding 5 to 10 stores 15, and with no number there yet it stores 5. A value that is no
        // number, such as a text or a boolean, replaces the entry in the last branch.
        double x = value.toNumber();
        if (current.isNumber())
            x += current.toNumber();
        entry = x;
    } else {
        entry = value;
    }
}

// table[key][id] under the rule; table[key] is made when missing.
void applyTo(const LuaVar& table, const char* key, const LuaVar& id, const LuaVar& value, Rule rule)
{
    if (!table.isTable())
        return;
    // The inner table is created on demand, so the first upgrade of an object needs no preparation
    // in its script.
    LuaTableRef values(table, key);
    if (!values.isTable())
        values.setNewTable();
    applyRule(values.toLuaVar()[id], value, rule);
}

} // namespace

void Level::setup(const LuaVar& desc)
{
    // The name of the player's level file becomes a keyword for the show rules, so it has to be
    // there before add is called. For a file "levels/level3.lua" it is "level3".
    if (const Player* player = Player::getCurrent()) {
        const utf8string keyword = Ovra::removeExtension(Ovra::getFileNameOnly(player->levelFile));
        if (!keyword.empty())
            m_showObjectKeywords.pushBack(keyword);
    }
    Sprite::setup(desc);
    if (desc.isTable())
        for (const char* key : kDescriptionCallbacks)
            Ovra::copyLuaCallback(key, getLuaObject(), desc);
    // add uses the layout id to find the level's own upgrade records, so setup has to run before
    // objects are created.
    desc.readString("layoutId", m_layoutId);
    if (m_view)
        m_view->centerOn(0, 0);
    // Made only when there are none, so a second setup keeps the existing hints and does not add
    // another child.
    if (!m_hints) {
        setHints(Ovra::SmartPtr<Hints>(new Hints()));
        addChild(m_hints);
    }
}

void Level::runLevelScript(const utf8string& path)
{
    Ovra::LuaState* state = Ovra::luaHost().luaState;
    if (!state || !state->interpreter())
        return;
    // The level script runs first, so its companion can build on what it defined.
    Ovra::runFile(*state, path, false);
    // "game/levels/level3.lua" leads to "game/animations/level3_animations.lua". A path with
    // neither folder keeps its own folder and gets just the new ending.
    std::string companion = Ovra::removeExtension(path).bytes() + "_animations.lua";
    for (const char* folder : {"/levels/", "/events/"}) {
        const size_t at = companion.find(folder);
        if (at == std::string::npos)
            continue;
        companion.replace(at, std::char_traits<char>::length(folder), "/animations/");
        // One folder is replaced at most; "/levels/" is tried before "/events/".
        break;
    }
    // The companion is optional, so it is opened as a test before it is run.
    if (Ovra::openScriptFile(companion))
        Ovra::runFile(*state, companion, false);
}

// An entry that add turns down is skipped without stopping the rest.
void Level::createObjects(const LuaVar& descriptions)
{
    if (!descriptions.isTable())
        return;
    for (auto it = descriptions.begin(); it != descriptions.end(); ++it)
        add(it.value());
}

// Turns a description into a sprite on the game layer. Variants, createItem and the show rules
// apply to named descriptions; an unnamed one goes straight to the factory. The result is null
// when the object is held back or could not be made.
Ovra::SmartPtr<SpriteExt> Level::add(const LuaVar& desc)
{
    if (!desc.isTable())
        return nullptr;
    UpgradeChoice record;
    LuaVar chosen = desc;
    Ovra::SmartPtr<SpriteExt> sprite;
    const LuaVar name = LuaTableRef(desc, "name").toLuaVar();
    if (name.isString()) {
        chosen = chooseVariant(desc, m_layoutId, record);
        if (hasStringClass(chosen)) {
            const LuaTableRef createItem(chosen, "createItem");
            if (createItem.isBoolean() && !createItem.toBool())
                return nullptr;
            // Written into the chosen description itself, before the sprite is made, so the
            // factory sees the count.
            if (record.found)
                LuaTableRef(chosen, "showBoughtEffect") = record.count;
            // Returns instead of falling through; otherwise the fallback below would create the
            // slot's own object in place of the hidden one.
            if (!shows(chosen, m_showObjectKeywords))
                return nullptr;
            sprite = createSprite(chosen);
            // The name comes from the slot and not from the variant, so scripts find the object
            // under one name whichever variant was picked.
            if (sprite)
                sprite->setName(name.toString());
        }
    }
    // Reached by unnamed descriptions, and by named ones whose choice had no class or gave no
    // sprite. chosen is set back so that onObjectCreated receives the description really used.
    if (!sprite && hasStringClass(desc)) {
        chosen = desc;
        sprite = createSprite(desc);
    }
    if (!sprite)
        return nullptr;

    if (record.found)
        sprite->setAppearance("choice", record.selection, kChoiceWorth);
    // Objects (the level's pointer targets) hear of their creation and linking.
    SpriteExt* object = dynamic_cast<iPointerTarget*>(sprite.get()) ? sprite.get() : nullptr;
    // onCreate runs before the sprite is on the game layer and onLink after it, so a hook that
    // needs the parent belongs in onLink.
    if (object)
        callObjectHook(object, "onCreate");
    addToGameLayer(sprite);
    if (object)
        callObjectHook(object, "onLink");
    // The level's own callback comes last, when the object's hooks have run and the sprite is in
    // place.
    const LuaTableRef created(getLuaObject(), "onObjectCreated");
    if (created.toBool())
        created.callMethod(sprite->getLuaObject(), chosen);
    return sprite;
}

void Level::applyShopUpgrades()
{
    Player* player = Player::getCurrent();
    Ovra::LuaState* state = getLuaObject().getState();
    if (!player || !state || !state->interpreter())
        return;
    // The shop's items are listed per room, so only those of the player's current room are folded
    // in.
    const LuaVar shop =
        LuaTableRef(state->getGlobal("shopDesc").toLuaVar(), player->getCurrentRoom()).toLuaVar();
    if (!shop.isTable())
        return;
    for (auto item = shop.begin(); item != shop.end(); ++item) {
        const LuaVar v = item.value();
        if (!v.isTable())
            continue;
        const utf8string group = LuaTableRef(v, "upgradeGroup").toString();
        // Looked up with find, so an item whose group the player has no record of leaves no empty
        // record behind. The count must be above 0 for the selected choice.
        const auto record = player->upgrades.find(group);
        if (record == player->upgrades.end() || copyRecord(record->second).count <= 0)
            continue;
        // Within one item the multipliers come before the adders: a stored 10 with a factor of 2
        // and an addend of 5 ends at 25, not 30.
        for (const auto& [key, rule] :
             {std::pair{"valueMultipliers", Rule::Multiply}, std::pair{"valueAdders", Rule::Add}}) {
            const LuaVar entries = LuaTableRef(v, key).toLuaVar();
            if (!entries.isTable())
                continue;
            for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
                LuaVar e = entry.value();
                if (!e.isTable())
                    continue;
                const LuaVar value = LuaTableRef(e, "value").toLuaVar();
                LuaVar id = LuaTableRef(e, "id").toLuaVar();
                // An entry without an id goes by its key, so { speed = { value = 2 } } changes the
                // value "speed".
                if (!id.toBool())
                    id = entry.key();
                // Read on the item, written on the entry: an entry applies to its objects
                // once per item that is not marked itself.
                const bool objectDone = LuaTableRef(v, "objectDone").toBool();
                const LuaVar targets = LuaTableRef(e, "object").toLuaVar();
                if (!objectDone && (targets.isTable() || targets.isString())) {
                    // A single text and a list of texts are brought into one list, so the loop
                    // below handles both alike.
                    Ovra::OvVector<utf8string> names;
                    if (targets.isString())
                        names.pushBack(targets.toString());
                    else
                        for (auto it = targets.begin(); it != targets.end(); ++it)
                            names.pushBack(it.value().toString());
                    for (const utf8string& target : names) {
                        Ovra::OvVector<SpriteExt*> sprites;
                        // "hero" is a reserved word for the level's hero and is not searched by
                        // name; without a hero the target is passed over.
                        if (target == "hero") {
                            if (SpriteExt* hero = m_hero.get())
                                applyTo(hero->getLuaObject(), key, id, value, rule);
                            continue;
                        }
                        // "self" reaches the sprites of the item's own upgrade group on the game
                        // layer; other words are names, and an unknown one leaves the list empty.
                        if (target == "self")
                            collectUpgradeGroup(getGameLayer().get(), sprites, group);
                        else if (SpriteExt* sprite = getSpriteExt(target))
                            sprites.pushBack(sprite);
                        for (SpriteExt* sprite : sprites)
                            applyTo(sprite->getLuaObject(), key, id, value, rule);
                    }
                    LuaTableRef(e, "objectDone") = true;
                } else {
                    // An entry that names no object changes the level's own values.
                    applyTo(getLuaObject(), key, id, value, rule);
                }
            }
        }
    }
}

} // namespace Cuv
