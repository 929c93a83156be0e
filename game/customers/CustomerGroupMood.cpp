// CustomerGroup: the mood, its clock and sounds, the rewards of good service, the pay icon, the
// bonuses of a completed order step and the money and tips at checkout.
#include "customers/CustomerGroup.h"

#include "actors/Customer.h"
#include "actors/Queue.h"
#include "actors/QueueSpot.h"
#include "app/Application.h"
#include "app/DataManager.h"
#include "core/Formatting.h"
#include "customers/Order.h"
#include "customers/OrderBalloon.h"
#include "customers/Step.h"
#include "kitchen/Counter.h"
#include "kitchen/Table.h"
#include "kitchen/Tray.h"
#include "lua/LuaIndexing.h"
#include "objects/HintManager.h"
#include "objects/iHintDialog.h"
#include "scene/SceneHost.h"
#include "sprites/Effects.h"
#include "sprites/PlaySound.h"
#include "sprites/SoundPan.h"
#include "widgets/LabelLetters.h"
#include "world/Level.h"
#include "world/iRestaurant.h"
#include "world/iShift.h"
#include "world/iShiftStatistics.h"

#include <algorithm>
#include <string>

namespace Cuv {

using Ovra::PointF;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// The game level's counters and restaurant; a plain level has neither.
iShiftStatistics* moodStatistics()
{
    return currentLevel ? currentLevel->getShiftStatistics() : nullptr;
}

const iRestaurant* moodRestaurant()
{
    return currentLevel ? currentLevel->getRestaurant() : nullptr;
}

// The level's value for the key as an int. Without a level it is 0, so the bonuses and product
// money worked out from it come to nothing instead of failing.
int levelInt(const char* key)
{
    return currentLevel ? currentLevel->calcValueI(key, 0, nullptr) : 0;
}

// The text stored under the key, or an empty one while there is no application or no data manager.
utf8string text(const char* key)
{
    const Ovra::DataManager* data =
        Ovra::theApplication ? Ovra::theApplication->getDataManager().get() : nullptr;
    return data ? data->getText(key) : utf8string();
}

// The text filled printf-style with the ints, when its directives are only ints ("%d", "%i",
// with flags and width) and no more than given; a translated text that asks for anything else
// is shown as written rather than read arguments that were never passed.
utf8string formatInts(const utf8string& format, int a, int b)
{
    const std::string& in = format.bytes();
    int wanted = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%')
            continue;
        // A doubled percent sign prints one literal percent and takes no argument, so both
        // characters are skipped without counting.
        if (i + 1 < in.size() && in[i + 1] == '%') {
            ++i;
            continue;
        }
        // Steps over flags, then width digits, to the conversion letter. "%+03d" passes "+0", then
        // "3", and ends on "d", counting one int; "%.2d" stops at the dot and "%s" at the "s", so
        // either makes the whole text come back unformatted. A lone percent at the end does the
        // same.
        size_t j = i + 1;
        while (j < in.size() && std::string("-+ #0").find(in[j]) != std::string::npos)
            ++j;
        while (j < in.size() && in[j] >= '0' && in[j] <= '9')
            ++j;
        if (j >= in.size() || (in[j] != 'd' && in[j] != 'i'))
            return format;
        ++wanted;
        i = j;
    }
    if (wanted > 2)
        return format;
    // Both ints are passed even when the text wants one or none; printf-style formatting ignores
    // surplus arguments, so callers with a single value fill the other with 0.
    return Ovra::formatString(in.c_str(), a, b);
}

// World position for a floater over the sprite. Null gives (0, 0), so callers may pass a main
// customer or overhead object that no longer exists.
PointF floaterPosition(const SpriteExt* sprite)
{
    return sprite ? sprite->getFloaterWorldPosition() : PointF{0.0f, 0.0f};
}

void scoreFloater(int amount, PointF at, int delay)
{
    if (currentLevel)
        currentLevel->showScoreFloater(amount, at.x, at.y, false, delay);
}

