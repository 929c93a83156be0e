// LayoutCheck: what no screen of the game may show: a visible label whose text reaches past
// its frame (its dialog, or another box the caller names) or the window, two visible labels
// drawn over each other, a picture of a panel drawn over a label of that panel, a picture of
// one element drawn over the text painted into another's art (a button's caption, a price
// tag's price), a button drawn over a text of the screen under its see-through panel, a sprite of
// the room drawn over the HUD strip, a HUD text too small, cut by the strip's edge or drawn
// over the HUD's marks, a floating text of the HUD over its marks, a HUD picture past the
// window, a picture of a panel past the window, an element of a panel that stands outside
// the background it belongs to, a hint box over the thing it explains, the things its text
// names, the people and balloons it speaks of, the room's other machines or the HUD strip, a
// hint box or its tail that stands away from the thing it explains, points at nothing or at
// something else, one owner showing two
// balloons at once and a balloon's frame shown with nothing in it. The scripted runs walk the
// game's screens and apply it to each; it reads the node tree as it stands and changes nothing.
#pragma once

#include "core/Point.h"
#include "core/Rectangle.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Ovra {
class GameNode;
class Label;
} // namespace Ovra

namespace Cuv {

struct LayoutProblem
{
    enum Kind
    {
        Overflow = 0,
        Overlap = 1,
        HudCover = 2,
        HudText = 3,
        Cover = 4,
        HintCover = 5,
        Outside = 6,
        Balloon = 7,
        HintAim = 8,
    };
    Kind kind = Overflow;
    // One line naming the texts or nodes and their rectangles in window units.
    std::string text;
    // The same for the same fault wherever its nodes stand: the kind, nodes and texts.
    std::string key;
};

// A label as the player sees it: its text, the rectangle its glyphs cover in window units
// (cut to the clip rectangles above it) and the frame it has to stay inside.
struct LabelInk
{
    const Ovra::Label* label = nullptr;
    std::string text;
    Ovra::RectF ink;
    // The frame's rectangle, and its name ("window" when no frame holds the label).
    Ovra::RectF frame;
    std::string frameName;
    // The panel the label is drawn in (the nearest dialog or other panel above it): labels of
    // different panels are not compared, as a panel covers what was drawn before it.
    const Ovra::GameNode* panel = nullptr;
};

class LayoutCheck
{
public:
    // The window in the units the node tree is laid out in (the game's design size).
    explicit LayoutCheck(const Ovra::RectF& window);

