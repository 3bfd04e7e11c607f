#pragma once
// The inventory service on SQLite, for the desktop and tests: balances in one
// database (WAL journal, synchronous=FULL), every operation one transaction,
// events only after the commit. A crash never loses or doubles a change.
#include "engine/base/RefPtr.h"
#include "engine/scene/RefVector.h"
#include "engine/storage/SqliteDatabase.h"
#include "services/inventory/InventoryService.h"

#include <optional>
#include <string>
#include <vector>

namespace services {

class SqliteInventoryService : public InventoryService {
public:
    // databasePath "" means "balances.db" in the writable folder. The database
    // is opened by initShared.
    explicit SqliteInventoryService(std::string databasePath = "");
    ~SqliteInventoryService() override;
    SqliteInventoryService(const SqliteInventoryService&) = delete;
    SqliteInventoryService& operator=(const SqliteInventoryService&) = delete;

    void setCommonParams(const engine::ValueMap& params) override;
    void initShared(StoreAssets* assets, const engine::ValueMap& params) override;
    void addEventHandler(InventoryEventHandler* handler) override;
    void removeEventHandler(InventoryEventHandler* handler) override;
    int getItemBalance(const std::string& itemId, InventoryError* error) override;
    void buyItem(const std::string& itemId, InventoryError* error) override;
    void giveItem(const std::string& itemId, int amount, InventoryError* error) override;
    void takeItem(const std::string& itemId, int amount, InventoryError* error) override;
    void logDebug(const std::string& tag, const std::string& message) override;
    void logException(const std::string& tag, const InventoryError& error) override;

    const std::string& databasePath() const { return _path; }
    bool isStorageAvailable() const { return _db.isOpen(); }

private:
    // One balance change, kept until the commit and then reported.
    struct Change {
        VirtualItem* item;  // the currency or good whose balance changed
        int balance;
        int amountAdded;
    };
    // Where a change of an item id lands: the item keeping the balance and
    // how many units one unit of the id is (a pack adds its amount).
    struct Target {
        VirtualItem* holder = nullptr;
        int64_t unitsPerItem = 1;
    };

    void indexItem(VirtualItem* item);
    VirtualItem* findItem(const std::string& itemId) const;
    bool checkReady(InventoryError* error) const;
    bool resolve(const std::string& itemId, Target& target, InventoryError* error) const;
    bool readBalance(const std::string& itemId, int64_t& balance, InventoryError* error);
    bool writeBalance(const std::string& itemId, int64_t balance, InventoryError* error);
    bool begin(engine::SqliteTransaction& transaction, InventoryError* error);
    bool commit(engine::SqliteTransaction& transaction, InventoryError* error);
    void change(const std::string& itemId, int amount, bool give, InventoryError* error);
    void storageFailed(const std::string& what, InventoryError* error);
    void report(const std::vector<Change>& changes);
    template <class Fn>
    void notify(Fn&& fn);

    std::string _path;
    std::string _secret;  // never logged or stored
    bool _initialized = false;
    engine::SqliteDatabase _db;
    std::string _storageProblem;  // why the database is unavailable
    engine::SqliteStatement _select, _upsert;
    engine::RefMap<std::string, VirtualItem> _items;
    engine::RefVector<InventoryEventHandler> _handlers;
    // The readiness event waiting for a handler: true = initialized,
    // false = unexpected error with _storageProblem.
    std::optional<bool> _pendingReadyEvent;
};

}  // namespace services
