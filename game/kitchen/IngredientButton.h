// IngredientButton: the clickable source of one ingredient in the kitchen. It prepares, stays
// available, decays and goes out on a state timer whose durations are the level's values,
// restocks on a timer of its own, and throws a copy of its picture to the tray. The click is
// its script's, through the object's click machinery.
#pragma once

#include "core/OvVector.h"
#include "core/utf8string.h"
#include "lua/ObjectFactory.h"
#include "objects/Object.h"
#include "sprites/Timer.h"

#include <memory>

namespace Ovra {
class Modifier;
} // namespace Ovra

namespace Cuv {

class IngredientButton : public Object
{
public:
    using _Factory = Ovra::NodeFactory<IngredientButton>;

    enum eState
    {
        Inactive = 0,
        Prepare = 1,
        Available = 2,
        Decay = 3,
        StateCount = 4,
    };
    // The state names by index, null-terminated.
    static const char* const stateNames[];

    // Clickable, pivot at the centre, entered "available" with whatever its class provides
    // now, introduced as "NEW_PRODUCT".
    IngredientButton();
    ~IngredientButton() override;

    // The object's description, then the appearance.
    void setup(const Ovra::LuaVar& desc) override;
    // The object's frame; then, while the level adds time, the hint countdown, the state
    // timer (paused while the button has work waiting or an ingredient on the tray's stack)
    // and the restock.
    void tick(int elapsedMs) override;
    // Nothing while empty buttons are hidden and the display stock is empty.
    void draw(Ovra::Graphics* graphics) override;
    // The extended sprite's test, else the picture grown by 8 on every side, so a click just
    // beside a small button still takes.
    bool def_isInside(float x, float y) override;
    // The object's cursor request, then the frame by highlight and display stock.
    void updateAppearance() override;

    // Shows the button (hidden again when inactive), takes clickability away, runs the
    // state's callback, loop and sound, and starts the state's timer. A value outside the
    // states is stored and does nothing more.
    void enterState(int state);
    int getState() const { return m_state; }
    // "" for a stored value outside the states.
    const char* getStateName() const;
    // A state name re-enters that state, even the current one; anything else is ignored.
    void setStateByName(const Ovra::LuaVar& name);

    Timer& getStateTimer() { return m_stateTimer; }
    const Timer& getRestockTimer() const { return m_restockTimer; }
    // Neither resets the time already gathered.
    bool isRestockActive() const { return m_restockTimer.isActive(); }
    void setRestockActive(bool active) { m_restockTimer.setActive(active); }
    int getRestockInterval() const { return m_restockTimer.getDuration(); }
    void setRestockInterval(int ms) { m_restockTimer.setDuration(ms); }
    bool getDoButtonBehavior() const { return m_doButtonBehavior; }
    void setDoButtonBehavior(bool follow) { m_doButtonBehavior = follow; }
    bool getMatchStockFrame() const { return m_matchStockFrame; }
    void setMatchStockFrame(bool match) { m_matchStockFrame = match; }
    bool getHideWhenStockEmpty() const { return m_hideWhenStockEmpty; }
    void setHideWhenStockEmpty(bool hide) { m_hideWhenStockEmpty = hide; }
    int getDecayTimerForHints() const { return m_decayTimerForHints; }
    void setDecayTimerForHints(int ms) { m_decayTimerForHints = ms; }

    // The values of the table the script's "listPossibleIngredients" answers, as texts in
    // table order (strings as they are, numbers in Lua's form, anything else empty); none
    // when the script has no such method or its answer is no table.
    Ovra::OvVector<Ovra::utf8string> listPossibleIngredients() const;
    // False only when the object uses stock and has less than one unit.
    bool checkStock() const;
    // Appends to the modifier a step that raises the display stock by count once; answers
    // that step. Null (and logged) without a modifier.
    std::shared_ptr<Ovra::Modifier> animateIncDisplayStock(int count, const std::shared_ptr<Ovra::Modifier>& modifier);
    // Flies a copy of the picture under node (the button's parent when null) from the button
    // to (x, y) less the node's global centre, or back when reverse, arcing up on the way,
    // after the modifier or in a new "Throw copy" group; answers the last step, which removes
    // the copy. Null (and logged) when there is no node to throw under.
    std::shared_ptr<Ovra::Modifier> throwCopy(float x, float y, Ovra::GameNode* node, bool reverse,
                                              const std::shared_ptr<Ovra::Modifier>& modifier);

    // "IngredientButton" on "Object", with its script interface (IngredientButton_lua.cpp).
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // Whether an entry of the current level's tray stack came from this button.
    bool isOnTrayStack() const;
    void runHintCountdown(int elapsedMs);
    void runStateTimer(int elapsedMs);
    void runRestock(int elapsedMs);
    // The frame of the highlight state and display stock, when the picture has several.
    void chooseFrame();
    // The string the button's table holds under the key; empty when it holds none.
    Ovra::utf8string stringOf(const char* key) const;
    // Once, at the button's place on the screen.
    void playSoundHere(const Ovra::utf8string& name);
    // The level's value of the key for this button, truncated to whole ms.
    int durationOf(const char* key);

    Timer m_restockTimer{0, false};
    Timer m_stateTimer{0, true};
    int m_state = Available;
    bool m_doButtonBehavior = true;
    bool m_matchStockFrame = false;
    bool m_hideWhenStockEmpty = false;
    int m_decayTimerForHints = 0;
};

} // namespace Cuv
