#pragma once
// Turns the inventory service's events into the game's: a custom event for
// every change of the coins balance, notifications for changes of goods and
// the purchase sound. Holds no state.
#include "services/inventory/InventoryEventHandler.h"

#include <string>

// An integer as a reference-counted object, for notification payloads.
class BalanceValue : public engine::Ref {
public:
    static BalanceValue* create(int value);  // autoreleased
    int getValue() const { return _value; }

private:
    explicit BalanceValue(int value) : _value(value) {}
    int _value;
};

class StoreEventHandler : public services::InventoryEventHandler {
public:
    static StoreEventHandler* create();  // autoreleased
    StoreEventHandler() = default;

    void onCurrencyBalanceChanged(services::VirtualCurrency* currency, int balance, int amountAdded) override;
    void onGoodBalanceChanged(services::VirtualGood* good, int balance, int amountAdded) override;
    void onGoodEquipped(services::VirtualGood* good) override;
    void onGoodUnEquipped(services::VirtualGood* good) override;
    void onGoodUpgrade(services::VirtualGood* good, services::VirtualGood* upgrade) override;
    void onItemPurchased(services::PurchasableVirtualItem* item) override;
    void onItemPurchaseStarted(services::PurchasableVirtualItem* item) override;
    void onUnexpectedErrorInStore(const std::string& message) override;
    void onStoreControllerInitialized() override;

    static constexpr const char* kLogTag = "STOREEventHandler >>>";
    static constexpr const char* kBalanceUpdatedEvent = "BALANCE_UPDATED_EVENT";
    static constexpr const char* kPurchaseSound = "purchase_sound.aac";
};
