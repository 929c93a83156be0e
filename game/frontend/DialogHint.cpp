// DialogHint: set-up, text and placement, the pause it holds, its input rules and closing.
#include "frontend/DialogHint.h"

#include "actors/CuvCharacter.h"
#include "app/Application.h"
#include "core/CornerRect.h"
#include "core/Matrix3x3.h"
#include "input/InputMessages.h"
#include "kitchen/IngredientButton.h"
#include "level/Event.h"
#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "objects/HintManager.h"
#include "player/Player.h"
#include "scene/AbstractPainter.h"
#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "sprites/PlaySound.h"
#include "window/GameWindow.h"
#include "world/Level.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace Cuv {

using Ovra::utf8string;

namespace {

// How far a corner's dialog may reach past the screen edge.
constexpr double kOverhang = 90.0;
// Where a hovered level object is sure to lose its hover.
constexpr float kNowhere = 99999.0f;

struct Corner
{
    bool top;
    bool left;
    int slot;
    const char* image;
};

const Corner kCorners[] = {
    {true, true, 0, "BORDER_HINT_TOP_LEFT_ARROW"},
    {true, false, 2, "BORDER_HINT_TOP_RIGHT_ARROW"},
    {false, true, 6, "BORDER_HINT_BOT_LEFT_ARROW"},
    {false, false, 8, "BORDER_HINT_BOT_RIGHT_ARROW"},
};

Ovra::Scene* currentSceneOf(const Ovra::Dialog& dialog)
{
    Ovra::SceneManager* manager = dialog.getSceneManager();
    if (!manager)
        manager = Ovra::SceneManager::active();
    return manager ? manager->getCurrentScene() : nullptr;
}

void playCloseSound()
{
    playSound("SOUND_HINT_CLOSE:sound", 1.0f, 0.0f, 1.0f);
}

// Calls table:onHintClosed(args...) when the table has such a function.
template <typename... A> void tellHintClosed(const Ovra::LuaVar& table, const A&... args)
{
    if (!table.isTable())
        return;
    Ovra::LuaTableRef entry = table["onHintClosed"];
    if (entry.toLuaVar().isFunction())
        entry.callMethod(args...);
}

} // namespace

DialogHint::DialogHint(Ovra::SceneManager* sceneManager)
    : CuvDialog(sceneManager), m_flags(HintManager::DefaultFlags), m_closeCursor(1, this)
{
    setLuaClass("DialogHint");
}

DialogHint::~DialogHint()
{
    m_closeCursor.popIfPushed(Ovra::hostWindow());
}

void DialogHint::setup(const Ovra::LuaVar& desc)
{
    CuvDialog::setup(desc);
    m_textLabel = Ovra::SmartPtr<Ovra::Label>(dynamic_cast<Ovra::Label*>(findChild("TIP_TEXT", true)));
    m_headerLabel = Ovra::SmartPtr<Ovra::Label>(dynamic_cast<Ovra::Label*>(findChild("TIP_HEADER", true)));
    m_okButton = Ovra::SmartPtr<Ovra::Button>(dynamic_cast<Ovra::Button*>(findChild("BUTTON_OK", true)));
    if (m_okButton)
        bindButtonHandler(this, "BUTTON_OK", &DialogHint::close);
    playShowHideSound = false;
    doDarkenBackground = false;
}

void DialogHint::setHintText(const utf8string& text)
{
    if (!m_textLabel)
        return;
    m_textLabel->setText(text);
    const float gap = m_okButton ? getHeight() - m_okButton->getY() : 0.0f;
    setHeight(getHeight() + m_textLabel->getHeight() * m_textLabel->getScaleY());
    if (m_okButton)
        m_okButton->setY(getHeight() - gap);
}

void DialogHint::setButtonShown(bool show)
{
    if (!m_okButton || m_okButton->isVisible() == show)
        return;
    m_okButton->setVisible(show);
    const float change = m_okButton->getHeight();
    setHeight(getHeight() + (show ? change : -change));
}

