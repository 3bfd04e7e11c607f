// The SQLite store's own cases: files of earlier versions keep working, and
// a healthy file that cannot be written is named as such.
#include "ServiceTestSupport.h"
#include "engine/testing/Unprivileged.h"
#include "server/service/SqliteServiceStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace zk::server::testing {
namespace {

// The tables of the first version; the second added the sessions.
const char* kFirstTables = R"sql(
CREATE TABLE users(
  id TEXT PRIMARY KEY NOT NULL, user_name TEXT NOT NULL DEFAULT '', first_name TEXT NOT NULL DEFAULT '',
  last_name TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '', picture TEXT NOT NULL DEFAULT '',
  gender TEXT NOT NULL DEFAULT '', location TEXT NOT NULL DEFAULT '', phone_no TEXT NOT NULL DEFAULT '',
  social_id TEXT UNIQUE, gp_id TEXT NOT NULL DEFAULT '', push_id TEXT NOT NULL DEFAULT '',
  push_reg_id TEXT NOT NULL DEFAULT '', publisher_id TEXT NOT NULL DEFAULT '', first_game_id TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
CREATE TABLE scores(game_id TEXT NOT NULL, user_id TEXT NOT NULL REFERENCES users(id), best INTEGER NOT NULL,
  seq INTEGER NOT NULL, PRIMARY KEY(game_id, user_id));
CREATE INDEX scores_order ON scores(game_id, best DESC, seq ASC);
CREATE TABLE counters(name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);
INSERT INTO counters(name, value) VALUES('score_seq', 6);
INSERT INTO users(id, user_name, created_at, updated_at) VALUES
  ('u1', 'Ann', 1, 1), ('u2', 'Bob', 1, 1), ('u3', 'Cyd', 1, 1), ('u4', 'Dee', 1, 1), ('u5', 'Eve', 1, 1);
INSERT INTO scores(game_id, user_id, best, seq) VALUES
  ('5a1b2c3d4e5f60718293a4b5', 'u1', 50, 4), ('5a1b2c3d4e5f60718293a4b5', 'u2', 50, 2),
  ('5a1b2c3d4e5f60718293a4b5', 'u3', 90, 5), ('5a1b2c3d4e5f60718293a4b5', 'u4', 10, 1),
  ('ffffffffffffffffffffffff', 'u5', 7, 6);
)sql";

// Version 2 is the first set of tables with this block added, so u4 already has a row in users.
// The expires_at has to lie ahead of the clock, or the lookup of 'kept' would not return u4.
const char* kSessionsTable = R"sql(
CREATE TABLE sessions(token_hash TEXT PRIMARY KEY NOT NULL, user_id TEXT NOT NULL, expires_at INTEGER NOT NULL);
CREATE INDEX sessions_expiry ON sessions(expires_at);
INSERT INTO sessions(token_hash, user_id, expires_at) VALUES('kept', 'u4', 4102444800);
)sql";

// Writes a file as an earlier version of the service left it.
void writeOldFile(const std::string& path, int version) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // sqlite3_exec runs the statements in order and stops at the first error, so user_version,
    // coming last, is set only once the tables and rows are in. Version 1 gets kFirstTables alone,
    // version 2 kSessionsTable as well. WAL mode is kept in the file, so the store later meets a
    // database already in that mode.
    std::string sql = std::string("PRAGMA journal_mode=WAL;") + kFirstTables + (version >= 2 ? kSessionsTable : "") +
                      "PRAGMA user_version=" + std::to_string(version) + ";";
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// Reads the number over a separate read-only connection, so it sees what is committed even while a
// store has the file open. Gives -1 when the query yields no row.
int userVersion(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr);
    int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

std::vector<std::string> pageIds(ServiceStore& store, std::int64_t offset = 0) {
    std::vector<ServiceStore::Row> rows;
    std::string error;
    EXPECT_TRUE(store.leaderboard(kGame, offset, 10, &rows, &error)) << error;
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.push_back(r.userId);
    return ids;
}