// Shows a label in the level's floater layer; without a level or that layer nothing appears.
void textFloater(const utf8string& label, PointF at, int amount, int delay)
{
    if (currentLevel && currentLevel->getFloaterLayer())
        Effects::spriteLabelFloater(currentLevel->getFloaterLayer(), label, at.x, at.y, amount, delay);
}

// The mood's sounds are plain one-shots, centred.
void playMoodSound(const char* id)
{
    playSound(id, 1.0f, 0.0f, 1.0f);
}

// The queue line that holds the spot's position at the level's counter, or -1.
int counterLine(const Customer* main, Counter*& counter)
{
    // The counter is handed back even when the result is -1, for instance when the main customer
    // has no queue spot. Callers therefore test both the pointer and the line before touching a
    // bag.
    counter = nullptr;
    // The conditional yields a shared pointer of its own, whose life the const reference extends
    // to the end of the function, so the null case is no dangling reference.
    const std::shared_ptr<QueueSpot>& spot = main ? main->getQueueSpot() : nullptr;
    const std::shared_ptr<QueuePosition> position = spot ? spot->getQueuePosition() : nullptr;
    const iRestaurant* restaurant = moodRestaurant();
    counter = restaurant ? restaurant->counter() : nullptr;
    Queue* queue = counter ? counter->getQueue() : nullptr;
    return position && queue ? queue->findLine(position.get()) : -1;
}

// The states in which the mood clock stands still. States not listed let it run, among them
// ordering, queueing at the counter, paying and names set by a script.
bool isStillState(const utf8string& state)
{
    return state == CustomerGroup::StateEntered || state == CustomerGroup::StateLookout ||
           state == CustomerGroup::StateWalkingToTable || state == CustomerGroup::StateWaitingAtDirtyTable ||
           state == CustomerGroup::StateThinking || state == CustomerGroup::StateEating ||
           state == CustomerGroup::StateLeaving || state == CustomerGroup::StateWalkingToCounter;
}

} // namespace

bool CustomerGroup::isMoodDropping() const
{
    if (m_beingEntertained || !m_moodDropEnabled || isStillState(m_state))
        return false;
    // Story mode and the end of the shift can stop the drop only when there is a level; without
    // one, the group's own flags and state decide alone.
    if (currentLevel && currentLevel->inStoryMode())
        return false;
    const iShift* shift = currentLevel ? currentLevel->getShift() : nullptr;
    return !(shift && shift->hasShiftFinished());
}

void CustomerGroup::updateMoodClock(int elapsedMs)
{
    // Returning before the timer is updated pauses the clock: time already gathered is kept and
    // counts on once the mood may drop again.
    if (!isMoodDropping())
        return;
    m_moodTimer.update(elapsedMs);
    if (!m_moodTimer.expired())
        return;
    // changeMood() may send the group away, and the members are still used after it, so this
    // reference keeps the group alive until the end.
    const SmartPtr<CustomerGroup> keep(this);
    changeMood(-1);
    // Subtracts the old interval, so this must come before the new duration is set below. With an
    // interval of 10000 and a time of 10016, the next one starts at 16.
    m_moodTimer.setTime(m_moodTimer.getTime() - m_moodTimer.getDuration());

    Customer* main = getMain();
    // The base is cut to a whole number before a multiplier applies, and the product is cut again:
    // 2500.7 becomes 2500, and a factor of 1.5 gives 3750.
    const float base =
        main ? static_cast<float>(Ovra::LuaIndexing::truncateToInt(main->calcValue("moodDropTime", 0.0f)))
             : 0.0f;
    const SmartPtr<Table> table = m_table.lock();
    // Queueing at the counter takes precedence over the group kind, so a table group waiting to
    // pay uses the main customer's queue multiplier, not its table's. A group that fits none of
    // the branches keeps its previous duration.
    if (m_state == StateInQueueAtCounter) {
        if (main)
            m_moodTimer.setDuration(Ovra::LuaIndexing::truncateToInt(
                main->calcValue("queueMoodDurationMultiplier", 1.0f) * base));
    } else if (m_groupKind == KindTable && table) {
        m_moodTimer.setDuration(
            Ovra::LuaIndexing::truncateToInt(table->calcValue("tableMoodDurationMultiplier", 1.0f) * base));
    } else if (m_groupKind == KindCounter) {
        const float factor =
            currentLevel ? currentLevel->calcValue("counterMoodDurationMultiplier", 1.0f, nullptr) : 1.0f;
        m_moodTimer.setDuration(Ovra::LuaIndexing::truncateToInt(factor * base));
    }
}