namespace {

// A box may hide at most this share of a picture it leaves in sight, as the layout check has it.
constexpr double kHintHiddenShare = 0.1;
// The tail's tip stands on the picture of what the box is placed by or at most this far
// outside it: it points at that whichever corner it hangs from.
constexpr double kTailReach = 8.0;
// Where every place that near hides something the box leaves in sight (a tip on a bowl of the
// kitchen, whose neighbours stand taller than it), the tip may stand this far from what the box
// is placed by at a place that hides less: still plainly by it.
constexpr double kTailFarReach = 20.0;
// A box placed stays while its tail's tip is this near what it is placed by.
constexpr double kTailKeptReach = 2.0 * kTailReach;
// The places along what the box is placed by that the tail's tip may move to are this far apart.
constexpr double kTailStep = 8.0;

struct HintRect
{
    double x, y, w, h;
};

// The rectangle with a margin of `by` all round.
HintRect grown(const HintRect& r, double by)
{
    return HintRect{r.x - by, r.y - by, r.w + 2.0 * by, r.h + 2.0 * by};
}

bool holds(const HintRect& r, double x, double y)
{
    return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

// Whether the node and every node above it are shown.
bool shown(const Ovra::GameNode& node)
{
    if (node.isObsolete())
        return false;
    for (const Ovra::GameNode* up = &node; up; up = up->getParent())
        if (!up->isVisible())
            return false;
    return true;
}

// The rectangle a node's picture covers on the window, empty without a sized picture.
std::optional<HintRect> pictureOnWindow(const Ovra::GameNode& node)
{
    if (!shown(node))
        return std::nullopt;
    Ovra::Matrix3x3 parentToWindow;
    if (node.getParent())
        node.getParent()->getLocalToAncestorMatrix(parentToWindow, nullptr, true);
    const Ovra::CornerRect bounds = node.getTransformedBounds(parentToWindow);
    if (bounds.isEmpty())
        return std::nullopt;
    return HintRect{bounds.minX, bounds.minY, bounds.maxX - bounds.minX, bounds.maxY - bounds.minY};
}

// What a box placed by a thing of the room (the guest a tip speaks of, else the tip's subject)
// must leave in sight, each with its weight: that thing and the other things the hint's text
// names (the level script's "thingsNamedByHint" lists them: the machines a recipe goes
// through), then the people of the room and the balloons over them (the guest a tip speaks of,
// the hero at work beside the thing) and the room's other machines (the player works at them
// too). A box placed by nothing in particular hangs where it was asked to. The picture of what
// the box is placed by and the balloon over it are what its tail points at; the tail's tip
// stands no nearer anything else.
struct KeptPicture
{
    HintRect rect;
    double weight;
    bool ofPlacedBy = false;
};
constexpr double kPlacedByWeight = 1000.0;
constexpr double kNamedWeight = 100.0;
constexpr double kPersonWeight = 1.0;
constexpr double kMachineWeight = 1.0;
// A tail's tip points at what the box is placed by when it stands nearer that than anything
// else by this much.
constexpr double kNearerBy = 1.5;

std::vector<KeptPicture> keptInSight(const Ovra::Sprite* placedBy, const utf8string& hintId)
{
    std::vector<KeptPicture> kept;
    if (!placedBy)
        return kept;
    kept.push_back({pictureOnWindow(*placedBy).value_or(HintRect{0.0, 0.0, 0.0, 0.0}), kPlacedByWeight, true});
    Level* level = currentLevel.get();
    if (!level)
        return kept;
    // Each thing once, by the first weight it is listed with.
    std::vector<const Ovra::GameNode*> listed = {placedBy};
    const auto* placedByExt = dynamic_cast<const SpriteExt*>(placedBy);
    const SpriteExt* ownBalloon = placedByExt ? placedByExt->getOverhead().get() : nullptr;
    auto keep = [&kept, &listed](const Ovra::GameNode& thing, double weight, bool ofPlacedBy) {
        if (std::find(listed.begin(), listed.end(), &thing) != listed.end())
            return;
        listed.push_back(&thing);
        if (const std::optional<HintRect> picture = pictureOnWindow(thing))
            kept.push_back({*picture, weight, ofPlacedBy});
    };
    const Ovra::LuaTableRef named(level->getLuaObject(), "thingsNamedByHint");
    if (named.isCallable()) {
        const Ovra::LuaVar things = named.callMethod(hintId);
        for (int i = 1; things.isTable() && i <= things.length(); ++i)
            if (const auto* thing = dynamic_cast<const Ovra::GameNode*>(things.getAt(i).toCppObject()))
                // Her order over the guest the box is placed by is her own: the tail may point at it.
                keep(*thing, kNamedWeight, thing == ownBalloon);
    }
    Ovra::GameNode* room = level->getGameLayer().get();
    if (!room)
        return kept;
    Ovra::OvVector<SpriteExt*> sprites;
    Level::collectOfClass(room, sprites);
    for (SpriteExt* sprite : sprites) {
        if (dynamic_cast<CuvCharacter*>(sprite))
            keep(*sprite, kPersonWeight, false);
        else if (dynamic_cast<IngredientButton*>(sprite))
            keep(*sprite, kMachineWeight, false);
        if (const Ovra::SmartPtr<SpriteExt>& overhead = sprite->getOverhead())
            keep(*overhead, kPersonWeight, sprite == placedBy);
    }
    return kept;
}

// How far a point stands from a rectangle (0 on it).
double gapFrom(double x, double y, const HintRect& r)
{
    return std::hypot(std::max({0.0, r.x - x, x - (r.x + r.w)}), std::max({0.0, r.y - y, y - (r.y + r.h)}));
}

// How much a box at that place hides, by the weights of what it hides; given where its tail's
// tip stands, also what that tip stands on or about as near to as to the pictures of what the
// box is placed by (along): the tail would point at that as much as at them.
double hiddenBy(const HintRect& box, const std::vector<KeptPicture>& kept,
                const std::optional<std::pair<double, double>>& tip = std::nullopt,
                const std::vector<HintRect>& along = {})
{
    double toPlacedBy = 0.0;
    for (std::size_t i = 0; tip && i < along.size(); ++i) {
        const double gap = gapFrom(tip->first, tip->second, along[i]);
        toPlacedBy = i == 0 ? gap : std::min(toPlacedBy, gap);
    }
    double hidden = 0.0;
    for (const KeptPicture& each : kept) {
        const HintRect& r = each.rect;
        if (r.w * r.h <= 0.0)
            continue;
        if (tip && !each.ofPlacedBy) {
            const double gap = gapFrom(tip->first, tip->second, r);
            if (gap < toPlacedBy + kNearerBy) {
                hidden += each.weight;
                continue;
            }
        }
        const double w = std::min(box.x + box.w, r.x + r.w) - std::max(box.x, r.x);
        const double h = std::min(box.y + box.h, r.y + r.h) - std::max(box.y, r.y);
        if (w <= 0.0 || h <= 0.0 || w * h <= kHintHiddenShare * r.w * r.h)
            continue;
        hidden += each.weight;
    }
    return hidden;
}

// The bottom of the level's HUD strip on the window: of its pictures that start in the window's
// upper half (the score, its marks, the clock, the menu button; the tray at the bottom is left
// out), and at least the strip the room's balloons keep below. 0 without a level or a shown HUD.
double hudBottom(double unitH)
{
    Level* level = currentLevel.get();
    Ovra::GameNode* hud = level ? level->getHud() : nullptr;
    if (!hud || !shown(*hud))
        return 0.0;
    double bottom = level->getBalloonTopLimit();
    std::vector<const Ovra::GameNode*> open = {hud};
    while (!open.empty()) {
        const Ovra::GameNode* node = open.back();
        open.pop_back();
        if (!node->isVisible() || node->isObsolete())
            continue;
        // A floating text (an unnamed label: "Target reached!") passes through; the strip is
        // the HUD's layout.
        if (dynamic_cast<const Ovra::Label*>(node) && node->getName().empty())
            continue;
        if (const std::optional<HintRect> picture = pictureOnWindow(*node);
            picture && picture->y < unitH * 0.5)
            bottom = std::max(bottom, picture->y + picture->h);
        for (const Ovra::GameNode* child = node->getFirstChild(); child; child = child->getSibling())
            open.push_back(child);
    }
    return bottom;
}

} // namespace

void DialogHint::placeAt(float x, float y, int tip)
{
    m_placement = Placement{x, y, tip};
    place(*m_placement);
}

void DialogHint::showTailAt(int slot)
{
    const std::shared_ptr<Ovra::AbstractPainter>& painter = getPainter();
    if (!painter)
        return;
    Ovra::OvVector<utf8string>& names = painter->getImageNames();
    if (!m_frameImagesKept) {
        m_frameImages = names;
        m_frameImagesKept = true;
    }
    bool changed = false;
    for (const Corner& corner : kCorners) {
        const utf8string wanted = corner.slot == slot                  ? utf8string(corner.image)
                                  : corner.slot < m_frameImages.size() ? m_frameImages[corner.slot]
                                                                       : utf8string();
        if (corner.slot >= names.size()) {
            if (wanted.empty())
                continue;
            names.resize(corner.slot + 1);
        }
        if (names[corner.slot] != wanted) {
            names[corner.slot] = wanted;
            changed = true;
        }
    }
    if (changed) {
        painter->setImagesLoaded(false);
        painter->setNeedsRepaint(true);
    }
}

void DialogHint::place(const Placement& placement, bool keepIfAsGood)
{
    const float x = placement.x, y = placement.y;
    const int tip = placement.tip;
    const Ovra::GameWindow* window = Ovra::hostWindow();
    if (tip == TipNone || (tip == TipAuto && x <= 0 && y <= 0) || !window) {
        showTailAt(-1);
        setAutoCenter(true);
        return;
    }
    const double w = static_cast<double>(getWidth()) * getScaleX();
    const double h = static_cast<double>(getHeight()) * getScaleY();
    const Ovra::Scene* scene = currentSceneOf(*this);
    const double sceneX = scene ? scene->screenX() : 0.0;
    const double sceneY = scene ? scene->screenY() : 0.0;
    const double px = x + sceneX;
    const double py = y + sceneY;
    const double unitW = window->getUnitWidth();
    const double unitH = window->getUnitHeight();

    bool top = py < unitH * 0.5;
    bool left = px < unitW * 0.5;
    switch (tip) {
    case TipTopLeft: top = true, left = true; break;
    case TipTopRight: top = true, left = false; break;
    case TipBottomLeft: top = false, left = true; break;
    case TipBottomRight: top = false, left = false; break;
    case TipTop: top = true; break;
    case TipBottom: top = false; break;
    case TipLeft: left = true; break;
    case TipRight: left = false; break;
    default: break;
    }
    // The corners the box may hang from: the one the tip asks for first, then, for a tip that
    // leaves the side to the box, the others.
    std::vector<const Corner*> corners = {&kCorners[(top ? 0 : 2) + (left ? 0 : 1)]};
    for (const Corner& corner : kCorners) {
        const bool sideFree = tip == TipAuto || ((tip == TipTop || tip == TipBottom) && corner.top == top) ||
                              ((tip == TipLeft || tip == TipRight) && corner.left == left);
        if (sideFree && &corner != corners.front())
            corners.push_back(&corner);
    }
    // A place inside the window and below the HUD's strip: the box's frame is seen whole, and
    // the score, its marks and the clock stay in sight.
    const double belowHud = hudBottom(unitH);
    auto fits = [&](double boxLeft, double boxTop) {
        return boxLeft >= 0.0 && boxLeft + w <= unitW && boxTop >= belowHud && boxTop + h <= unitH;
    };
    const Ovra::Sprite* placedBy = getPlacedBy();
    const std::vector<KeptPicture> kept = keptInSight(placedBy, m_hintId);
    // Where the tail's tip may stand. The tail points at what the box is placed by: at the
    // point asked for when that is on it or by it, else at the nearest place that is; where the
    // box hangs there over what it leaves in sight (a machine the tip names, the hero at work)
    // or over the HUD, at another place along it, the nearest first. With nothing to be placed
    // by in sight, at the point asked for.
    struct Tip
    {
        double x, y;
    };
    // What the box is placed by is its picture and the balloon over it (a guest's order, a
    // dirty table's sign), when shown.
    std::vector<HintRect> along;
    if (placedBy) {
        if (const std::optional<HintRect> picture = pictureOnWindow(*placedBy))
            along.push_back(*picture);
        if (const auto* ext = dynamic_cast<const SpriteExt*>(placedBy); ext && !along.empty())
            if (const Ovra::SmartPtr<SpriteExt>& overhead = ext->getOverhead())
                if (const std::optional<HintRect> picture = pictureOnWindow(*overhead))
                    along.push_back(*picture);
    }
    Tip aim{px, py};
    double aimGap = 0.0;
    for (size_t i = 0; i < along.size(); ++i) {
        const HintRect r = grown(along[i], kTailReach);
        const Tip nearest{std::clamp(px, r.x, r.x + r.w), std::clamp(py, r.y, r.y + r.h)};
        const double gap = std::hypot(nearest.x - px, nearest.y - py);
        if (i == 0 || gap < aimGap) {
            aim = nearest;
            aimGap = gap;
        }
    }
    // In steps of kTailStep from the aim, and at both edges.
    auto stepsFrom = [](double at, double from, double to) {
        std::vector<double> steps = {from, to};
        for (double step = at - std::floor((at - from) / kTailStep) * kTailStep; step <= to;
             step += kTailStep)
            if (step >= from)
                steps.push_back(step);
        return steps;
    };
    // The places on what the box is placed by or at most `by` outside it.
    auto tipsWithin = [&](double by) {
        std::vector<Tip> tips = {aim};
        for (const HintRect& each : along) {
            const HintRect r = grown(each, by);
            for (const double atY : stepsFrom(aim.y, r.y, r.y + r.h))
                for (const double atX : stepsFrom(aim.x, r.x, r.x + r.w))
                    tips.push_back({atX, atY});
        }
        return tips;
    };
    // The box hangs from the tip by the first corner that fits and hides least there, the
    // tip nearest the point asked for first: a box that slides away from what it is placed by,
    // however clear the place it finds, points at what the player should not look at. What a
    // tip stands about as near to as to that counts as hidden: the tail would point at it.
    struct Choice
    {
        const Corner* corner = nullptr;
        double left = 0.0, top = 0.0, hidden = 0.0, move = 0.0;
    };
    auto best = [&](const std::vector<Tip>& tips) {
        Choice choice;
        for (const Tip& at : tips) {
            const double move = std::hypot(at.x - aim.x, at.y - aim.y);
            for (const Corner* corner : corners) {
                const double atLeft = corner->left ? at.x : at.x - w;
                const double atTop = corner->top ? at.y : at.y - h;
                if (!fits(atLeft, atTop))
                    continue;
                const double hidden =
                    hiddenBy(HintRect{atLeft, atTop, w, h}, kept, std::make_pair(at.x, at.y), along);
                if (!choice.corner || hidden < choice.hidden || (hidden == choice.hidden && move < choice.move))
                    choice = {corner, atLeft, atTop, hidden, move};
            }
        }
        return choice;
    };
    Choice choice = best(tipsWithin(kTailReach));
    // Hiding something wherever the tail is that near, the box may stand a little further off
    // where it hides less.
    if (!along.empty() && (!choice.corner || choice.hidden > 0.0))
        if (const Choice further = best(tipsWithin(kTailFarReach));
            further.corner && (!choice.corner || further.hidden < choice.hidden))
            choice = further;
    const Corner* chosen = choice.corner;
    double chosenLeft = choice.left, chosenTop = choice.top;
    const double chosenHidden = choice.hidden;
    // Placed anew as the room settles, the box stays where it stands while that is as good a
    // place as any: its tail still on what it is placed by, hiding no more than the best place
    // would.
    if (keepIfAsGood && chosen) {
        const std::optional<Ovra::PointF> tail = getTailCorner();
        const double nowLeft = getX() + sceneX, nowTop = getY() + sceneY;
        const double tailX = tail ? nowLeft + tail->x * w : 0.0, tailY = tail ? nowTop + tail->y * h : 0.0;
        if (tail && !isAutoCenter() && fits(nowLeft, nowTop) &&
            hiddenBy(HintRect{nowLeft, nowTop, w, h}, kept, std::make_pair(tailX, tailY), along) <= chosenHidden) {
            bool onPlacedBy = along.empty() && std::hypot(tailX - aim.x, tailY - aim.y) < 1.0;
            // A guest bobbing as she pops in may leave the tail a little further out.
            for (const HintRect& each : along)
                onPlacedBy = onPlacedBy || holds(grown(each, kTailKeptReach), tailX, tailY);
            if (onPlacedBy)
                return;
        }
    }
    if (!chosen) {
        // No place inside the window: the asked corner, when it reaches no further past the
        // window's edge than the frame's margin, else the middle of the screen.
        const Corner& asked = *corners.front();
        const bool fitsAcross = asked.left ? aim.x + w - kOverhang <= unitW : aim.x - w + kOverhang >= 0.0;
        const bool fitsDown = asked.top ? aim.y + h - kOverhang <= unitH : aim.y - h + kOverhang >= 0.0;
        if (!fitsAcross || !fitsDown) {
            showTailAt(-1);
            setAutoCenter(true);
            return;
        }
        chosen = &asked;
        chosenLeft = asked.left ? aim.x : aim.x - w;
        chosenTop = asked.top ? aim.y : aim.y - h;
    }
    showTailAt(chosen->slot);
    setAutoCenter(false);
    setLocation(static_cast<float>(chosenLeft - sceneX), static_cast<float>(chosenTop - sceneY));
}

std::optional<Ovra::PointF> DialogHint::getTailCorner() const
{
    const std::shared_ptr<Ovra::AbstractPainter>& painter = getPainter();
    if (!painter)
        return std::nullopt;
    const Ovra::OvVector<utf8string>& names = painter->getImageNames();
    for (const Corner& corner : kCorners)
        if (corner.slot < names.size() && names[corner.slot] == corner.image)
            return Ovra::PointF{corner.left ? 0.0f : 1.0f, corner.top ? 0.0f : 1.0f};
    return std::nullopt;
}

void DialogHint::build()
{
    CuvDialog::build();
    setButtonShown(has(HintManager::ShowButton));
    m_settling = true;
    m_closedTold = false;
    if (Player* player = Player::getCurrent())
        player->setNeverShowHint(m_hintId);
    if (currentLevel) {
        // A show that finds its own pause still held (shown again before it was hidden)
        // keeps that one rather than taking a second.
        if (!m_pausedLevel.lock()) {
            currentLevel->incPaused();
            m_pausedLevel = Ovra::WeakRef<Level>(currentLevel.get());
        }
    }
    startShowFade();
}

void DialogHint::recordAndSave() const
{
    if (Player* player = Player::getCurrent())
        player->setNeverShowHint(m_hintId);
    Player::savePlayersFile();
}

void DialogHint::onShowFadeFinished()
{
    // Placed once more as the room stands now, then left where the player reads it.
    if (m_settling && m_placement)
        place(*m_placement, true);
    m_settling = false;
    CuvDialog::onShowFadeFinished();
}

void DialogHint::close()
{
    m_settling = false;
    recordAndSave();
    if (!currentLevel)
        playCloseSound();
    CuvDialog::close();
    // The room runs again as the box begins to fade: a tip says "click the oven at once", and
    // the click that closed it on its subject (or one made as it fades) is the room's. The
    // level hears of the close with it: its coach counts the pause before the next tip from
    // the moment the room runs again, not from the end of the fade.
    tellClosed();
    releasePause();
}

void DialogHint::tellClosed()
{
    if (m_closedTold || !currentLevel)
        return;
    m_closedTold = true;
    const Ovra::SmartPtr<Ovra::Sprite> subject = m_subject.lock();
    const Ovra::LuaVar subjectTable = subject ? subject->getLuaObject() : Ovra::LuaVar();
    tellHintClosed(currentLevel->getLuaObject(), m_hintId, subjectTable);
    if (const std::shared_ptr<Event>& event = currentLevel->getCurrentEvent())
        tellHintClosed(event->getLuaObject(), m_hintId);
}

void DialogHint::releasePause()
{
    // Only the pause this show took: a second release must not free the level under the next
    // hint or menu.
    if (const Ovra::SmartPtr<Level> paused = m_pausedLevel.lock()) {
        m_pausedLevel = Ovra::WeakRef<Level>();
        paused->decPaused();
    }
}

void DialogHint::closeNow()
{
    recordAndSave();
    removeOnce();
}

void DialogHint::afterHide()
{
    CuvDialog::afterHide();
    if (!currentLevel)
        return;
    tellClosed();
    playCloseSound();
    releasePause();
}

Ovra::Sprite* DialogHint::getPlacedBy() const
{
    if (Ovra::Sprite* placedBy = m_placedBy.lock().get())
        return placedBy;
    return getSubject();
}

bool DialogHint::isInside(float x, float y) const
{
    if (has(HintManager::SelfCountsForIsInside) && Ovra::Sprite::isInside(x, y))
        return true;
    if (has(HintManager::SubjectCountsForIsInside))
        if (const Ovra::SmartPtr<Ovra::Sprite> subject = m_subject.lock())
            return subject->isInside(x, y);
    return false;
}

bool DialogHint::hitsCloseArea(float x, float y) const
{
    if (has(HintManager::CloseOnClickAnywhere))
        return true;
    if (has(HintManager::CloseOnClickInside) && isInside(x, y))
        return true;
    if (has(HintManager::CloseOnClickSubject))
        if (const Ovra::SmartPtr<Ovra::Sprite> subject = m_subject.lock())
            return subject->isInside(x, y);
    return false;
}

bool DialogHint::blocksInput(const Ovra::MouseMessageData* data)
{
    if (!has(HintManager::BlockInputToLevel))
        return false;
    if (!has(HintManager::UnblockInputToSubject))
        return true;
    const Ovra::SmartPtr<Ovra::Sprite> subject = m_subject.lock();
    if (!subject)
        return true;
    // The subject keeps its hover while the hint lies over the level.
    if (Ovra::iInputListener* listener = subject->getInputListener())
        listener->onMouseMoved(data);
    return !subject->isInside(data->x, data->y);
}

void DialogHint::updateCloseCursor(bool wanted)
{
    if (wanted)
        m_closeCursor.pushIfNotPushed(Ovra::hostWindow());
    else
        m_closeCursor.popIfPushed(Ovra::hostWindow());
}

bool DialogHint::onMouseMoved(const Ovra::MouseMessageData* data)
{
    const bool blocked = blocksInput(data);
    updateCloseCursor(hitsCloseArea(data->x, data->y));
    if (blocked && currentLevel)
        if (Ovra::iInputListener* level = currentLevel->getInputListener()) {
            const Ovra::MouseMessageData away(kNowhere, kNowhere, data->buttons, false);
            level->onMouseMoved(&away);
        }
    return blocked;
}

bool DialogHint::onMouseLeftDown(const Ovra::MouseMessageData* data)
{
    m_pressSeen = true;
    const bool blocked = blocksInput(data);
    updateCloseCursor(hitsCloseArea(data->x, data->y));
    return blocked;
}

bool DialogHint::onMouseLeftUp(const Ovra::MouseMessageData* data)
{
    const bool blocked = blocksInput(data);
    // Only a click made on the box closes it: the release of a press made before the box took
    // input (as it opened, while it faded in) was aimed at the room, not at the box.
    const bool closeHit = m_pressSeen && hitsCloseArea(data->x, data->y);
    m_pressSeen = false;
    // Kept alive through the close, which may drop the scene's reference.
    const Ovra::SmartPtr<DialogHint> self(this);
    onClickReleased(blocked, closeHit);
    updateCloseCursor(false);
    return blocked;
}

void DialogHint::onClickReleased(bool /*consumed*/, bool closeHit)
{
    if (closeHit)
        close();
}

void DialogHint::tick(int elapsedMs)
{
    CuvDialog::tick(elapsedMs);
    // While it fades in, the room it was placed in settles (guests getting up on the frame the
    // hint opened, balloons popping in, a product landing on the tray): the box places itself
    // anew, its tail on what it is placed by as that now stands.
    if (m_settling && m_placement)
        place(*m_placement, true);
    if (const Ovra::GameWindow* window = Ovra::hostWindow()) {
        const Ovra::PointF at = window->getCursorPosition();
        updateCloseCursor(hitsCloseArea(at.x, at.y));
    }
}

void DialogHint::resetInputState()
{
    m_pressSeen = false;
    updateCloseCursor(false);
    CuvDialog::resetInputState();
}

void DialogHint::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("CuvDialog", state))
        CuvDialog::registerLuaClass(state);
    Ovra::createLuaClass("DialogHint", state, "CuvDialog");
}

} // namespace Cuv
