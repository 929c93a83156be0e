// CheatManager: the hidden developer console. Control+F8 switches it on; a cheat's key typed
// blind runs the cheat, optionally with a fixed or open number of further characters as its
// argument. A cheat belongs to a scene or dialog and works only while that owner is current.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/WeakRef.h"
#include "core/utf8string.h"
#include "input/iInputListener.h"

#include <functional>
#include <memory>

namespace Ovra {

class GameNode;
class InputHandler;

// What the console needs to know of scenes; the scene manager answers it.
class iCheatScenes
{
public:
    virtual ~iCheatScenes() = default;
    // The scene now shown, or null.
    virtual GameNode* getCurrentScene() = 0;
    virtual bool isScene(GameNode* node) = 0;
    // Whether dialog is in the scene's list of dialogs.
    virtual bool isDialogOf(GameNode* dialog, GameNode* scene) = 0;
    // Whether the dialog takes input itself.
    virtual bool takesInput(GameNode* dialog) = 0;
};

class CheatManager : public BaseObject, public iInputListener
{
public:
    // The cheat's action on its target (the current scene or the owning dialog); answers success.
    using Callback = std::function<bool(GameNode* target, int parameter, const utf8string& extra)>;

    struct Cheat
    {
        Callback callback;
        utf8string name;
        utf8string key; // lower case
        int parameter = 0;
        int wanted = 0; // extra characters: 0 none, above 0 exactly that many, below 0 up to Return
        WeakRef<GameNode> owner;
        bool hasOwner = false;
    };

    // Registers itself as a global listener with the input handler when there is one; the
    // listener base leaves the handler again when the console goes.
    CheatManager(InputHandler* inputHandler, iCheatScenes* scenes);
    CheatManager(const CheatManager&) = delete;
    CheatManager& operator=(const CheatManager&) = delete;

    // Adds a cheat; a null owner makes it valid in whatever scene is current. A cheat whose
    // owner dies without removing it never runs again.
    void addCheat(const utf8string& name, const utf8string& key, GameNode* owner, Callback callback,
                  int parameter = 0, int wanted = 0);
    // Removes every cheat the owner has (and a pending one of them); the others stay.
    // Matches by identity, so the owner's destructor can call it.
    void removeCheats(GameNode* owner);

    bool onKeyDown(const KeyboardMessageData* key) override;

    int getMode() const { return m_mode; }
    const utf8string& getTyped() const { return m_typed; }
    int getCheatCount() const { return m_cheats.size(); }

    // Whether Control is held; the live key state unless a test replaces it.
    std::function<bool()> isControlDown;

private:
    void process();
    // Fires or arms every cheat whose key is typed; answers whether typed can still grow into a key.
    bool match();
    void fire(std::shared_ptr<Cheat> cheat, utf8string extra);
    void switchOff();

    iCheatScenes* m_scenes;
    OvVector<std::shared_ptr<Cheat>> m_cheats;
    int m_mode = 0;
    std::shared_ptr<Cheat> m_pending;
    utf8string m_typed;
};

} // namespace Ovra