void CustomerGroup::changeMood(int delta)
{
    const SmartPtr<CustomerGroup> keep(this);
    // Works on a copy of the list, so the loop stays valid if a customer's reaction changes the
    // group's own list. Each entry is locked for its turn, and customers already gone are skipped.
    const auto refreshCustomers = [this] {
        const Ovra::OvVector<Ovra::WeakRef<Customer>> customers = m_customers;
        for (const Ovra::WeakRef<Customer>& entry : customers)
            if (const SmartPtr<Customer> customer = entry.lock()) {
                customer->replayAnimation();
                customer->showMoodEffect();
            }
    };
    if (delta < 0) {
        // Set on each drop, even the one that ends the visit. onOrderDelivered() reads it to
        // decide whether the group earns the good service reward.
        m_moodDropped = true;
        // A drop is tested against the mood before it changes: from 1 the group goes to 0 and
        // stays, and only the next drop makes it leave. This path returns before the clamp, so the
        // mood remains 0.
        if (m_mood == 0) {
            if (m_groupKind == KindCounter) {
                // The bag's line is found through the main customer's queue spot, so it is looked
                // up and hidden before leave() is called.
                Counter* counter = nullptr;
                const int line = counterLine(getMain(), counter);
                if (counter && line >= 0)
                    counter->hideBag(line);
            }
            if (iShiftStatistics* statistics = moodStatistics())
                statistics->incAngryLeaveCount();
            if (currentLevel)
                currentLevel->onAngryCustomerLeaves(this);
            leave();
            refreshCustomers();
            return;
        }
    }
    // The clamp absorbs overshoot: 3 and -1 give 2, while 4 and +1 stay 4. The customers are
    // refreshed even when the value did not move.
    m_mood = std::clamp(m_mood + delta, 0, 4);
    if (m_mood == 1)
        playMoodSound("SOUND_CUSTOMER_ANNOYED:sound");
    else if (m_mood == 0)
        playMoodSound("SOUND_CUSTOMER_ANGRY:sound");
    // The pay icon's frame depends on the mood, so a paying group needs a new icon after the
    // change.
    if (m_state == StatePaying)
        if (Customer* main = getMain())
            main->createPayIcon();
    refreshCustomers();
}

void CustomerGroup::onEntertained()
{
    // Clearing the flag below makes a second call for the same entertainment do nothing, so the
    // mood rises once.
    if (!m_beingEntertained)
        return;
    m_beingEntertained = false;
    if (m_mood >= 4)
        return;
    // Only a group below mood 4 gets here. It gains one step and a mood clock restarted with its
    // present duration; hearts and sound need a table as well.
    changeMood(1);
    m_moodTimer.reset();
    const SmartPtr<Table> table = m_table.lock();
    if (table && currentLevel && currentLevel->getFloaterLayer()) {
        const PointF at = table->getFloaterWorldPosition();
        Effects::bigHearts(currentLevel->getFloaterLayer(), at.x, at.y);
    }
    if (table)
        playMoodSound("SOUND_CUSTOMER_HAPPY:sound");
}

// Gives the treat to every living customer and lifts the mood to the top. The treat's name plays
// no part, and the answer is true in all cases.
bool CustomerGroup::acceptSpecialTreat(const utf8string& /*treat*/)
{
    const SmartPtr<CustomerGroup> keep(this);
    for (const Ovra::WeakRef<Customer>& entry : m_customers)
        if (const SmartPtr<Customer> customer = entry.lock())
            customer->setHasSpecialTreat();
    if (HintManager* hints = hintManager())
        hints->openHint("SpecialTreatEffect", PointF{0.0f, 0.0f}, nullptr, nullptr, HintManager::DefaultFlags,
                        iHintDialog::TipAuto, "hint", false);
    // The delta is the distance to 4, so mood 1 gets +3. At 4 it is 0, which still refreshes the
    // customers. Switching the drop off afterwards holds the clock until something enables it
    // again.
    changeMood(4 - m_mood);
    m_moodDropEnabled = false;
    return true;
}

