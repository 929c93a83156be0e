// A fake of the game level for the tests of the layers below it: a plain level that answers
// as the shift, its counters, the restaurant and the product catalog, with parts and answers
// the test sets, so that characters, the kitchen and the customers are tried without the game
// level itself.
#pragma once

#include "actors/Character.h"
#include "kitchen/Tray.h"
#include "world/Level.h"
#include "world/ProductCatalog.h"
#include "world/iRestaurant.h"
#include "world/iShift.h"
#include "world/iShiftStatistics.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace Cuv::Testing {

class GameLevelFake : public Level,
                      public iShift,
                      public iShiftStatistics,
                      public iRestaurant,
                      public iProductCatalog
{
public:
    iShift* getShift() override { return this; }
    iShiftStatistics* getShiftStatistics() override { return this; }
    const iRestaurant* getRestaurant() const override { return this; }
    const iProductCatalog* getProductCatalog() const override { return this; }

    // The shift: as the test sets it.
    bool hasShiftFinished() const override { return shiftFinished; }
    bool isStaffTimeOver() const override { return staffTimeOver; }
    void setExitAllCharactersRequested(bool requested) override { exitAllRequested = requested; }
    bool shiftFinished = false;
    bool staffTimeOver = false;
    bool exitAllRequested = false;

    // The counters, by name ("angryLeave", "tableWaitLeave", "entertain", "fullOrderAtOnce",
    // "customerChain", "moodNeverDropped", "compoundQuit"), and the checkouts by mood.
    void incAngryLeaveCount() override { ++counts["angryLeave"]; }
    void incTableWaitLeaveCount() override { ++counts["tableWaitLeave"]; }
    void incEntertainCount() override { ++counts["entertain"]; }
    void incCheckoutCount(int mood) override { ++checkouts[mood]; }
    void incFullOrderAtOnceCount() override { ++counts["fullOrderAtOnce"]; }
    void incCustomerChainCount() override { ++counts["customerChain"]; }
    void incMoodNeverDroppedCount() override { ++counts["moodNeverDropped"]; }
    void incCompoundQuitCount() override { ++counts["compoundQuit"]; }
    int count(const std::string& name) const
    {
        const auto it = counts.find(name);
        return it == counts.end() ? 0 : it->second;
    }
    int checkoutsIn(int mood) const
    {
        const auto it = checkouts.find(mood);
        return it == checkouts.end() ? 0 : it->second;
    }
    std::map<std::string, int> counts;
    std::map<int, int> checkouts;

    // The restaurant: its parts as the test sets them; without a cleaner the hero cleans.
    Room* getCurrentRoom() const override { return room; }
    Tray* getTray() const override { return tray.get(); }
    void setTray(const Ovra::SmartPtr<Tray>& newTray) { tray = newTray; }
    Character* cleaner() const override { return cleanerCharacter ? cleanerCharacter : getHero(); }
    StationaryCharacter* entertainer() const override { return entertainerCharacter; }
    Counter* counter() const override { return payCounter; }
    Table* findFreeTable(int /*groupSize*/, bool /*allowUnclean*/) const override { return freeTable; }
    Room* room = nullptr;
    Ovra::SmartPtr<Tray> tray;
    Character* cleanerCharacter = nullptr;
    StationaryCharacter* entertainerCharacter = nullptr;
    Counter* payCounter = nullptr;
    Table* freeTable = nullptr;

    // The catalog: the product names the test gives, exactly; no starts and no icons.
    bool isValidProduct(const Ovra::utf8string& name, bool /*requireValidForTray*/) const override
    {
        return products.count(name.bytes()) > 0;
    }
    bool isValidProductStart(const Ovra::utf8string& /*name*/) const override { return false; }
    bool isValidProductOrStart(const Ovra::utf8string& name, bool /*anyContinuation*/) const override
    {
        return isValidProduct(name, false);
    }
    bool isValidProductStartBeforeHash(const Ovra::utf8string& /*name*/) const override { return false; }
    bool productContainsAfterStart(const Ovra::utf8string& /*start*/,
                                   const Ovra::utf8string& /*text*/) const override
    {
        return false;
    }
    Ovra::utf8string productIconName(const Ovra::utf8string& name) const override
    {
        return Ovra::utf8string("product" + name.bytes());
    }
    std::shared_ptr<Ovra::Image> productIconImage(const Ovra::utf8string& /*name*/) const override
    {
        return nullptr;
    }
    bool hasIconImage(const Ovra::utf8string& /*name*/) const override { return false; }
    Ovra::OvVector<Ovra::utf8string> eventProductNames() const override { return {}; }
    std::set<std::string> products;
};

} // namespace Cuv::Testing
