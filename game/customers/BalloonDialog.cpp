// BalloonDialog: description, text, showing and hiding, layout, fitting and placement.
#include "customers/BalloonDialog.h"

#include "app/Application.h"
#include "app/DataManager.h"
#include "core/DebugLog.h"
#include "core/MessageBoxCodes.h"
#include "lua/LuaCall.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ScriptModifiers.h"
#include "platform/SystemServices.h"
#include "player/Player.h"
#include "scene/SceneHost.h"
#include "sprites/Effects.h"
#include "widgets/Label.h"
#include "window/GameWindow.h"
#include "world/Level.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// Builds a speech balloon from a Lua description, sizes its painted frame around a text label and
// optional contents, and keeps the tip on a target point. layout computes the frame and tip point,
// fit repeats it to find a suitable width, and setPosition sets the target and then runs fit.
// Showing and hiding share one animation pointer and reach their end steps through the balloon's
// Lua table, so scripts can replace them. onShow runs layout before fit, because placement needs
// the tip point that layout obtains.
const char* const kTipSideNames[] = {"center", "left", "right", nullptr};
// setup stores a name's position in these lists directly as the tip side or type, so their order
// has to match the constants those fields use.
const char* const kTipTypeNames[] = {"none", "point", "mediumPoint", "longPoint", "bubble", "custom", nullptr};

// Keys the balloon reads itself. They stay out of the generic copy into its table: a false
// "doPopIn" must not reach the property, a callback given as text must not shadow the class
// method, and the text is applied once, last.
const char* const kOwnKeys[] = {"doPopIn", "textId",  "onShow", "onShowEnd",
                                "onHide",  "onHideEnd", "content"};

// The widest the scaled text may grow while the balloon widens.
constexpr float kMaxTextWidth = 900.0f;

Ovra::DataManager* dataManager()
{
    return Ovra::theApplication ? Ovra::theApplication->getDataManager().get() : nullptr;
}

// The scripts' extra text scale; a missing or non-positive value counts as 1 (0 would shrink
// every balloon text to nothing).
float additionalTextScale(Ovra::LuaState* state)
{
    if (!state)
        return 1.0f;
    const LuaVar value = state->getGlobal("additionalMessageBalloonScale").toLuaVar();
    const float scale = value.isNumber() ? static_cast<float>(value.toNumber()) : 0.0f;
    // The comparison also turns NaN, and the 0 used for a non-number, into 1.
    return scale > 0.0f ? scale : 1.0f;
}

// The highest a balloon's top may stand: right under the level's limit (its HUD strip, its
// story bar); without one, up to 8 units past the screen's top edge, where only the frame's
// margin is lost.
float balloonMinTop()
{
    const float limit = currentLevel ? currentLevel->getBalloonTopLimit() : 0.0f;
    return limit > 0.0f ? limit : -8.0f;
}

float visibleWidth()
{
    const Ovra::GameWindow* window = Ovra::hostWindow();
    // Without a window the width is infinite, so neither the cap in layout nor the right edge
    // check in setPosition takes effect.
    return window ? window->getUnitWidth() : std::numeric_limits<float>::infinity();
}

} // namespace

BalloonDialog::BalloonDialog() : m_contents(new Ovra::GameNode())
{
    setLuaClass("BalloonDialog");
    m_contents->setName("Balloon dialog: Icons node");
    adoptChild(m_contents.get());
}

BalloonDialog::~BalloonDialog()
{
    cancelShowHideAnimation();
}

// ----- Description and text ------------------------------------------------------------------

