#pragma once
// The persistent settings store: bool, integer and string values by key, kept
// in an SQLite database in the writable folder ("settings.db").
#include "engine/base/Singleton.h"
#include "engine/storage/SqliteDatabase.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>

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

    // Every set-call is committed (fully synced) before it returns, so this has
    // nothing left to write; it is kept for callers that mark save points.
    void flush();

    // False when the database could not be used (or cannot be written) and
    // changes live in memory only.
    bool isPersistent() const { return _db.isOpen(); }

private:
    friend class Singleton<UserDefault>;
    using Stored = std::variant<int64_t, std::string>;

    UserDefault();
    void open();
    void load();
    void prepareWrites();
    void store(const std::string& key, const Stored& value);

    SqliteDatabase _db;
    SqliteStatement _upsert;
    SqliteStatement _delete;
    std::unordered_map<std::string, Stored> _values;
};

}  // namespace engine
