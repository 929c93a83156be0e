// CalendarScene's game-completed announcement: the dialog, its share and invite links, and
// the confetti and sparkles that renew themselves while it is open.
#include "frontend/scenes/CalendarScene.h"

#include "app/Application.h"
#include "core/DebugLog.h"
#include "core/Random.h"
#include "core/WeakRef.h"
#include "frontend/ClickHandler.h"
#include "frontend/FrontLookups.h"
#include "frontend/ShareLink.h"
#include "media/ParticleEffect.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierLocationLine.h"
#include "net/DataGatherer.h"
#include "platform/SystemServices.h"
#include "player/CuvPlayer.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/Dialog.h"
#include "scene/SceneHost.h"
#include "screens/SceneManager.h"
#include "widgets/Button.h"
#include "window/GameWindow.h"

namespace Cuv {

namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

const char* const ShareSubject = "ep2-finished";
// Names the blueprint to create and is also how onMessage finds the open announcement, so both
// uses must keep the same name.
const char* const AnnouncementName = "gamecompleted";
// A fallen piece starts again this far above the window.
constexpr float ConfettiRestartY = -64.0f;
// Upper end, in ms, of the random wait before a flight, which keeps the sparkles from all starting
// together.
constexpr int SparkleMaxDelay = 3000;

// The value starts at 0, so a key that is missing from the settings counts as 0. For the counts
// below this means no pieces at all.
int readInt(const LuaVar& table, const char* key)
{
    int value = 0;
    table.readInt(key, value);
    return value;
}

float readFloat(const LuaVar& table, const char* key)
{
    float value = 0.0f;
    table.readFloat(key, value);
    return value;
}

Ovra::PointF windowUnits()
{
    // Without a window the size is a default point, not an error.
    const Ovra::GameWindow* window = Ovra::hostWindow();
    return window ? Ovra::PointF{window->getUnitWidth(), window->getUnitHeight()} : Ovra::PointF{};
}

// A sparkle's flight: after a random delay it drifts off by a random offset while it fades out.
// Answers the flight's last step, so the caller can say what follows it.
Ovra::ModifierPtr flySparkle(Ovra::Scene* owner, const LuaVar& settings,
                             const SmartPtr<Ovra::ParticleEffect>& effect)
{
    Ovra::Random& random = *Ovra::getGlobalRandom();
    const int minRadius = readInt(settings, "sparkles_min_radius");
    const int maxRadius = readInt(settings, "sparkles_max_radius");
    const float offsetX = static_cast<float>(random.getInt(-minRadius, maxRadius));
    const float offsetY = static_cast<float>(random.getInt(-minRadius, maxRadius));
    const int duration =
        random.getInt(readInt(settings, "sparkles_min_duration"), readInt(settings, "sparkles_max_duration"));
    const SmartPtr<Ovra::GameNode> client = node(effect.get());
    const Ovra::ModifierPtr fade = Ovra::addAnimationGroup(owner, utf8string())
                                       ->add(Ovra::makeModifierDelay(random.getInt(0, SparkleMaxDelay)))
                                       ->add(Ovra::makeModifierAlpha(client, 1.0f, 0.0f, duration));
    // The drift lasts exactly as long as the fade, so a step added after the returned fade starts
    // when both are over.
    fade->also(Ovra::makeModifierLocationLine(client, Ovra::PointF{offsetX, offsetY}, duration));
    return fade;
}

// A session record of the analytics, when there are analytics.
LuaVar addSessionRecord(const char* key)
{
    // The empty value returned here is not a table, and both callers test for a table before they
    // write to the record.
    if (!Ovra::theApplication || !Ovra::theApplication->getDataGatherer())
        return LuaVar();
    return Ovra::theApplication->getDataGatherer()->addSessionRecord(key);
}

} // namespace