    // Beside dialogs, nodes whose labels are compared only with each other (a dimming
    // overlay, a full-screen panel). Unset: dialogs only.
    std::function<bool(const Ovra::GameNode&)> isPanel;
    // Beside dialogs with a size, nodes whose labels must stay inside their picture (a card,
    // a balloon). Unset: dialogs only.
    std::function<bool(const Ovra::GameNode&)> isFrame;
    // Nodes whose own picture carries text painted into its art (a button's caption, a price
    // tag's price): the part of the picture the text takes, in fractions of the picture
    // (0,0 1x1 for all of it). Unset or empty: pictures carry no text.
    std::function<std::optional<Ovra::RectF>(const Ovra::GameNode&)> paintedText;
    // For a node that is a hint box, the node the hint is about; null for any other node.
    // Unset: no hint boxes.
    std::function<const Ovra::GameNode*(const Ovra::GameNode&)> hintSubject;
    // For a hint box, the nodes beside its subject that it must leave in sight: the characters
    // and balloons its text speaks of and the people near its subject. Unset: none.
    std::function<std::vector<const Ovra::GameNode*>(const Ovra::GameNode&)> hintNeighbours;
    // For a hint box, the things of the room its text names beside its subject (the machines a
    // recipe goes through): the player is sent to them. Unset: none.
    std::function<std::vector<const Ovra::GameNode*>(const Ovra::GameNode&)> hintNamed;
    // For a hint box, the room's other machines, beside its subject and the things its text
    // names (the juice tap and the coffee machine by a tip on the cream): the player works at
    // them too, the tip or not. Unset: none.
    std::function<std::vector<const Ovra::GameNode*>(const Ovra::GameNode&)> hintMachines;
    // For a hint box whose frame shows a tail, where the tail's tip stands, in fractions of the
    // box (0,0 its top-left corner, 1,1 its bottom-right one); none for any other node. A tail
    // is there to point at the box's subject. Unset: no tails.
    std::function<std::optional<Ovra::PointF>(const Ovra::GameNode&)> hintTail;
    // For a hint box, the balloons over its subject (a guest's order, a dirty table's sign): its
    // tail may point at them as at the subject. Unset: none.
    std::function<std::vector<const Ovra::GameNode*>(const Ovra::GameNode&)> hintSubjectBalloons;
    // For a balloon (an order, a pay icon, a thought), the one it speaks for (a guest, a group);
    // null for any other node. Unset: no balloons.
    std::function<const Ovra::GameNode*(const Ovra::GameNode&)> balloonOwner;
    // Balloons that are a frame around pictures of their own (an order's icons), rather than one
    // picture (a thought): such a frame shows something below it. Unset: none.
    std::function<bool(const Ovra::GameNode&)> isBalloonFrame;
    // How long (ms of game time) a balloon has stood shown below its full size, since it was last
    // at its full size or out of sight. Unset: a balloon counts only at its full size.
    std::function<float(const Ovra::GameNode&)> balloonSmallMs;
    // Pictures a panel's elements stand on (a score panel's background): the elements are the
    // picture's descendants, and move with it. Unset: none.
    std::function<bool(const Ovra::GameNode&)> isBackground;
    // The width of a background's painted border, which its elements stay inside of (a badge
    // standing on the rim of the panel's frame). Unset: none.
    std::function<float(const Ovra::GameNode&)> backgroundBorder;
    // Slack in window units: ink may pass a frame by this much, and two labels must share
    // more than this on both axes to overlap (glyph cells of neighbouring lines touch).
    float tolerance = 1.5f;

    // The labels below root that a player sees: shown with every ancestor, not transparent,
    // with glyphs inside the clip rectangles above them; in drawing order.
    std::vector<LabelInk> visibleLabels(const Ovra::GameNode& root) const;
    // Labels past their frame or the window, pairs of labels of one panel over each other,
    // and labels partly under a named picture of their panel drawn after them (a badge over
    // the end of a figure; one over the whole text hides it on purpose, as a wrapping does).
    // Copies of one text stacked on each other (a shadow, an outline) and the runs of one
    // styled text are not pairs; an unnamed picture (a floater, a particle) is an effect
    // passing over, not the layout.
    // A painted text counts as a text of its node's element: a named picture of another
    // element of the panel drawn over part of it is a problem, while the node's own parts
    // (a button's highlight or icon) are fine; a frame's children are elements of their own.
    // A panel that fills the window lets the screen under it show through: a button of it
    // over part of a text drawn before it, of another panel, is a problem too, unless it
    // stands where a dialog's box smaller than the window hides that text.
    std::vector<LayoutProblem> checkLabels(const Ovra::GameNode& root) const;
    // Pictures drawn below any of roomLayers after the first picture of hud, reaching into
    // strip (the HUD's band of the window).
    std::vector<LayoutProblem> checkHudCover(const Ovra::GameNode& root, const Ovra::GameNode& hud,
                                             const Ovra::RectF& strip,
                                             const std::vector<const Ovra::GameNode*>& roomLayers) const;

    // The named pictures of a panel other than a scene that reach past the window (a banner
    // moved off its top), and the named pictures and texts below a background that reach past
    // its picture, or onto its rim (backgroundBorder): a panel's number left behind when the
    // panel moved, a badge standing on the frame's edge. A turned picture is left
    // out: the corners of its bounds are not drawn.
    std::vector<LayoutProblem> checkPanels(const Ovra::GameNode& root) const;

