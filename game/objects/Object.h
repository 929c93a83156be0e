// Object: the clickable, workable thing of a level; furniture, kitchen items and people are
// objects. On top of the extended sprite it is an actor that can take tasks, characters work
// at it through its work callbacks, and it keeps a stock, pointer states with a highlight, a
// controller for the level's mouse dispatch, grid cells it obstructs and an order it shows.
#pragma once

#include "core/CornerRect.h"
#include "core/OvVector.h"
#include "core/Point.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"
#include "lua/ObjectFactory.h"
#include "objects/Actor.h"
#include "sprites/DisplayedCounter.h"
#include "sprites/SpriteExt.h"
#include "window/CursorRequest.h"
#include "world/GridNodeLock.h"
#include "world/PointerTarget.h"

#include <memory>

namespace Cuv {

class Character;
struct GridNode;
class ObjectController;
class ObjectOrder;
class WorkTask;

class Object : public SpriteExt, public Actor, public iPointerTarget
{
public:
    using _Factory = Ovra::NodeFactory<Object>;

    // The cursor names scripts give cursorType, by index, null-terminated.
    static const char* const cursorTypeNames[];
    // The index of "hand" among them: what an object shows when the pointer is over it.
    static constexpr int handCursor = 1;

    // At (0, 0) without image, with the defaults of every field and no controller.
    Object();
    // The look, the work position, the obstructed offsets, the stock (not what waits to be
    // shown) and the pointer states; a new actor, and none of the controller, locks, count
    // sprite, order, cursor type or order sizes.
    Object(const Object& other);
    Object& operator=(const Object&) = delete;
    // Leaves the controller, takes the message balloons and the count sprite out of the tree,
    // and gives back the order, the cursor and the locks.
    ~Object() override;

    // The extended sprite's description, then the object's callbacks and keys; an object
    // always owns an order with one empty step afterwards.
    void setup(const Ovra::LuaVar& desc) override;
    // The sprite's frames, then the object's own tasks, then the highlight.
    void tick(int elapsedMs) override;
    // The sprite, then its picture once more, added on at the highlight's strength.
    void draw(Ovra::Graphics* graphics) override;
    // The children's places, then the message balloons'.
    void updateChildPositions() override;
    // Hidden or obsolete (itself or an ancestor), the object gives its cursor back.
    void resetInputState() override;
    bool hasInputState() const override { return true; }

    // ----- As an actor -------------------------------------------------------------------
    // Both the object's own table.
    const Ovra::LuaVar& getLuaObject() const override { return LuaObject::getLuaObject(); }
    Ovra::LuaVar& getLuaObject() { return LuaObject::getLuaObject(); }
    Ovra::LuaVar getLuaValue() const override { return getLuaObject(); }
    // A point at the work position.
    Target getWorkTarget() const override;
    // The ground point (x, groundY).
    Ovra::PointF getFloorPosition() const override;

    // ----- As a target (objects/ObjectTarget.cpp) ----------------------------------------
    // Targets aim at an object through where it is worked at (getWorkTarget).
    bool isWorkedAt() const override { return true; }
    void getWorkTargetInto(Target& out) const override;

    // ----- Work callbacks: the defaults behind the script names --------------------------
    // The work may start.
    virtual bool onWorkStart(WorkTask* task);
    // Not done by the object: the task's own timer decides.
    virtual bool default_onWorkUpdate(WorkTask* task, int dt);
    virtual void onWorkFinish(WorkTask* task);
    virtual void onWorkCancel(WorkTask* task);
    // The click is not taken.
    virtual bool onWorkClick(WorkTask* task, float x, float y);
    // The current level's hero; null without a level. An object, since objects stand below
    // the characters; the script sees the hero either way.
    virtual Object* cpp_getWorkCharacter();

    // Hooks the level calls around linking the object into its game layer; empty here.
    virtual void onCreate();
    virtual void onLink();

