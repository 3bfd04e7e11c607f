#pragma once
// The inventory service: one persistent integer balance per item id of the
// catalogue, purchases of goods with a virtual currency, gifts and takes, and
// events to the registered handlers. Called on the main thread.
//
// Every balance operation takes an error slot: a pointer to an
// InventoryError that the caller clears first (or null when the caller does
// not care). On failure the service stores an error there and changes
// nothing; on success it leaves the slot alone.
#include "engine/base/Value.h"
#include "services/inventory/InventoryError.h"
#include "services/inventory/InventoryEventHandler.h"
#include "services/inventory/StoreAssets.h"

#include <memory>
#include <string>

namespace services {

class InventoryService {
public:
    // The process-wide service: the one the host installed, else the SQLite
    // service with "balances.db" in the writable folder. Not an
    // engine::Singleton, which makes its own class: this is an interface
    // whose implementation the host (or a test) installs.
    static InventoryService* getInstance();
    static void setInstance(std::unique_ptr<InventoryService> service);
    static void destroyInstance();

    virtual ~InventoryService() = default;

    // Call once, first: "customSecret" holds the service's secret text. The
    // secret is kept in memory only and never logged.
    virtual void setCommonParams(const engine::ValueMap& params) = 0;
    // Call once: takes its own references to the catalogue's items and opens
    // the balances. onStoreControllerInitialized (or, when the balances
    // cannot be opened, onUnexpectedErrorInStore) goes to the handlers; if
    // none is registered yet, to the first one added.
    virtual void initShared(StoreAssets* assets, const engine::ValueMap& params) = 0;

    // Handlers are retained while registered; adding one twice has no effect.
    virtual void addEventHandler(InventoryEventHandler* handler) = 0;
    virtual void removeEventHandler(InventoryEventHandler* handler) = 0;

    // The balance of a currency or good (0 for a pack, which keeps none);
    // 0 and an error on failure.
    virtual int getItemBalance(const std::string& itemId, InventoryError* error) = 0;
    // Takes the price from its currency and adds one unit of the good (a
    // pack: its amount to the good it names) in one transaction. Any failure,
    // including too few coins, changes nothing and stores an error. Events:
    // purchase started at once; after the commit currency changed, good
    // changed, item purchased.
    virtual void buyItem(const std::string& itemId, InventoryError* error) = 0;
    // Raises the balance by amount (>= 0; a pack gives amount times its size).
    virtual void giveItem(const std::string& itemId, int amount, InventoryError* error) = 0;
    // Lowers the balance by amount (>= 0); taking more than the balance is an
    // error and changes nothing.
    virtual void takeItem(const std::string& itemId, int amount, InventoryError* error) = 0;

    // One log line: "<tag> <message>".
    virtual void logDebug(const std::string& tag, const std::string& message) = 0;
    // One log line describing the error: "<tag> error <Code>: <message>".
    virtual void logException(const std::string& tag, const InventoryError& error) = 0;
};

}  // namespace services
