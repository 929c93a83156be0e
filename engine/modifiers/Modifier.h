// Modifier: one piece of work that changes a node over time, with its continuations (the
// modifiers that start when it has ended); the frame update with its accounting of left-over
// time, the ways modifiers are linked, and the text form.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/SmartPtr.h"
#include "core/ToStringable.h"
#include "core/WeakRef.h"
#include "core/utf8string.h"
#include "lua/LuaObject.h"
#include "modifiers/ModifierList.h"
#include "scene/GameNode.h"

#include <cstdint>
#include <memory>

namespace Ovra {

class AnimTree;
class LuaState;
class ModifierGroup;

// What a modifier keeps of its place among the others: its name, its tree, its parent and its
// continuations. The frame update reads none of it while the modifier runs.
struct ModifierLinks
{
    utf8string m_name;
    std::weak_ptr<AnimTree> m_animTree;
    std::weak_ptr<Modifier> m_parent;
    ModifierList m_children;
};

// Modifiers live on the main thread and are always held through shared pointers: a list owns
// its entries; parent, tree and client are weak.
//
// A steady frame reads, of each running modifier, its virtual table pointer, the few words
// below and its subclass's own fields. Everything else (the script table, the shared owner,
// the links) comes from virtual bases, which sit after the most derived class's fields: what
// the update reads starts the object and, the object starting a cache line, fills two lines
// rather than four or five. (Being virtual, those bases convert down to a modifier class by
// dynamic_cast only.)
class alignas(64) Modifier : public ToStringable,
                             public virtual BaseObject,
                             public virtual LuaObject,
                             protected virtual ModifierLinks
{
public:
    // Bits of the status word; scripts may set and clear any bits.
    enum StatusBits : std::uint32_t
    {
        Started = 1,  // start has been called
        Finished = 2, // finish has been called (or a script set the bit)
    };

    Modifier();
    ~Modifier() override;
    Modifier(const Modifier&) = delete;
    Modifier& operator=(const Modifier&) = delete;

    // One step of the modifier's own work; answers the time left over when it ended, or a
    // negative number while it runs. The base runs the script "onTick" protocol.
    virtual int update(int dt);
    // Runs the continuations with the time left over; answers the smallest time any of them
    // left over, or -1 while any still runs.
    virtual int updateChildren(int dt, int frameKey);
    // Whether the update loop goes on to the continuations: done, or finished.
    virtual bool isFinishedOrDone() const;
    virtual void setDone(bool done);
    virtual void setClient(const SmartPtr<GameNode>& client);
    virtual void clearClient();
    // Marks the live client obsolete, so the node tree removes it.
    virtual void obsoleteClient();
    // Called once, before the first update: finds a client when there is none.
    virtual void start();
    // Ends the modifier: sets the finished bit. Subclasses write their end value here.
    virtual void finish();
    // Whether the modifier has members (a group with members).
    virtual bool hasContents() const;
    // Whether the modifier ended by itself (the finished bit); what the purge looks at.
    virtual bool isDone() const;
    // A node went: every modifier below working on it loses its client and is done.
    virtual void onNodeRemoved(GameNode* node);
    // The node a modifier without a client works on: the parent's answer.
    virtual SmartPtr<GameNode> findClient();
    // Links m as a continuation (a group makes it a member); answers m, or null when refused.
    virtual ModifierPtr add(const ModifierPtr& m);
    // The first root or group of that name below this one that is not done.
    virtual ModifierPtr findChild(const utf8string& name);
    // Takes m out of the list, its continuations taking its place; false when m is not there.
    virtual bool removeChild(Modifier* m);
    // Places m right after existing; false when existing is not in the list.
    virtual bool insertAfter(Modifier* existing, const ModifierPtr& m);

    // Reads "client", "name" and "onTick" after the object's own description.
    void setup(const LuaVar& desc) override;
    // The object text, then the quoted name and the live client.
    utf8string toString() const override;

    // Runs a list side by side with one step: entries linked in this frame and paused ones
    // wait, the others start, update and hand what they leave over to their continuations.
    // Walks the list as it was when the walk began (ModifierListView), so links and unlinks
    // made during the walk do not disturb it and a steady frame copies and allocates nothing;
    // what the lists let go of meanwhile lives until the walk is over.
    static int updateList(const ModifierList& list, int dt, int frameKey);

    // Linking. Each answers the modifier it linked, or null when the link is refused: a null
    // modifier, or one that would end up below itself (the update would never end). A
    // modifier that leaves a list leaves its continuations there in its place, so it sits in
    // at most one list.
    //
    // m becomes the last continuation.
    ModifierPtr atEnd(const ModifierPtr& m);
    // m goes right after this modifier in its parent's list, starting with it; without a
    // parent m ends up in no list.
    ModifierPtr also(const ModifierPtr& m);
    // A new empty group of that name, linked with add, atEnd or also.
    std::shared_ptr<ModifierGroup> addGroup(const utf8string& name);
    std::shared_ptr<ModifierGroup> atEndGroup(const utf8string& name);
    std::shared_ptr<ModifierGroup> alsoGroup(const utf8string& name);
    // add on the cursor's modifier, then the cursor moves to what was linked: how native code
    // builds sequences.
    static ModifierPtr addAndAdvance(ModifierPtr& cursor, const ModifierPtr& m);
    // The modifier a Lua value stands for: the object of a modifier's table, a modifier made
    // by class name from a description, a modifier calling a function as its onTick, else a
    // delay of 0 ms.
    static ModifierPtr fromLua(const LuaVar& value);

    // Cancels every continuation below, depth first.
    void setDescendantsDone();
    ModifierPtr getParent() const { return m_parent.lock(); }
    // The tree this modifier belongs to, else the application's.
    std::shared_ptr<AnimTree> getAnimTree() const;
    // Gives this modifier and every continuation below it the tree.
    void setAnimTree(const std::shared_ptr<AnimTree>& tree);
    // Leaves the parent's list (continuations taking its place) and drops its own list.
    void unlink();
    SmartPtr<GameNode> getClient() const { return m_client.lock(); }
    // Stores the script's onTick raw in the object's table; a nil value stops the probing.
    void setOnTick(const LuaVar& value);

    const utf8string& getName() const { return m_name; }
    void setName(const utf8string& name) { m_name = name; }
    std::uint32_t getFlags() const { return m_flags; }
    void setFlags(std::uint32_t flags) { m_flags = flags; }
    std::uint32_t getStatus() const { return m_status; }
    void setStatus(std::uint32_t bits) { m_status |= bits; }
    void clearStatus(std::uint32_t bits) { m_status &= ~bits; }
    bool isFinished() const { return (m_status & Finished) != 0; }
    int getFrameKey() const { return m_frameKey; }
    // The done flag itself, not the virtual isDone.
    bool getDoneFlag() const { return m_done; }
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused) { m_paused = paused; }
    bool getHasOnTick() const { return m_hasOnTick; }
    const ModifierList& getChildren() const { return m_children; }
    // The continuation at a position, null outside the list.
    Modifier* getChild(int index) const;

