// The PostgreSQL store's own cases, on a private server started here: the
// password never shows, a database of something else is left alone, a fleet
// opening one database at once makes the schema once, and a restart of the
// server costs the calls of that moment only.
#include "ServiceTestSupport.h"
#include "server/service/PostgresServiceStore.h"
#include "server/testing/LocalPostgres.h"

#include <libpq-fe.h>

#include <mutex>
#include <thread>

namespace zk::server::testing {
namespace {

class PostgresServiceStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        installPostgresStore();  // the reference service below opens its URL
        server = new LocalPostgres();
        std::string error;
        started = server->start(&error);
        startError = error;
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(started) << "cannot start a PostgreSQL server: " << startError; }

    std::string fresh() {
        std::string error, url = server->freshDatabase(&error);
        EXPECT_FALSE(url.empty()) << error;
        return url;
    }
    // Runs SQL on a database of the server as its owner.
    void sql(const std::string& url, const std::string& text) {
        PGconn* conn = PQconnectdb(url.c_str());
        ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
        PGresult* r = PQexec(conn, text.c_str());
        EXPECT_TRUE(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK)
            << PQresultErrorMessage(r);
        PQclear(r);
        PQfinish(conn);
    }
    // The URL with another password.
    std::string withPassword(const std::string& url, const std::string& password) {
        std::string out = url;
        out.replace(out.find(server->password()), server->password().size(), password);
        return out;
    }

    static LocalPostgres* server;
    static bool started;
    static std::string startError;
};

LocalPostgres* PostgresServiceStoreTest::server = nullptr;
bool PostgresServiceStoreTest::started = false;
std::string PostgresServiceStoreTest::startError;

TEST_F(PostgresServiceStoreTest, ThePasswordNeverAppearsInALocationOrAnError) {
    const std::string url = fresh();
    PostgresServiceStore good;
    std::string error;
    ASSERT_TRUE(good.open(url, &error)) << error;
    EXPECT_EQ(good.location().find(server->password()), std::string::npos) << good.location();
    EXPECT_NE(good.location().find("127.0.0.1:" + std::to_string(server->port())), std::string::npos);

    // Wrong passwords, one of them not even valid percent-encoding (libpq
    // quotes such a token back in its message), and one as a parameter.
    for (const std::string& bad : {withPassword(url, "Wr0ngHunter2"), withPassword(url, "Hunt%zzer2"),
                                   url.substr(0, url.find(':', 13)) + "@127.0.0.1:" + std::to_string(server->port()) +
                                       "/postgres?password=Param0Secret&sslmode=disable"}) {
        PostgresServiceStore store;
        error.clear();
        EXPECT_FALSE(store.open(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
        for (const char* secret : {"Wr0ngHunter2", "Hunt%zzer2", "Hunt", "Param0Secret"})
            EXPECT_EQ(error.find(secret), std::string::npos) << error;
        EXPECT_EQ(PostgresServiceStore::redactedUrl(bad).find("Hunt"), std::string::npos);
        EXPECT_EQ(PostgresServiceStore::redactedUrl(bad).find("Param0Secret"), std::string::npos);
    }
    EXPECT_EQ(PostgresServiceStore::redactedUrl("postgresql://u:p%40ss@h:5/d?password=x&sslmode=disable"),
              "postgresql://u@h:5/d?sslmode=disable");

    // Failures of a running store (its server gone) say so without it, and
    // so do the service's log lines.
    std::mutex mutex;
    std::vector<std::string> lines;
    ServiceOptions options;
    options.log = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    };
    ReferenceService service;
    ASSERT_NE(service.start(url, options), "") << service.lastError();
    Player p(service.port());
    p.signUp();
    server->stop();
    EXPECT_EQ(p.score(5).status, 500);
    EXPECT_FALSE(good.check(&error));
    EXPECT_EQ(error.find(server->password()), std::string::npos) << error;
    ASSERT_TRUE(server->restart(&error)) << error;
    service.stop();
    bool sawStorageError = false;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(server->password()), std::string::npos) << line;
        sawStorageError = sawStorageError || line.find("storage error") != std::string::npos;
    }
    EXPECT_TRUE(sawStorageError);
}

