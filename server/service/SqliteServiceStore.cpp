#include "server/service/SqliteServiceStore.h"

#include "server/service/SecureRandom.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <sys/stat.h>

namespace zk::server {

namespace {

// 2: login sessions live in the database, so a restart keeps them.
constexpr int kSchemaVersion = 2;

const char* kSchema = R"sql(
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

// One prepared statement; finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return _stmt != nullptr; }
    Statement& bind(int i, const std::string& v) {
        sqlite3_bind_text(_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, std::int64_t v) {
        sqlite3_bind_int64(_stmt, i, v);
        return *this;
    }
    Statement& bindNull(int i) {
        sqlite3_bind_null(_stmt, i);
        return *this;
    }
    int step() { return _stmt ? sqlite3_step(_stmt) : SQLITE_MISUSE; }
    // Ready for another run with new values.
    void reset() {
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
    }
    bool run() { return step() == SQLITE_DONE; }
    std::string text(int c) const {
        const unsigned char* p = sqlite3_column_text(_stmt, c);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(_stmt, c)))
                 : std::string();
    }
    std::int64_t integer(int c) const { return sqlite3_column_int64(_stmt, c); }
    bool isNull(int c) const { return sqlite3_column_type(_stmt, c) == SQLITE_NULL; }

private:
    sqlite3_stmt* _stmt = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back unless commit() succeeded.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : _db(db) {
        _open = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Transaction() {
        if (_open) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool began() const { return _open; }
    bool commit() {
        if (!_open) return false;
        _open = false;
        if (sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

private:
    sqlite3* _db;
    bool _open = false;
};

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

SqliteServiceStore::~SqliteServiceStore() { close(); }

void SqliteServiceStore::close() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_db) {
        sqlite3_close_v2(_db);
        _db = nullptr;
    }
}

bool SqliteServiceStore::openSession(const std::string& tokenHash, const std::string& userId, std::int64_t expiresAt,
                               std::size_t capacity, std::string* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_db) return setError(error, lastError()), false;
    Transaction t(_db);
    if (!t.began()) return setError(error, lastError()), false;
    const std::int64_t current = now();
    {
        Statement drop(_db, "DELETE FROM sessions WHERE expires_at <= ?1");
        if (!drop.bind(1, current).run()) return setError(error, lastError()), false;
    }
    {
        // Full: the sessions that end soonest make room.
        Statement trim(_db,
                       "DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM sessions "
                       "ORDER BY expires_at ASC LIMIT max(0, (SELECT count(*) FROM sessions) - ?1 + 1))");
        if (!trim.bind(1, static_cast<std::int64_t>(capacity)).run()) return setError(error, lastError()), false;
    }
    {
        Statement add(_db, "INSERT OR REPLACE INTO sessions(token_hash, user_id, expires_at) VALUES(?1, ?2, ?3)");
        if (!add.bind(1, tokenHash).bind(2, userId).bind(3, expiresAt).run())
            return setError(error, lastError()), false;
    }
    if (!t.commit()) return setError(error, lastError()), false;
    return true;
}

bool SqliteServiceStore::findSession(const std::string& tokenHash, std::string* userId, std::string* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    userId->clear();
    if (!_db) return setError(error, lastError()), false;
    Statement st(_db, "SELECT user_id FROM sessions WHERE token_hash = ?1 AND expires_at > ?2");
    int rc = st.bind(1, tokenHash).bind(2, now()).step();
    if (rc == SQLITE_ROW) *userId = st.text(0);
    else if (rc != SQLITE_DONE) return setError(error, lastError()), false;
    return true;
}

std::size_t SqliteServiceStore::sessionCount() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_db) return 0;
    Statement st(_db, "SELECT count(*) FROM sessions WHERE expires_at > ?1");
    return st.bind(1, now()).step() == SQLITE_ROW ? static_cast<std::size_t>(st.integer(0)) : 0;
}

std::string SqliteServiceStore::lastError() const { return _db ? sqlite3_errmsg(_db) : "the database is not open"; }

bool SqliteServiceStore::exec(const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    setError(error, message ? message : lastError());
    sqlite3_free(message);
    return false;
}

