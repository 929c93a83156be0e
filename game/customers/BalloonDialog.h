// BalloonDialog: a speech or choice balloon a character or object says: a localised text in
// the descendant label "message", optional content under it, inside a painted frame whose tip
// points at the speaker. It pops in, keeps itself on screen, widens to keep to a line limit,
// pops out and then leaves its owner.
#pragma once

#include "core/Point.h"
#include "core/SmartPtr.h"
#include "input/iInputListener.h"
#include "lua/ObjectFactory.h"
#include "objects/MessageBalloon.h"
#include "sprites/BalloonFramePainter.h"
#include "sprites/SpriteExt.h"

#include <memory>

namespace Ovra {
class Label;
class ModifierGroup;
} // namespace Ovra

namespace Cuv {

class BalloonDialog : public SpriteExt,
                      public Ovra::iInputListener,
                      public MessageBalloon,
                      public BalloonCustomTip
{
public:
    using _Factory = Ovra::NodeFactory<BalloonDialog>;

    // Self and children input on, not modal; an empty content node as "contents".
    BalloonDialog();
    ~BalloonDialog() override;

    // The sprite's keys and the input keys, then "choiceId" (a table field), the four
    // callbacks (copied when callable), "doPopIn" (only a truthy value counts: a description
    // never turns the pop-in off), "tipSide" and "tipType" by name (unknown names ignored),
    // "customTip", "content" (a new contents node through the object factory) and, last,
    // "textId". Whichever base is asked to read a description, this runs.
    void setup(const Ovra::LuaVar& desc) override;
    void readInputSetup(const Ovra::LuaVar& desc) override { setup(desc); }
    // The input handler reaches the content (buttons) only through the balloon's flags.
    bool isInputListener() const override { return true; }
    // Named animations never play on a balloon: its picture is the painted frame.
    void applyAnimation(const Animation&, AnimationPartList&) override {}

    // The text of the id, or of id + "_" + the player's selection in the upgrade group named
    // by the table's "choiceId" when that text exists. An unknown id opens a message box and
    // leaves the label as it was; an empty one does nothing.
    void setTextId(const Ovra::utf8string& id);

    // Moves under the level's balloon layer, sizes the text and the frame, fits itself and
    // pops in; "onShowEnd" (through the balloon's own table) follows the pop.
    virtual void onShow();
    // Gives the content its input back.
    virtual void onShowEnd();
    // Once only: pops out after the delay, then "onHideEnd" through the balloon's table.
    virtual void onHide(int delayMs);
    // Leaves the owner's "messageDialogs" (its "removeMessageDialog" with the "dialogId") and
    // is marked obsolete.
    virtual void onHideEnd();

    // Sizes the label and the frame for a text at least requestedWidth wide (the text's own
    // width when it is wider): the frame is measured only, or painted with the tip unshifted.
    void layout(float requestedWidth, bool measureOnly);
    // Widens the balloon until the text keeps to maxLineCount lines and the top stays below
    // the level's balloon top limit (without one, no more than 8 units past the screen's top
    // edge), moving it down when it must (or the text would pass 900 units), then lays it out
    // at that width.
    void fit();
    // The target point is the offset plus the screen point, in the parent's coordinates
    // (the screen's without a parent), moved by the balloon's own Lua field "offset" and
    // floored; the balloon fits itself with its tip on it and, when restricted, keeps within
    // 4 units of the screen's sides by moving the frame and shifting the tip back.
    void setPosition(const Ovra::PointF& offset, const Ovra::PointF& screenPoint) override;

    // The descendant label "message"; null when the description gave none.
    Ovra::Label* getMessageLabel() const;

    bool getDoPopIn() const { return m_doPopIn; }
    void setDoPopIn(bool on) { m_doPopIn = on; }
    bool getDoPopOut() const { return m_doPopOut; }
    void setDoPopOut(bool on) { m_doPopOut = on; }
    bool isHiding() const { return m_hiding; }
    bool getRestrictScreenPosition() const { return m_restrictScreenPosition; }
    void setRestrictScreenPosition(bool on) { m_restrictScreenPosition = on; }
    float getSidePadding() const { return m_sidePadding; }
    void setSidePadding(float padding) { m_sidePadding = padding; }
    float getTopPadding() const { return m_topPadding; }
    void setTopPadding(float padding) { m_topPadding = padding; }
    float getBottomPadding() const { return m_bottomPadding; }
    void setBottomPadding(float padding) { m_bottomPadding = padding; }
    // The frame asked of the painter by the last layout.
    float getMinWidth() const { return m_minWidth; }
    void setMinWidth(float width) { m_minWidth = width; }
    float getMinHeight() const { return m_minHeight; }
    void setMinHeight(float height) { m_minHeight = height; }
    float getExtraHeight() const { return m_extraHeight; }
    // Below 1: no line limit.
    int getMaxLineCount() const { return m_maxLineCount; }
    void setMaxLineCount(int count) { m_maxLineCount = count; }
    int getTipType() const { return m_tipType; }
    void setTipType(int type) { m_tipType = type; }
    int getTipSide() const { return m_tipSide; }
    void setTipSide(int side) { m_tipSide = side; }
    // The image name of a tip of the balloon's own ("custom" tips); empty when it has none.
    const Ovra::utf8string& getCustomTip() const override { return m_customTip; }
    void setCustomTip(const Ovra::utf8string& customTip) { m_customTip = customTip; }
    // Where the tip points in the balloon's picture; the frame painter reports it.
    const Ovra::PointF& getTipPoint() const { return m_tipPoint; }
    // The shift of the tip painted now, design units.
    float getTipShift() const { return m_tipShift; }
    const Ovra::PointF& getTargetPoint() const { return m_targetPoint; }
    float getContentsBaseY() const { return m_contentsBaseY; }
    Ovra::GameNode* getContents() const { return m_contents.get(); }
    const std::shared_ptr<Ovra::ModifierGroup>& getShowHideAnimation() const { return m_showHideAnimation; }

    // "BalloonDialog" on "SpriteExt", with its properties, the input members and the four
    // show and hide methods.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // Puts the tip on the target point, moved by (dx, dy).
    void applyPosition(float dx, float dy);
    // The top edge on screen.
    float screenTop() const;
    // Stops the running pop; what it would have called at its end is not called.
    void cancelShowHideAnimation();
    // Calls the table's method of that name (a replacement in the table wins) at the end of
    // the group, as the group's continuation.
    void chainTableMethod(const std::shared_ptr<Ovra::ModifierGroup>& group, const char* method);
    void callTableMethod(const char* method);
    // The label, logging once per balloon when there is none.
    Ovra::Label* labelOrLog();

    bool m_doPopIn = true;
    bool m_doPopOut = true;
    bool m_hiding = false;
    bool m_restrictScreenPosition = true;
    float m_sidePadding = 0.0f;
    float m_topPadding = 0.0f;
    float m_bottomPadding = 0.0f;
    float m_minWidth = 0.0f;
    float m_minHeight = 0.0f;
    float m_extraHeight = 0.0f;
    int m_maxLineCount = -1;
    int m_tipType = TipPoint;
    Ovra::utf8string m_customTip;
    int m_tipSide = TipSideCenter;
    Ovra::PointF m_tipPoint;
    float m_tipShift = 0.0f;
    Ovra::PointF m_targetPoint;
    float m_contentsBaseY = 0.0f;
    Ovra::SmartPtr<Ovra::GameNode> m_contents;
    std::shared_ptr<Ovra::ModifierGroup> m_showHideAnimation;
    BalloonPieceCache m_pieceCache;
    // What the last layout moved the label and the contents down by to centre them in the
    // extra height; taken back first where a layout does not place them afresh, so repeated
    // layouts do not walk them down.
    float m_labelCentring = 0.0f;
    float m_contentsCentring = 0.0f;
    bool m_missingLabelLogged = false;
};

} // namespace Cuv
