// Object: the stock, what of it the player sees, the count sprite and the stock sounds.
#include "objects/Object.h"

#include "lua/LuaTableRef.h"
#include "sprites/PlaySound.h"
#include "sprites/SoundPan.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Cuv {

using Ovra::LuaVar;

namespace {

struct StockArgument
{
    int amount = 1;
    bool show = false;
};

// A number truncated toward zero and held to what an int holds; otherwise the fallback.
int amountOf(const LuaVar& value, int fallback)
{
    // Anything but a number, a missing argument included, takes the fallback.
    if (!value.isNumber())
        return fallback;
    const double number = std::trunc(value.toNumber());
    // NaN has to be caught here, since clamp would pass it through and converting it to int is
    // undefined.
    if (std::isnan(number))
        return fallback;
    // The lower bound is -INT_MAX rather than INT_MIN, so callers can negate the result; 2.9 gives
    // 2 and 1e12 gives 2147483647.
    return static_cast<int>(std::clamp(number, -2147483647.0, 2147483647.0));
}

// A single value is read both ways: 3 is an amount that is not shown, true is an amount of 1 that
// is shown. A table gives the two separately, so {4, true} is 4, shown.
StockArgument readStockArgument(const LuaVar& argument)
{
    StockArgument result;
    LuaVar amount = argument;
    LuaVar show = argument;
    if (argument.isTable()) {
        amount = Ovra::LuaTableRef(argument, 1).toLuaVar();
        show = Ovra::LuaTableRef(argument, 2).toLuaVar();
    }
    result.amount = amountOf(amount, 1);
    // Only a boolean true shows the change; a 1 in second place, though truthy in Lua, does not.
    result.show = show.isBoolean() && show.toBool();
    return result;
}

} // namespace

// Full is 9 and each missing unit takes one off: 2 of 5 gives 2 - 5 + 9 = 6. The sum is done in
// long long because INT_MIN - INT_MAX does not fit an int.
Ovra::utf8string Object::stockSoundName(int displayed, int maximum)
{
    const long long number = static_cast<long long>(displayed) - maximum + 9;
    return Ovra::utf8string("sound_stock_sounds" + std::to_string(number) + ":sound");
}

void Object::setStockAmount(int amount)
{
    m_stock.set(amount);
    updateAppearance();
}

void Object::setMaxStock(int maximum)
{
    // The maximum and the flag go first because clamp reads them.
    m_stock.maximum = maximum;
    m_stock.bounded = true;
    m_stock.value = m_stock.clamp(m_stock.value);
    m_stock.displayed = m_stock.clamp(m_stock.displayed);
}

void Object::incStock(const LuaVar& argument)
{
    const StockArgument read = readStockArgument(argument);
    // The value changes before the callback, so the script sees the new stock. The display lags
    // behind until the same amount is shown.
    m_stock.add(read.amount);
    Ovra::LuaTableRef(getLuaObject(), "onStockChange").callMethod();
    if (read.show)
        displayStockIncrease(read.amount);
}

void Object::decStock(const LuaVar& argument)
{
    const StockArgument read = readStockArgument(argument);
    // -INT_MAX at worst, so the negation stays an int.
    m_stock.add(-read.amount);
    Ovra::LuaTableRef(getLuaObject(), "onStockChange").callMethod();
    if (read.show)
        displayStockDecrease(read.amount);
}

void Object::incDisplayStock(const LuaVar& argument)
{
    displayStockIncrease(amountOf(argument, 1));
}

void Object::decDisplayStock(const LuaVar& argument)
{
    displayStockDecrease(amountOf(argument, 1));
}

void Object::displayStockIncrease(int amount)
{
    m_stock.addDisplayed(amount);
    if (m_stockSprite)
        m_stockSprite->setFrame(m_stock.displayed);
    // The name uses the displayed amount after clamping, so 2 added to 2 of 3 plays number 9.
    playSound(stockSoundName(m_stock.displayed, m_stock.maximum), 1.0f, calcSoundPan(getScreenLocation().x),
              1.0f);
    Ovra::LuaTableRef(getLuaObject(), "onDisplayStockChange").callMethod();
    updateAppearance();
}

void Object::displayStockDecrease(int amount)
{
    m_stock.addDisplayed(-amount);
    if (m_stockSprite)
        m_stockSprite->setFrame(m_stock.displayed);
    Ovra::LuaTableRef(getLuaObject(), "onDisplayStockChange").callMethod();
    updateAppearance();
}

void Object::resetStock()
{
    int amount = m_stock.maximum;
    // With a minimum of 6 and a maximum of 2 the stock resets to 6.
    if (m_stock.bounded && m_stock.minimum >= m_stock.maximum)
        amount = m_stock.minimum;
    // Both amounts are written before either callback runs, so onStockChange already sees the
    // reset display.
    m_stock.value = amount;
    m_stock.displayed = amount;
    m_stock.pending.clear();
    if (m_stockSprite)
        m_stockSprite->setFrame(amount);
    Ovra::LuaTableRef(getLuaObject(), "onStockChange").callMethod();
    Ovra::LuaTableRef(getLuaObject(), "onDisplayStockChange").callMethod();
    updateAppearance();
}

// The default for objects whose script defines no onStockChange, so the calls above find a
// function.
void Object::onStockChange()
{}

void Object::createStockSprite(const Ovra::PointF& at)
{
    if (m_stockSprite)
        m_stockSprite->setObsolete(true);
    m_stockSprite = createSpriteExt();
    if (!m_stockSprite)
        return;
    m_stockSprite->setLocation(at.x, at.y);
    m_stockSprite->setDefaultSection("icons");
    m_stockSprite->setBaseAnimation("ITEM_COUNT");
    m_stockSprite->setAnchorAlignment(4);
    // An amount beyond the last frame shows the last frame.
    m_stockSprite->setFrame(std::min(m_stockSprite->getFrameCount() - 1, m_stock.displayed));
    m_stockSprite->setRetainFrame(true);
    adoptChild(m_stockSprite.get());
}

} // namespace Cuv
