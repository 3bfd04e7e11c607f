/*
 * Keeps the service's data in one SQLite file, written through a single connection under
 * _writeMutex and read through a pool of query-only connections. open() checks and migrates the
 * file on local connections and publishes them at the end; without them calls report that the
 * store is not open. The scores table is the truth and score_tree a count derived from it, so
 * whatever changes a best score must change both in one transaction, or ranks and page offsets
 * drift. Reads that combine several statements run inside one snapshot for the same reason.
 */
#include "server/service/SqliteServiceStore.h"

#include "server/service/SecureRandom.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>

namespace zk::server {

namespace {

// 2: login sessions live in the database, so a restart keeps them.
// 3: players per score counted in a tree of sums (score_tree), and an index
//    of the order that holds the player, so ranks and pages read a few dozen
//    rows rather than the whole order.
constexpr int kSchemaVersion = 3;

// The tables as the second version made them; older files are brought here first.
const char* kBaseSchema = R"sql(
CREATE TABLE IF NOT EXISTS users(
  id TEXT PRIMARY KEY NOT NULL,
  user_name TEXT NOT NULL DEFAULT '',
  first_name TEXT NOT NULL DEFAULT '',
  last_name TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  picture TEXT NOT NULL DEFAULT '',
  gender TEXT NOT NULL DEFAULT '',
  location TEXT NOT NULL DEFAULT '',
  phone_no TEXT NOT NULL DEFAULT '',
  social_id TEXT UNIQUE,
  gp_id TEXT NOT NULL DEFAULT '',
  push_id TEXT NOT NULL DEFAULT '',
  push_reg_id TEXT NOT NULL DEFAULT '',
  publisher_id TEXT NOT NULL DEFAULT '',
  first_game_id TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS scores(
  game_id TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES users(id),
  best INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  PRIMARY KEY(game_id, user_id)
);
CREATE INDEX IF NOT EXISTS scores_order ON scores(game_id, best DESC, seq ASC);
CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);
INSERT OR IGNORE INTO counters(name, value) VALUES('score_seq', 0);
CREATE TABLE IF NOT EXISTS sessions(
  token_hash TEXT PRIMARY KEY NOT NULL,
  user_id TEXT NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_expiry ON sessions(expires_at);
)sql";

// From the second version to the third: the order's index also holds the
// player, so a page reads the index alone; walks by seq and by player have
// their own index; score_tree is filled from the scores by the code that
// opens the file.
const char* kThirdSchema = R"sql(
DROP INDEX IF EXISTS scores_order;
CREATE INDEX IF NOT EXISTS scores_rank ON scores(game_id, best DESC, seq ASC, user_id);
CREATE INDEX IF NOT EXISTS scores_seq ON scores(seq);
CREATE INDEX IF NOT EXISTS scores_user ON scores(user_id);
CREATE TABLE IF NOT EXISTS score_tree(
  game_id TEXT NOT NULL,
  node INTEGER NOT NULL,
  players INTEGER NOT NULL,
  PRIMARY KEY(game_id, node)
) WITHOUT ROWID;
)sql";

// The tree of sums (a Fenwick tree) runs over the keys 1..kTreeSize, one per
// score, the highest score first: key = kTreeSize - score. Node i holds the
// players of the keys (i - lowbit(i), i]; the root, kTreeSize, holds them all.
constexpr std::int64_t kTreeSize = std::int64_t{1} << 31;
// The highest score that still has a key: 2147483647 maps to key 1, and score 0 to key 2147483648,
// the root.
constexpr std::int64_t kMaxScore = kTreeSize - 1;

// Turning the order round makes a sum over the keys 1..k count the players with that score or a
// higher one. Score 100 has key 2147483548. The score must lie in 0..kMaxScore.
std::int64_t treeKey(std::int64_t score) { return kTreeSize - score; }
// The lowest set bit, which is also how many keys node i covers: 12 is binary 1100, so lowBit is 4
// and node 12 covers the keys 9 to 12. For 0 it is 0, and a walk upwards from 0 would not move.
std::int64_t lowBit(std::int64_t i) { return i & -i; }

// Whole seconds of wall-clock time, the same clock and unit SessionTable uses for the expiry it
// passes in.
std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// "/data/a.db" gives "/data", "a.db" gives "." and "/a.db" gives "/".
std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// One connection and the statements prepared on it, kept for its lifetime.
struct SqliteServiceStore::Connection {
    sqlite3* db = nullptr;
    // Keyed by the SQL text and not emptied until the connection closes, so values must be bound
    // and not written into the text, or the map grows with every new value.
    std::unordered_map<std::string, sqlite3_stmt*> statements;

