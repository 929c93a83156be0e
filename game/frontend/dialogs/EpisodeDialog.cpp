// EpisodeDialog: the title card's images, particle trail, wipe, zoom, music dip and fade-out.
#include "frontend/dialogs/EpisodeDialog.h"

#include "app/Application.h"
#include "core/DebugLog.h"
#include "frontend/FrontLookups.h"
#include "frontend/dialogs/ShiftBoard.h"
#include "lua/LuaClass.h"
#include "media/ModifierSound.h"
#include "media/ParticleEffect.h"
#include "modifiers/EasingStyle.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierClipRect.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierFollow.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierScale.h"
#include "player/Player.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/Sprite.h"
#include "screens/SceneManager.h"

#include <string>

namespace Cuv {

namespace {

using Ovra::ModifierPtr;
using Ovra::SmartPtr;

// The trail flies from the left of the screen to its right, bending upward on its way.
constexpr Ovra::PointF TrailStart{160.0f, 440.0f};
// The flight covers 704 units to the right and ends 30 higher than it began.
constexpr Ovra::PointF TrailEnd{864.0f, 410.0f};
// The same bend is given for both ends of the flight; a negative y points up.
constexpr Ovra::PointF TrailBend{0.0f, -50.0f};
// The clip reaches far above and below the title, so only its width ever clips.
constexpr float ClipAbove = 1000.0f;
// Added to the title's height: a title 100 high with its top at 200 is clipped from -800 down to
// 2300.
constexpr float ClipExtra = 3000.0f;
// Shared by the trail, the back and the episode caption, so they all fade at the same pace.
constexpr int FadeMs = 400;

} // namespace

EpisodeDialog::EpisodeDialog(Ovra::SceneManager* sceneManager) : CuvDialog(sceneManager)
{
    setLuaClass("EpisodeDialog");
    setPivotAlignment(4);
    playShowHideSound = false;
}

void EpisodeDialog::build()
{
    // Looked up again on each show. The base build() is not called, so the whole show is what is
    // set up below.
    m_episode = Ovra::dynamicCast<Ovra::Sprite>(findChild("episode", true));
    m_title = Ovra::dynamicCast<Ovra::Sprite>(findChild("title", true));
    // One name is logged at most: with both sprites missing it is "episode".
    if (!m_episode || !m_title)
        Ovra::debugLog("EpisodeDialog", std::string("no '") + (m_episode ? "title" : "episode") +
                                            "' sprite: its steps are left out");

    // The defaults stand when the dialog has no Lua table.
    int trailDuration = DefaultTrailDuration;
    int dialogDuration = DefaultDialogDuration;
    const Ovra::LuaVar& table = getLuaObject();
    if (table.isTable()) {
        table.readInt("trailDuration", trailDuration);
        table.readInt("dialogDuration", dialogDuration);
    }

    int room = 1;
    int shift = 1;
    if (const Player* player = Player::getCurrent()) {
        room = player->getCurrentRoom();
        shift = player->getCurrentShift();
    }
    // Two shifts share an episode, and frames count from 0: shifts 1 and 2 give frame 0, shifts 3
    // and 4 give frame 1.
    const int episode = (shift - 1) / 2;

    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    float titleLeft = 0.0f;
    float titleTop = 0.0f;
    float titleHeight = 0.0f;
    if (m_title) {
        // The room picks the image and the episode picks the frame in it: room 2 uses
        // "episode_titles2:gamescene".
        m_title->setImage(resources
                              ? resources->getImage("episode_titles" + std::to_string(room) + ":gamescene")
                              : nullptr);
        // Read after the image is set, so that the clip fits this room's title.
        titleLeft = m_title->getLeft();
        titleTop = m_title->getTop();
        titleHeight = m_title->getHeight();
        // Zero width hides the title at first. The left edge is already the final one, so the
        // later widening uncovers it from left to right.
        m_title->setClipRect(Ovra::RectF{titleLeft, titleTop - ClipAbove, 0.0f, titleHeight + ClipExtra});
        m_title->setFrame(episode);
    }
    if (m_episode)
        m_episode->setFrame(episode);

    SmartPtr<Ovra::ParticleEffect> trail;
    std::shared_ptr<Ovra::ModifierFollow> flight;
    if (auto library = resources ? resources->getParticle("dot:particles") : nullptr) {
        trail = SmartPtr<Ovra::ParticleEffect>(
            new Ovra::ParticleEffect(library, Ovra::utf8string("fairy_trail")));
        flight = Ovra::makeModifierFollow(node(trail.get()), nullptr, TrailStart, TrailBend, TrailEnd,
                                          TrailBend, trailDuration);
        // The flight moves where the particles are born, not the effect node.
        flight->setLocationSetter(&Ovra::ParticleEffect::setEmitterLocation);
        // Drawn in front of the card.
        if (Ovra::GameNode* parent = getParent())
            parent->adoptChild(trail.get());
    }

    // The zoom holds this reference, so the card stays alive while that modifier does.
    const SmartPtr<Ovra::GameNode> self(this);
    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup("Episode Animation");
    // Modifiers added to the same parent start together when it ends; chained ones follow each
    // other. With the defaults the opening ends at 300 ms, the hold at 2700 and the closing delay
    // at 3950.
    const ModifierPtr opening = group->add(Ovra::makeModifierDelay(OpeningDelay));
    // Runs 2000 ms longer than the hold so that the card is still growing as it fades: by default
    // until 4700 ms, while the fade starts at 3950.
    opening->add(
        Ovra::makeModifierScale(self, 1.1f, dialogDuration + 2000, Ovra::easingStyleNamed("easeOut")));
    opening->add(Ovra::makeModifierFunction([] { setStreamVolumeTimed(0.5f, 200); }));
    if (auto sound = Ovra::makeModifierSound("sound_episode_start", "sound", 1.0f, 0.0f, 1.0f, 0))
        opening->add(sound);
    if (trail) {
        // The functions capture the effect by strong reference, which keeps it valid until they
        // have run.
        opening->add(Ovra::makeModifierFunction([trail] { trail->play(); }))->also(flight);
        // New particles stop when the flight ends; those already born live on until the fade
        // below.
        flight->add(Ovra::makeModifierFunction([trail] { trail->setEmitting(false); }));
        // Timed from the end of the flight so that the trail fades 500 ms after the hold: by
        // default 300 + 1500 + 1400 = 3200 ms against 2700.
        flight->add(Ovra::makeModifierDelay(dialogDuration - trailDuration + 500))
            ->add(Ovra::makeModifierAlpha(node(trail.get()), 0.0f, FadeMs));
        if (m_title) {
            const float width = m_title->getWidth();
            // Widens the clip to the full title in the same time as the flight, so the uncovering
            // keeps pace with the trail.
            opening->add(Ovra::makeModifierClipRect(
                node(m_title.get()),
                Ovra::RectF{titleLeft, titleTop - ClipAbove, width, titleHeight + ClipExtra}, trailDuration));
        }
    }
    // Starts beside the flight and not after it, so a longer trail does not lengthen the card.
    const ModifierPtr hold = opening->add(Ovra::makeModifierDelay(dialogDuration));

    hold->add(Ovra::makeModifierFunction([] { setStreamVolumeTimed(1.0f, 1500); }));
    if (Ovra::GameNode* back = findChild("back", true))
        hold->add(Ovra::makeModifierAlpha(node(back), 0.0f, FadeMs));
    if (m_episode)
        hold->add(Ovra::makeModifierAlpha(node(m_episode.get()), 0.0f, FadeMs));
    // Longer than FadeMs: the caption is gone after 400 ms and the title stands alone for the
    // other 850.
    const ModifierPtr closing = hold->add(Ovra::makeModifierDelay(ClosingDelay));
    // Called now, but its modifiers hang behind the closing delay, so the fade and the removal
    // come last.
    startHideFade(closing->addGroup(Ovra::utf8string()));
    // The hide fade turns input off; the card keeps taking clicks until it is gone.
    selfInputActive = true;
    childrenInputActive = true;
}

void EpisodeDialog::registerLuaClass(Ovra::LuaState* state)
{
    // Registers the base class first if no other dialog has done so, since the new class names it
    // as its parent.
    if (!Ovra::hasLuaClass("CuvDialog", state))
        CuvDialog::registerLuaClass(state);
    Ovra::createLuaClass("EpisodeDialog", state, "CuvDialog");
}

} // namespace Cuv
