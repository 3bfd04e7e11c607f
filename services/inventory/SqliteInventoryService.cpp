/*
 * Keeps item balances in a SQLite table, changes them inside transactions and tells the handlers
 * after the commit. initShared has to come first: it indexes the catalogue by item id, opens the
 * database and prepares the two statements the other methods share. A give, take or purchase then
 * passes through checkReady, resolve (which turns a pack into the item that holds the balance),
 * begin, readBalance, writeBalance and commit, and ends in report. A storage error at one of these
 * steps goes to storageFailed, which rolls back, fills the error slot and notifies the handlers.
 */
#include "services/inventory/SqliteInventoryService.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <sqlite3.h>

#include <climits>

namespace services {

namespace {

// The CHECK makes the database itself refuse a negative balance. An existing table is left as it
// is, whatever its columns, so a wrong layout only shows when the statements are prepared.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS balances ("
    " item_id TEXT PRIMARY KEY NOT NULL,"
    " balance INTEGER NOT NULL CHECK (balance >= 0))";

void setError(InventoryError* slot, InventoryError::Code code, const std::string& message) {
    if (slot) *slot = InventoryError(code, message);
}

}  // namespace

SqliteInventoryService::SqliteInventoryService(std::string databasePath) : _path(std::move(databasePath)) {}

SqliteInventoryService::~SqliteInventoryService() {
    _items.clear();
    _handlers.clear();
}

// Unusable input leaves an earlier secret in place. A text of another length is still kept, and
// the warning gives its length, not its content.
void SqliteInventoryService::setCommonParams(const engine::ValueMap& params) {
    auto it = params.find("customSecret");
    if (it == params.end() || it->second.getType() != engine::Value::Type::STRING || it->second.asString().empty()) {
        engine::logWarning("InventoryService: the common parameters hold no \"customSecret\" text");
        return;
    }
    _secret = it->second.asString();
    if (_secret.size() != 38)
        engine::logWarning("InventoryService: \"customSecret\" is %zu characters long, not 38", _secret.size());
}

// All kinds of items share one id space, so a good with the id of a currency counts as a duplicate
// and is left out.
void SqliteInventoryService::indexItem(VirtualItem* item) {
    const std::string& id = item->getItemId();
    if (id.empty()) {
        engine::logWarning("InventoryService: the catalogue holds an item without an id (\"%s\"); it is left out",
                    item->getName().c_str());
        return;
    }
    if (_items.contains(id)) {
        engine::logWarning("InventoryService: the catalogue declares item \"%s\" twice; the first one counts", id.c_str());
        return;
    }
    _items.insert(id, item);
}

// Rebuilds the catalogue on every call, but opens the database only while it is not open: a second
// call keeps the connection, or tries again after a failed first attempt.
void SqliteInventoryService::initShared(StoreAssets* assets, const engine::ValueMap& params) {
    if (_initialized) engine::logWarning("InventoryService: initShared called again; the new catalogue replaces the old");
    if (_secret.empty()) engine::logWarning("InventoryService: initShared before setCommonParams gave a \"customSecret\"");

    _items.clear();
    if (!assets) {
        engine::logWarning("InventoryService: initShared without a catalogue; no item is known");
    } else {
        // Each list holds one kind of item; anything else is left out.
        auto take = [this](ItemArray* list, auto* kind, const char* listName) {
            using Kind = std::remove_pointer_t<decltype(kind)>;
            if (!list) return;
            for (engine::Ref* object : *list) {
                if (auto* item = dynamic_cast<Kind*>(object))
                    indexItem(item);
                else
                    engine::logWarning("InventoryService: an entry of the %s list is of another kind; it is left out",
                                listName);
            }
        };
        // The null pointers only carry the type each list must hold. Currencies come first, so
        // they win when an id is declared in two lists.
        take(assets->getCurrencies(), static_cast<VirtualCurrency*>(nullptr), "currency");
        take(assets->getGoods(), static_cast<VirtualGood*>(nullptr), "goods");
        take(assets->getCurrencyPacks(), static_cast<VirtualCurrencyPack*>(nullptr), "currency pack");
        // Catch catalogue mistakes now rather than at the first purchase.
        for (auto& [id, item] : _items) {
            // Runs after all lists are indexed, since a pack or price may name an item from
            // another list. A faulty entry stays in the catalogue; the operations that need it
            // report the error.
            Target target;
            InventoryError problem;
            if (!resolve(id, target, &problem))
                engine::logWarning("InventoryService: item \"%s\": %s", id.c_str(), problem.getMessage().c_str());
            auto* purchasable = dynamic_cast<PurchasableVirtualItem*>(item.get());
            if (purchasable && purchasable->getPurchaseKind() == PurchasableVirtualItem::PurchaseKind::WithVirtualItem) {
                if (!dynamic_cast<VirtualCurrency*>(findItem(purchasable->getPriceItemId())) ||
                    purchasable->getPrice() < 0)
                    engine::logWarning("InventoryService: item \"%s\" has a price of %d \"%s\", which is not a currency amount",
                                id.c_str(), purchasable->getPrice(), purchasable->getPriceItemId().c_str());
            }
        }
    }

    if (!_db.isOpen()) {
        if (_path.empty()) _path = engine::FileUtils::getInstance()->getWritablePath() + "balances.db";
        engine::SqliteError err;
        bool ok = _db.open(_path, &err);
        const bool readOnly = ok && _db.isReadOnly();
        // Copied now because later steps write to the same err and could replace the reason.
        const std::string readOnlyWhy = readOnly ? err.message : std::string();
        // A read-only file already holds the table, or it is not ours.
        if (ok && !readOnly) ok = _db.exec(kSchema, &err);
        if (ok) {
            // Preparing doubles as the layout check: it fails if the table or a named column is
            // missing. For a read-only file, where the schema is not run, it is the only such
            // check.
            _select = _db.prepare("SELECT balance FROM balances WHERE item_id = ?1");
            // Covers the first write and later ones alike: with no row it inserts, otherwise
            // excluded.balance, the value just offered, replaces the stored one.
            _upsert = _db.prepare(
                "INSERT INTO balances (item_id, balance) VALUES (?1, ?2) "
                "ON CONFLICT(item_id) DO UPDATE SET balance = excluded.balance");
            ok = _select.valid() && _upsert.valid();
            if (!ok) err.message = "unexpected layout: " + _db.lastErrorMessage();
        }
        if (!ok) {
            // The statements go before the connection, as SQLite does not fully close a connection
            // that still has prepared statements.
            for (engine::SqliteStatement* st : {&_select, &_upsert}) *st = engine::SqliteStatement();
            _db.close();
            _storageProblem = "balance database \"" + _path + "\" cannot be used: " + err.message;
            engine::logError("InventoryService: %s; balances are unavailable and the file is left as it is",
                        _storageProblem.c_str());
        } else if (readOnly) {
            // Same rule as the settings store: a healthy file that cannot be
            // written is read and never replaced; changes are refused, so no
            // balance exists only in memory.
            _storageProblem = "balance database \"" + _path + "\" cannot be written: " + readOnlyWhy;
            engine::logWarning("InventoryService: %s; balances are read from it and every change is refused for this run",
                        _storageProblem.c_str());
        } else {
            _storageProblem.clear();
        }
    }
    // Set even when the database failed to open, so later calls report StorageUnavailable with its
    // cause instead of NotInitialized.
    _initialized = true;
    // Three states: empty means nothing to announce, true means ready, false means the open
    // failed. A read-only database counts as ready.
    _pendingReadyEvent = _db.isOpen();
    if (!_handlers.empty()) {
        bool ready = *_pendingReadyEvent;
        // Emptied before the handlers run; otherwise a handler that adds another one during the
        // event would cause a second announcement.
        _pendingReadyEvent.reset();
        if (ready)
            notify([](InventoryEventHandler* h) { h->onStoreControllerInitialized(); });
        else
            notify([this](InventoryEventHandler* h) { h->onUnexpectedErrorInStore(_storageProblem); });
    }
}

void SqliteInventoryService::addEventHandler(InventoryEventHandler* handler) {
    if (!handler) return;
    if (_handlers.contains(handler)) return;
    _handlers.pushBack(handler);
    // Only the first handler added after initShared finds the event waiting; later ones are not
    // told that the service is ready.
    if (_pendingReadyEvent) {
        bool ready = *_pendingReadyEvent;
        _pendingReadyEvent.reset();
        // The handler may remove itself during the call, which would drop the reference held by
        // the list.
        engine::RefPtr<InventoryEventHandler> keep(handler);
        if (ready)
            handler->onStoreControllerInitialized();
        else
            handler->onUnexpectedErrorInStore(_storageProblem);
    }
}

void SqliteInventoryService::removeEventHandler(InventoryEventHandler* handler) {
    _handlers.eraseObject(handler);
}

// The copied list holds its own references. A handler removed during the round therefore still
// gets this event and stays alive for it, while one added during the round starts with the next
// event.
template <class Fn>
void SqliteInventoryService::notify(Fn&& fn) {
    // A handler may add or remove handlers, or call the service, while it runs.
    engine::RefVector<InventoryEventHandler> current = _handlers;
    for (InventoryEventHandler* h : current) fn(h);
}

// Callers treat null as an unknown id. The pointer is borrowed from the catalogue, so it must not
// be relied on after a handler has run unless a reference is held, because initShared may replace
// the items.
VirtualItem* SqliteInventoryService::findItem(const std::string& itemId) const {
    return _items.at(itemId);
}

// A read-only database passes this check, so balances can still be read; begin is where changes
// are refused.
bool SqliteInventoryService::checkReady(InventoryError* error) const {
    if (!_initialized) {
        setError(error, InventoryError::Code::NotInitialized, "the inventory service is not initialized");
        return false;
    }
    if (!_db.isOpen()) {
        setError(error, InventoryError::Code::StorageUnavailable, _storageProblem);
        return false;
    }
    return true;
}

// Finds which item holds the balance and how many units one piece is worth. A pack of 5 of a good
// resolves to that good with 5 units, so giving 3 packs adds 15. Only one level is followed: a
// pack naming another pack is refused. On failure the target is left untouched.
bool SqliteInventoryService::resolve(const std::string& itemId, Target& target, InventoryError* error) const {
    VirtualItem* item = findItem(itemId);
    if (!item) {
        setError(error, InventoryError::Code::UnknownItem, "unknown item \"" + itemId + "\"");
        return false;
    }
    if (auto* pack = dynamic_cast<SingleUsePackVirtualGood*>(item)) {
        VirtualItem* good = findItem(pack->getGoodItemId());
        if (!dynamic_cast<VirtualGood*>(good) || dynamic_cast<SingleUsePackVirtualGood*>(good) ||
            pack->getGoodAmount() <= 0) {
            setError(error, InventoryError::Code::UnknownItem,
                     "pack \"" + itemId + "\" names " + std::to_string(pack->getGoodAmount()) + " of \"" +
                         pack->getGoodItemId() + "\", which is not a good of the catalogue");
            return false;
        }
        target = Target{good, pack->getGoodAmount()};
        return true;
    }
    if (auto* currencyPack = dynamic_cast<VirtualCurrencyPack*>(item)) {
        VirtualItem* currency = findItem(currencyPack->getCurrencyItemId());
        if (!dynamic_cast<VirtualCurrency*>(currency) || currencyPack->getCurrencyAmount() <= 0) {
            setError(error, InventoryError::Code::UnknownItem,
                     "currency pack \"" + itemId + "\" names " + std::to_string(currencyPack->getCurrencyAmount()) +
                         " of \"" + currencyPack->getCurrencyItemId() + "\", which is not a currency of the catalogue");
            return false;
        }
        target = Target{currency, currencyPack->getCurrencyAmount()};
        return true;
    }
    // Any other item holds its own balance, one unit per piece.
    target = Target{item, 1};
    return true;
}

bool SqliteInventoryService::readBalance(const std::string& itemId, int64_t& balance, InventoryError* error) {
    _select.bind(1, itemId);
    int rc = _select.step();
    // No row means the item was never stored, which counts as a balance of 0 and not as an error.
    if (rc == SQLITE_ROW)
        balance = _select.columnInt64(0);
    else if (rc == SQLITE_DONE)
        balance = 0;
    // Done on every path, before the result is judged: SQLite refuses new bindings on a statement
    // that has been stepped and not reset.
    _select.reset();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        storageFailed("cannot read the balance of \"" + itemId + "\"", error);
        return false;
    }
    return true;
}