    // Statements go before the connection: sqlite3_close_v2 would otherwise put off the real close
    // until the last one is finalized.
    ~Connection() {
        for (auto& entry : statements) sqlite3_finalize(entry.second);
        if (db) sqlite3_close_v2(db);
    }
    // The same text yields the same statement, so two live Statement objects with equal SQL on one
    // connection would disturb each other's row and bindings. A failed prepare returns null and is
    // not cached, so the next call tries again.
    sqlite3_stmt* prepare(const std::string& sql) {
        auto it = statements.find(sql);
        if (it != statements.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            return nullptr;
        statements.emplace(sql, stmt);
        return stmt;
    }
    // SQLite keeps the message of the latest call, so callers read it before their Transaction
    // goes out of scope, as the ROLLBACK run there would replace it.
    std::string lastError() const { return db ? sqlite3_errmsg(db) : "the database is not open"; }
    bool exec(const char* sql, std::string* error) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
        setError(error, message ? message : lastError());
        // SQLite allocated the message, so it is freed with sqlite3_free, which accepts null.
        sqlite3_free(message);
        return false;
    }
};

namespace {

using Connection = SqliteServiceStore::Connection;

// A statement of the connection's cache, reset for the next use when it goes
// out of scope.
class Statement {
public:
    // A failed prepare leaves _stmt null. Binding to it merely returns an error code and step()
    // then reports SQLITE_MISUSE, so callers can chain binds and test the result of the step.
    Statement(Connection& c, const std::string& sql) : _stmt(c.prepare(sql)) {}
    ~Statement() {
        if (_stmt) {
            // A SELECT left in mid-walk would hold its read lock and snapshot open on a connection
            // that lives on; the reset ends it. Clearing the bindings keeps this use's values out
            // of the next one.
            sqlite3_reset(_stmt);
            sqlite3_clear_bindings(_stmt);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return _stmt != nullptr; }
    Statement& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may be passed.
        // Parameters count from 1, whereas the columns read below count from 0.
        sqlite3_bind_text(_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, std::int64_t v) {
        sqlite3_bind_int64(_stmt, i, v);
        return *this;
    }
    int step() { return _stmt ? sqlite3_step(_stmt) : SQLITE_MISUSE; }
    // For statements that return no rows: a row counts as failure here just as an error does.
    bool run() { return step() == SQLITE_DONE; }
    // Ready for another run with new values.
    void reset() {
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
    }
    std::string text(int c) const {
        // The text is fetched before its size because sqlite3_column_text may convert the value,
        // and the byte count must be that of the converted text. NULL becomes "".
        const unsigned char* p = sqlite3_column_text(_stmt, c);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(_stmt, c)))
                 : std::string();
    }
    std::int64_t integer(int c) const { return sqlite3_column_int64(_stmt, c); }

private:
    sqlite3_stmt* _stmt = nullptr;
};

// BEGIN ... COMMIT, rolled back unless commit() succeeded. Writes begin
// IMMEDIATE; reads begin DEFERRED, which holds one snapshot for every
// statement inside.
class Transaction {
public:
    Transaction(Connection& c, bool write) : _c(c) {
        // IMMEDIATE takes the write lock now, so waiting for another process happens here, before
        // anything was read, and not halfway when a read would have to turn into a write. Callers
        // must test began(), since without a transaction each statement would commit by itself.
        _open = sqlite3_exec(c.db, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Transaction() {
        // Read transactions also end here, as their users never call commit(); with nothing
        // written, the rollback simply releases the snapshot. Statements declared after the
        // Transaction are destroyed, and so reset, before this runs.
        if (_open) sqlite3_exec(_c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool began() const { return _open; }
    bool commit() {
        if (!_open) return false;
        // Cleared first so that the destructor does not roll back a second time.
        _open = false;
        if (sqlite3_exec(_c.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        // A COMMIT that fails, for instance because the file is busy, can leave the transaction
        // open, and the next BEGIN on this connection would then be refused.
        sqlite3_exec(_c.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

private:
    Connection& _c;
    bool _open = false;
};

const char* const kNotOpen = "the database is not open";

// Adds delta players at a score: the nodes from its key up to the root.
bool treeAdd(Connection& c, const std::string& gameId, std::int64_t score, std::int64_t delta) {
    // The upsert creates a node on its first use and otherwise adds to it, so a delta of -1 takes
    // a player out through the same statement. A node that falls to 0 stays, which reads the same
    // as a missing one.
    Statement st(c,
                 "INSERT INTO score_tree(game_id, node, players) VALUES(?1, ?2, ?3) "
                 "ON CONFLICT(game_id, node) DO UPDATE SET players = players + excluded.players");
    // Adding the lowest bit leads to the next larger node that covers the key. Score 2147483636
    // has key 12 and touches nodes 12, 16, 32 and so on, doubling up to the root; key 1 has the
    // longest way, 32 nodes. All of them must change in the caller's transaction, or the sums
    // disagree.
    for (std::int64_t i = treeKey(score); i <= kTreeSize; i += lowBit(i)) {
        st.reset();
        if (!st.bind(1, gameId).bind(2, i).bind(3, delta).run()) return false;
    }
    return true;
}

// Players with a key up to and including key (a higher or equal score), in
// one statement over the at most 31 nodes that sum it.
bool treePrefix(Connection& c, const std::string& gameId, std::int64_t key, std::int64_t* players) {
    // coalesce turns the NULL sum of a game without any of these nodes into 0. The fixed number of
    // parameters keeps the SQL text constant, so one cached statement serves every key.
    Statement st(c,
                 "SELECT coalesce(sum(players), 0) FROM score_tree WHERE game_id = ?1 AND node IN "
                 "(?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, "
                 "?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32, ?33)");
    st.bind(1, gameId);
    int param = 2;
    // Removing the lowest bit jumps to the range just before: key 12 uses node 12 (keys 9 to 12)
    // and node 8 (keys 1 to 8). Key 0, which rankOf passes for the top score, binds no node and
    // sums to 0.
    for (std::int64_t i = key; i > 0 && param <= 33; i -= lowBit(i)) st.bind(param++, i);
    while (param <= 33) st.bind(param++, std::int64_t{0});  // node 0 never exists
    if (st.step() != SQLITE_ROW) return false;
    *players = st.integer(0);
    return true;
}

// A missing node counts as 0 players and is no error. For the node kTreeSize the result is the
// number of players in the game.
bool treeNode(Connection& c, const std::string& gameId, std::int64_t node, std::int64_t* players) {
    Statement st(c, "SELECT players FROM score_tree WHERE game_id = ?1 AND node = ?2");
    int rc = st.bind(1, gameId).bind(2, node).step();
    *players = rc == SQLITE_ROW ? st.integer(0) : 0;
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// The score of the player at position (0 = top) and how many players of that
// same score come before it; position must be below the number of players.
bool treeFind(Connection& c, const std::string& gameId, std::int64_t position, std::int64_t* score,
              std::int64_t* within) {
    std::int64_t at = 0, left = position;
    // Goes down the tree by halving steps; the keys 1..at are known to hold position - left
    // players, all before the wanted one. With 2 players at key 3 and 3 at key 5, position 3 skips
    // the nodes from 8 up (5 players), takes node 4 (2 players, left becomes 1) and skips nodes 6
    // and 5 (3 players each). That ends at key 5 with one player of the same score before it.
    for (std::int64_t step = kTreeSize; step > 0; step >>= 1) {
        if (at + step > kTreeSize) continue;
        std::int64_t players = 0;
        if (!treeNode(c, gameId, at + step, &players)) return false;
        // Positions count from 0, so a node holding exactly left players still ends before the
        // wanted one and is passed over. Nodes with no players are passed for the same reason.
        if (players <= left) {
            at += step;
            left -= players;
        }
    }
    *score = kTreeSize - (at + 1);
    *within = left;
    return true;
}

// Counts the game's players per score again from the scores themselves.
bool treeRebuild(Connection& c, const std::string& gameId) {
    {
        // The inserts below are plain ones and would collide with old nodes. Callers hold a write
        // transaction, so readers do not see the tree while it is empty.
        Statement drop(c, "DELETE FROM score_tree WHERE game_id = ?1");
        if (!drop.bind(1, gameId).run()) return false;
    }
    // Summed in memory first, so a node shared by many scores is written once instead of once for
    // each distinct score below it.
    std::unordered_map<std::int64_t, std::int64_t> nodes;
    {
        Statement st(c, "SELECT best, count(*) FROM scores WHERE game_id = ?1 GROUP BY best");
        st.bind(1, gameId);
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            // The clamp keeps the key within 1..kTreeSize, where the walk ends at the root; a
            // stored -5 would count as 0. rankOf clamps in the same way, so both look at the same
            // key.
            const std::int64_t score = std::clamp<std::int64_t>(st.integer(0), 0, kMaxScore);
            for (std::int64_t i = treeKey(score); i <= kTreeSize; i += lowBit(i)) nodes[i] += st.integer(1);
        }
        // The loop also stops on an error, and a tree built from half of the rows must not be
        // kept.
        if (rc != SQLITE_DONE) return false;
    }
    Statement add(c, "INSERT INTO score_tree(game_id, node, players) VALUES(?1, ?2, ?3)");
    for (const auto& [node, players] : nodes) {
        add.reset();
        if (!add.bind(1, gameId).bind(2, node).bind(3, players).run()) return false;
    }
    return true;
}

bool treeRebuildAll(Connection& c) {
    std::vector<std::string> games;
    {
        // The game ids are read to the end first, so this SELECT is finished before the trees are
        // rewritten.
        Statement st(c, "SELECT DISTINCT game_id FROM scores");
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) games.push_back(st.text(0));
        if (rc != SQLITE_DONE) return false;
    }
    for (const std::string& game : games)
        if (!treeRebuild(c, game)) return false;
    return true;
}

}  // namespace

// A read connection of the pool for the length of one call.
class SqliteServiceStore::ReadLease {
public:
    // A null connection means the store is not open: callers test the lease before using it and
    // report kNotOpen.
    explicit ReadLease(SqliteServiceStore& store) : _store(store), _c(store._readers.acquire()) {}
    ~ReadLease() {
        // Statements and Transactions declared after the lease are destroyed before it, so the
        // connection goes back to the pool reset and outside any transaction.
        if (_c) _store._readers.release(_c);
    }
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;
    explicit operator bool() const { return _c != nullptr; }
    Connection& operator*() const { return *_c; }

private:
    SqliteServiceStore& _store;
    Connection* _c;
};

// At least one reader, since reads have no other connection to use.
SqliteServiceStore::SqliteServiceStore(std::size_t readers) : _readerCount(std::max<std::size_t>(readers, 1)) {}

SqliteServiceStore::~SqliteServiceStore() { close(); }

int SqliteServiceStore::schemaVersion() { return kSchemaVersion; }

// Turns off SQLite's memory statistics, which cost a shared lock on allocations. It must run
// before SQLite is first used in the process; later SQLite refuses the change and this returns
// false.
bool SqliteServiceStore::configureProcess() { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }

void SqliteServiceStore::close() {
    // Reads under way finish on their connection first.
    _readers.close().clear();
    std::lock_guard<std::mutex> lock(_writeMutex);
    // The lock waits for a write under way; writes that come later find no connection and fail
    // with kNotOpen.
    _writer.reset();
}

std::string SqliteServiceStore::location() const {
    // The path has its own mutex, so asking for the location does not wait behind a long write.
    std::lock_guard<std::mutex> lock(_pathMutex);
    return _path;
}

bool SqliteServiceStore::open(const std::string& path, std::string* error) {
    // Whatever was open is closed first, so a failed open leaves the store closed and not on its
    // former file.
    close();
    struct stat info {};
    // Asked before the open, which creates a missing file; the permissions and the error text
    // below depend on the answer.
    const bool existed = ::stat(path.c_str(), &info) == 0;
    auto writer = std::make_unique<Connection>();
    // NOMUTEX leaves the connection without a lock of its own, so one thread at a time may use it:
    // _writeMutex sees to that for the writer, the lease for a reader.
    int rc = sqlite3_open_v2(path.c_str(), &writer->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when the open fails, and its message says more
        // than the bare code. Connection's destructor closes that handle.
        std::string why = writer->db ? sqlite3_errmsg(writer->db) : sqlite3_errstr(rc);
        if (!existed && ::access(folderOf(path).c_str(), W_OK) != 0 && errno == EACCES)
            why = "the folder " + folderOf(path) + " cannot be written";
        setError(error, "cannot open " + path + ": " + why);
        return false;
    }
    // Profiles hold e-mail addresses and names: a new file is the owner's alone.
    if (!existed) ::chmod(path.c_str(), 0600);
    // When another process holds the lock, statements wait up to five seconds before they fail as
    // busy.
    sqlite3_busy_timeout(writer->db, 5000);
    auto refuse = [&](const std::string& why) {
        setError(error, path + ": " + why + " (the file was left as it is)");
        return false;
    };
    // A healthy database that cannot be written is not damaged: say which
    // part cannot be written rather than what SQLite met first.
    auto unwritable = [&]() -> std::string {
        const std::string folder = folderOf(path);
        if (::access(folder.c_str(), W_OK) != 0)
            return "the folder " + folder + " cannot be written (the service keeps its journal beside the file)";
        if (::access(path.c_str(), W_OK) != 0 || sqlite3_db_readonly(writer->db, "main") == 1)
            return "the file cannot be written";
        return {};
    };
    // SQLite falls back to read-only access when a file is write-protected and still reports
    // success, so the result of the open does not show it.
    if (sqlite3_db_readonly(writer->db, "main") == 1) {
        std::string why = unwritable();
        return refuse(why.empty() ? "the file cannot be written" : why);
    }
    // Reading the schema version first tells a foreign or damaged file apart
    // before anything is written to it.
    int version = -1;
    {
        Statement st(*writer, "PRAGMA user_version");
        // Opening does not read the content; this first statement does, so a file that is no
        // database shows up here. A new, empty file answers 0.
        rc = st.ok() ? st.step() : sqlite3_errcode(writer->db);
        if (rc != SQLITE_ROW) {
            // The low byte of an extended code is its primary code: SQLITE_READONLY_DIRECTORY,
            // 1544, becomes 8, SQLITE_READONLY.
            const int code = sqlite3_extended_errcode(writer->db) & 0xff;
            if (code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM) {
                std::string why = unwritable();
                if (!why.empty()) return refuse(why);
            }
            return refuse("not a database: " + writer->lastError());
        }
        version = static_cast<int>(st.integer(0));
    }
    {
        // A sound file gives the single row "ok"; otherwise the rows describe the damage. The
        // check reads through the database, so opening takes longer as the file grows.
        Statement st(*writer, "PRAGMA quick_check");
        if (!st.ok() || st.step() != SQLITE_ROW || st.text(0) != "ok") return refuse("the database is damaged");
    }
    // This code does not know what a later schema keeps in step, so writing to such a file could
    // break it.
    if (version > kSchemaVersion) return refuse("made by a newer version of the service");
    // Version 0 is a new file or one whose maker never set the number. Any name in sqlite_master
    // beyond those listed marks it as foreign.
    if (version == 0) {
        Statement st(*writer,
                     "SELECT count(*) FROM sqlite_master WHERE name NOT IN ('users','scores','counters','sessions')");
        if (st.step() == SQLITE_ROW && st.integer(0) > 0) return refuse("a database of something else");
    }
    std::string why;
    // These come before BEGIN because SQLite does not change them inside a transaction. WAL lets
    // readers go on during a write, and FULL syncs the log at each commit, which submitScore's
    // promise of durability rests on. The journal mode stays in the file; the other two belong to
    // this connection and are set at each open.
    if (!writer->exec("PRAGMA journal_mode=WAL", &why) || !writer->exec("PRAGMA synchronous=FULL", &why) ||
        !writer->exec("PRAGMA foreign_keys=ON", &why)) {
        std::string ro = unwritable();
        return refuse(ro.empty() ? why : ro);
    }
    // Tables, tree and version number change in one transaction, so a crash on the way leaves the
    // old version with its old tables, and the next open starts again.
    if (version < kSchemaVersion) {
        if (!writer->exec("BEGIN IMMEDIATE", &why)) {
            std::string ro = unwritable();
            return refuse(ro.empty() ? why : ro);
        }
        const std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
        // The base script uses IF NOT EXISTS, so it fills in what an older file lacks and leaves
        // existing tables and their rows alone; the second script then replaces the order's index.
        bool made = writer->exec(kBaseSchema, &why) && writer->exec(kThirdSchema, &why);
        if (made && !treeRebuildAll(*writer)) {
            why = writer->lastError();
            made = false;
        }
        if (!made || !writer->exec(setVersion.c_str(), &why)) {
            // No error target is passed, so why keeps the reason of the first failure.
            writer->exec("ROLLBACK", nullptr);
            return refuse(why);
        }
        if (!writer->exec("COMMIT", &why)) {
            writer->exec("ROLLBACK", nullptr);
            return refuse(why);
        }
    }
    // Readers see the last commit; they never write.
    std::vector<std::unique_ptr<Connection>> readers;
    for (std::size_t i = 0; i < _readerCount; ++i) {
        auto reader = std::make_unique<Connection>();
        // Opened after the migration, so readers start with the final schema. They open READWRITE
        // because reading in WAL mode also uses the shared-memory file beside the database;
        // query_only then refuses changes to the data.
        rc = sqlite3_open_v2(path.c_str(), &reader->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK || !reader->exec("PRAGMA query_only=1", &why))
            return refuse("cannot open a read connection: " + reader->lastError());
        sqlite3_busy_timeout(reader->db, 5000);
        readers.push_back(std::move(reader));
    }
    {
        std::lock_guard<std::mutex> lock(_writeMutex);
        // Nothing was published until now: on each failure above, the local connections simply
        // closed themselves.
        _writer = std::move(writer);
    }
    {
        std::lock_guard<std::mutex> lock(_pathMutex);
        _path = path;
    }
    _readers.open(std::move(readers));
    return true;
}

bool SqliteServiceStore::check(std::string* error) {
    ReadLease c(*this);
    if (!c) return setError(error, kNotOpen), false;
    // Reads a table instead of a constant, so the check has to reach the database file. A count
    // yields one row even when the table is empty.
    Statement st(*c, "SELECT count(*) FROM counters");
    if (st.step() == SQLITE_ROW) return true;
    return setError(error, (*c).lastError()), false;
}

bool SqliteServiceStore::openSession(const std::string& tokenHash, const std::string& userId, std::int64_t expiresAt,
                                     std::size_t capacity, std::string* error) {
    std::lock_guard<std::mutex> lock(_writeMutex);
    if (!_writer) return setError(error, kNotOpen), false;
    Connection& c = *_writer;
    Transaction t(c, true);
    if (!t.began()) return setError(error, c.lastError()), false;
    const std::int64_t current = now();
    {
        // Expired sessions go first, so they do not take up capacity and push out live ones in the
        // next step. The <= here matches the > in findSession: a session is over in the second it
        // expires.
        Statement drop(c, "DELETE FROM sessions WHERE expires_at <= ?1");
        if (!drop.bind(1, current).run()) return setError(error, c.lastError()), false;
    }
    {
        // Full: the sessions that end soonest make room.
        Statement trim(c,
                       "DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM sessions "
                       "ORDER BY expires_at ASC LIMIT max(0, (SELECT count(*) FROM sessions) - ?1 + 1))");
        // Leaves capacity - 1 rows, so the new one fits. With capacity 3 and 3 sessions the limit
        // is 3 - 3 + 1 = 1; with 2 sessions it is 0. The max matters because SQLite takes a
        // negative LIMIT as no limit, which would delete every session.
        if (!trim.bind(1, static_cast<std::int64_t>(capacity)).run()) return setError(error, c.lastError()), false;
    }
    {
        // A hash that is already stored gets the new player and expiry instead of failing.
        Statement add(c, "INSERT OR REPLACE INTO sessions(token_hash, user_id, expires_at) VALUES(?1, ?2, ?3)");
        if (!add.bind(1, tokenHash).bind(2, userId).bind(3, expiresAt).run())
            return setError(error, c.lastError()), false;
    }
    if (!t.commit()) return setError(error, c.lastError()), false;
    return true;
}

bool SqliteServiceStore::findSession(const std::string& tokenHash, std::string* userId, std::string* error) {
    userId->clear();
    ReadLease c(*this);
    if (!c) return setError(error, kNotOpen), false;
    // Expired rows stay in the table until the next openSession, so the expiry is tested here too.
    // No live session returns true with an empty *userId; false means the read failed.
    Statement st(*c, "SELECT user_id FROM sessions WHERE token_hash = ?1 AND expires_at > ?2");
    int rc = st.bind(1, tokenHash).bind(2, now()).step();
    if (rc == SQLITE_ROW)
        *userId = st.text(0);
    else if (rc != SQLITE_DONE)
        return setError(error, (*c).lastError()), false;
    return true;
}

std::size_t SqliteServiceStore::sessionCount() {
    ReadLease c(*this);
    if (!c) return 0;
    Statement st(*c, "SELECT count(*) FROM sessions WHERE expires_at > ?1");
    // A failed read gives 0, just as a table without live sessions does.
    return st.bind(1, now()).step() == SQLITE_ROW ? static_cast<std::size_t>(st.integer(0)) : 0;
}

bool SqliteServiceStore::createUser(const std::string& gameId, const std::string& pushId, const std::string& pushRegId,
                                    const std::string& publisherId, User* user, std::string* error) {
    std::lock_guard<std::mutex> lock(_writeMutex);
    if (!_writer) return setError(error, kNotOpen), false;
    Connection& c = *_writer;
    // 96 random bits: the id is what a player logs in with, so it must not be guessable.
    for (int attempt = 0; attempt < 4; ++attempt) {
        User u;
        u.id = randomHex(12);
        // Names may repeat, since user_name has no unique constraint; the id alone identifies the
        // profile.
        u.userName = "Recruit " + std::to_string(1000 + randomBelow(9000));
        // One INSERT commits by itself, so no Transaction is needed. The statement is reset at the
        // end of each attempt, which readies it for the retry.
        Statement st(c,
                     "INSERT INTO users(id, user_name, push_id, push_reg_id, publisher_id, first_game_id, created_at, "
                     "updated_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)");
        st.bind(1, u.id).bind(2, u.userName).bind(3, pushId).bind(4, pushRegId).bind(5, publisherId).bind(6, gameId);
        st.bind(7, now());
        int rc = st.step();
        if (rc == SQLITE_DONE) {
            *user = std::move(u);
            return true;
        }
        if (rc != SQLITE_CONSTRAINT) break;  // an id collision is tried again
    }
    setError(error, c.lastError());
    return false;
}

bool SqliteServiceStore::findUser(const std::string& id, User* user, std::string* error) {
    ReadLease c(*this);
    if (!c) return setError(error, kNotOpen), false;
    Statement st(*c, "SELECT id, user_name FROM users WHERE id = ?1");
    st.bind(1, id);
    int rc = st.step();
    if (rc == SQLITE_ROW) {
        if (user) *user = User{st.text(0), st.text(1)};
        return true;
    }
    // Emptied when no row matched, so the caller can tell an unknown id from a failed read, as
    // both return false.
    setError(error, rc == SQLITE_DONE ? std::string() : (*c).lastError());
    return false;
}

bool SqliteServiceStore::updatePushIds(const std::string& id, const std::string& pushId, const std::string& pushRegId,
                                       std::string* error) {
    std::lock_guard<std::mutex> lock(_writeMutex);
    if (!_writer) return setError(error, kNotOpen), false;
    Statement st(*_writer,
                 "UPDATE users SET push_id = CASE WHEN ?2 = '' THEN push_id ELSE ?2 END, "
                 "push_reg_id = CASE WHEN ?3 = '' THEN push_reg_id ELSE ?3 END, updated_at = ?4 WHERE id = ?1");
    st.bind(1, id).bind(2, pushId).bind(3, pushRegId).bind(4, now());
    // An id without a profile updates no row and still counts as success.
    if (st.run()) return true;
    setError(error, _writer->lastError());
    return false;
}

bool SqliteServiceStore::updateProfile(const std::string& id, const ProfileUpdate& update, bool mergeOnSocialId,
                                       SocialLink* link, std::string* newUserId, std::string* error) {
    std::lock_guard<std::mutex> lock(_writeMutex);
    *link = SocialLink::None;
    newUserId->clear();
    if (!_writer) return setError(error, kNotOpen), false;
    Connection& c = *_writer;
    // The write lock is taken before the social id is looked up, so no other process can claim
    // that id between the lookup and the link.
    Transaction tx(c, true);
    if (!tx.began()) return setError(error, c.lastError()), false;

    // The profile that receives the fields: this one, unless a merge sends them to the owner of
    // the social id.
    std::string target = id;
    bool linkHere = false;
    if (!update.socialId.empty()) {
        Statement st(c, "SELECT id FROM users WHERE social_id = ?1");
        st.bind(1, update.socialId);
        int rc = st.step();
        // Three outcomes: another profile has the id (merge or leave it), nobody has it (link it
        // here), or this profile has it already, which matches no branch and leaves *link at None.
        // social_id is UNIQUE, so one row is enough.
        if (rc == SQLITE_ROW && st.text(0) != id) {
            if (mergeOnSocialId) {
                target = st.text(0);
                *link = SocialLink::Merged;
            } else {
                *link = SocialLink::TakenByOther;
            }
        } else if (rc == SQLITE_DONE) {
            linkHere = true;
            *link = SocialLink::Linked;
        } else if (rc != SQLITE_ROW) {
            return setError(error, c.lastError()), false;
        }
    }

    // Column names come from the fixed table; values are bound.
    for (const auto& [key, value] : update.fields) {
        const std::string* column = nullptr;
        for (const auto& f : profileFields())
            if (f.first == key) column = &f.second;
        // Keys outside the table are skipped without an error, so the text of a key does not reach
        // the SQL.
        if (!column) continue;
        Statement st(c, "UPDATE users SET " + *column + " = ?1, updated_at = ?2 WHERE id = ?3");
        st.bind(1, value).bind(2, now()).bind(3, target);
        if (!st.run()) return setError(error, c.lastError()), false;
    }
    // A merge does not come here: the target already owns the social id, and the UNIQUE column
    // would refuse a second owner.
    if (linkHere) {
        Statement st(c, "UPDATE users SET social_id = ?1 WHERE id = ?2");
        st.bind(1, update.socialId).bind(2, id);
        if (!st.run()) return setError(error, c.lastError()), false;
    }
    if (*link == SocialLink::Merged) {
        // One of each pair of bests per game leaves the counts: the lower,
        // or this profile's when the other's is as high.
        {
            // Must run before the scores move, which overwrites one best of each pair. With 700
            // here and 500 there, 500 leaves the tree; with 300 here and 500 there, 300 leaves.
            // The tree counts scores and not players, so the best that survives, and games only
            // one of the two has played, need no change.
            Statement pairs(c,
                            "SELECT s.game_id, s.best, t.best FROM scores s JOIN scores t "
                            "ON t.game_id = s.game_id AND t.user_id = ?1 WHERE s.user_id = ?2");
            pairs.bind(1, target).bind(2, id);
            std::vector<std::pair<std::string, std::int64_t>> leaving;
            int rc;
            while ((rc = pairs.step()) == SQLITE_ROW)
                leaving.emplace_back(pairs.text(0), std::min(pairs.integer(1), pairs.integer(2)));
            if (rc != SQLITE_DONE) return setError(error, c.lastError()), false;
            // Applied after the SELECT has finished, from the collected list.
            for (const auto& [game, score] : leaving)
                if (!treeAdd(c, game, score, -1)) return setError(error, c.lastError()), false;
        }
        // The profile found by its social id takes this one's best scores,
        // each with the seq it was reached at.
        Statement move(c,
                       "INSERT INTO scores(game_id, user_id, best, seq) "
                       "SELECT game_id, ?1, best, seq FROM scores WHERE user_id = ?2 AND true "
                       "ON CONFLICT(game_id, user_id) DO UPDATE SET best = excluded.best, seq = excluded.seq "
                       "WHERE excluded.best > scores.best");
        // Only a strictly higher best replaces the target's own, so on a tie the target keeps its
        // score and its seq. This must agree with the minimum taken out of the tree above.
        move.bind(1, target).bind(2, id);
        if (!move.run()) return setError(error, c.lastError()), false;
        // Rows left behind would put the same score on the leaderboard twice, once more than the
        // tree counts. The profile row itself stays.
        Statement drop(c, "DELETE FROM scores WHERE user_id = ?1");
        drop.bind(1, id);
        if (!drop.run()) return setError(error, c.lastError()), false;
        *newUserId = target;
    }
    // *link and *newUserId are filled in before this commit, so they hold only when the call
    // returns true.
    if (!tx.commit()) return setError(error, c.lastError()), false;
    return true;
}

bool SqliteServiceStore::submitScore(const std::string& gameId, const std::string& userId, std::int64_t score,
                                     std::int64_t* best, std::string* error) {
    // Tested before anything else because a score outside the range has no key in the tree.
    if (score < 0 || score > kMaxScore) return setError(error, "a score must be from 0 to 2147483647"), false;
    std::lock_guard<std::mutex> lock(_writeMutex);
    if (!_writer) return setError(error, kNotOpen), false;
    Connection& c = *_writer;
    Transaction tx(c, true);
    if (!tx.began()) return setError(error, c.lastError()), false;
    // Stands for no score yet; it is below the whole allowed range, so a first score of 0 is still
    // stored.
    std::int64_t stored = -1;
    {
        Statement st(c, "SELECT best FROM scores WHERE game_id = ?1 AND user_id = ?2");
        st.bind(1, gameId).bind(2, userId);
        int rc = st.step();
        if (rc == SQLITE_ROW)
            stored = st.integer(0);
        else if (rc != SQLITE_DONE)
            return setError(error, c.lastError()), false;
    }
    // An equal score changes nothing, so the player keeps the earlier seq and with it the place
    // among equals.
    if (score > stored) {
        // A rising counter orders equal scores by when they were reached.
        std::int64_t seq = 0;
        {
            Statement bump(c, "UPDATE counters SET value = value + 1 WHERE name = 'score_seq' RETURNING value");
            if (bump.step() != SQLITE_ROW) return setError(error, c.lastError()), false;
            seq = bump.integer(0);
            // RETURNING hands out its row before the statement is done; stepping on runs the
            // UPDATE to its end.
            while (bump.step() == SQLITE_ROW) {
            }
        }
        Statement st(c,
                     "INSERT INTO scores(game_id, user_id, best, seq) VALUES(?1, ?2, ?3, ?4) "
                     "ON CONFLICT(game_id, user_id) DO UPDATE SET best = excluded.best, seq = excluded.seq");
        st.bind(1, gameId).bind(2, userId).bind(3, score).bind(4, seq);
        if (!st.run()) return setError(error, c.lastError()), false;
        // The player moves within the tree: going from 500 to 700 takes one from 500 and adds one
        // at 700. A first score is only added, as there is no old place to leave.
        if ((stored >= 0 && !treeAdd(c, gameId, stored, -1)) || !treeAdd(c, gameId, score, +1))
            return setError(error, c.lastError()), false;
        stored = score;
    }
    // *best is set after the commit, so the caller is not told of a score that was rolled back. A
    // score that was not higher reports the stored best.
    if (!tx.commit()) return setError(error, c.lastError()), false;
    *best = stored;
    return true;
}

bool SqliteServiceStore::leaderboard(const std::string& gameId, std::int64_t offset, std::int64_t limit,
                                     std::vector<Row>* rows, std::string* error) {
    rows->clear();
    ReadLease lease(*this);
    if (!lease) return setError(error, kNotOpen), false;
    Connection& c = *lease;
    // The tree and the index must come from the same commit, or the position found in one would
    // point at the wrong row in the other.
    Transaction snapshot(c, false);
    if (!snapshot.began()) return setError(error, c.lastError()), false;
    std::int64_t players = 0;
    if (!treeNode(c, gameId, kTreeSize, &players)) return setError(error, c.lastError()), false;
    // A page past the end is an empty success. The test also secures what treeFind requires, a
    // position below the number of players.
    if (offset >= players || limit <= 0) return true;
    // The tree names the score at the offset; the index is walked only over
    // the players of that score who come before it.
    std::int64_t score = 0, within = 0;
    if (!treeFind(c, gameId, offset, &score, &within)) return setError(error, c.lastError()), false;
    Statement st(c,
                 "SELECT u.user_name, s.best, s.user_id FROM (SELECT user_id, best, seq FROM scores "
                 "WHERE game_id = ?1 AND best <= ?2 ORDER BY best DESC, seq ASC LIMIT ?3 OFFSET ?4) s "
                 "JOIN users u ON u.id = s.user_id ORDER BY s.best DESC, s.seq ASC");
    // With scores 900, 700, 700, 700, 500 and offset 2, treeFind gives score 700 with 1 before it,
    // so the query starts at 700 and skips one row instead of two. The inner query cuts the page
    // before the join, so names are fetched for that page alone; the outer ORDER BY is needed
    // because a join promises no order.
    st.bind(1, gameId).bind(2, score).bind(3, limit).bind(4, within);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) rows->push_back(Row{st.text(0), st.integer(1), st.text(2)});
    if (rc != SQLITE_DONE) {
        // Rows read before the error are dropped, so a failure does not look like a short page.
        rows->clear();
        return setError(error, c.lastError()), false;
    }
    return true;
}

bool SqliteServiceStore::rankOf(const std::string& gameId, const std::string& userId, std::int64_t* rank,
                                std::string* error) {
    ReadLease lease(*this);
    if (!lease) return setError(error, kNotOpen), false;
    Connection& c = *lease;
    // The player's score, the tree and the counts in the index have to describe the same moment
    // for the sum to be a true rank.
    Transaction snapshot(c, false);
    if (!snapshot.began()) return setError(error, c.lastError()), false;
    std::int64_t best = 0, seq = 0;
    {
        Statement st(c, "SELECT best, seq FROM scores WHERE game_id = ?1 AND user_id = ?2");
        st.bind(1, gameId).bind(2, userId);
        int rc = st.step();
        if (rc == SQLITE_DONE) {
            *rank = 0;
            return true;
        }
        if (rc != SQLITE_ROW) return setError(error, c.lastError()), false;
        best = std::clamp<std::int64_t>(st.integer(0), 0, kMaxScore);
        seq = st.integer(1);
    }
    // Players with a higher score, from the tree; then those of the same
    // score reached earlier, counted in the index from the nearer end of
    // that score's players (judged by where the seq lies between theirs).
    std::int64_t higher = 0, upTo = 0;
    // For a best of 700 the first sum covers 701 and above and the second 700 and above, so their
    // difference is the number of players with exactly 700, this one included.
    if (!treePrefix(c, gameId, treeKey(best) - 1, &higher) || !treePrefix(c, gameId, treeKey(best), &upTo))
        return setError(error, c.lastError()), false;
    const std::int64_t same = upTo - higher;
    bool fromFirst = true;
    // For a small group, counting from the first is cheap enough to save the extra query.
    if (same > 64) {
        Statement span(c, "SELECT min(seq), max(seq) FROM scores WHERE game_id = ?1 AND best = ?2");
        if (span.bind(1, gameId).bind(2, best).step() != SQLITE_ROW) return setError(error, c.lastError()), false;
        // With seqs from 100 to 10100, a player at 9900 is 9800 from the first and 200 from the
        // last, so the later ones are counted. Gaps make this an estimate of the work, but both
        // directions give the same rank.
        fromFirst = seq - span.integer(0) <= span.integer(1) - seq;
    }
    // Counting from the end gives those who came later, so same - 1 minus that count came earlier.
    // With 1 player higher, 3 of this score and 1 of them later, 3 - 1 - 1 = 1 came before, and
    // the rank is 1 + 1 + 1 = 3.
    Statement st(c, fromFirst ? "SELECT count(*) FROM scores WHERE game_id = ?1 AND best = ?2 AND seq < ?3"
                              : "SELECT count(*) FROM scores WHERE game_id = ?1 AND best = ?2 AND seq > ?3");
    if (st.bind(1, gameId).bind(2, best).bind(3, seq).step() != SQLITE_ROW)
        return setError(error, c.lastError()), false;
    *rank = higher + (fromFirst ? st.integer(0) : same - 1 - st.integer(0)) + 1;
    return true;
}

bool SqliteServiceStore::scoresOf(const std::string& userId, std::vector<ScoreEntry>* entries, std::string* error) {
    entries->clear();
    ReadLease c(*this);
    if (!c) return setError(error, kNotOpen), false;
    // A player without scores gives an empty list and true.
    Statement st(*c, "SELECT game_id, user_id, best, seq FROM scores WHERE user_id = ?1 ORDER BY game_id");
    st.bind(1, userId);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        entries->push_back(ScoreEntry{st.text(0), st.text(1), st.integer(2), st.integer(3)});
    if (rc == SQLITE_DONE) return true;
    return setError(error, (*c).lastError()), false;
}

bool SqliteServiceStore::scanScores(std::int64_t afterSeq, std::size_t limit, std::vector<ScoreEntry>* entries,
                                    std::string* error) {
    entries->clear();
    ReadLease c(*this);
    if (!c) return setError(error, kNotOpen), false;
    // A best that improves between two calls gets a higher seq, so a walk can meet the same player
    // and game again further on; the later entry is the newer one.
    Statement st(*c, "SELECT game_id, user_id, best, seq FROM scores WHERE seq > ?1 ORDER BY seq LIMIT ?2");
    // Capped so that the cast cannot turn negative, which SQLite would take as no limit.
    st.bind(1, afterSeq).bind(2, static_cast<std::int64_t>(std::min<std::size_t>(limit, INT64_MAX)));
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        entries->push_back(ScoreEntry{st.text(0), st.text(1), st.integer(2), st.integer(3)});
    if (rc == SQLITE_DONE) return true;
    return setError(error, (*c).lastError()), false;
}

bool SqliteServiceStore::userNames(const std::vector<std::string>& ids, std::vector<std::string>* names,
                                   std::string* error) {
    names->clear();
    ReadLease c(*this);
    if (!c) return setError(error, kNotOpen), false;
    // One transaction gives all the names from the same moment and spares a separate one for each
    // id.
    Transaction snapshot(*c, false);
    if (!snapshot.began()) return setError(error, (*c).lastError()), false;
    Statement st(*c, "SELECT user_name FROM users WHERE id = ?1");
    // Tested here because an empty ids list never steps the statement, and a failed prepare would
    // go unnoticed.
    if (!st.ok()) return setError(error, (*c).lastError()), false;
    // Each id adds one name, empty when unknown, so names[i] belongs to ids[i]; an id listed twice
    // is looked up twice.
    for (const std::string& id : ids) {
        st.reset();
        st.bind(1, id);
        int rc = st.step();
        if (rc == SQLITE_ROW)
            names->push_back(st.text(0));
        else if (rc == SQLITE_DONE)
            names->emplace_back();
        else
            return setError(error, (*c).lastError()), false;
    }
    return true;
}

bool SqliteServiceStore::bulkLoad(const std::string& gameId, const std::vector<BulkPlayer>& players,
                                  std::string* error) {
    std::lock_guard<std::mutex> lock(_writeMutex);
    if (!_writer) return setError(error, kNotOpen), false;
    Connection& c = *_writer;
    const auto count = static_cast<std::int64_t>(players.size());
    // One transaction: a load that fails leaves nothing of itself behind.
    Transaction tx(c, true);
    if (!tx.began()) return setError(error, c.lastError()), false;
    std::int64_t seq = 0;
    {
        Statement bump(c, "UPDATE counters SET value = value + ?1 WHERE name = 'score_seq' RETURNING value");
        bump.bind(1, count);
        if (bump.step() != SQLITE_ROW) return setError(error, c.lastError()), false;
        // Reserves a run of numbers in one update: with the counter at 10 and 3 players it becomes
        // 13, seq starts at 10 and the players get 11, 12 and 13.
        seq = bump.integer(0) - count;
        while (bump.step() == SQLITE_ROW) {
        }
    }
    Statement user(c,
                   "INSERT INTO users(id, user_name, publisher_id, first_game_id, created_at, updated_at) "
                   "VALUES(?1, ?2, 'bulk', ?3, ?4, ?4)");
    Statement score(c, "INSERT INTO scores(game_id, user_id, best, seq) VALUES(?1, ?2, ?3, ?4)");
    const std::int64_t at = now();
    for (const BulkPlayer& p : players) {
        // Returning from inside the loop skips the commit, so one bad score undoes the players
        // already inserted.
        if (p.score < 0 || p.score > kMaxScore)
            return setError(error, "player " + p.id + ": a score must be from 0 to 2147483647"), false;
        user.reset();
        if (!user.bind(1, p.id).bind(2, p.userName).bind(3, gameId).bind(4, at).run())
            return setError(error, "player " + p.id + ": " + c.lastError()), false;
        // The user row has to exist first: foreign keys are enforced on this connection and
        // scores.user_id refers to it.
        score.reset();
        if (!score.bind(1, gameId).bind(2, p.id).bind(3, p.score).bind(4, ++seq).run())
            return setError(error, "player " + p.id + ": " + c.lastError()), false;
    }
    // Counts the whole game again, players from before the load included, since one pass over the
    // scores is cheaper than up to 32 node updates for each new player. It runs before the commit,
    // so readers get the scores and their counts together.
    if (!treeRebuild(c, gameId)) return setError(error, c.lastError()), false;
    if (!tx.commit()) return setError(error, c.lastError()), false;
    return true;
}

}  // namespace zk::server