bool SqliteServiceStore::open(const std::string& path, std::string* error) {
    close();
    std::lock_guard<std::mutex> lock(_mutex);
    sqlite3* db = nullptr;
    struct stat info {};
    const bool existed = ::stat(path.c_str(), &info) == 0;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        setError(error, "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close_v2(db);
        return false;
    }
    _db = db;
    _path = path;
    // Profiles hold e-mail addresses and names: a new file is the owner's alone.
    if (!existed) ::chmod(path.c_str(), 0600);
    sqlite3_busy_timeout(_db, 5000);
    auto refuse = [&](const std::string& why) {
        setError(error, path + ": " + why + " (the file was left as it is)");
        sqlite3_close_v2(_db);
        _db = nullptr;
        return false;
    };
    // Reading the schema version first tells a foreign or damaged file apart
    // before anything is written to it.
    int version = -1;
    {
        Statement st(_db, "PRAGMA user_version");
        if (!st.ok() || st.step() != SQLITE_ROW) return refuse("not a database: " + lastError());
        version = static_cast<int>(st.integer(0));
    }
    {
        Statement st(_db, "PRAGMA quick_check");
        if (!st.ok() || st.step() != SQLITE_ROW || st.text(0) != "ok") return refuse("the database is damaged");
    }
    if (version > kSchemaVersion) return refuse("made by a newer version of the service");
    if (version == 0) {
        Statement st(_db, "SELECT count(*) FROM sqlite_master WHERE name NOT IN ('users','scores','counters','sessions')");
        if (st.step() == SQLITE_ROW && st.integer(0) > 0) return refuse("a database of something else");
    }
    std::string why;
    if (!exec("PRAGMA journal_mode=WAL", &why) || !exec("PRAGMA synchronous=FULL", &why) ||
        !exec("PRAGMA foreign_keys=ON", &why))
        return refuse(why);
    if (!exec("BEGIN IMMEDIATE", &why)) return refuse(why);
    if (!exec(kSchema, &why) || !exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), &why)) {
        exec("ROLLBACK", nullptr);
        return refuse(why);
    }
    if (!exec("COMMIT", &why)) return refuse(why);
    return true;
}

bool SqliteServiceStore::createUser(const std::string& gameId, const std::string& pushId, const std::string& pushRegId,
                              const std::string& publisherId, User* user, std::string* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_db) return setError(error, lastError()), false;
    // 96 random bits: the id is what a player logs in with, so it must not be guessable.
    for (int attempt = 0; attempt < 4; ++attempt) {
        User u;
        u.id = randomHex(12);
        u.userName = "Recruit " + std::to_string(1000 + randomBelow(9000));
        Statement st(_db,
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
    setError(error, lastError());
    return false;
}

bool SqliteServiceStore::findUser(const std::string& id, User* user, std::string* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_db) return setError(error, lastError()), false;
    Statement st(_db, "SELECT id, user_name FROM users WHERE id = ?1");
    st.bind(1, id);
    int rc = st.step();
    if (rc == SQLITE_ROW) {
        if (user) *user = User{st.text(0), st.text(1)};
        return true;
    }
    setError(error, rc == SQLITE_DONE ? std::string() : lastError());
    return false;
}

bool SqliteServiceStore::updatePushIds(const std::string& id, const std::string& pushId, const std::string& pushRegId,
                                 std::string* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_db) return setError(error, lastError()), false;
    Statement st(_db,
                 "UPDATE users SET push_id = CASE WHEN ?2 = '' THEN push_id ELSE ?2 END, "
                 "push_reg_id = CASE WHEN ?3 = '' THEN push_reg_id ELSE ?3 END, updated_at = ?4 WHERE id = ?1");
    st.bind(1, id).bind(2, pushId).bind(3, pushRegId).bind(4, now());
    if (st.run()) return true;
    setError(error, lastError());
    return false;
}