// Stores the new total, not a difference, so the caller has to compute it from a balance read in
// the same transaction.
bool SqliteInventoryService::writeBalance(const std::string& itemId, int64_t balance, InventoryError* error) {
    _upsert.bind(1, itemId).bind(2, balance);
    if (!_upsert.run()) {
        storageFailed("cannot store the balance of \"" + itemId + "\"", error);
        return false;
    }
    return true;
}

// The caller has already created the transaction object; this checks that it really started. A
// read-only database is refused through the error slot alone, without an event to the handlers,
// since it is a known state and not a new failure.
bool SqliteInventoryService::begin(engine::SqliteTransaction& transaction, InventoryError* error) {
    if (_db.isReadOnly()) {
        setError(error, InventoryError::Code::StorageUnavailable, _storageProblem);
        return false;
    }
    if (!transaction.active()) {
        storageFailed("cannot start a transaction", error);
        return false;
    }
    return true;
}

bool SqliteInventoryService::commit(engine::SqliteTransaction& transaction, InventoryError* error) {
    if (!transaction.commit()) {
        storageFailed("cannot commit", error);
        return false;
    }
    return true;
}

void SqliteInventoryService::storageFailed(const std::string& what, InventoryError* error) {
    // The text is built first, because the ROLLBACK below would replace the connection's last
    // error message. The rollback is skipped when SQLite is in autocommit mode, that is, when no
    // transaction is open: after a plain read, or when SQLite has already rolled back by itself.
    std::string message = what + " in \"" + _path + "\": " + _db.lastErrorMessage();
    // Nothing of the operation may stay: end its transaction before anyone hears.
    if (_db.isOpen() && !sqlite3_get_autocommit(_db.handle())) _db.exec("ROLLBACK");
    engine::logError("InventoryService: %s; nothing was changed", message.c_str());
    setError(error, InventoryError::Code::StorageFailure, message);
    notify([&](InventoryEventHandler* h) { h->onUnexpectedErrorInStore(message); });
}

