// DialogHint: the dialog that shows one hint: a header, a text and an OK button in a frame
// whose corner can point at the spot the hint is about. While shown it holds the level paused;
// the hint flags decide what input it swallows and which releases close it. The level tells an
// open hint (a DialogHint named "DIALOG_HINT" in the current scene) from other dialogs.
#pragma once

#include "core/WeakRef.h"
#include "frontend/dialogs/CuvDialog.h"
#include "objects/iHintDialog.h"
#include "widgets/Button.h"
#include "widgets/Label.h"
#include "window/CursorRequest.h"

#include <optional>

namespace Ovra {
class MouseMessageData;
}

namespace Cuv {

class Level;

// The hint manager and the game level reach it as an iHintDialog, which also holds the tips.
class DialogHint : public CuvDialog, public iHintDialog
{
public:
    using _Factory = CuvDialogFactory<DialogHint>;

    explicit DialogHint(Ovra::SceneManager* sceneManager = nullptr);
    // Gives back a requested close cursor.
    ~DialogHint() override;

    // The dialog's own setup, then its parts "TIP_TEXT", "TIP_HEADER" and "BUTTON_OK"; the OK
    // button closes the hint; show and hide sounds and the darkening are off.
    void setup(const Ovra::LuaVar& desc) override;
    // The standard show, the OK button as the flags say, the hint recorded as seen, the level
    // paused (once per show), then the fade-in.
    void build() override;
    // Records the hint and saves the players file; the close sound here only without a level
    // (with one it plays when the dialog is hidden); then the fade-out and removal, and the
    // pause this show took is released as the fade begins: the room takes clicks at once, and
    // the level's script and event hear "onHintClosed" then.
    void close() override;
    // The level's script and event hear "onHintClosed" and the pause this show took is
    // released, each if the close has not; the close sound plays. Nothing without a level.
    void afterHide() override;
    // The close cursor follows the mouse; while the box fades in, it places itself anew at
    // each frame (placeAt's point and tip), as the room below settles.
    void tick(int elapsedMs) override;
    // The dialog's own area and the subject's, as the flags allow.
    bool isInside(float x, float y) const override;
    // Drops the close cursor and a press it saw, then the dialog's drag state.
    void resetInputState() override;
    bool onMouseMoved(const Ovra::MouseMessageData* data) override;
    bool onMouseLeftDown(const Ovra::MouseMessageData* data) override;
    bool onMouseLeftUp(const Ovra::MouseMessageData* data) override;

    // Records the hint, saves and removes the dialog at once, without fade or sound of its own.
    virtual void closeNow();
    // Closes the hint when the release hit a close area.
    virtual void onClickReleased(bool consumed, bool closeHit);
    // The text label gets the text and the dialog grows by the label's height; the OK button
    // keeps its distance to the bottom edge. Nothing without a text label.
    void setHintText(const Ovra::utf8string& text) override;
    // The arrow corner (the tail) at (x, y) in scene coordinates, or, when the box hangs there
    // past the window, over the HUD's strip or over what it leaves in sight, at the nearest
    // place on or by the picture of what it is placed by (getPlacedBy) where it does not: the
    // tail points at that and the box stands by it. With no such place, the corner asked for at
    // the point when each side reaches at most 90 units past the screen edge; centred
    // otherwise, for tip "none" and for "auto" without a point.
    void placeAt(float x, float y, int tip) override;

    // Where the frame shows its tail: the corner whose picture is an arrow, in fractions of the
    // box (0,0 top left, 1,1 bottom right); none while no corner is one.
    std::optional<Ovra::PointF> getTailCorner() const;

    // End of the fade-in: placed a last time as the room stands, then input on again.
    void onShowFadeFinished() override;

    // Shows or hides the OK button; the dialog grows or shrinks by its height.
    void setButtonShown(bool show);
    // Whether the dialog swallows the mouse event instead of letting the level have it.
    bool blocksInput(const Ovra::MouseMessageData* data);
    // Whether a release at the point closes the hint.
    bool hitsCloseArea(float x, float y) const;

    const Ovra::utf8string& getHintId() const { return m_hintId; }
    void setHintId(const Ovra::utf8string& id) override { m_hintId = id; }
    Ovra::Sprite* getSubject() const { return m_subject.lock().get(); }
    void setSubject(Ovra::Sprite* subject) override { m_subject = Ovra::WeakRef<Ovra::Sprite>(subject); }
    void setPlacedBy(Ovra::Sprite* sprite) override { m_placedBy = Ovra::WeakRef<Ovra::Sprite>(sprite); }
    // What the box stands by and its tail points at (the guest a tip on a machine speaks of):
    // the sprite it was placed by, else its subject.
    Ovra::Sprite* getPlacedBy() const;
    unsigned getFlags() const { return m_flags; }
    void setFlags(unsigned flags) override { m_flags = flags; }
    Ovra::Label* getHeaderLabel() const override { return m_headerLabel.get(); }
    Ovra::Label* getTextLabel() const { return m_textLabel.get(); }
    Ovra::Button* getOkButton() const { return m_okButton.get(); }
    const Ovra::CursorRequest& getCloseCursor() const { return m_closeCursor; }

    // "DialogHint" on "CuvDialog".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // The point and tip placeAt was given.
    struct Placement
    {
        float x, y;
        int tip;
    };
    // With keepIfAsGood, a box that stands as well where it is stays there.
    void place(const Placement& placement, bool keepIfAsGood = false);
    // The frame's corner of that slot (0, 2, 6 or 8) shows the tail, the others their own
    // pictures; -1: no corner shows it.
    void showTailAt(int slot);

    bool has(unsigned flag) const { return (m_flags & flag) != 0; }
    // Requests or drops the hand cursor, only on a change.
    void updateCloseCursor(bool wanted);
    void recordAndSave() const;
    // Gives back the pause this show took, once.
    void releasePause();
    // The level's script and event hear "onHintClosed", once per show.
    void tellClosed();

    Ovra::SmartPtr<Ovra::Button> m_okButton;
    Ovra::SmartPtr<Ovra::Label> m_textLabel;
    Ovra::SmartPtr<Ovra::Label> m_headerLabel;
    Ovra::utf8string m_hintId;
    Ovra::WeakRef<Ovra::Sprite> m_subject;
    // Null: the subject. A guest the tip speaks of, while clicks still count on the machine.
    Ovra::WeakRef<Ovra::Sprite> m_placedBy;
    unsigned m_flags;
    Ovra::CursorRequest m_closeCursor;
    // Whether the press of the coming release was made on the box.
    bool m_pressSeen = false;
    // The level this show paused, so a second hide cannot release a pause it never took.
    Ovra::WeakRef<Level> m_pausedLevel;
    std::optional<Placement> m_placement;
    // Placed anew each frame: shown and fading in.
    bool m_settling = false;
    bool m_closedTold = false;
    // The frame's own pictures, before a corner showed the tail.
    Ovra::OvVector<Ovra::utf8string> m_frameImages;
    bool m_frameImagesKept = false;
};

} // namespace Cuv