// Each old version is opened twice. The first opening migrates the file and adds scores; the
// second meets a file already at the current version and must find the same order, so the new
// scores were saved and no step did its work twice.
TEST(SqliteServiceStore, FilesOfEarlierVersionsOpenWithTheirDataAndKeepWorking) {
    for (int version : {1, 2}) {
        SCOPED_TRACE("version " + std::to_string(version));
        TempDir dir{"zk-store"};
        const std::string path = dir.file("service.db");
        writeOldFile(path, version);
        for (int opening = 0; opening < 2; ++opening) {
            SqliteServiceStore store;
            std::string error;
            ASSERT_TRUE(store.open(path, &error)) << error;
            EXPECT_EQ(userVersion(path), SqliteServiceStore::schemaVersion());
            if (opening == 0) {
                // The order as stored: equal scores by the seq they were reached at.
                EXPECT_EQ(pageIds(store), (std::vector<std::string>{"u3", "u2", "u1", "u4"}));
                std::int64_t rank = 0;
                // u3 leads with 90, then u2 and u1 both have 50 with seq 2 and 4, so u1 is third:
                // ranks count from 1 and equal scores do not share one.
                ASSERT_TRUE(store.rankOf(kGame, "u1", &rank, &error)) << error;
                EXPECT_EQ(rank, 3);
                // New bests after the migration come after every stored one.
                std::int64_t best = 0;
                // u5 had a score only in the other game, so this adds a fifth player to kGame;
                // with 50 it lands behind u2 and u1, who got there earlier. u4 then rises from 10
                // to 90 and lands behind u3 for the same reason.
                ASSERT_TRUE(store.submitScore(kGame, "u5", 50, &best, &error)) << error;
                ASSERT_TRUE(store.submitScore(kGame, "u4", 90, &best, &error)) << error;
            }
            EXPECT_EQ(pageIds(store), (std::vector<std::string>{"u3", "u4", "u2", "u1", "u5"}));
            std::vector<ServiceStore::Row> rows;
            // Five players less an offset of 3 leaves two rows, u1 and u5, though 8 are asked for.
            ASSERT_TRUE(store.leaderboard(kGame, 3, 8, &rows, &error)) << error;
            ASSERT_EQ(rows.size(), 2u) << "the count of players per game is off after the migration";
            EXPECT_EQ(rows[1].name, "Eve");
            std::string who;
            ASSERT_TRUE(store.findSession("kept", &who, &error)) << error;
            // A version 1 file has no sessions to carry over, and the lookup still succeeds with
            // an empty name: an unknown token is not an error.
            EXPECT_EQ(who, version >= 2 ? "u4" : "");
        }
    }
}

TEST(SqliteServiceStore, AFileOfANewerVersionIsRefusedAndLeftAlone) {
    TempDir dir{"zk-store"};
    const std::string path = dir.file("service.db");
    writeOldFile(path, 2);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Only the number is raised, to one above whatever the current schema is; the tables stay
    // those of version 2.
    sqlite3_exec(db, ("PRAGMA user_version=" + std::to_string(SqliteServiceStore::schemaVersion() + 1)).c_str(),
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    SqliteServiceStore store;
    std::string error;
    EXPECT_FALSE(store.open(path, &error));
    EXPECT_NE(error.find("newer version"), std::string::npos) << error;
    EXPECT_EQ(userVersion(path), SqliteServiceStore::schemaVersion() + 1);
}

// A healthy database that cannot be written is not "not a database": the
// reason names what cannot be written, and the file is left as it was.
TEST(SqliteServiceStore, AHealthyFileThatCannotBeWrittenIsNamedAsSuch) {
    struct Case {
        const char* what;
        mode_t fileMode, folderMode;
        const char* says;
    };
    // 0500 lets the folder be entered and listed but nothing created in it, and SQLite has to
    // create its journal files beside the database, so a writable file alone is not enough.
    for (const Case& c : {Case{"read-only folder", 0600, 0500, "the folder"},
                          Case{"read-only file", 0400, 0700, "the file cannot be written"}}) {
        SCOPED_TRACE(c.what);
        TempDir dir{"zk-store"};
        const std::string folder = dir.file("data");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        const std::string path = folder + "/service.db";
        {
            SqliteServiceStore store;
            std::string error;
            ASSERT_TRUE(store.open(path, &error)) << error;
            std::vector<ServiceStore::BulkPlayer> players = {{"p1", "Ann", 5}};
            ASSERT_TRUE(store.bulkLoad(kGame, players, &error)) << error;
        }
        const std::string before = fileContents(path);
        engine::testing::prepareForUnprivilegedChild(dir.path());
        ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
        // The folder gets its write permission back after the attempt, since entries of a folder
        // without it cannot be deleted.
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        // Permission bits do not hold back root, so the opening is tried without those rights. The
        // lambda answers with text: empty means refused for the right reason, anything else says
        // what went wrong.
        std::string problems = engine::testing::runUnprivileged([&]() -> std::string {
            SqliteServiceStore store;
            std::string error;
            if (store.open(path, &error)) return "opened for writing";
            if (error.find(c.says) == std::string::npos) return "the reason does not say what: " + error;
            if (error.find("not a database") != std::string::npos) return "called not a database: " + error;
            return {};
        });
        EXPECT_EQ(problems, "");
        ::chmod(folder.c_str(), 0700);
        EXPECT_EQ(fileContents(path), before);
    }
}

}  // namespace
}  // namespace zk::server::testing