void BalloonDialog::setup(const LuaVar& desc)
{
    {
        // The guard lives only for this block: the base class must not handle the keys in
        // kOwnKeys, which are read one by one below.
        const OwnSetupKeys own(*this, kOwnKeys);
        SpriteExt::setup(desc);
    }
    // The qualified call is needed: readInputSetup is overridden to call setup, so a virtual call
    // would recurse without end.
    iInputListener::readInputSetup(desc);
    if (!desc.isTable())
        return;
    LuaVar table = getLuaObject();

    for (const char* key : {"onShow", "onShowEnd", "onHide", "onHideEnd"})
        Ovra::copyLuaCallback(key, table, desc);
    if (desc["doPopIn"].toBool())
        m_doPopIn = true;
    const int side = desc.readEnumIndex("tipSide", kTipSideNames);
    if (side >= 0)
        m_tipSide = side;
    const int type = desc.readEnumIndex("tipType", kTipTypeNames);
    if (type >= 0)
        m_tipType = type;
    desc.readString("customTip", m_customTip);

    const LuaVar content = desc["content"];
    if (content.toBool()) {
        // The old contents are given up before new ones are created. If the factory is missing or
        // yields nothing, the balloon goes on without contents, so other methods test m_contents
        // for null.
        if (m_contents)
            m_contents->setObsolete(true);
        m_contents = nullptr;
        Ovra::ObjectFactory* factory = Ovra::hostObjectFactory();
        if (factory)
            m_contents = factory->createAs<Ovra::GameNode>(content);
        if (m_contents)
            adoptChild(m_contents.get());
    }

    // Read last, since setTextId looks for the label among the descendants, which may include the
    // contents just adopted.
    utf8string textId;
    if (desc.readString("textId", textId))
        setTextId(textId);
}

void BalloonDialog::setTextId(const utf8string& id)
{
    if (id.empty())
        return;
    Ovra::DataManager* data = dataManager();
    utf8string chosen = id;
    // With id "greet" and selection "tea", "greet_tea" is used if that text exists; otherwise
    // "greet" stays chosen. A missing player or an empty selection also keeps the plain id.
    const LuaVar choice = LuaTableRef(getLuaObject(), "choiceId").toLuaVar();
    if (choice.isString() && data) {
        if (Player* player = Player::getCurrent()) {
            const utf8string selection = player->getUpgradeSelection(choice.toString());
            if (!selection.empty() && data->hasText(id + "_" + selection))
                chosen = id + "_" + selection;
        }
    }
    utf8string text;
    if (data && data->lookupText(chosen, text)) {
        if (Ovra::Label* label = getMessageLabel())
            label->setText(text);
        return;
    }
    Ovra::showMessageBox("This text id: \"" + chosen + "\" is not a valid message.", utf8string(),
                         Ovra::MessageBoxOk);
}

Ovra::Label* BalloonDialog::getMessageLabel() const
{
    return dynamic_cast<Ovra::Label*>(findChild("message", true));
}

Ovra::Label* BalloonDialog::labelOrLog()
{
    Ovra::Label* label = getMessageLabel();
    if (!label && !m_missingLabelLogged) {
        m_missingLabelLogged = true;
        Ovra::debugLog("BalloonDialog", "balloon '" + getName() + "' has no label \"message\": sized without text");
    }
    return label;
}

// ----- Showing and hiding --------------------------------------------------------------------

void BalloonDialog::onShow()
{
    if (currentLevel && currentLevel->getBalloonLayer())
        GameNode::becomeChildOf(this, currentLevel->getBalloonLayer(), false);
    setChildrenInputActive(false);

    if (Ovra::Label* label = labelOrLog()) {
        const float s = label->getScaleX() * additionalTextScale(getLuaObject().getState());
        label->setScale(s);
        // The limit is in unscaled units: at a scale of 1.5 the text may be at most 900 / 1.5 =
        // 600 wide, which shows as 900. A narrower limit already set is kept.
        label->setMaxWidth(std::min(label->getMaxWidth(), kMaxTextWidth / s));
    }
    // Taken before layout, which places the contents at this base plus its own offset; reading it
    // afterwards would count that offset twice.
    m_contentsBaseY = m_contents ? m_contents->getY() : 0.0f;
    m_contentsCentring = 0.0f;
    layout(-1.0f, false);
    fit();

    cancelShowHideAnimation();
    std::shared_ptr<Ovra::ModifierGroup> pop = m_doPopIn ? Effects::popDialogIn(this) : nullptr;
    if (pop) {
        m_showHideAnimation = pop;
        chainTableMethod(pop, "onShowEnd");
    } else {
        // Without a pop the end step runs at once; otherwise the children would not get their
        // input back.
        callTableMethod("onShowEnd");
    }
}

