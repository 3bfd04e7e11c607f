// The kinds of store the shared suite runs against: an SQLite file in the
// test's folder, and a database of a PostgreSQL server this test program
// starts on loopback the first time one is asked for (and stops at its end).
#include "ServiceTestSupport.h"
#include "server/service/PostgresServiceStore.h"
#include "server/testing/LocalPostgres.h"

#include <memory>

namespace zk::server::testing {

namespace {

LocalPostgres& postgres() {
    static LocalPostgres server;
    return server;
}

std::string freshPostgresDatabase() {
    installPostgresStore();
    LocalPostgres& server = postgres();
    std::string error;
    if (!server.running() && !server.start(&error)) {
        ADD_FAILURE() << "cannot start a PostgreSQL server for the tests: " << error;
        return {};
    }
    std::string url = server.freshDatabase(&error);
    if (url.empty()) ADD_FAILURE() << "cannot make a database: " << error;
    return url;
}

}  // namespace

std::vector<StoreKind> storeKinds() {
    return {sqliteKind(),
            {"Postgresql", [](const TempDir&) { return freshPostgresDatabase(); },
             [](const std::string&) { return postgres().contents(); }, postgres().password()}};
}

}  // namespace zk::server::testing
