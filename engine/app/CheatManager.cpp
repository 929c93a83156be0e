// The developer console's key handling.
#include "app/CheatManager.h"

#include "core/LowerCase.h"
#include "input/InputHandler.h"
#include "input/KeyCode.h"
#include "platform/SystemServices.h"
#include "scene/GameNode.h"

namespace Ovra {

CheatManager::CheatManager(InputHandler* inputHandler, iCheatScenes* scenes) : m_scenes(scenes)
{
    isControlDown = [] { return isKeyDown(KeyControl); };
    if (inputHandler)
        inputHandler->addGlobalListener(this);
}

void CheatManager::addCheat(const utf8string& name, const utf8string& key, GameNode* owner, Callback callback,
                            int parameter, int wanted)
{
    auto cheat = std::make_shared<Cheat>();
    cheat->callback = std::move(callback);
    cheat->name = name;
    cheat->key = toLower(key);
    cheat->parameter = parameter;
    cheat->wanted = wanted;
    cheat->owner = owner;
    cheat->hasOwner = owner != nullptr;
    m_cheats.pushBack(cheat);
}

void CheatManager::removeCheats(GameNode* owner)
{
    if (!owner)
        return;
    // By identity: called from the owner's destructor, when its count is already zero and
    // locking the reference fails.
    OvVector<std::shared_ptr<Cheat>> kept;
    for (const auto& cheat : m_cheats)
        if (!(cheat->hasOwner && cheat->owner.refersTo(owner)))
            kept.pushBack(cheat);
    m_cheats = std::move(kept);
    if (m_pending && m_pending->hasOwner && m_pending->owner.refersTo(owner))
        switchOff();
}

bool CheatManager::onKeyDown(const KeyboardMessageData* key)
{
    if (!key)
        return false;
    if (key->keyCode == KeyF1 + 7 && isControlDown && isControlDown()) {
        m_mode = m_mode == 0 ? 1 : 0;
        m_pending.reset();
        m_typed.clear();
        return false;
    }
    if (m_mode == 0)
        return false;
    if (key->keyCode == KeyReturn && m_mode == 2 && m_pending && m_pending->wanted < 1) {
        fire(m_pending, m_typed);
        return true;
    }
    if (key->keyCode == KeyReturn || key->keyCode == KeyEscape) {
        switchOff();
        return true;
    }
    m_typed += key->text;
    process();
    return true;
}

void CheatManager::process()
{
    if (m_mode == 1) {
        m_typed = toLower(m_typed);
        // Keep the longest ending of what was typed that can still grow into a key, so a key is
        // recognised wherever it ends in the typed stream.
        while (!m_typed.empty() && m_mode == 1) {
            if (match())
                return;
            if (m_mode != 1)
                return;
            m_typed.erase(0, 1);
        }
        return;
    }
    if (m_mode == 2 && m_pending) {
        if (m_pending->wanted > 0 && m_typed.length() >= m_pending->wanted)
            fire(m_pending, m_typed);
        return;
    }
    m_mode = 1;
}

bool CheatManager::match()
{
    // A copy: a firing cheat may remove cheats.
    const OvVector<std::shared_ptr<Cheat>> cheats = m_cheats;
    for (const auto& cheat : cheats) {
        if (cheat->key != m_typed)
            continue;
        if (cheat->wanted != 0) {
            m_pending = cheat;
            m_mode = 2;
            m_typed.clear();
        } else {
            fire(cheat, utf8string());
        }
        // The console has moved on (armed or switched off): nothing more is matched.
        return true;
    }
    for (const auto& cheat : cheats)
        if (m_typed.length() < cheat->key.length() && cheat->key.substr(0, m_typed.length()) == m_typed)
            return true;
    return false;
}

// Both by value: the pending cheat and the typed text are cleared before the callback runs.
void CheatManager::fire(std::shared_ptr<Cheat> cheat, utf8string extra)
{
    GameNode* scene = m_scenes ? m_scenes->getCurrentScene() : nullptr;
    GameNode* target = scene;
    bool valid = true;
    if (cheat->hasOwner) {
        // A cheat whose owner has gone without removing it stays dead: it was written for
        // that owner, not for whatever scene is current now.
        SmartPtr<GameNode> owner = cheat->owner.lock();
        if (!owner) {
            valid = false;
        } else if (m_scenes && !m_scenes->isScene(owner.get())) {
            valid = scene && m_scenes->isDialogOf(owner.get(), scene) && m_scenes->takesInput(owner.get());
            target = owner.get();
        } else {
            valid = owner.get() == scene;
        }
    }
    // The console switches off after every attempt, whether the cheat ran or not.
    const Callback callback = cheat->callback;
    const int parameter = cheat->parameter;
    switchOff();
    if (valid && callback)
        callback(target, parameter, extra);
}

void CheatManager::switchOff()
{
    m_pending.reset();
    m_mode = 0;
    m_typed.clear();
}

} // namespace Ovra