    static void registerLuaClass(LuaState* state);

protected:
    // What an instant modifier's update is: finish, and pass the whole step on.
    int updateInstant(int dt);
    // A shared pointer to this modifier; empty when nothing shares it.
    ModifierPtr self();
    // Links m as the last entry of a list this modifier owns (its continuations, or a group's
    // members), after taking it out of its old list; null when refused.
    ModifierPtr linkAsLast(ModifierList& list, const ModifierPtr& m);
    // Splices m out of a list this modifier owns: its continuations, re-parented to this
    // modifier, take its place.
    bool spliceOut(ModifierList& list, Modifier* m);
    static bool insertAfterIn(ModifierList& list, Modifier* existing, const ModifierPtr& m);
    // The first non-empty findChild answer over a list.
    static ModifierPtr findInList(const ModifierList& list, const utf8string& name);
    // Lets a list's entries know a node went.
    static void tellNodeRemoved(const ModifierList& list, GameNode* node);
    // Binds "__tostring" of a modifier class: metamethods are not inherited.
    static void bindToString(LuaVar& cls);

    // What the frame update reads of every modifier, next to the subclasses' fields.
    WeakRef<GameNode> m_client;
    std::uint32_t m_flags = 0;
    std::uint32_t m_status = 0;
    int m_frameKey = -1;
    bool m_done = false;
    bool m_paused = false;
    bool m_hasOnTick = true;

private:
    // How many entries ahead updateList asks for a modifier, and how much of it: what a
    // property modifier's update reads.
    static constexpr int kPrefetchAhead = 8;
    static constexpr int kPrefetchClientAhead = 4;
    static constexpr int kPrefetchBytes = 128;
    static constexpr int kCacheLine = 64;
    void prefetchFields() const;

    // Whether m may be linked below newParent: refused (and reported) for a null modifier and
    // for one that newParent is, or is below.
    static bool canLinkBelow(const Modifier* m, const Modifier* newParent);
    // Takes m out of its parent's list; its continuations stay there in its place.
    static void leaveOldList(Modifier* m);
    // After every link: one tree for both sides, and the tree's frame stamped on m.
    void shareTreeAndStamp(Modifier* m);

    // The Lua faces of the linking forms and of the members scripts call. The linking forms
    // answer the linked modifier's table, taken while it lives: one that nothing holds (linked
    // nowhere by also) dies on return and the script sees its table marked deleted.
    LuaVar luaAdd(const LuaVar& value);
    LuaVar luaAtEnd(const LuaVar& value);
    LuaVar luaAlso(const LuaVar& value);
    LuaVar luaAddGroup(const LuaVar& name);
    LuaVar luaAtEndGroup(const LuaVar& name);
    LuaVar luaAlsoGroup(const LuaVar& name);
    GameNode* luaGetClient() const;
    // nil clears; an engine object sets it (null unless it is a node); anything else is ignored.
    void luaSetClient(const LuaVar& value);
    bool luaIsDone() const { return isFinished(); }
    bool luaHasChildren() const { return !m_children.empty(); }
    bool luaHasContents() const { return hasContents(); }
    void luaSetStatus(int bits) { setStatus(static_cast<std::uint32_t>(bits)); }
    void luaClearStatus(int bits) { clearStatus(static_cast<std::uint32_t>(bits)); }
    void luaRemove() { setDone(true); }
    void luaFinish() { finish(); }
};

} // namespace Ovra
