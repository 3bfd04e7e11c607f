// The kinds of store the shared suite runs against: an SQLite file in the
// test's folder, and a database of a PostgreSQL server this test program
// starts on loopback the first time one is asked for (and stops at its end).
#include "RedisServer.h"
#include "ServiceTestSupport.h"
#include "server/redis/RedisLeaderboardStore.h"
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

RedisServer& redis() {
    static RedisServer server;
    return server;
}

// A fresh database beside an empty index: the index of an earlier case is dropped.
std::string freshIndexedDatabase() {
    if (!redis().running() || redis().command("FLUSHALL") != "+OK") {
        ADD_FAILURE() << "cannot start a Redis server for the tests";
        return {};
    }
    return freshPostgresDatabase();
}

std::unique_ptr<ServiceStore> openIndexed(const std::string& location, std::string* error) {
    auto truth = openServiceStore(location, error);
    if (!truth) return nullptr;
    return RedisLeaderboardStore::open(std::move(truth), redis().url(), {}, error);
}

}  // namespace

std::vector<StoreKind> storeKinds() {
    return {sqliteKind(),
            {"Postgresql", [](const TempDir&) { return freshPostgresDatabase(); },
             [](const std::string&) { return postgres().contents(); }, postgres().password(), nullptr, nullptr},
            {"PostgresqlWithRedis", [](const TempDir&) { return freshIndexedDatabase(); },
             [](const std::string&) { return postgres().contents(); }, postgres().password(), openIndexed,
             [] { return " --leaderboard " + redis().url(); }}};
}

}  // namespace zk::server::testing