int SqliteInventoryService::getItemBalance(const std::string& itemId, InventoryError* error) {
    if (!checkReady(error)) return 0;
    VirtualItem* item = findItem(itemId);
    if (!item) {
        setError(error, InventoryError::Code::UnknownItem, "unknown item \"" + itemId + "\"");
        return 0;
    }
    // Packs keep no balance of their own.
    if (dynamic_cast<SingleUsePackVirtualGood*>(item) || dynamic_cast<VirtualCurrencyPack*>(item)) return 0;
    int64_t balance = 0;
    if (!readBalance(itemId, balance, error)) return 0;
    // The writing methods refuse totals above INT_MAX, so a balance they stored fits an int.
    return static_cast<int>(balance);
}

// Announces the start, does the whole exchange in one transaction and reports only if it was
// committed. Just the initialization is checked up front; a database that could not be opened is
// noticed after the start event, so handlers may see a purchase start without an onItemPurchased.
void SqliteInventoryService::buyItem(const std::string& itemId, InventoryError* error) {
    if (!_initialized) {
        checkReady(error);
        return;
    }
    VirtualItem* item = findItem(itemId);
    if (!item) {
        setError(error, InventoryError::Code::UnknownItem, "unknown item \"" + itemId + "\"");
        return;
    }
    auto* purchasable = dynamic_cast<PurchasableVirtualItem*>(item);
    if (!purchasable || purchasable->getPurchaseKind() != PurchasableVirtualItem::PurchaseKind::WithVirtualItem) {
        setError(error, InventoryError::Code::NotPurchasable,
                 "item \"" + itemId + "\" cannot be bought with a virtual currency");
        return;
    }
    // Keep the item alive through handlers that might re-initialise the service.
    engine::RefPtr<PurchasableVirtualItem> keep(purchasable);
    notify([&](InventoryEventHandler* h) { h->onItemPurchaseStarted(purchasable); });

    std::vector<Change> changes;
    // The transaction lives inside this lambda, so it is gone before the events below go out, and
    // every early return leads to the same bought test.
    bool bought = [&] {
        if (!checkReady(error)) return false;
        Target target;
        // Looked up after the start event, because a handler may have replaced the catalogue in
        // the meantime.
        if (!resolve(itemId, target, error)) return false;
        auto* currency = dynamic_cast<VirtualCurrency*>(findItem(purchasable->getPriceItemId()));
        const int64_t price = purchasable->getPrice();
        // Checked again here because initShared only warns about a bad price and keeps the item.
        if (!currency || price < 0) {
            setError(error, InventoryError::Code::NotPurchasable,
                     "item \"" + itemId + "\" is priced in \"" + purchasable->getPriceItemId() +
                         "\", which is not a currency of the catalogue");
            return false;
        }
        engine::SqliteTransaction transaction(_db);
        if (!begin(transaction, error)) return false;
        int64_t funds = 0, held = 0;
        if (!readBalance(currency->getItemId(), funds, error)) return false;
        if (funds < price) {
            setError(error, InventoryError::Code::InsufficientFunds,
                     "not enough \"" + currency->getItemId() + "\" to buy \"" + itemId + "\": " +
                         std::to_string(price) + " needed, " + std::to_string(funds) + " held");
            return false;
        }
        if (!readBalance(target.holder->getItemId(), held, error)) return false;
        const int64_t after = held + target.unitsPerItem;
        if (after > INT_MAX) {
            setError(error, InventoryError::Code::InvalidAmount,
                     "the balance of \"" + target.holder->getItemId() + "\" would overflow");
            return false;
        }
        // A free item leaves the currency row alone and, further down, raises no currency event.
        if (price > 0 && !writeBalance(currency->getItemId(), funds - price, error)) return false;
        if (!writeBalance(target.holder->getItemId(), after, error)) return false;
        if (!commit(transaction, error)) return false;
        // Recorded only once the commit has succeeded. With 100 held and a price of 30, the event
        // carries a balance of 70 and an amount of -30.
        if (price > 0) changes.push_back({currency, static_cast<int>(funds - price), static_cast<int>(-price)});
        changes.push_back({target.holder, static_cast<int>(after), static_cast<int>(target.unitsPerItem)});
        return true;
    }();

    if (bought) {
        report(changes);
        notify([&](InventoryEventHandler* h) { h->onItemPurchased(purchasable); });
    }
}