void BalloonDialog::onShowEnd()
{
    setChildrenInputActive(true);
    m_showHideAnimation.reset();
}

void BalloonDialog::onHide(int delayMs)
{
    if (m_hiding)
        return;
    m_hiding = true;
    setChildrenInputActive(false);
    // A pop-in still running is cancelled first, so its onShowEnd cannot give the children input
    // again while the balloon is leaving.
    cancelShowHideAnimation();
    std::shared_ptr<Ovra::ModifierGroup> pop = m_doPopOut ? Effects::popDialogOut(this, delayMs) : nullptr;
    if (pop) {
        m_showHideAnimation = pop;
        chainTableMethod(pop, "onHideEnd");
    } else {
        callTableMethod("onHideEnd");
    }
}

void BalloonDialog::onHideEnd()
{
    const LuaVar& table = getLuaObject();
    const LuaVar owner = LuaTableRef(table, "owner").toLuaVar();
    if (owner.toBool()) {
        // The owner lets go of the dialog before it is marked obsolete; an owner without this
        // method is skipped.
        const LuaTableRef remove(owner, "removeMessageDialog");
        if (remove.toBool())
            remove.toLuaVar().call(owner, LuaTableRef(table, "dialogId").toLuaVar());
    }
    setObsolete(true);
    m_showHideAnimation.reset();
}

void BalloonDialog::cancelShowHideAnimation()
{
    if (!m_showHideAnimation)
        return;
    // A cancelled group still starts its continuations: the end call must not run.
    m_showHideAnimation->setDescendantsDone();
    Ovra::AnimTree::cancelAnimation(m_showHideAnimation);
    m_showHideAnimation.reset();
}

void BalloonDialog::chainTableMethod(const std::shared_ptr<Ovra::ModifierGroup>& group, const char* method)
{
    const LuaVar& table = getLuaObject();
    Ovra::LuaState* state = table.getState();
    if (!state)
        return;
    // Looked up when the pop ends, so a replacement stored meanwhile is the one called; a
    // balloon deleted by then is left alone.
    LuaVar function(state);
    state->runString(utf8string("return function(self) if not rawget(self, '__deleted') then self:") + method +
                         "() end end",
                     function);
    group->atEnd(std::make_shared<Ovra::ModifierLuaFunction>(table, function));
}

void BalloonDialog::callTableMethod(const char* method)
{
    LuaTableRef(getLuaObject(), method).callMethod();
}

// ----- Layout, fitting and placement ---------------------------------------------------------