// Builds the whole announcement first and opens it at the very end: buttons, confetti, then
// sparkles. The pieces are animated by the scene but belong to the dialog's tree, and that is how
// their renewal notices that the dialog is gone.
void CalendarScene::showGameCompleted()
{
    if (m_CalendarSeenBefore)
        return;
    const CuvPlayer* player = currentPlayer();
    // Shown once the player is past the fourth shift of room 1. Room 1 with shift 4 is not enough;
    // room 1 with shift 5, or room 2 with any shift, is.
    if (!player || !(player->unlockedRoom > 1 || (player->unlockedRoom == 1 && player->unlockedShift > 4)))
        return;
    Ovra::Dialog* dialog = createDialog(AnnouncementName);
    if (!dialog)
        return;
    Ovra::GameNode* back = dialog->findChild("back", true);
    if (!back) {
        // Without its way out the announcement would never close.
        Ovra::debugLog("Calendar", "the announcement has no 'back' button: not opened");
        removeDialog(dialog);
        return;
    }
    // The handler holds the dialog weakly, so it does not keep the dialog alive itself, and a
    // click that comes after the dialog is gone does nothing.
    bindClick(back, [weak = Ovra::WeakRef<Ovra::Dialog>(dialog)] {
        if (const SmartPtr<Ovra::Dialog> shown = weak.lock())
            shown->close();
    });
    // Shared by the two link handlers below for the same reason: neither may keep the scene alive.
    const Ovra::WeakRef<CalendarScene> self(this);
    Ovra::GameNode* invite = dialog->findChild("invite", true);
    if (Ovra::GameNode* share = dialog->findChild("share", true))
        bindClick(share, [self] {
            if (const SmartPtr<CalendarScene> calendar = self.lock())
                calendar->shareOnFacebook(ShareSubject);
        });
    if (invite)
        bindClick(invite, [self] {
            if (const SmartPtr<CalendarScene> calendar = self.lock())
                calendar->inviteFriends();
        });
    // The button is both hidden and disabled, and the invite button moves to a fixed place. A
    // blueprint without 'more_info' keeps its invite where it is.
    if (Ovra::GameNode* moreInfo = dialog->findChild("more_info", true)) {
        moreInfo->setVisible(false);
        if (auto* button = dynamic_cast<Ovra::Button*>(moreInfo))
            button->setEnabled(false);
        if (invite) {
            invite->setX(672.0f);
            invite->setY(615.0f);
        }
    }

    Ovra::Random& random = *Ovra::getGlobalRandom();
    const LuaVar& table = getLuaObject();
    // A scene without a Lua table gives empty settings, and the announcement then opens without
    // confetti.
    const LuaVar confetti = table.isTable() ? LuaVar(table["confettiSettings"]) : LuaVar();
    if (confetti.isTable()) {
        const int count = readInt(confetti, "num_confetti");
        const int minFrameTime = readInt(confetti, "confetti_min_frame_time");
        const int maxFrameTime = readInt(confetti, "confetti_max_frame_time");
        const int height = static_cast<int>(windowUnits().y);
        for (int i = 0; i < count; ++i) {
            const int frameTime = random.getInt(minFrameTime, maxFrameTime);
            const SmartPtr<Ovra::Sprite> piece(new Ovra::Sprite());
            Ovra::addAnimationGroup(this, utf8string())
                ->add(Ovra::ModifierFrame::create(piece, frameTime, -1, 0));
            // Set before setupConfettiPiece, which with keepY takes the piece's current y as the
            // start of its fall. In a window 768 units high the pieces start anywhere from -768 to
            // 0, so they come in spread out and not as one row.
            piece->setY(static_cast<float>(random.getInt(-height, 0)));
            setupConfettiPiece(confetti, piece, true);
            // The piece needs a parent before its first fall ends, as the renewal stops for a
            // piece that has none.
            Ovra::GameNode::insertAsFirstChild(piece.get(), dialog);
        }
    }

    const LuaVar sparkles = table.isTable() ? LuaVar(table["sparkleSettings"]) : LuaVar();
    Ovra::GameNode* announcement = dialog->findChild("announcement_ep2", true);
    // Settings without the node to place sparkles behind are only logged; the announcement still
    // opens.
    if (sparkles.toBool() && !announcement)
        Ovra::debugLog("Calendar", "the announcement has no 'announcement_ep2': no sparkles");
    if (sparkles.isTable() && announcement) {
        const Ovra::PointF centre = LuaVar(sparkles["sparkles_center_position"]).toPoint();
        Ovra::ResourceManager* resources = Ovra::currentResourceManager();
        const auto library = resources ? resources->getParticle("sparklecloud:particles") : nullptr;
        // The emitter is placed at the configured centre, while the effect node itself stays free
        // for the drift to move.
        auto makeSparkle = [&] {
            const SmartPtr<Ovra::ParticleEffect> effect(new Ovra::ParticleEffect(library, 0));
            effect->setEmitterLocation(centre.x, centre.y);
            effect->play();
            return effect;
        };
        const int initial = readInt(sparkles, "num_initial_sparkles");
        for (int i = 0; i < initial; ++i) {
            const SmartPtr<Ovra::ParticleEffect> effect = makeSparkle();
            // These fly once and are marked obsolete after the fade. The continuous ones below go
            // through restartSparkle and begin again instead.
            flySparkle(this, sparkles, effect)->add(Ovra::makeModifierObsolete(node(effect.get())));
            Ovra::GameNode::moveBehind(effect.get(), announcement);
        }
        const int continuous = readInt(sparkles, "num_continious_sparkles");
        for (int i = 0; i < continuous; ++i) {
            const SmartPtr<Ovra::ParticleEffect> effect = makeSparkle();
            restartSparkle(sparkles, effect);
            // Puts the sparkle into the dialog's tree. Without a parent it would stop after its
            // first flight, because the restart checks for one.
            Ovra::GameNode::moveBehind(effect.get(), announcement);
        }
    }
    openDialog(SmartPtr<Ovra::Dialog>(dialog));
    // Its share and invite hear through the application when their address did not open.
    if (Ovra::theApplication)
        Ovra::theApplication->addListener(this);
}

void CalendarScene::onMessage(const Ovra::Message& message)
{
    // Results that arrive when the announcement is not among the scene's dialogs are ignored.
    if (message.getId() != MsgShareResult || !findDialog(AnnouncementName))
        return;
    // Data of another type, or none, gives null and is skipped. An empty string means there is no
    // failure to show.
    if (auto* result = dynamic_cast<Ovra::TemplateMessageData<utf8string>*>(message.getData().get()))
        if (!result->value.empty())
            showShareFailure(result->value);
}

