/*
 * Supplies the catalogue, event recorder and parameters with which the inventory tests set up a
 * service. The catalogue is handed to initShared and fixes the ids and prices that the tests
 * calculate with. The recorder is registered with addEventHandler and turns each callback into one
 * line of text, then runs an optional hook through which a test can call the service again in the
 * middle of an event. Both are created autoreleased, so the caller needs a live
 * engine::AutoreleasePool.
 */
#pragma once
// Shared pieces of the inventory tests: the game's catalogue (currency
// "coins" and its five goods) and a handler that records every event as a
// line of text. Temporary folders and log capture come from engine/testing.
#include "engine/base/RefPtr.h"
#include "engine/testing/LogCapture.h"
#include "engine/testing/TempDir.h"
#include "services/inventory/InventoryEventHandler.h"
#include "services/inventory/SqliteInventoryService.h"
#include "services/inventory/StoreAssets.h"
#include "services/inventory/VirtualItems.h"

#include <functional>
#include <string>
#include <vector>

namespace zktest {

// The catalogue the game declares, built the way the game builds it.
class TestCatalogue : public services::StoreAssets {
public:
    static TestCatalogue* create() {
        auto* c = new TestCatalogue();
        c->autorelease();
        return c;
    }
    ~TestCatalogue() override {
        for (auto* list : {&_currencies, &_goods, &_packs, &_categories}) list->reset();
    }
    int getVersion() override { return 0; }
    services::ItemArray* getCurrencies() override { return _currencies; }
    services::ItemArray* getGoods() override { return _goods; }
    // Nothing is added to this list, so the service sees an empty list of currency packs, not a
    // null one.
    services::ItemArray* getCurrencyPacks() override { return _packs; }
    services::ItemArray* getCategories() override { return _categories; }

private:
    // The lists must exist before the first addObject, since a RefPtr starts out empty.
    TestCatalogue() {
        using namespace services;
        for (auto* list : {&_currencies, &_goods, &_packs, &_categories}) *list = ItemArray::create();
        _currencies->addObject(
            VirtualCurrency::create("Coins", "Use coins to buy power ups and extra lives", "coins"));
        // Tests rely on these ids and prices: PurchaseCases probes both sides of several, and
        // kPrice in the crash test repeats all five. A change here must be made there too.
        _goods->addObject(SingleUseVirtualGood::create("Shakabula", "Take out all the terrorists with one blow",
                                                       "shakabula", "coins", 5000));
        _goods->addObject(
            SingleUseVirtualGood::create("Bomb", "Takes out a number of terrorists at once", "bomb", "coins", 250));
        _goods->addObject(SingleUseVirtualGood::create("Heart", "Gives you a single extra life", "heart", "coins", 750));
        // Names heart as the item it fills, 3 units at a time, for 2000 coins. Two packs given
        // therefore add 6 to heart.
        _goods->addObject(SingleUsePackVirtualGood::create("Heart", "More extra lives to go around", "heart_3", "heart", 3,
                                                           "coins", 2000));
        _goods->addObject(
            SingleUseVirtualGood::create("Shield", "Protects you for a limited time only", "shield", "coins", 2000));
        // Heart and heart_3 belong to no category, so not every good can be reached through this
        // list.
        _categories->addObject(VirtualCategory::create("Power Ups", {"shakabula", "bomb", "shield"}));
    }
    engine::RefPtr<services::ItemArray> _currencies;
    engine::RefPtr<services::ItemArray> _goods;
    engine::RefPtr<services::ItemArray> _packs;
    engine::RefPtr<services::ItemArray> _categories;
};

// Records each event as text: "started heart_3", "currency coins 0 -2000",
// "good heart 3 3", "purchased heart_3", "error <message>", "initialized".
class RecordingHandler : public services::InventoryEventHandler {
public:
    // The reference from new passes to the pool, so a test does not delete the handler. A raw
    // pointer to it can still be read after removeEventHandler while the pool lives.
    static RecordingHandler* create() {
        auto* h = new RecordingHandler();
        h->autorelease();
        return h;
    }
    std::vector<std::string> events;
    // Runs inside every event, after it was recorded.
    std::function<void(const std::string& event)> inside;

    // The balance is the total after the change and `added` is signed, so a purchase for 2000 out
    // of 2100 coins reads "currency coins 100 -2000".
    void onCurrencyBalanceChanged(services::VirtualCurrency* c, int balance, int added) override {
        add("currency " + c->getItemId() + " " + std::to_string(balance) + " " + std::to_string(added));
    }
    void onGoodBalanceChanged(services::VirtualGood* g, int balance, int added) override {
        add("good " + g->getItemId() + " " + std::to_string(balance) + " " + std::to_string(added));
    }
    void onItemPurchased(services::PurchasableVirtualItem* item) override { add("purchased " + item->getItemId()); }
    void onItemPurchaseStarted(services::PurchasableVirtualItem* item) override { add("started " + item->getItemId()); }
    void onUnexpectedErrorInStore(const std::string& message) override { add("error " + message); }
    void onStoreControllerInitialized() override { add("initialized"); }

private:
    // Recording comes before the hook, so events raised by the hook follow the one that caused
    // them. The text belongs to the caller and not to the vector, so it stays valid when nested
    // events make the vector grow. The hook must not assign to `inside`, as that would destroy the
    // function while it runs.
    void add(const std::string& e) {
        events.push_back(e);
        if (inside) inside(e);
    }
};

inline engine::ValueMap commonParams(const std::string& secret) {
    return engine::ValueMap{{"customSecret", engine::Value(secret)}};
}

}  // namespace zktest