TEST_F(PostgresServiceStoreTest, ADatabaseOfSomethingElseOrOfANewerVersionIsLeftAlone) {
    const std::string other = fresh();
    sql(other, "CREATE TABLE users(nick TEXT); INSERT INTO users VALUES('kept')");
    PostgresServiceStore store;
    std::string error;
    EXPECT_FALSE(store.open(other, &error));
    EXPECT_NE(error.find("something else"), std::string::npos) << error;
    {
        PGconn* conn = PQconnectdb(other.c_str());
        PGresult* r = PQexec(conn, "SELECT count(*) FROM information_schema.tables WHERE table_name = 'scores'");
        EXPECT_STREQ(PQgetvalue(r, 0, 0), "0") << "tables were added";
        PQclear(r);
        PQfinish(conn);
    }

    const std::string newer = fresh();
    ASSERT_TRUE(store.open(newer, &error)) << error;
    store.close();
    sql(newer, "UPDATE service_schema SET version = " + std::to_string(PostgresServiceStore::schemaVersion() + 1));
    EXPECT_FALSE(store.open(newer, &error));
    EXPECT_NE(error.find("newer version"), std::string::npos) << error;
}

TEST_F(PostgresServiceStoreTest, ProcessesOpeningOneDatabaseTogetherMakeTheSchemaOnce) {
    const std::string url = fresh();
    constexpr int kProcesses = 6;
    std::vector<std::unique_ptr<PostgresServiceStore>> stores;
    std::vector<std::string> errors(kProcesses);
    std::vector<int> opened(kProcesses, 0);
    for (int i = 0; i < kProcesses; ++i) stores.push_back(std::make_unique<PostgresServiceStore>(2));
    std::vector<std::thread> threads;
    for (int i = 0; i < kProcesses; ++i)
        threads.emplace_back([&, i] { opened[static_cast<std::size_t>(i)] = stores[static_cast<std::size_t>(i)]->open(url, &errors[static_cast<std::size_t>(i)]); });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kProcesses; ++i) EXPECT_TRUE(opened[static_cast<std::size_t>(i)]) << errors[static_cast<std::size_t>(i)];
    // What one writes, the others read.
    ServiceStore::User user;
    std::string error;
    ASSERT_TRUE(stores[0]->createUser(kGame, "", "", "tolvex", &user, &error)) << error;
    std::int64_t best = 0;
    ASSERT_TRUE(stores[1]->submitScore(kGame, user.id, 42, &best, &error)) << error;
    std::int64_t rank = 0;
    ASSERT_TRUE(stores[5]->rankOf(kGame, user.id, &rank, &error)) << error;
    EXPECT_EQ(rank, 1);
}

TEST_F(PostgresServiceStoreTest, ARestartOfTheServerCostsTheCallsOfThatMomentOnly) {
    const std::string url = fresh();
    PostgresServiceStore store(3);
    std::string error;
    ASSERT_TRUE(store.open(url, &error)) << error;
    ServiceStore::User user;
    ASSERT_TRUE(store.createUser(kGame, "", "", "tolvex", &user, &error)) << error;
    std::int64_t best = 0;
    ASSERT_TRUE(store.submitScore(kGame, user.id, 10, &best, &error)) << error;
    const std::int64_t expires = static_cast<std::int64_t>(std::time(nullptr)) + 600;
    ASSERT_TRUE(store.openSession("token-hash", user.id, expires, 100, &error)) << error;

    server->stop();
    EXPECT_FALSE(store.submitScore(kGame, user.id, 20, &best, &error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(server->restart(&error)) << error;

    // Every connection of the pool finds its way back.
    for (int i = 0; i < 6; ++i) {
        std::string who;
        EXPECT_TRUE(store.findSession("token-hash", &who, &error)) << error;
        EXPECT_EQ(who, user.id) << "the session did not survive";
    }
    EXPECT_TRUE(store.submitScore(kGame, user.id, 30, &best, &error)) << error;
    EXPECT_EQ(best, 30);
    std::vector<ServiceStore::Row> rows;
    ASSERT_TRUE(store.leaderboard(kGame, 0, 8, &rows, &error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].score, 30);
}

}  // namespace
}  // namespace zk::server::testing
