// DialogShiftClose: the board announcing the restaurant's closing. It zooms in, holds and
// zooms out while the closing sound plays and the music is lowered, then removes itself.
#pragma once

#include "frontend/dialogs/CuvDialog.h"

namespace Cuv {

class DialogShiftClose : public CuvDialog
{
public:
    // Makes boards for one scene manager; without one, for the application's.
    class _Factory : public Ovra::Factory
    {
    public:
        explicit _Factory(Ovra::SceneManager* sceneManager = nullptr) : m_sceneManager(sceneManager) {}
        void registerLuaClass(Ovra::LuaState* state) override { DialogShiftClose::registerLuaClass(state); }
        Ovra::SmartPtr<Ovra::iRefCountImpl> create(const Ovra::LuaVar& desc) override;

    private:
        Ovra::SceneManager* m_sceneManager;
    };

    explicit DialogShiftClose(Ovra::SceneManager* sceneManager = nullptr);

    // The standard show, then the board's animation, the closing sound and the music.
    void build() override;

    // "DialogShiftClose" on "CuvDialog".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::SmartPtr<Ovra::Sprite> m_back;
    Ovra::SmartPtr<Ovra::Sprite> m_caption;
};

} // namespace Cuv