bool SqliteServiceStore::updateProfile(const std::string& id, const ProfileUpdate& update, bool mergeOnSocialId,
                                 SocialLink* link, std::string* newUserId, std::string* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_db) return setError(error, lastError()), false;
    *link = SocialLink::None;
    newUserId->clear();
    Transaction tx(_db);
    if (!tx.began()) return setError(error, lastError()), false;

    std::string target = id;
    bool linkHere = false;
    if (!update.socialId.empty()) {
        Statement st(_db, "SELECT id FROM users WHERE social_id = ?1");
        st.bind(1, update.socialId);
        int rc = st.step();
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
            return setError(error, lastError()), false;
        }
    }

    // Column names come from the fixed table above; values are bound.
    for (const auto& [key, value] : update.fields) {
        const std::string* column = nullptr;
        for (const auto& f : profileFields())
            if (f.first == key) column = &f.second;
        if (!column) continue;
        std::string sql = "UPDATE users SET " + *column + " = ?1, updated_at = ?2 WHERE id = ?3";
        Statement st(_db, sql.c_str());
        st.bind(1, value).bind(2, now()).bind(3, target);
        if (!st.run()) return setError(error, lastError()), false;
    }
    if (linkHere) {
        Statement st(_db, "UPDATE users SET social_id = ?1 WHERE id = ?2");
        st.bind(1, update.socialId).bind(2, id);
        if (!st.run()) return setError(error, lastError()), false;
    }
    if (*link == SocialLink::Merged) {
        // The profile found by its social id takes this one's best scores.
        Statement move(_db,
                       "INSERT INTO scores(game_id, user_id, best, seq) "
                       "SELECT game_id, ?1, best, seq FROM scores WHERE user_id = ?2 AND true "
                       "ON CONFLICT(game_id, user_id) DO UPDATE SET best = excluded.best, seq = excluded.seq "
                       "WHERE excluded.best > scores.best");
        move.bind(1, target).bind(2, id);
        if (!move.run()) return setError(error, lastError()), false;
        Statement drop(_db, "DELETE FROM scores WHERE user_id = ?1");
        drop.bind(1, id);
        if (!drop.run()) return setError(error, lastError()), false;
        *newUserId = target;
    }
    if (!tx.commit()) return setError(error, lastError()), false;
    return true;
}

bool SqliteServiceStore::submitScore(const std::string& gameId, const std::string& userId, std::int64_t score,
                               std::int64_t* best, std::string* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_db) return setError(error, lastError()), false;
    Transaction tx(_db);
    if (!tx.began()) return setError(error, lastError()), false;
    std::int64_t stored = -1;
    {
        Statement st(_db, "SELECT best FROM scores WHERE game_id = ?1 AND user_id = ?2");
        st.bind(1, gameId).bind(2, userId);
        int rc = st.step();
        if (rc == SQLITE_ROW)
            stored = st.integer(0);
        else if (rc != SQLITE_DONE)
            return setError(error, lastError()), false;
    }
    if (score > stored) {
        // A rising counter orders equal scores by when they were reached.
        Statement bump(_db, "UPDATE counters SET value = value + 1 WHERE name = 'score_seq' RETURNING value");
        if (bump.step() != SQLITE_ROW) return setError(error, lastError()), false;
        std::int64_t seq = bump.integer(0);
        while (bump.step() == SQLITE_ROW) {
        }
        Statement st(_db,
                     "INSERT INTO scores(game_id, user_id, best, seq) VALUES(?1, ?2, ?3, ?4) "
                     "ON CONFLICT(game_id, user_id) DO UPDATE SET best = excluded.best, seq = excluded.seq");
        st.bind(1, gameId).bind(2, userId).bind(3, score).bind(4, seq);
        if (!st.run()) return setError(error, lastError()), false;
        stored = score;
    }
    if (!tx.commit()) return setError(error, lastError()), false;
    *best = stored;
    return true;
}

bool SqliteServiceStore::leaderboard(const std::string& gameId, std::int64_t offset, std::int64_t limit,
                               std::vector<Row>* rows, std::string* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_db) return setError(error, lastError()), false;
    rows->clear();
    Statement st(_db,
                 "SELECT u.user_name, s.best, s.user_id FROM scores s JOIN users u ON u.id = s.user_id WHERE s.game_id = ?1 "
                 "ORDER BY s.best DESC, s.seq ASC LIMIT ?2 OFFSET ?3");
    st.bind(1, gameId).bind(2, limit).bind(3, offset);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) rows->push_back(Row{st.text(0), st.integer(1), st.text(2)});
    if (rc == SQLITE_DONE) return true;
    setError(error, lastError());
    return false;
}

bool SqliteServiceStore::rankOf(const std::string& gameId, const std::string& userId, std::int64_t* rank,
                          std::string* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_db) return setError(error, lastError()), false;
    Statement st(_db,
                 "SELECT (SELECT count(*) FROM scores o WHERE o.game_id = s.game_id AND "
                 "(o.best > s.best OR (o.best = s.best AND o.seq < s.seq))) + 1 "
                 "FROM scores s WHERE s.game_id = ?1 AND s.user_id = ?2");
    st.bind(1, gameId).bind(2, userId);
    int rc = st.step();
    if (rc == SQLITE_ROW) {
        *rank = st.integer(0);
        return true;
    }
    if (rc == SQLITE_DONE) {
        *rank = 0;
        return true;
    }
    setError(error, lastError());
    return false;
}