void BalloonDialog::layout(float requestedWidth, bool measureOnly)
{
    Ovra::Label* label = labelOrLog();
    const float s = label ? label->getScaleY() : 1.0f;

    float contentW = 0.0f;
    float contentH = 0.0f;
    if (m_contents) {
        const Ovra::CornerRect bounds = m_contents->getSubtreeBounds(this, false);
        if (!bounds.isEmpty()) {
            contentW = bounds.maxX - bounds.minX;
            contentH = bounds.maxY - bounds.minY;
        }
    }

    // The widest of contents, request and text wins. With w = 320, a scale of 0.5 and side padding
    // of 20, the frame asks for 0.5 * 320 + 40 = 200 units, unless the window is narrower.
    float w = std::max(contentW, requestedWidth);
    if (label) {
        w = std::max(label->getWidth(), w);
        label->setMaxWidth(w);
    }
    m_minWidth = std::min(s * w + 2.0f * m_sidePadding, visibleWidth());

    // Nodes this layout does not place afresh start from where the last centring took them.
    bool labelPlaced = false;
    bool contentsPlaced = false;
    const LuaVar forced = LuaTableRef(getLuaObject(), "forcedHeight").toLuaVar();
    if (forced.isNumber()) {
        m_minHeight = static_cast<float>(forced.toNumber());
    } else {
        float y = m_topPadding;
        if (label) {
            label->setY(m_topPadding);
            labelPlaced = true;
            if (label->getHeight() > 0.0f)
                y = label->getY() + label->getHeight() * s;
        }
        if (contentH > 0.0f) {
            // Contents start 40 scaled units above the end of the text. With top padding 30, text
            // height 100, scale 1, contents base 0 and contents height 50, y goes from 130 to 90
            // and the height is 90 + 50 + 20 = 160.
            y -= 40.0f * s;
            m_contents->setY(m_contentsBaseY + y);
            contentsPlaced = true;
            m_minHeight = m_contents->getY() + contentH + 20.0f;
        } else {
            m_minHeight = y + m_bottomPadding;
        }
    }
    if (label && !labelPlaced)
        label->setY(label->getY() - m_labelCentring);
    if (m_contents && !contentsPlaced)
        m_contents->setY(m_contents->getY() - m_contentsCentring);

    // A script may force any height: sizes saturate rather than overflow.
    int frameHeight = Ovra::LuaIndexing::truncateToInt(std::ceil(m_minHeight));
    paintBalloonFrame(this, m_pieceCache, Ovra::LuaIndexing::truncateToInt(std::ceil(m_minWidth)),
                      Ovra::LuaIndexing::truncateToInt(std::ceil(m_minHeight)), m_tipType, m_tipSide,
                      measureOnly, frameHeight, &m_tipPoint, 0, utf8string());
    // The tip just painted has no shift.
    if (!measureOnly)
        m_tipShift = 0.0f;

    // If 160 was asked for and the painter reports 180, the extra 20 moves label and contents down
    // by 10 each. A lower frame gives 0, so nothing is pulled up.
    m_extraHeight = std::max(static_cast<float>(frameHeight) - m_minHeight, 0.0f);
    m_labelCentring = 0.0f;
    m_contentsCentring = 0.0f;
    if (label) {
        const float from = label->getY();
        label->setY(std::floor(from + m_extraHeight * 0.5f));
        m_labelCentring = label->getY() - from;
    }
    if (m_contents) {
        const float from = m_contents->getY();
        m_contents->setY(std::floor(from + m_extraHeight * 0.5f));
        m_contentsCentring = m_contents->getY() - from;
    }
    // The pivot has to follow each new tip point; setPosition does the same after its repaint.
    setPivotPoint(m_tipPoint.x, m_tipPoint.y);
}

void BalloonDialog::applyPosition(float dx, float dy)
{
    // With target (200, 300), anchor (0, 0) and tip (60, 120) the balloon goes to (140, 180),
    // which puts the tip on the target.
    setLocation(std::floor(m_targetPoint.x + getAnchor().x - m_tipPoint.x + dx),
                std::floor(m_targetPoint.y + getAnchor().y - m_tipPoint.y + dy));
}

float BalloonDialog::screenTop() const
{
    return std::floor(screenY() - getAnchor().y);
}

