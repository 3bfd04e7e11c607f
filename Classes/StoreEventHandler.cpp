/*
 * Receives the inventory service's callbacks and passes them on by different routes: a currency
 * change as a custom event on the director's dispatcher, changes of goods as notifications, a
 * finished purchase as a sound. Each callback first writes a debug line through the service, and
 * for the others that line is all they do.
 */
#include "Classes/StoreEventHandler.h"

#include "engine/app/Director.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Create.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/NotificationCenter.h"
#include "services/inventory/InventoryService.h"
#include "services/inventory/StoreAssets.h"

namespace {

void debug(const char* message) {
    services::InventoryService::getInstance()->logDebug(StoreEventHandler::kLogTag, message);
}

void post(const char* name, engine::Ref* object) {
    engine::NotificationCenter::getInstance()->postNotification(name, object);
}

}  // namespace

BalanceValue* BalanceValue::create(int value) { return engine::create(new BalanceValue(value)); }

StoreEventHandler* StoreEventHandler::create() { return engine::create(new StoreEventHandler()); }

void StoreEventHandler::onCurrencyBalanceChanged(services::VirtualCurrency*, int balance, int) {
    debug("CurrencyBalanceChanged");
    // Listeners receive the address of this local, so they must read the value during the dispatch
    // and not keep the pointer.
    int newBalance = balance;
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(kBalanceUpdatedEvent, &newBalance);
}

void StoreEventHandler::onGoodBalanceChanged(services::VirtualGood* good, int balance, int) {
    debug("GoodBalanceChanged");
    // Observers depend on the order: the good first, then its new balance, wrapped in an object so
    // that it can go into the array.
    services::ItemArray* info = services::ItemArray::create();
    info->addObject(good);
    info->addObject(BalanceValue::create(balance));
    post("onGoodBalanceChanged", info);
}

void StoreEventHandler::onGoodEquipped(services::VirtualGood* good) {
    debug("GoodEquipped");
    post("onGoodEquipped", good);
}

void StoreEventHandler::onGoodUnEquipped(services::VirtualGood* good) {
    debug("GoodUnEquipped");
    post("onGoodUnEquipped", good);
}

void StoreEventHandler::onGoodUpgrade(services::VirtualGood* good, services::VirtualGood*) {
    debug("GoodUpgrade");
    // Only the good itself is posted, so observers are not told which upgrade it got.
    post("onGoodUpgrade", good);
}

void StoreEventHandler::onItemPurchased(services::PurchasableVirtualItem*) {
    debug("ItemPurchased");
    engine::AudioEngine::getInstance()->playEffect(kPurchaseSound, false, 1.0f, 0.0f, 1.0f);
}

void StoreEventHandler::onItemPurchaseStarted(services::PurchasableVirtualItem*) { debug("ItemPurchaseStarted"); }

void StoreEventHandler::onUnexpectedErrorInStore(const std::string&) { debug("UnexpectedErrorInStore"); }

void StoreEventHandler::onStoreControllerInitialized() { debug("StoreContorllerInitialized"); }