void CustomerGroup::resetMoodDropTimer()
{
    // Without a living main customer the duration becomes 0. The queue, table and counter
    // multipliers are not applied here; updateMoodClock() brings them in after the next drop.
    Customer* main = getMain();
    m_moodTimer.setDuration(main ? Ovra::LuaIndexing::truncateToInt(main->calcValue("moodDropTime", 0.0f))
                                 : 0);
    m_moodTimer.reset();
}

SmartPtr<OrderBalloon> CustomerGroup::makePayIcon(int groupKind, int mood)
{
    SmartPtr<OrderBalloon> icon(new OrderBalloon(groupKind, 6));
    Ovra::Sprite* slot = icon->addSlot(Ovra::hostImage("pay_icon:icons"));
    // Moods 0 and 1 share frame 0, mood 2 takes frame 1 and mood 4 takes frame 3.
    if (slot)
        slot->setFrame(std::clamp(mood - 1, 0, 3));
    icon->setMarginX(48);
    icon->setMarginY(32);
    icon->refresh(1);
    return icon;
}

// Finishes an order step: the order is told, the state moves on, and then the mood reward, the bag
// and the bonuses follow. atOnce says whether the step's products came together and matters only
// for the full-order bonus.
void CustomerGroup::onOrderDelivered(bool atOnce)
{
    const SmartPtr<CustomerGroup> keep(this);
    iShiftStatistics* statistics = moodStatistics();
    const iRestaurant* restaurant = moodRestaurant();
    if (m_order)
        m_order->notifyOrderCompleted(getLuaObject());

    // A counter group goes straight to paying, while a table group eats first, and only if it was
    // still ordering. The state changes before the mood reward, so changeMood() below already sees
    // a paying group and renews its icon.
    if (m_groupKind == KindCounter) {
        setState(StatePaying);
        playMoodSound("SOUND_SERVE_FOOD_TO_COUNTER_CUSTOMER:sound");
    } else if (m_groupKind == KindTable && m_state == StateOrdering) {
        setState(StateEating);
        playMoodSound("SOUND_SERVE_FOOD_TO_TABLE_CUSTOMER:sound");
    }

    // The reward is for a group whose mood has not dropped so far: one step up, a fresh mood clock
    // and hearts over the table or the main customer.
    if (!m_moodDropped) {
        if (statistics)
            statistics->incMoodNeverDroppedCount();
        changeMood(1);
        resetMoodDropTimer();
        if (Object* overhead = getOverheadObject();
            overhead && currentLevel && currentLevel->getFloaterLayer()) {
            const PointF at = overhead->getFloaterWorldPosition();
            Effects::bigHearts(currentLevel->getFloaterLayer(), at.x, at.y);
        }
    }

    Customer* main = getMain();
    if (m_groupKind == KindCounter) {
        Counter* counter = nullptr;
        const int line = counterLine(main, counter);
        if (counter && line >= 0)
            counter->showBag(line);
    }

    const PointF overheadAt = floaterPosition(getOverheadObject());
    const PointF mainAt = floaterPosition(main);
    const int step = levelInt("moneyFloaterDelay");
    int delay = 0;

    const Step* current = m_order ? m_order->getCurrentStep() : nullptr;
    // Applies to a step of two or more products. The first earns nothing extra: at 10 per product,
    // three products give 20.
    if (current && current->getOrderedNames().size() >= 2 && atOnce) {
        const int bonus =
            levelInt("moneyFullOrderAtOncePerProduct") * (current->getOrderedNames().size() - 1);
        const utf8string label = formatInts(text("TEXT_MONEY_FULL_ORDER_AT_ONCE"), bonus, 0);
        scoreFloater(bonus, mainAt, 0);
        textFloater(label, overheadAt, bonus, 0);
        if (statistics)
            statistics->incFullOrderAtOnceCount();
        // Holds the chain label back by one step so that it does not cover the full-order label.
        delay = step;
    }

    Tray* tray = restaurant ? restaurant->getTray() : nullptr;
    if (tray && tray->getCustomerChainCount() > 0) {
        if (main)
            playSound("SOUND_COINSTOBAR", 1.0f, calcSoundPan(main->screenX()), 1.0f);
        // The count holds the deliveries already in the chain, so this one is one more. With a
        // count of 1, n is 2 and the key is "moneyCustomerChain2"; with 0 there is no bonus yet.
        const int n = tray->getCustomerChainCount() + 1;
        const int bonus = levelInt(("moneyCustomerChain" + std::to_string(n)).c_str());
        const utf8string label = formatInts(text("TEXT_MONEY_CUSTOMER_CHAIN"), n, bonus);
        scoreFloater(bonus, mainAt, 0);
        textFloater(label, overheadAt, bonus, delay);
        delay += step;
        if (statistics)
            statistics->incCustomerChainCount();
    }
    // The quick bonus would follow here; the overhead timer is never given a duration, so its
    // clamped fraction is 1 and the bonus always 0.
    if (tray)
        tray->setCustomerChainCount(tray->getCustomerChainCount() + 1);
}

