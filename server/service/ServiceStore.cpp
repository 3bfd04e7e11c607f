/*
 * Picks the engine behind a ServiceStore from its location string and holds the table of profile
 * columns. A PostgreSQL URL goes to the opener set through setPostgresStoreOpener, which must have
 * been called before; other strings are opened as SQLite file paths.
 */
#include "server/service/ServiceStore.h"

#include "server/service/SqliteServiceStore.h"

#include <atomic>

namespace zk::server {

// The SQLite store splices the second name of a pair into its SQL, so it must be a real column of
// users.
const std::vector<std::pair<std::string, std::string>>& ServiceStore::profileFields() {
    static const std::vector<std::pair<std::string, std::string>> fields = {
        {"firstName", "first_name"}, {"lastName", "last_name"}, {"email", "email"},
        {"picture", "picture"},      {"userName", "user_name"}, {"gender", "gender"},
        {"location", "location"},    {"phoneNo", "phone_no"},   {"pushId", "push_id"},
        {"pushRegId", "push_reg_id"}, {"gp_id", "gp_id"},
    };
    return fields;
}

bool isPostgresLocation(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

namespace {
std::atomic<StoreOpener> postgresOpener{nullptr};
}  // namespace

void setPostgresStoreOpener(StoreOpener opener) { postgresOpener.store(opener); }

std::unique_ptr<ServiceStore> openServiceStore(const std::string& location, std::string* error) {
    if (isPostgresLocation(location)) {
        if (StoreOpener opener = postgresOpener.load()) return opener(location, error);
        if (error) *error = "this program has no PostgreSQL store (zarketa-service has one)";
        return nullptr;
    }
    auto store = std::make_unique<SqliteServiceStore>();
    // A failed open destroys the store here; the reason is already in *error.
    if (!store->open(location, error)) return nullptr;
    return store;
}

}  // namespace zk::server
