// ModifierGroup: a modifier whose members run side by side; it ends once no member is left,
// and only then do its own continuations start, with the time left over.
#pragma once

#include "modifiers/Modifier.h"

namespace Ovra {

class ModifierGroup : public Modifier
{
public:
    explicit ModifierGroup(const utf8string& name = utf8string());
    // Releases the members, then the rest.
    ~ModifierGroup() override;

    // The members first; once they have all ended, the continuations. A done group skips
    // its members and passes the whole step on.
    int updateChildren(int dt, int frameKey) override;
    // Always: the parent's loop always goes on to the group's own updateChildren.
    bool isFinishedOrDone() const override { return true; }
    bool hasContents() const override { return !m_contents.empty(); }
    // Ended once it has no members: the purge then removes it.
    bool isDone() const override { return m_contents.empty(); }
    void onNodeRemoved(GameNode* node) override;
    // Its own client, else the parent's answer: members take the nearest group's client.
    SmartPtr<GameNode> findClient() override;
    // Appends a member, not a continuation.
    ModifierPtr add(const ModifierPtr& member) override;
    // Itself when not done and named so, else the members, else the continuations.
    ModifierPtr findChild(const utf8string& name) override;
    // Members first, then continuations: an ended member's continuations become members.
    bool removeChild(Modifier* m) override;
    // Next to a member a modifier becomes a member too.
    bool insertAfter(Modifier* existing, const ModifierPtr& m) override;

    // Releases every member; the continuations stay.
    void removeContents();
    const ModifierList& getContents() const { return m_contents; }
    // The member at a position (0 the first), null outside the list.
    Modifier* getContent(int index) const;

    // The Lua class "ModifierGroup" with removeContents, getContent and the field isGroup.
    static void registerLuaClass(LuaState* state);

private:
    ModifierList m_contents;
};

} // namespace Ovra