    // ----- Pointer ------------------------------------------------------------------------
    // Defaults: nothing is taken, nothing happens.
    virtual bool onMouseDown();
    virtual bool onMouseUp();
    virtual void onMouseEnter(Object* dragged);
    virtual void onMouseLeave(Object* dragged);
    // Retires the hint named by the object's hint id when the level's hint holder lets a
    // click retire it; answers false: the click is not taken.
    virtual bool cpp_onClick();
    virtual bool acceptsDrop(Object* dropped);
    virtual bool onObjectDrop(Object* dropped);
    virtual bool onDragStart(float x, float y);
    virtual void onDragUpdate(float x, float y);
    virtual bool onDragEnd(Object* target);
    // A hook for scripts and subclasses; empty here.
    virtual void handleTrigger(const Ovra::utf8string& name, const Ovra::LuaVar& data);
    // A hook for scripts that handle clicks on the message balloons; not taken here.
    virtual bool onMessageClick(const Ovra::utf8string& first, const Ovra::utf8string& second);
    // A new state plays the highlight sound when it is 1, then the appearance follows.
    virtual void setHighlightState(int state);
    // The bounds of the object and its non-obsolete descendants in the node's coordinates.
    virtual Ovra::CornerRect getTreeBounds(const Ovra::GameNode* node) const;
    // Places the balloons of the Lua field "messageDialogs" at the object's top centre, 6
    // pixels down.
    virtual void calcMessagePosition();
    virtual void setSelectedState(bool selected);
    // The cursor request is pushed exactly while the object is clickable and hovered or
    // pressed.
    virtual void updateAppearance();

    // ----- Work protocol ------------------------------------------------------------------
    // The script's "onWorkUpdate" when the object's table (or class) has one, else the
    // native default; true ends the work.
    bool dispatchWorkUpdate(WorkTask* task, int dt);
    // Whether a task started for the object itself is a work task.
    bool hasWorkTask() const;
    // Work tasks of the current level's task system, started or waiting, at this object or
    // performed by it; 0 without a level or task system.
    int pendingWorkTaskCount() const;
    int pendingWorkTaskWithCount() const;
    const Ovra::PointF& getWorkPos() const { return m_workPos; }
    void setWorkPos(const Ovra::PointF& point) { m_workPos = point; }

    // ----- Controller and pointer state ---------------------------------------------------
    // Made on first use, with the object as its one member.
    ObjectController* getController();
    ObjectController* findController() const { return m_controller.get(); }
    // As the level's pointer dispatch sees it: the controller is the group.
    iPointerGroup* getPointerGroup() override;
    bool isClickable() const override { return m_clickable; }
    // Only the flag: the controller decides when it changes.
    void storeClickable(bool clickable) { m_clickable = clickable; }
    bool isSelected() const { return m_selected; }
    bool getDoHighlight() const { return m_doHighlight; }
    void setDoHighlight(bool doHighlight) { m_doHighlight = doHighlight; }
    int getHighlightState() const { return m_highlightState; }
    float getHighlightValue() const { return m_highlightValue; }
    float getHighlightTargetAlpha() const { return m_highlightTargetAlpha; }
    void setHighlightTargetAlpha(float alpha) { m_highlightTargetAlpha = alpha; }
    const Ovra::utf8string& getHighlightSound() const { return m_highlightSound; }
    void setHighlightSound(const Ovra::utf8string& sound) { m_highlightSound = sound; }
    const Ovra::CursorRequest& getCursorRequest() const { return m_cursorRequest; }
    // A pushed request is popped and pushed again with the new type.
    void setCursorTypeIndex(int index);
    // What scripts set: a change of "highlighted" (state 1) or "isDown" (state 2) stores the
    // state and updates the appearance, with no sound.
    void setHighlighted(bool highlighted);
    void setDown(bool down);
    // A script hit test: stored raw in the object's table, and the sprite asks it first.
    void setIsInside(const Ovra::LuaVar& test);
    // Pops a pushed cursor request; the next appearance update that wants it pushes it again.
    void releaseCursorRequest();

    // ----- Stock, grid cells and order ----------------------------------------------------
    const DisplayedCounter& getStock() const { return m_stock; }
    const Ovra::SmartPtr<SpriteExt>& getStockSprite() const { return m_stockSprite; }
    // value and displayed both become the amount (held to the bounds), nothing waits to be
    // shown, then the appearance follows; no callback, no sound, the count sprite stays.
    void setStockAmount(int amount);
    // Bounds the stock for good at the maximum and holds both amounts to it; nothing else.
    void setMaxStock(int maximum);
    // nothing, a number (truncated), a boolean (show) or {amount, show}: the amount defaults
    // to 1, show to false. "onStockChange" follows the change; shown changes also run the
    // display increase or decrease.
    void incStock(const Ovra::LuaVar& argument);
    void decStock(const Ovra::LuaVar& argument);
    // The display change by a number, else by 1.
    void incDisplayStock(const Ovra::LuaVar& argument);
    void decDisplayStock(const Ovra::LuaVar& argument);
    // Shows an increase: the count sprite's frame, the stock sound of how far the display is
    // from full, "onDisplayStockChange" and the appearance.
    void displayStockIncrease(int amount);
    // The same for a decrease, without sound.
    void displayStockDecrease(int amount);
    // Fills the stock to the maximum (the minimum when that is not below it) and shows it.
    void resetStock();
    // Does nothing: calling it is safe when no script defines it.
    void onStockChange();
    // "sound_stock_sounds<N>:sound" with N = displayed - maximum + 9, computed in 64 bits so
    // an unbounded stock names a sound instead of overflowing.
    static Ovra::utf8string stockSoundName(int displayed, int maximum);