void SqliteInventoryService::giveItem(const std::string& itemId, int amount, InventoryError* error) {
    change(itemId, amount, true, error);
}

void SqliteInventoryService::takeItem(const std::string& itemId, int amount, InventoryError* error) {
    change(itemId, amount, false, error);
}

// Shared by giveItem and takeItem. The item is checked before the amount, so an unknown id with a
// negative amount reports UnknownItem. An amount of 0 returns before begin and therefore succeeds
// even on a read-only database.
void SqliteInventoryService::change(const std::string& itemId, int amount, bool give, InventoryError* error) {
    if (!checkReady(error)) return;
    Target target;
    if (!resolve(itemId, target, error)) return;
    if (amount < 0) {
        setError(error, InventoryError::Code::InvalidAmount,
                 std::string("cannot ") + (give ? "give " : "take ") + std::to_string(amount) + " of \"" + itemId +
                     "\"");
        return;
    }
    if (amount == 0) return;  // no change, nothing to report
    // Widened before multiplying: 2,000,000,000 packs of 5 make 10,000,000,000 units, too many for
    // an int but exact in 64 bits, so the range check below can refuse them.
    const int64_t units = static_cast<int64_t>(amount) * target.unitsPerItem;
    const std::string& holderId = target.holder->getItemId();

    engine::SqliteTransaction transaction(_db);
    if (!begin(transaction, error)) return;
    int64_t held = 0;
    if (!readBalance(holderId, held, error)) return;
    const int64_t after = give ? held + units : held - units;
    // Taking 5 from a balance of 3 gives -2 and ends here, before anything is written.
    if (after < 0) {
        setError(error, InventoryError::Code::InsufficientBalance,
                 "cannot take " + std::to_string(units) + " of \"" + holderId + "\": " + std::to_string(held) +
                     " held");
        return;
    }
    if (after > INT_MAX) {
        setError(error, InventoryError::Code::InvalidAmount, "the balance of \"" + holderId + "\" would overflow");
        return;
    }
    if (!writeBalance(holderId, after, error)) return;
    if (!commit(transaction, error)) return;
    engine::RefPtr<VirtualItem> holder = target.holder;  // alive through the handlers
    // Both casts fit: the new balance has passed the range checks, and the units are no more than
    // the balance they were added to or taken from. Taking 2 from 10 reports a balance of 8 and an
    // amount of -2.
    report({{holder, static_cast<int>(after), static_cast<int>(give ? units : -units)}});
}

// The changes go out in list order, each to all handlers before the next one starts, so in a
// purchase everyone hears of the currency before the good.
void SqliteInventoryService::report(const std::vector<Change>& changes) {
    for (const Change& c : changes) {
        if (auto* currency = dynamic_cast<VirtualCurrency*>(c.item))
            notify([&](InventoryEventHandler* h) { h->onCurrencyBalanceChanged(currency, c.balance, c.amountAdded); });
        else if (auto* good = dynamic_cast<VirtualGood*>(c.item))
            notify([&](InventoryEventHandler* h) { h->onGoodBalanceChanged(good, c.balance, c.amountAdded); });
    }
}

void SqliteInventoryService::logDebug(const std::string& tag, const std::string& message) {
    engine::log("%s %s", tag.c_str(), message.c_str());
}

void SqliteInventoryService::logException(const std::string& tag, const InventoryError& error) {
    engine::log("%s error %s: %s", tag.c_str(), InventoryError::codeName(error.getCode()), error.getMessage().c_str());
}

}  // namespace services
