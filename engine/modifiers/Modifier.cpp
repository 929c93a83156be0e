// The modifier base: its frame update, its links and its text.
#include "modifiers/Modifier.h"

#include "core/Assert.h"
#include "lua/LuaConvert.h"
#include "lua/ObjectFactory.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierHost.h"
#include "scene/GameNode.h"

namespace Ovra {

namespace {

// A number, or a string Lua converts to one, truncated toward zero.
bool readLeftOver(const LuaVar& result, int& out)
{
    if (!result.isNumber() && !result.isString())
        return false;
    lua_State* L = result.luaStateOf();
    LuaStackGuard guard(L);
    result.pushOnto(L);
    if (!lua_isnumber(L, -1))
        return false;
    out = LuaConvert<int>::fromStack(result.getState(), L, -1);
    return true;
}

} // namespace

Modifier::Modifier()
{
    setLuaClass("Modifier");
}

Modifier::~Modifier() = default;

int Modifier::update(int dt)
{
    if (!m_hasOnTick)
        return dt;
    const LuaVar& table = getLuaObject();
    if (!table.isTable()) {
        m_hasOnTick = false;
        return dt;
    }
    LuaStackGuard guard(table.luaStateOf());
    const LuaVar onTick = LuaTableRef(table, "onTick").toLuaVar();
    if (onTick.isNil()) {
        m_hasOnTick = false;
        return dt;
    }
    // A failing call is reported by the bridge and reads as nil.
    const LuaVar result = onTick.call(table, static_cast<double>(dt));
    int leftOver = 0;
    if (readLeftOver(result, leftOver))
        return leftOver;
    if (result.isBoolean() && !result.toBool())
        finish();
    return dt;
}

int Modifier::updateChildren(int dt, int frameKey)
{
    if (m_children.empty())
        return dt;
    return updateList(m_children, dt, frameKey);
}

int Modifier::updateList(const ModifierList& list, int dt, int frameKey)
{
    int result = dt;
    const ModifierListView copy(list);
    const int count = copy.size();
    // A long list (a tree running thousands of modifiers) would wait on memory at every
    // entry: the walk asks for the modifiers some entries ahead, and for their clients'
    // liveness blocks once the modifiers' own fields have arrived.
    for (int i = 0; i < count && i < kPrefetchAhead; ++i)
        copy[i]->prefetchFields();
    for (int i = 0; i < count; ++i) {
        if (i + kPrefetchAhead < count)
            copy[i + kPrefetchAhead]->prefetchFields();
        if (i + kPrefetchClientAhead < count)
            copy[i + kPrefetchClientAhead]->m_client.prefetchLiveness();
        Modifier* c = copy[i];
        if (c->m_frameKey == frameKey || c->m_paused) {
            result = -1;
            continue;
        }
        int left = dt;
        if (!c->m_done && !(c->m_status & Finished)) {
            if (!(c->m_status & Started)) {
                c->start();
                c->m_status |= Started;
            }
            left = c->update(dt);
            if (left >= dt)
                left = dt;
        }
        if (left < 0) {
            result = -1;
            continue;
        }
        if (c->isFinishedOrDone()) {
            const int childLeft = c->updateChildren(left, frameKey);
            if (childLeft < result)
                result = childLeft;
        } else {
            result = -1;
        }
    }
    return result;
}

bool Modifier::isFinishedOrDone() const
{
    return m_done || (m_status & Finished);
}

void Modifier::setDone(bool done)
{
    m_done = done;
}

void Modifier::setClient(const SmartPtr<GameNode>& client)
{
    m_client = client.get();
}

void Modifier::clearClient()
{
    m_client.reset();
}

void Modifier::obsoleteClient()
{
    if (SmartPtr<GameNode> client = getClient())
        client->setObsolete(true);
}

void Modifier::start()
{
    if (getClient())
        return;
    if (SmartPtr<GameNode> found = findClient())
        setClient(found);
}

void Modifier::finish()
{
    m_status |= Finished;
}

bool Modifier::hasContents() const
{
    return false;
}

bool Modifier::isDone() const
{
    return isFinished();
}

void Modifier::onNodeRemoved(GameNode* node)
{
    if (node && m_client.refersTo(node)) {
        clearClient();
        setDone(true);
    }
    tellNodeRemoved(m_children, node);
}

SmartPtr<GameNode> Modifier::findClient()
{
    if (ModifierPtr parent = getParent())
        return parent->findClient();
    return SmartPtr<GameNode>();
}

ModifierPtr Modifier::add(const ModifierPtr& m)
{
    return atEnd(m);
}

ModifierPtr Modifier::findChild(const utf8string& name)
{
    return findInList(m_children, name);
}

bool Modifier::removeChild(Modifier* m)
{
    return spliceOut(m_children, m);
}

bool Modifier::insertAfter(Modifier* existing, const ModifierPtr& m)
{
    return insertAfterIn(m_children, existing, m);
}

void Modifier::setup(const LuaVar& desc)
{
    // "name" is read below with its own rule (a string or nothing); through the property's
    // setter any other value would empty the name.
    static const char* const ownKeys[] = {"name"};
    {
        const OwnSetupKeys own(*this, ownKeys);
        LuaObject::setup(desc);
    }
    const LuaVar client = LuaTableRef(desc, "client").toLuaVar();
    if (!client.isNil())
        luaSetClient(client);
    desc.readString("name", m_name);
    // A class method named onTick counts even when the description has none.
    m_hasOnTick = true;
    const LuaVar onTick = LuaTableRef(desc, "onTick").toLuaVar();
    if (onTick.isCallable())
        setOnTick(onTick);
}

utf8string Modifier::toString() const
{
    utf8string text = ToStringable::toString();
    if (!m_name.empty())
        text += "\"" + m_name + "\"; ";
    if (SmartPtr<GameNode> client = getClient())
        text += "Client: <" + client->toShortString() + "> ";
    return text;
}

ModifierPtr Modifier::atEnd(const ModifierPtr& m)
{
    return linkAsLast(m_children, m);
}

ModifierPtr Modifier::also(const ModifierPtr& m)
{
    if (!canLinkBelow(m.get(), this))
        return ModifierPtr();
    // m may be held only by the list it is about to leave.
    ModifierPtr linked = m;
    leaveOldList(linked.get());
    ModifierPtr parent = getParent();
    linked->m_parent = parent;
    if (parent)
        parent->insertAfter(this, linked);
    shareTreeAndStamp(linked.get());
    return linked;
}

std::shared_ptr<ModifierGroup> Modifier::addGroup(const utf8string& name)
{
    auto group = std::make_shared<ModifierGroup>(name);
    add(group);
    return group;
}

std::shared_ptr<ModifierGroup> Modifier::atEndGroup(const utf8string& name)
{
    auto group = std::make_shared<ModifierGroup>(name);
    atEnd(group);
    return group;
}

std::shared_ptr<ModifierGroup> Modifier::alsoGroup(const utf8string& name)
{
    auto group = std::make_shared<ModifierGroup>(name);
    also(group);
    return group;
}

ModifierPtr Modifier::addAndAdvance(ModifierPtr& cursor, const ModifierPtr& m)
{
    OVRA_ASSERT_OR_RETURN(cursor, "no modifier to add to", ModifierPtr());
    ModifierPtr linked = cursor->add(m);
    // A refused link leaves the cursor where it was.
    if (linked)
        cursor = linked;
    return linked;
}

ModifierPtr Modifier::fromLua(const LuaVar& value)
{
    if (value.isTable()) {
        if (auto* object = dynamic_cast<Modifier*>(value.toCppObject())) {
            if (ModifierPtr m = object->self())
                return m;
        }
        if (ObjectFactory* factory = modifierHost().objectFactory) {
            if (auto made = std::dynamic_pointer_cast<Modifier>(factory->createShared(value)))
                return made;
        }
    }
    if (value.isCallable()) {
        auto m = std::make_shared<Modifier>();
        m->setOnTick(value);
        return m;
    }
    return makeModifierDelay(0);
}

void Modifier::setDescendantsDone()
{
    for (int i = 0; i < m_children.size(); ++i) {
        const ModifierPtr child = m_children[i];
        child->setDone(true);
        child->setDescendantsDone();
    }
}

std::shared_ptr<AnimTree> Modifier::getAnimTree() const
{
    if (std::shared_ptr<AnimTree> tree = m_animTree.lock())
        return tree;
    return modifierHost().animTree.lock();
}

void Modifier::setAnimTree(const std::shared_ptr<AnimTree>& tree)
{
    m_animTree = tree;
    for (const ModifierPtr& child : m_children)
        child->setAnimTree(tree);
}

void Modifier::unlink()
{
    // The parent's list may hold the last reference.
    const ModifierPtr keep = self();
    if (ModifierPtr parent = getParent())
        parent->removeChild(this);
    m_parent.reset();
    m_children.clear();
}

void Modifier::setOnTick(const LuaVar& value)
{
    m_hasOnTick = !value.isNil();
    storeOnTick(value);
}

void Modifier::prefetchFields() const
{
    const char* at = reinterpret_cast<const char*>(this);
    for (int offset = 0; offset < kPrefetchBytes; offset += kCacheLine)
        __builtin_prefetch(at + offset);
}

Modifier* Modifier::getChild(int index) const
{
    if (index < 0 || index >= m_children.size())
        return nullptr;
    return m_children[index].get();
}

int Modifier::updateInstant(int dt)
{
    finish();
    return dt;
}

ModifierPtr Modifier::self()
{
    // The owner is shared through the virtual base: the same ownership, pointing here.
    const std::shared_ptr<BaseObject> owner = weak_from_this().lock();
    return owner ? ModifierPtr(owner, this) : ModifierPtr();
}

ModifierPtr Modifier::linkAsLast(ModifierList& list, const ModifierPtr& m)
{
    if (!canLinkBelow(m.get(), this))
        return ModifierPtr();
    ModifierPtr linked = m;
    leaveOldList(linked.get());
    linked->m_parent = self();
    list.pushBack(linked);
    shareTreeAndStamp(linked.get());
    return linked;
}

bool Modifier::spliceOut(ModifierList& list, Modifier* m)
{
    const int at = list.indexOf(m);
    if (at < 0)
        return false;
    const ModifierList continuations = m->m_children;
    const ModifierPtr owner = self();
    for (const ModifierPtr& c : continuations)
        c->m_parent = owner;
    list.insert(at, continuations);
    list.eraseAt(at + continuations.size());
    return true;
}

bool Modifier::insertAfterIn(ModifierList& list, Modifier* existing, const ModifierPtr& m)
{
    const int at = list.indexOf(existing);
    if (at < 0)
        return false;
    list.insert(at + 1, m);
    return true;
}

ModifierPtr Modifier::findInList(const ModifierList& list, const utf8string& name)
{
    for (int i = 0; i < list.size(); ++i) {
        const ModifierPtr entry = list[i];
        if (ModifierPtr found = entry->findChild(name))
            return found;
    }
    return ModifierPtr();
}

void Modifier::tellNodeRemoved(const ModifierList& list, GameNode* node)
{
    // A modifier told may finish and unlink others, or drop the list's owner: the walk keeps
    // the storage and what it lets go of alive until it is over, as an update does.
    const ModifierListView entries(list);
    for (int i = 0; i < entries.size(); ++i)
        entries[i]->onNodeRemoved(node);
}

bool Modifier::canLinkBelow(const Modifier* m, const Modifier* newParent)
{
    OVRA_ASSERT_OR_RETURN(m, "no modifier to link", false);
    // An entry below itself would make the update recurse without end.
    for (const Modifier* above = newParent; above; above = above->m_parent.lock().get())
        OVRA_ASSERT_OR_RETURN(above != m, "a modifier cannot be linked below itself or its continuations",
                              false);
    return true;
}

void Modifier::leaveOldList(Modifier* m)
{
    ModifierPtr oldParent = m->getParent();
    // Its continuations stay in the old list in its place: it keeps none of them.
    if (oldParent && oldParent->removeChild(m))
        m->m_children.clear();
}

void Modifier::shareTreeAndStamp(Modifier* m)
{
    std::shared_ptr<AnimTree> mine = m_animTree.lock();
    std::shared_ptr<AnimTree> theirs = m->m_animTree.lock();
    if (mine && !theirs)
        m->setAnimTree(mine);
    else if (theirs && !mine)
        setAnimTree(theirs);
    std::shared_ptr<AnimTree> tree = getAnimTree();
    m->m_frameKey = tree ? tree->getFrameCounter() : 0;
}

} // namespace Ovra
