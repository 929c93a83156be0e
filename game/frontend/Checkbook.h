// Checkbook: the money display of the shop and the day-end screen: a sprite whose label "money"
// shows the amount grouped in threes, set at once, counted to, or counted after a coin flew in.
#pragma once

#include "core/Point.h"
#include "lua/ObjectFactory.h"
#include "scene/Sprite.h"
#include "widgets/Label.h"

namespace Cuv {

class Checkbook : public Ovra::Sprite
{
public:
    using _Factory = Ovra::NodeFactory<Checkbook>;

    Checkbook();
    ~Checkbook() override;

    // The sprite's description, then the label "money" and the current player's money. A label
    // "money_caption" ("Money:") puts the amount a space after its end, on its line.
    void setup(const Ovra::LuaVar& desc) override;

    // The label shows the grouped amount at once.
    void setMoney(int amount);
    // The label counts from what it shows to the amount over 1000 ms.
    void countTo(int amount);
    // A coin flies from the screen point to the checkbook with a particle trail; once it has
    // shrunk the label counts to the amount.
    void flyCoin(int amount, Ovra::PointF start);

    // Held at once by every operation, also while the label is still counting towards it.
    int getMoney() const { return m_money; }
    Ovra::Label* getMoneyLabel() const { return m_moneyLabel.get(); }

    // Where the coin lands, on the screen.
    static constexpr Ovra::PointF CoinTarget{226.0f, 737.0f};

    // "Checkbook" on "Sprite".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // The spinner that counts the label to the amount; null without a label.
    std::shared_ptr<Ovra::Modifier> makeSpinner(int amount) const;

    Ovra::SmartPtr<Ovra::Label> m_moneyLabel;
    int m_money = 0;
};

// The amount as the checkbook shows it: digits grouped with the localised grouping symbol.
Ovra::utf8string formatMoney(int amount);

// The coin's flight: the quadratic curve from start to end whose control point is their
// midpoint moved down by bend, as a follow modifier of the client.
std::shared_ptr<Ovra::Modifier> makeCoinFlight(const Ovra::SmartPtr<Ovra::GameNode>& client,
                                               Ovra::PointF start, Ovra::PointF end, float bend, int ms);
// A bend drawn for one flight: -800 to -601.
float drawCoinBend();

} // namespace Cuv