    // The HUD's own texts in its strip (named labels starting in the window's upper half;
    // unnamed floaters and particles passing over it are effects, left out): each must be at
    // least minHeight high, keep margin inside the strip's top and bottom and the window's
    // sides, and stand clear of the HUD's other named pictures (a mark, the bar, the clock);
    // a text may stand on its own ancestors' pictures (a button's plate). A floating text of the
    // HUD (an unnamed label below it: "Target reached!" from its mark) that has grown to its full
    // size lingers there, so it too must stand clear of the HUD's named pictures, its own mark
    // included; while it pops in or out it is an effect passing over. The
    // HUD's named pictures, unless turned, must stay inside the window.
    std::vector<LayoutProblem> checkHudTexts(const Ovra::GameNode& hud, const Ovra::RectF& strip, float minHeight,
                                             float margin) const;

    // Shown hint boxes (hintSubject) at their full alpha (one fading in or out is passing, and
    // the room runs under one fading out) that cover more than kHintCoverShare of their subject's
    // picture, of the picture of a thing their text names (hintNamed), of one of the
    // subject's neighbours (hintNeighbours) or of another machine of the room (hintMachines):
    // the player reads of a machine, a table or a guest the box hides, or looks for a machine
    // it does not speak of. The subject and the named things come first: a box may cover a
    // neighbour or another machine only where no place by its subject covers nothing.
    std::vector<LayoutProblem> checkHintCover(const Ovra::GameNode& root) const;
    static constexpr float kHintCoverShare = 0.1f;
    // A box's corner this near its subject's picture is still by it: the places the cover
    // check tries before it lets a box cover a neighbour or another machine.
    static constexpr float kHintFreeReach = 20.0f;
    // Shown hint boxes reaching into strip (the HUD's band of the window) by more than the
    // tolerance: the score, the marks and the clock are what the player plays for.
    std::vector<LayoutProblem> checkHintOverHud(const Ovra::GameNode& root, const Ovra::RectF& strip) const;
    // Shown hint boxes at their full alpha (one fading in or out is passing) that do not stand
    // by what they explain: a tail (hintTail) whose subject is out of sight (gone, hidden,
    // transparent, without a picture), so that it points at nothing; a tail whose tip stands
    // more than kHintReach from the subject's picture and the balloons over it
    // (hintSubjectBalloons); a tail whose tip stands nearer a balloon among the subject's
    // neighbours (one balloonOwner knows), a thing the text names or another machine of the
    // room than the subject and its balloons, so that it points at that (into a guest's order
    // over the oven it explains); a box (with a tail or not) standing more than kHintReach from
    // them. The player looks where the tail points.
    std::vector<LayoutProblem> checkHintAim(const Ovra::GameNode& root) const;
    static constexpr float kHintReach = 24.0f;

    // Balloons (balloonOwner) grown to their full size and shown: two of one owner at once (a
    // thought drawn over the order it came before), and a frame (isBalloonFrame) with no picture
    // shown below it (a frame left behind by its icons). A balloon popping in or out, smaller
    // than its full size, is an effect passing, unless it has stood so for longer than
    // kBalloonPassingMs (balloonSmallMs): a pop stopped halfway leaves it in sight at any size.
    std::vector<LayoutProblem> checkBalloons(const Ovra::GameNode& root) const;
    static constexpr float kBalloonPassingMs = 1000.0f;

    // The rectangle the node's own picture covers in window units (empty for a node without
    // one), and the band of the window the visible pictures below hud cover from its top
    // down to the lowest part that starts in its upper half (a floating text left out).
    static Ovra::RectF pictureRect(const Ovra::GameNode& node);
    Ovra::RectF hudStrip(const Ovra::GameNode& hud) const;

    // "x,y wxh" of a rectangle, rounded.
    static std::string describe(const Ovra::RectF& rect);

private:
    // Labels of the list under a named picture of their panel drawn after them.
    std::vector<LayoutProblem> coveredLabels(const Ovra::GameNode& root,
                                             const std::vector<LabelInk>& labels) const;

    Ovra::RectF m_window;
};

} // namespace Cuv