    // Grid cells, as offsets from the object's own cell ({x, y} or {[1], [2]} each); a value
    // that is no table leaves none, so every obstruction is given back.
    void setObstructs(const Ovra::LuaVar& offsets);
    const Ovra::OvVector<Ovra::PointI>& getObstructs() const { return m_obstructs; }
    // Claims the grid node under the target (kind 2); a target on no node leaves no claim.
    // The claim stays where it is when the object moves.
    void setPositionLock(const Target& target);
    const std::shared_ptr<GridNodeLock>& getPositionLock() const { return m_positionLock; }
    bool getAlwaysLock() const { return m_alwaysLock; }
    // Takes effect at the next change of visibility.
    void setAlwaysLock(bool alwaysLock) { m_alwaysLock = alwaysLock; }
    const Ovra::OvVector<GridNodeLock>& getGridLocks() const { return m_gridLocks; }
    // Obstructs the cells again at the object's current cell.
    void onPositionChanged() override;
    // A hidden object gives its obstructions back unless alwaysLock is set; shown, it takes
    // them again.
    void setVisible(bool visible) override;
    // The current grid's node at the object's floor position (held to the grid); null without
    // a level or grid.
    virtual GridNode* getGridNode() const;
    // Null only while no maker fills in objectOrders() (objects/ObjectOrder.h).
    const std::shared_ptr<ObjectOrder>& getOrder() const { return m_order; }
    // A new order from objectOrders().make replaces the object's: it reads a truthy
    // description, else it gets one empty step.
    ObjectOrder* createOrder(const Ovra::LuaVar& desc);
    // Shows the current step's products in a new balloon popped in over the object, or pops
    // the overhead out when the step wants none (or there is no current step).
    void updateOrderOverhead();
    // The same for any order (none counts as a step that wants nothing), with the balloon's
    // slot limit and slots per row given.
    void showOrderOverhead(const ObjectOrder* order, int maxSlots, int columns);
    int getOrderMaxSlotCount() const { return m_orderMaxSlotCount; }
    void setOrderMaxSlotCount(int count) { m_orderMaxSlotCount = count; }
    int getOrderMaxHorizontalSlotCount() const { return m_orderMaxHorizontalSlotCount; }
    void setOrderMaxHorizontalSlotCount(int count) { m_orderMaxHorizontalSlotCount = count; }

    // "Object" on "SpriteExt" (registering "SpriteExt" first when it is missing, and the
    // order class the object hands out through objectOrders().registerLuaClass; the balloons
    // it places are their makers' to register).
    static void registerLuaClass(Ovra::LuaState* state);

protected:
    // The count sprite: "ITEM_COUNT" of section "icons", centred at the point, showing the
    // displayed amount; a previous one is released.
    void createStockSprite(const Ovra::PointF& at);
    // Gives back every obstruction.
    void releaseGridLocks();
    // Fades the highlight toward its target by at most elapsed / 200.
    void updateHighlight(int elapsedMs);
    // 0 in story mode; the level's blink when selected; 0.3 hovered or down; the blink when
    // the hero's first pending work task is here; else 0.
    float chooseHighlightTarget() const;

    std::shared_ptr<ObjectController> m_controller;
    Ovra::PointF m_workPos;
    Ovra::OvVector<Ovra::PointI> m_obstructs;
    DisplayedCounter m_stock;
    Ovra::SmartPtr<SpriteExt> m_stockSprite;
    bool m_selected = false;
    bool m_clickable = false;
    bool m_doHighlight = true;
    Ovra::CursorRequest m_cursorRequest;
    int m_highlightState = 0;
    float m_highlightValue = 0.0f;
    float m_highlightTargetAlpha = 0.0f;
    Ovra::utf8string m_highlightSound;
    bool m_alwaysLock = false;
    Ovra::OvVector<GridNodeLock> m_gridLocks;
    std::shared_ptr<GridNodeLock> m_positionLock;
    std::shared_ptr<ObjectOrder> m_order;
    int m_orderMaxSlotCount = 10;
    int m_orderMaxHorizontalSlotCount = 2;
};

} // namespace Cuv
