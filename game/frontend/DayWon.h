// DayWon: the screen that closes every played day: the banner, today's score draining into the
// bar, the stars with their decoration bonus, the tips, the share panel and the buttons.
#pragma once

#include <memory>

#include "input/iInputListener.h"
#include "lua/ObjectFactory.h"
#include "media/SoundNode.h"
#include "scene/Sprite.h"
#include "widgets/Label.h"

namespace Ovra {
class Button;
class Modifier;
class ModifierGroup;
} // namespace Ovra

namespace Cuv {

struct EndLevelInfo;
class Checkbook;

class DayWon : public Ovra::Sprite, public Ovra::iInputListener
{
public:
    using _Factory = Ovra::NodeFactory<DayWon>;

    DayWon();
    ~DayWon() override;

    void setup(const Ovra::LuaVar& desc) override;
    void readInputSetup(const Ovra::LuaVar& desc) override { setup(desc); }
    // Dims the whole game view under the children.
    void draw(Ovra::Graphics* graphics) override;

    void setEndLevelInfo(std::shared_ptr<EndLevelInfo> info) { m_endLevelInfo = std::move(info); }
    // A failed day shows the player's next tip in turn (back to the first past the last).
    void showResult();
    // The text id of a failed day's tip n: the day's own tips ("DAY<shift>_FAIL_TIP<n>") when
    // the game has a first one for that day, so that a tip speaks of what the day has; else
    // the general "DAY_FAIL_TIP<n>".
    static Ovra::utf8string failTipId(int shift, int n);
    // Lays the panel out and starts the animation; answers the main chain's last step.
    std::shared_ptr<Ovra::Modifier> createAnimation();

    void startMoneyLoop();
    void onMoneyCounted();
    void showExpertBadge();
    void addDecorationMoney(Ovra::PointF point, int amount);
    void onContinue();
    std::shared_ptr<Ovra::ModifierGroup> finishAnimation();
    void postToFacebook();
    void showFacebookError(const Ovra::utf8string& failure);

    Checkbook* getCheckbook() const { return m_checkbook.get(); }
    Ovra::SoundNode* getMoneyLoop() const { return m_moneyLoop.get(); }
    Ovra::Label* getShopTip() const { return m_shopTip.get(); }
    Ovra::Label* getFailTip() const { return m_failTip.get(); }

    // "DayWon" on "Sprite", with the input members only.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // The share panel's setup and its animation after the target's big star is gone.
    void buildSharePanel(const std::shared_ptr<Ovra::Modifier>& after, Ovra::Button* post);
    // The named child, logged once when the blueprint lacks it.
    template <class T> T* child(const char* name, Ovra::GameNode* parent = nullptr) const;

    std::shared_ptr<EndLevelInfo> m_endLevelInfo;
    Ovra::SmartPtr<Checkbook> m_checkbook;
    Ovra::SmartPtr<Ovra::Sprite> m_wonText;
    Ovra::SmartPtr<Ovra::Sprite> m_scorebarBack;
    Ovra::SmartPtr<Ovra::Sprite> m_targetReachedBadge;
    Ovra::SmartPtr<Ovra::Label> m_failTip;
    Ovra::SmartPtr<Ovra::Label> m_shopTip;
    Ovra::SmartPtr<Ovra::SoundNode> m_moneyLoop;
    float m_wonTextY = 0.0f;
    bool m_evenShift = false;
};

// The bar's final fill for a record: the target at 0.65, the expert at expertFraction, linear
// in between and above; a span of 0 or less counts as filled; always within [0, 1].
float dayEndFill(int score, int target, int expert, int barMax, float expertFraction);

} // namespace Cuv
