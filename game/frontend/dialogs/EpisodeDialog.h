// EpisodeDialog: the title card opening a shift. A trail of particles flies across the screen
// and uncovers the episode's title while the card zooms slowly and the music dips; after a
// hold the caption fades, the music comes back and the card fades out and removes itself.
#pragma once

#include "frontend/dialogs/CuvDialog.h"

namespace Ovra {
class Sprite;
}

namespace Cuv {

class EpisodeDialog : public CuvDialog
{
public:
    using _Factory = CuvDialogFactory<EpisodeDialog>;

    static constexpr int DefaultTrailDuration = 1500;
    static constexpr int DefaultDialogDuration = 2400;
    static constexpr int OpeningDelay = 300;
    static constexpr int ClosingDelay = 1250;

    // Scales about its centre and plays no show or hide sound.
    explicit EpisodeDialog(Ovra::SceneManager* sceneManager = nullptr);

    // The whole card, built on every show: no show sound, no darkening, no fade-in. The
    // title and caption follow the current player's room and shift (room 1, shift 1 without
    // a player); a card lacking "episode" or "title" leaves out their steps and still ends.
    void build() override;

    // "EpisodeDialog" on "CuvDialog".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::SmartPtr<Ovra::Sprite> m_episode;
    Ovra::SmartPtr<Ovra::Sprite> m_title;
};

} // namespace Cuv