void CustomerGroup::handleCustomerPay(int delayMs)
{
    // The money is worked out while the group still has its mood and main customer, and only then
    // does it leave. The reference keeps it alive through both calls.
    const SmartPtr<CustomerGroup> keep(this);
    handleGroupMoneyAndTips(delayMs);
    leave();
}

void CustomerGroup::handleGroupMoneyAndTips(int delayMs)
{
    // Without an order no product was delivered; without a main customer there is no tip and
    // the floaters stand at (0, 0).
    const int money = levelInt("moneyPerProduct") * (m_order ? m_order->deliveredProductCount() : 0);
    // The multiplier belongs to the main customer and follows the group kind; a disco group's tip
    // stays as it is. The result is cut toward zero, so 5 at 1.5 gives 7.
    int tip = calculateTipScore("tip");
    Customer* main = getMain();
    if (tip != 0 && main) {
        if (m_groupKind == KindTable)
            tip = Ovra::LuaIndexing::truncateToInt(main->calcValue("tableTipMultiplier", 1.0f) *
                                                   static_cast<float>(tip));
        else if (m_groupKind == KindCounter)
            tip = Ovra::LuaIndexing::truncateToInt(main->calcValue("counterTipMultiplier", 1.0f) *
                                                   static_cast<float>(tip));
    }
    if (iShiftStatistics* statistics = moodStatistics())
        statistics->incCheckoutCount(m_mood);
    const PointF at = floaterPosition(main);
    if (money != 0)
        scoreFloater(money, at, delayMs);
    scoreFloater(tip, at, delayMs);
    // The score floaters show money and tip separately, while this label shows their sum: 30 and 7
    // read "+37".
    textFloater(utf8string("+" + std::to_string(money + tip)), at, money + tip, 0);
}

int CustomerGroup::calculateTipScore(const utf8string& prefix)
{
    static const char* const suffixes[] = {"Normal", "Happy", "Exstatic"};
    Customer* main = getMain();
    // Below mood 2 there is no tip, which also keeps the index below from going negative.
    if (m_mood < 2 || !main)
        return 0;
    // Mood 2 picks "Normal", 3 "Happy" and 4 "Exstatic", so the prefix "tip" at mood 3 reads
    // "tipHappy". setMood() does not check its range, and the min keeps a higher value inside the
    // array.
    return Ovra::LuaIndexing::truncateToInt(
        main->calcValue(prefix + suffixes[std::min(m_mood, 4) - 2], 0.0f));
}

// Shows the amount over the main customer as a score floater and a label; without a living main
// customer it does nothing.
void CustomerGroup::tipPlayer(int amount)
{
    Customer* main = getMain();
    if (!main)
        return;
    const PointF at = main->getFloaterWorldPosition();
    scoreFloater(amount, at, 0);
    textFloater(utf8string("Tip +" + std::to_string(amount)), at, amount, 0);
}

} // namespace Cuv