std::string SqliteServiceStore::location() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _path;
}

bool SqliteServiceStore::check(std::string* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_db) return setError(error, lastError()), false;
    Statement st(_db, "SELECT count(*) FROM counters");
    if (st.step() == SQLITE_ROW) return true;
    return setError(error, lastError()), false;
}

bool SqliteServiceStore::scoresOf(const std::string& userId, std::vector<ScoreEntry>* entries, std::string* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    entries->clear();
    if (!_db) return setError(error, lastError()), false;
    Statement st(_db, "SELECT game_id, user_id, best, seq FROM scores WHERE user_id = ?1 ORDER BY game_id");
    st.bind(1, userId);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) entries->push_back(ScoreEntry{st.text(0), st.text(1), st.integer(2), st.integer(3)});
    if (rc == SQLITE_DONE) return true;
    return setError(error, lastError()), false;
}

bool SqliteServiceStore::scanScores(std::int64_t afterSeq, std::size_t limit, std::vector<ScoreEntry>* entries,
                                    std::string* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    entries->clear();
    if (!_db) return setError(error, lastError()), false;
    Statement st(_db, "SELECT game_id, user_id, best, seq FROM scores WHERE seq > ?1 ORDER BY seq LIMIT ?2");
    st.bind(1, afterSeq).bind(2, static_cast<std::int64_t>(limit));
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) entries->push_back(ScoreEntry{st.text(0), st.text(1), st.integer(2), st.integer(3)});
    if (rc == SQLITE_DONE) return true;
    return setError(error, lastError()), false;
}

bool SqliteServiceStore::userNames(const std::vector<std::string>& ids, std::vector<std::string>* names,
                                   std::string* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    names->clear();
    if (!_db) return setError(error, lastError()), false;
    Statement st(_db, "SELECT user_name FROM users WHERE id = ?1");
    if (!st.ok()) return setError(error, lastError()), false;
    for (const std::string& id : ids) {
        st.reset();
        st.bind(1, id);
        int rc = st.step();
        if (rc == SQLITE_ROW)
            names->push_back(st.text(0));
        else if (rc == SQLITE_DONE)
            names->emplace_back();
        else
            return setError(error, lastError()), false;
    }
    return true;
}

bool SqliteServiceStore::bulkLoad(const std::string& gameId, const std::vector<BulkPlayer>& players,
                                  std::string* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_db) return setError(error, lastError()), false;
    constexpr std::size_t kBatch = 20000;
    for (std::size_t first = 0; first < players.size(); first += kBatch) {
        const std::size_t last = std::min(players.size(), first + kBatch);
        Transaction tx(_db);
        if (!tx.began()) return setError(error, lastError()), false;
        std::int64_t seq = 0;
        {
            Statement bump(_db, "UPDATE counters SET value = value + ?1 WHERE name = 'score_seq' RETURNING value");
            bump.bind(1, static_cast<std::int64_t>(last - first));
            if (bump.step() != SQLITE_ROW) return setError(error, lastError()), false;
            seq = bump.integer(0) - static_cast<std::int64_t>(last - first);
            while (bump.step() == SQLITE_ROW) {
            }
        }
        Statement user(_db,
                       "INSERT INTO users(id, user_name, publisher_id, first_game_id, created_at, updated_at) "
                       "VALUES(?1, ?2, 'bulk', ?3, ?4, ?4)");
        Statement score(_db, "INSERT INTO scores(game_id, user_id, best, seq) VALUES(?1, ?2, ?3, ?4)");
        const std::int64_t at = now();
        for (std::size_t i = first; i < last; ++i) {
            const BulkPlayer& p = players[i];
            user.reset();
            if (!user.bind(1, p.id).bind(2, p.userName).bind(3, gameId).bind(4, at).run())
                return setError(error, "player " + p.id + ": " + lastError()), false;
            score.reset();
            if (!score.bind(1, gameId).bind(2, p.id).bind(3, p.score).bind(4, ++seq).run())
                return setError(error, "player " + p.id + ": " + lastError()), false;
        }
        if (!tx.commit()) return setError(error, lastError()), false;
    }
    return true;
}

}  // namespace zk::server
