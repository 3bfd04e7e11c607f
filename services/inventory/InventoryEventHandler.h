#pragma once
// The events the inventory service reports to its registered handlers. All
// are delivered on the caller's (main) thread, after the change they report
// has been committed, so a handler reading a balance sees the new value.
#include "engine/base/Ref.h"
#include "services/inventory/VirtualItems.h"

#include <string>

namespace services {

class InventoryEventHandler : public engine::Ref {
public:
    ~InventoryEventHandler() override = default;

    // After each change of a currency balance (a negative amountAdded is a take).
    virtual void onCurrencyBalanceChanged(VirtualCurrency* currency, int balance, int amountAdded) = 0;
    // After each change of a good's balance (for a pack: the good it names).
    virtual void onGoodBalanceChanged(VirtualGood* good, int balance, int amountAdded) = 0;
    // Equippable and upgradable goods: not sold by this service, never raised.
    virtual void onGoodEquipped(VirtualGood* good) {}
    virtual void onGoodUnEquipped(VirtualGood* good) {}
    virtual void onGoodUpgrade(VirtualGood* good, VirtualGood* upgrade) {}
    // After a successful buyItem, once the balance events have gone out.
    virtual void onItemPurchased(PurchasableVirtualItem* item) = 0;
    // When buyItem begins for a known, purchasable item.
    virtual void onItemPurchaseStarted(PurchasableVirtualItem* item) = 0;
    // On an internal failure (the balance database failing), with its cause.
    virtual void onUnexpectedErrorInStore(const std::string& message) = 0;
    // Once the service is ready after initShared.
    virtual void onStoreControllerInitialized() = 0;
};

}  // namespace services
