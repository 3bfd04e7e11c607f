/*
 * Serves settings from a map in memory and writes changes through to an SQLite table. Opening
 * fills the map from the table; from then on getters read only the map, while setters and
 * deletions change it first and then the database. When the database cannot be used or written, it
 * stays closed and the map alone carries the settings. Writes commit one by one unless a Batch is
 * alive, in which case they share a transaction that ends with the outermost Batch.
 */
#include "engine/storage/UserDefault.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <sqlite3.h>

#include <cstdlib>

namespace engine {

namespace {
std::string g_path;  // "" means the default in the writable folder

// The value column has no declared type, so SQLite keeps integers as integers and text as text:
// the string "007" does not come back as 7.
const char* kSchema = "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value)";
}  // namespace

void UserDefault::setDatabasePath(const std::string& path) {
    // Set before open(), which reads it through getDatabasePath. Writes still pending in a batch
    // are committed to the old database, because open() ends the batch before closing it.
    g_path = path;
    if (hasInstance()) {
        getInstance()->_values.clear();
        getInstance()->open();
    }
}

std::string UserDefault::getDatabasePath() {
    return g_path.empty() ? FileUtils::getInstance()->getWritablePath() + "settings.db" : g_path;
}

UserDefault::UserDefault() { open(); }

// Must run before the members go: destroying an uncommitted transaction rolls it back.
UserDefault::~UserDefault() { endBatchWrites(); }

void UserDefault::open() {
    // The order matters: the batch needs the connection to commit, and a connection closed with
    // live statements lingers until they are finalized.
    endBatchWrites();
    _upsert = SqliteStatement();
    _delete = SqliteStatement();
    _db.close();
    const std::string path = getDatabasePath();

    SqliteError err;
    bool opened = _db.open(path, &err);
    if (opened && _db.isReadOnly()) {
        // A healthy file that cannot be written keeps the player's settings:
        // read them, keep changes in memory and leave the file as it is.
        std::string why = err.message;
        load();
        // With the database closed, store and deleteValueForKey stop after changing the map.
        _db.close();
        logWarning("UserDefault: settings database \"%s\" cannot be written (%s); its settings are read and changes are "
            "kept in memory for this run",
            path.c_str(), why.c_str());
        return;
    }
    bool ok = opened && _db.exec(kSchema, &err);
    if (ok) {
        load();
        prepareWrites();
        return;
    }
    _db.close();
    // A lock, a full disk or missing permission says nothing against the file's contents, so it
    // stays in place; only a damaged file or one that is no database is moved aside.
    if (!err.fileIsBad) {
        logError("UserDefault: cannot open settings database \"%s\": %s; settings are kept in memory for this run",
            path.c_str(), err.message.c_str());
        return;
    }
    std::string why;
    std::string aside = moveDatabaseAside(path, &why);
    if (aside.empty()) {
        logError("UserDefault: settings database \"%s\" is unusable (%s) and could not be moved aside (%s); "
            "settings are kept in memory for this run",
            path.c_str(), err.message.c_str(), why.c_str());
        return;
    }
    SqliteError fresh;
    if (_db.open(path, &fresh) && _db.exec(kSchema, &fresh)) {
        logWarning("UserDefault: settings database \"%s\" is unusable (%s); moved it to \"%s\" and started a fresh one "
            "with default settings",
            path.c_str(), err.message.c_str(), aside.c_str());
        load();
        prepareWrites();
    } else {
        _db.close();
        logError("UserDefault: settings database \"%s\" is unusable (%s); moved it to \"%s\", but a fresh one cannot be "
            "created (%s); settings are kept in memory for this run",
            path.c_str(), err.message.c_str(), aside.c_str(), fresh.message.c_str());
    }
}

void UserDefault::load() {
    SqliteStatement all = _db.prepare("SELECT key, value FROM settings");
    int rc;
    while ((rc = all.step()) == SQLITE_ROW) {
        std::string key = all.columnText(0);
        // Anything but an integer is held as text; a NULL value becomes an empty string.
        if (all.columnType(1) == SQLITE_INTEGER)
            _values[key] = all.columnInt64(1);
        else
            _values[key] = all.columnText(1);
    }
    if (rc != SQLITE_DONE) logError("UserDefault: cannot read settings from \"%s\": %s", _db.path().c_str(),
                               _db.lastErrorMessage().c_str());
}

void UserDefault::prepareWrites() {
    // Prepared only once the table exists, since SQLite resolves table names while preparing.
    _upsert = _db.prepare(
        "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    _delete = _db.prepare("DELETE FROM settings WHERE key = ?1");
}

void UserDefault::store(const std::string& key, const Stored& value) {
    _values[key] = value;
    if (!_db.isOpen()) return;
    _upsert.bind(1, key);
    if (const int64_t* i = std::get_if<int64_t>(&value))
        _upsert.bind(2, *i);
    else
        _upsert.bind(2, std::get<std::string>(value));
    write(_upsert, "store", "in", key);
}

void UserDefault::write(SqliteStatement& statement, const char* verb, const char* preposition, const std::string& key) {
    if (_batchDepth > 0) {
        // The transaction starts with the first write, so a Batch that writes nothing never takes
        // the write lock.
        if (!_batch) _batch = std::make_unique<SqliteTransaction>(_db);
        if (_batch->active()) {
            if (!statement.run())
                logError("UserDefault: cannot %s \"%s\" %s \"%s\": %s", verb, key.c_str(), preposition, _db.path().c_str(),
                    _db.lastErrorMessage().c_str());
            else
                _batchKeys.push_back(key);
            return;
        }
        _batch.reset();  // BEGIN failed: this write goes on its own below
    }
    // Each set is its own committed (fully synced) transaction.
    SqliteTransaction transaction(_db);
    // A failure at any step skips the rest, and the transaction's destructor rolls back what was
    // begun. The map keeps the new value all the same.
    if (!transaction.active() || !statement.run() || !transaction.commit())
        logError("UserDefault: cannot %s \"%s\" %s \"%s\": %s", verb, key.c_str(), preposition, _db.path().c_str(),
            _db.lastErrorMessage().c_str());
}

UserDefault::Batch::Batch() { UserDefault::getInstance()->_batchDepth++; }

UserDefault::Batch::~Batch() {
    // The store may have been destroyed (and its writes committed) meanwhile.
    if (!UserDefault::hasInstance()) return;
    UserDefault* store = UserDefault::getInstance();
    // Nested batches count down: from 2 to 1 nothing happens, from 1 to 0 commits. The check above
    // zero covers a store recreated since this Batch began, whose count starts afresh.
    if (store->_batchDepth > 0 && --store->_batchDepth == 0) store->endBatchWrites();
}

void UserDefault::endBatchWrites() {
    // Held locally so that a failed commit is rolled back on return, after the log has read the
    // database's last error. With no successful write there is nothing to commit, and the
    // transaction is simply rolled back.
    std::unique_ptr<SqliteTransaction> batch = std::move(_batch);
    std::vector<std::string> keys = std::move(_batchKeys);
    _batchKeys.clear();
    if (!batch || keys.empty() || batch->commit()) return;
    std::string names;
    for (const std::string& key : keys) names += (names.empty() ? "\"" : ", \"") + key + "\"";
    logError("UserDefault: cannot commit %s in \"%s\": %s", names.c_str(), _db.path().c_str(),
        _db.lastErrorMessage().c_str());
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    if (const int64_t* i = std::get_if<int64_t>(&it->second)) return *i != 0;
    const std::string& s = std::get<std::string>(it->second);
    // Text counts as true when it is "true" or starts with a nonzero number: "2" is true, "yes"
    // and "0" are false.
    return s == "true" || std::atoi(s.c_str()) != 0;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    if (const int64_t* i = std::get_if<int64_t>(&it->second)) return static_cast<int>(*i);
    // Text without a leading number gives 0, not defaultValue, which is for absent keys only;
    // "12abc" gives 12.
    return std::atoi(std::get<std::string>(it->second).c_str());
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    if (const int64_t* i = std::get_if<int64_t>(&it->second)) return std::to_string(*i);
    return std::get<std::string>(it->second);
}

void UserDefault::setBoolForKey(const std::string& key, bool value) { store(key, int64_t{value ? 1 : 0}); }
void UserDefault::setIntegerForKey(const std::string& key, int value) { store(key, int64_t{value}); }
void UserDefault::setStringForKey(const std::string& key, const std::string& value) { store(key, value); }

void UserDefault::deleteValueForKey(const std::string& key) {
    _values.erase(key);
    if (!_db.isOpen()) return;
    _delete.bind(1, key);
    write(_delete, "delete", "from", key);
}

// Nothing to do: a write outside a batch has been committed or logged as failed by the time its
// setter returns, and batched writes wait for their Batch to end.
void UserDefault::flush() {}

}  // namespace engine
