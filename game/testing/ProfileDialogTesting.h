// Test support for the profile dialogs: a current scene "a" that records the commands it is
// handed, the fixture "new_player", "player_select" and "yes_no" blueprints, a player manager
// with its players file in a temporary folder, settings, and a sound manager on a recording
// audio kit, with default volumes 0.8 (music) and 0.7 (effects) and no fade time.
#pragma once

#include "frontend/dialogs/DialogNameInput.h"
#include "frontend/dialogs/DialogPlayerSelect.h"
#include "frontend/dialogs/DialogYesNo.h"
#include "input/InputMessages.h"
#include "input/KeyCode.h"
#include "media/SoundManager.h"
#include "saves/GameSettings.h"
#include "scene/SceneHost.h"
#include "testing/PlayerTesting.h"
#include "testing/RecordingAudioKit.h"
#include "testing/SceneTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace Cuv::Testing {

// A scene whose command handler notes each command.
class CommandScene : public Ovra::Scene
{
public:
    explicit CommandScene(Ovra::SceneManager* manager) : Scene(manager) {}
    class _Factory : public Ovra::Factory
    {
    public:
        explicit _Factory(Ovra::SceneManager* manager) : m_manager(manager) {}
        void registerLuaClass(Ovra::LuaState*) override {}
        Ovra::SmartPtr<Ovra::iRefCountImpl> create(const Ovra::LuaVar& desc) override
        {
            Ovra::SmartPtr<CommandScene> scene(new CommandScene(m_manager));
            scene->setup(desc);
            return Ovra::SmartPtr<Ovra::iRefCountImpl>(scene.get());
        }

    private:
        Ovra::SceneManager* m_manager;
    };

    void handleCommand(const Ovra::utf8string& command, Ovra::GameNode* sender) override
    {
        commands.push_back(command.bytes() + " from " + (sender ? sender->getName().bytes() : "-"));
    }
    std::vector<std::string> commands;
};

class ProfileDialogFixture : public Ovra::Testing::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        useWindow(1024, 768);
        sounds = std::make_unique<Ovra::SoundManager>(m_state.get(), m_kit);
        players = std::make_unique<ScopedPlayerApp>();
        players->usePlayersOf(m_state.get());
        // The application took the scene hooks over; the test's own serve again.
        Ovra::SceneHost& host = Ovra::sceneHost();
        host.renderer = [this]() -> Ovra::Renderer* { return &m_runner->renderer(); };
        host.window = [this]() -> Ovra::GameWindow* { return window.get(); };
        host.findImage = [](const Ovra::utf8string&) -> std::shared_ptr<Ovra::Image> { return nullptr; };
        host.objectFactory = [this] { return m_factory.get(); };
        run("texts = { CTEXT_PLAYER_EXISTS = 'Taken', CTEXT_REMOVE_PLAYER = 'Remove?' }");
        players->useTextsOf(m_state.get());
        settings = std::make_shared<Ovra::GameSettings>(m_state.get(), "ProfileDialogTest");
        players->setSettings(settings);
        Ovra::SceneManager* m = manager.get();
        m_factory->registerFactory("CuvDialog", std::make_shared<CuvDialog::_Factory>(m));
        m_factory->registerFactory("DialogYesNo", std::make_shared<DialogYesNo::_Factory>(m));
        m_factory->registerFactory("DialogNameInput", std::make_shared<DialogNameInput::_Factory>(m));
        m_factory->registerFactory("DialogPlayerSelect", std::make_shared<DialogPlayerSelect::_Factory>(m));
        m_factory->registerFactory("CommandScene", std::make_shared<CommandScene::_Factory>(m));
        // The players file is written by the engine's serializer.
        run("dofile('" OVRA_SOURCE_DIR "/data/engine/serialize.lua')");
        run("DIALOG_FADE_TIME = 0; defaultMusicVolume = 0.8; defaultSoundVolume = 0.7");
        run("dofile('" OVRA_TESTDATA_DIR "/yes_no.lua'); dofile('" OVRA_TESTDATA_DIR "/profiles.lua')");
        run("a = qvf.createScene({ class = 'CommandScene', name = 'a' }); qvf.gotoScene(a)");
        frame();
        scene = dynamic_cast<CommandScene*>(manager->getCurrentScene());
    }
    void TearDown() override
    {
        run("texts = nil; q = nil; b = nil");
        if (scene)
            scene->removeAllDialogs();
        m_runner->frames(2);
        settings.reset();
        players.reset();
        SceneFixture::TearDown();
        sounds.reset();
    }

    Ovra::PlayerManager& playerManager() { return *Ovra::theApplication->getPlayerManager(); }
    // Profiles appended in order; the one named current (none when empty) becomes current.
    void addProfiles(const std::vector<std::string>& names, const std::string& current = "")
    {
        for (const std::string& name : names) {
            auto profile = std::make_shared<CuvPlayer>(name);
            playerManager().insertPlayer(profile, static_cast<int>(playerManager().getPlayers().size()));
            if (name == current)
                playerManager().setCurrentPlayer(profile);
        }
    }
    std::vector<std::string> profileNames()
    {
        std::vector<std::string> names;
        for (const auto& profile : playerManager().getPlayers())
            names.push_back(profile->getName().bytes());
        return names;
    }
    std::string currentName()
    {
        const auto& current = playerManager().getCurrentPlayer();
        return current ? current->getName().bytes() : "-";
    }
    // The dialog of the blueprint, opened in the scene and past its fade.
    template <typename D> D* open(const char* blueprint)
    {
        Ovra::Dialog* made = scene->createDialog(blueprint);
        EXPECT_TRUE(made) << blueprint;
        if (!made)
            return nullptr;
        scene->openDialog(Ovra::SmartPtr<Ovra::Dialog>(made));
        m_runner->frames(2);
        return dynamic_cast<D*>(made);
    }
    // Listed in the scene (a closed dialog leaves the list when its fade ends).
    bool isOpen(const char* name) const
    {
        const Ovra::SmartPtr<Ovra::Dialog> found = scene->findDialog(name);
        return found && !found->isObsolete();
    }

    void sendKey(int id, int keyCode, int character)
    {
        auto data = std::make_shared<Ovra::KeyboardMessageData>();
        data->keyCode = keyCode;
        data->character = character;
        m_runner->input().onMessage(Ovra::Message(id, data));
    }
    void type(const char* text)
    {
        const Ovra::utf8string typed(text);
        for (int i = 0; i < typed.length(); ++i)
            sendKey(Ovra::MsgKeyChar, 0, static_cast<int>(typed.at(i)));
        frame();
    }
    void pressReturn()
    {
        sendKey(Ovra::MsgKeyDown, Ovra::KeyReturn, 0);
        sendKey(Ovra::MsgKeyUp, Ovra::KeyReturn, 0);
        frame();
    }

    CommandScene* scene = nullptr;
    std::unique_ptr<ScopedPlayerApp> players;
    std::shared_ptr<Ovra::GameSettings> settings;
    std::shared_ptr<Ovra::RecordingAudioKit> m_kit = std::make_shared<Ovra::RecordingAudioKit>();
    std::unique_ptr<Ovra::SoundManager> sounds;
};

} // namespace Cuv::Testing