// Sends one piece down the window and, when it lands, calls itself again for the next fall with a
// new colour, place, drift and speed. keepY is true for the first fall, which starts at the y
// already set, and false for later ones, which start at ConfettiRestartY.
void CalendarScene::setupConfettiPiece(const LuaVar& settings, const SmartPtr<Ovra::Sprite>& piece,
                                       bool keepY)
{
    if (!piece)
        return;
    Ovra::Random& random = *Ovra::getGlobalRandom();
    // One duration serves the whole fall whatever its length, so a piece that starts at -768 moves
    // faster than one that starts at -64 with the same value.
    const int duration = random.getInt(readInt(settings, "confetti_min_duration_top_to_bottom"),
                                       readInt(settings, "confetti_max_duration_top_to_bottom"));
    const float drift = random.getFloat(readFloat(settings, "confetti_min_movement_x"),
                                        readFloat(settings, "confetti_max_movement_x"));
    // Integer division makes 10000 to 19999 give 1, which is orange. Lower numbers give 0 and
    // 20000 itself gives 2, both green, so the colours are close to even.
    const bool orange = random.getInt(0, 20000) / 10000 == 1;
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    piece->setImage(resources ? resources->getImage(orange ? "confetti_stroke_orange:calendar_scene"
                                                           : "confetti_stroke_green:calendar_scene")
                              : nullptr);
    const Ovra::PointF window = windowUnits();
    // The range is wider than the window by the drift on both sides. With a drift of 50 and a
    // window of 1024 a piece starts between -50 and 1074 and ends 50 further right.
    const float x = random.getFloat(-drift, window.x + drift);
    piece->setX(x);
    const float startY = keepY ? piece->getY() : ConfettiRestartY;

    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addAnimationGroup(this, utf8string());
    // The sideways move has the same duration as the fall, so it is finished when the piece starts
    // over.
    group->add(Ovra::makeModifierMoveX(node(piece.get()), x + drift, duration));
    const Ovra::ModifierPtr fall =
        group->add(Ovra::makeModifierLocationLine(node(piece.get()), startY, window.y, duration));
    // The step runs at the end of the fall. It holds scene and piece weakly, so a waiting
    // animation keeps neither alive, and it has its own copy of the settings handle for the next
    // round.
    fall->add(Ovra::ModifierFunction::create(
        [self = Ovra::WeakRef<CalendarScene>(this), weak = Ovra::WeakRef<Ovra::Sprite>(piece), settings] {
            const SmartPtr<CalendarScene> calendar = self.lock();
            const SmartPtr<Ovra::Sprite> fallen = weak.lock();
            // A piece taken out of the tree falls no more.
            if (calendar && fallen && fallen->getParent() && !fallen->isObsolete())
                calendar->setupConfettiPiece(settings, fallen, false);
        },
        node(piece.get())));
}

void CalendarScene::restartSparkle(const LuaVar& settings, const SmartPtr<Ovra::ParticleEffect>& effect)
{
    if (!effect)
        return;
    // The previous flight has left the node displaced. Without going back to 0 each round would
    // start from there and the sparkle would wander away from the centre, which is kept in the
    // emitter's location.
    effect->setX(0.0f);
    effect->setY(0.0f);
    flySparkle(this, settings, effect)
        ->add(Ovra::ModifierFunction::create(
            [self = Ovra::WeakRef<CalendarScene>(this), weak = Ovra::WeakRef<Ovra::ParticleEffect>(effect),
             settings] {
                const SmartPtr<CalendarScene> calendar = self.lock();
                const SmartPtr<Ovra::ParticleEffect> sparkle = weak.lock();
                // The chain of flights ends here once the scene is gone or the sparkle has left
                // the tree or is obsolete.
                if (calendar && sparkle && sparkle->getParent() && !sparkle->isObsolete())
                    calendar->restartSparkle(settings, sparkle);
            },
            node(effect.get())));
}

void CalendarScene::shareOnFacebook(const utf8string& subject)
{
    // The link builder would turn a bare word into an openable address: the base is checked first.
    if (!Ovra::isOpenableUrl(globalText("facebookPostURL"))) {
        Ovra::debugLog("Calendar", "no usable 'facebookPostURL': nothing shared");
        return;
    }
    // The record is written only after the link has opened, so failed attempts are not counted as
    // posts.
    if (!openShareLink(buildShareLink("fbpost", subject)))
        return;
    LuaVar record = addSessionRecord("ingame_post");
    if (record.isTable())
        record["subjectID"] = subject;
}

void CalendarScene::inviteFriends()
{
    // This address is opened as it stands in the game's texts, with no subject to build in, and
    // again nothing is recorded when it does not open.
    if (!openShareLink(globalText("facebookRequestURL")))
        return;
    LuaVar record = addSessionRecord("ingame_invite");
    if (record.isTable())
        record["invite"] = "invite";
}

} // namespace Cuv