void BalloonDialog::fit()
{
    applyPosition(0.0f, 0.0f);
    // A balloon whose target is exactly (0, 0) is placed but neither widened nor moved for the top
    // limit.
    if (m_targetPoint.x == 0.0f && m_targetPoint.y == 0.0f)
        return;
    // A pop may be scaling the balloon: measure it at its full height.
    const float scaleY = getScaleY();
    // Each way out below has to put the saved scale back, or a balloon in mid-pop would stay at
    // full height.
    setScaleY(1.0f);

    Ovra::Label* label = getMessageLabel();
    const float minTop = balloonMinTop();
    float top = screenTop();
    const bool tooHigh = m_restrictScreenPosition && top < minTop;
    if (!tooHigh && m_maxLineCount < 1) {
        setScaleY(scaleY);
        return;
    }
    // Without a label there are no lines to count: only the top edge rule applies.
    if (label && ((tooHigh && label->getLineCount() > 1) || label->getLineCount() > m_maxLineCount)) {
        // Tries wider texts in steps of 10 from at least 320. With a limit of 2 lines, 3 lines at
        // 320 lead to a measured layout at 330, and so on.
        float w = std::max(320.0f, label->getWidth());
        int best = -1;
        float bestW = 0.0f;
        for (;;) {
            const float t = screenTop() - minTop;
            const int lines = label->getLineCount();
            if (!(m_restrictScreenPosition && t < 0.0f) && lines <= m_maxLineCount)
                break;
            // Widening cannot shorten a single line, so the balloon is moved instead: a top at -30
            // with a limit of -8 gives t = -22 and a shift of 22 down.
            if (lines <= 1) {
                applyPosition(0.0f, -t);
                break;
            }
            // The strict comparison keeps the narrowest width that gave the fewest lines, as the
            // fallback when the text would grow past its cap.
            if (best < 0 || lines < best) {
                best = lines;
                bestW = w;
            }
            if (label->getScaleX() * w > kMaxTextWidth) {
                // The label is narrowed first, since layout takes its current width whenever that
                // is larger than the request.
                label->setMaxWidth(bestW);
                w = bestW;
                applyPosition(0.0f, -t);
                break;
            }
            w += 10.0f;
            layout(w, true);
            applyPosition(0.0f, 0.0f);
        }
        // The passes above only measured; this one paints the frame at the chosen width and clears
        // the tip shift.
        layout(w, false);
    } else if (tooHigh) {
        // Reached without a label, or with at most one line that is within the limit, where
        // widening would gain nothing.
        applyPosition(0.0f, minTop - top);
    }
    setScaleY(scaleY);
}

void BalloonDialog::setPosition(const Ovra::PointF& offset, const Ovra::PointF& screenPoint)
{
    Ovra::PointF point = screenPoint;
    if (Ovra::GameNode* parent = getParent())
        point = parent->toNodeLocal(screenPoint.x, screenPoint.y);
    Ovra::PointF shift;
    const LuaVar& table = getLuaObject();
    if (table.isTable()) {
        const LuaVar own = LuaTableRef(table, "offset").toLuaVar();
        if (own.isTable())
            Ovra::pointFromLua(own, shift);
    }
    m_targetPoint = {std::floor(offset.x + point.x + shift.x), std::floor(offset.y + point.y + shift.y)};
    fit();

    if (!m_restrictScreenPosition)
        return;
    // Read after fit, which may have changed both the place and the width.
    const float left = screenX() - getAnchor().x;
    const float right = left + getWidth();
    const float width = visibleWidth();
    float a;
    if (left < -4.0f)
        a = -4.0f - left;
    else if (right > width + 4.0f)
        a = width + 4.0f - right;
    else
        return;
    // If left is -20, a is -4 + 20 = 16: the frame moves 16 to the right and the tip shifts by -16
    // within it, so the tip stays on the target.
    setX(getX() + a);
    // Added rather than assigned, because fit may have kept the frame with its earlier shift,
    // which the stored tip point already includes; a painted layout starts again from 0.
    m_tipShift += std::floor(-a);
    int frameHeight = 0;
    paintBalloonFrame(this, m_pieceCache, Ovra::LuaIndexing::truncateToInt(std::ceil(m_minWidth)),
                      Ovra::LuaIndexing::truncateToInt(std::ceil(m_minHeight)), m_tipType, m_tipSide, false,
                      frameHeight, &m_tipPoint, Ovra::LuaIndexing::truncateToInt(m_tipShift), utf8string());
    setPivotPoint(m_tipPoint.x, m_tipPoint.y);
}

} // namespace Cuv
