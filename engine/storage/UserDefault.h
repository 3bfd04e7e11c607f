#pragma once
// The persistent settings store: bool, integer and string values by key, kept
// in an SQLite database in the writable folder ("settings.db").
#include "engine/base/Singleton.h"
#include "engine/storage/SqliteDatabase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

class UserDefault : public Singleton<UserDefault> {
public:
    using Singleton<UserDefault>::getInstance;
    using Singleton<UserDefault>::destroyInstance;
    // Where the database lives; call before first use (a later call reopens
    // the store there). "" goes back to the writable folder's "settings.db".
    static void setDatabasePath(const std::string& path);
    static std::string getDatabasePath();

    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "") const;
    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setStringForKey(const std::string& key, const std::string& value);
    void deleteValueForKey(const std::string& key);

    // Every set-call outside a Batch is committed (fully synced) before it
    // returns, so this has nothing left to write; it is kept for callers that
    // mark save points.
    void flush();

    // False when the database could not be used (or cannot be written) and
    // changes live in memory only.
    bool isPersistent() const { return _db.isOpen(); }

    // While one lives, sets and deletes go into one transaction that is
    // committed (fully synced) when the outermost one ends: values that belong
    // together are stored all or none, with one sync instead of one each.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

private:
    friend class Singleton<UserDefault>;
    using Stored = std::variant<int64_t, std::string>;

    UserDefault();
    ~UserDefault();
    void open();
    void load();
    void prepareWrites();
    void store(const std::string& key, const Stored& value);
    // Runs a prepared write: inside the open batch, or in a transaction of its own.
    // The failure message says "cannot <verb> <key> <preposition> <file>".
    void write(SqliteStatement& statement, const char* verb, const char* preposition, const std::string& key);
    // Commits what the batch wrote (nothing when it wrote nothing).
    void endBatchWrites();

    SqliteDatabase _db;
    SqliteStatement _upsert;
    SqliteStatement _delete;
    std::unordered_map<std::string, Stored> _values;
    int _batchDepth = 0;
    std::unique_ptr<SqliteTransaction> _batch;  // open while a batch has writes
    std::vector<std::string> _batchKeys;        // for the message when its commit fails
    friend class Batch;
};

}  // namespace engine
