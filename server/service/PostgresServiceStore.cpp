/*
 * Keeps players, their best scores and their sessions in PostgreSQL through libpq, over a fixed
 * set of connections shared by the calling threads. open() must succeed first: it checks or
 * creates the schema on one connection, then connects the others and starts the pool. A call then
 * borrows a connection through a Lease, runs SQL on it with bound values through run(), and copies
 * what it needs out of the Result. Failures go through fail(), which blanks known passwords out of
 * the message. Giving a connection back also rolls back whatever was left open on it, so a method
 * may return early from the middle of a transaction.
 */
#include "server/service/PostgresServiceStore.h"

#include "server/service/SecureRandom.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <unordered_map>

namespace zk::server {

namespace {

// 1: the tables of the service's third SQLite schema, with seq from a sequence.
constexpr int kSchemaVersion = 1;

// open() looks for these names to tell an empty database from its own or from one that belongs to
// something else. A table added to kSchema belongs here too, or a foreign table of that name would
// go unnoticed until the CREATE fails.
const char* const kTables[] = {"users", "scores", "sessions", "service_schema"};

// Run as one string inside open()'s transaction, so a failure part way leaves no tables behind.
// social_id may be NULL, and UNIQUE lets many rows be NULL, so unlinked players do not collide.
// scores_rank has the order of leaderboard() and carries user_id, which lets a page be found in
// the index alone. The default on seq is what numbers the rows that bulkLoad() copies in.
const char* kSchema = R"sql(
CREATE TABLE users(
  id TEXT PRIMARY KEY,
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
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE SEQUENCE score_seq;
CREATE TABLE scores(
  game_id TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES users(id),
  best BIGINT NOT NULL,
  seq BIGINT NOT NULL DEFAULT nextval('score_seq'),
  PRIMARY KEY(game_id, user_id)
);
CREATE INDEX scores_rank ON scores(game_id, best DESC, seq ASC) INCLUDE (user_id);
CREATE INDEX scores_seq ON scores(seq);
CREATE INDEX scores_user ON scores(user_id);
CREATE TABLE sessions(
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  expires_at BIGINT NOT NULL
);
CREATE INDEX sessions_expiry ON sessions(expires_at);
CREATE TABLE service_schema(version INTEGER NOT NULL);
)sql";

// Held while the schema is checked or made, so that processes of a fleet
// starting together do it once.
const char* const kSchemaLock = "SELECT pg_advisory_xact_lock(7311200519)";

// Seconds since the epoch by this process's clock, not the database's. Session expiry is both
// written off and tested against it.
std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Reads the decimal text in which libpq returns numbers. Null, empty, non-numeric and out-of-range
// text all give 0, because from_chars leaves v untouched on failure. A SQL NULL arrives as empty
// text and so becomes 0 as well, which open() relies on when it reads the version.
std::int64_t toInt(const char* text) {
    std::int64_t v = 0;
    if (text) std::from_chars(text, text + std::char_traits<char>::length(text), v);
    return v;
}

std::string percentDecoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An escape needs two more characters after the percent sign. "a%40b" becomes "a@b", while
        // "50%" and "%zz" pass through unchanged, since a sign that starts no valid escape is
        // copied like any other character.
        if (s[i] == '%' && i + 2 < s.size()) {
            auto hex = [](char c) {
                return c >= '0' && c <= '9'   ? c - '0'
                       : c >= 'a' && c <= 'f' ? c - 'a' + 10
                       : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
            };
            const int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                // Skips the two digits; the loop's own increment steps over the percent sign.
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// The parts of a postgresql:// URL that carry a password: the one after the
// user name, and a password=... query parameter.
struct UrlParts {
    std::string redacted;
    std::vector<std::string> secrets;
};

UrlParts splitUrl(const std::string& url) {
    UrlParts parts;
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        parts.redacted = url;
        return parts;
    }
    const std::size_t start = scheme + 3;
    std::size_t end = url.find_first_of("/?", start);
    if (end == std::string::npos) end = url.size();
    std::string authority = url.substr(start, end - start);
    std::string rest = url.substr(end);
    // The last @ ends the user part, so a password that itself holds an unescaped @ is still cut
    // out whole. The first colon then ends the user name, as later ones may belong to the
    // password. "u:p@q@h" gives the secret "p@q" and leaves "u@h".
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        std::string userinfo = authority.substr(0, at);
        const std::size_t colon = userinfo.find(':');
        if (colon != std::string::npos) {
            std::string password = userinfo.substr(colon + 1);
            if (!password.empty()) parts.secrets.push_back(password);
            authority = userinfo.substr(0, colon) + authority.substr(at);
        }
    }
    // password=... among the query parameters.
    const std::size_t query = rest.find('?');
    if (query != std::string::npos) {
        std::string kept;
        std::size_t pos = query + 1;
        // Rebuilds the query without its password parameters: "?a=1&password=p&b=2" becomes
        // "?a=1&b=2" and "p" joins the secrets. When no & is left, amp is the end of the string,
        // so pos moves one past it and the loop ends. If nothing is kept, the question mark goes
        // too.
        while (pos <= rest.size()) {
            std::size_t amp = rest.find('&', pos);
            if (amp == std::string::npos) amp = rest.size();
            std::string param = rest.substr(pos, amp - pos);
            if (param.rfind("password=", 0) == 0) {
                if (param.size() > 9) parts.secrets.push_back(param.substr(9));
            } else if (!param.empty()) {
                kept += (kept.empty() ? "" : "&") + param;
            }
            pos = amp + 1;
        }
        rest = rest.substr(0, query) + (kept.empty() ? "" : "?" + kept);
    }
    // An error message may quote a password as written in the URL or in its decoded form, so both
    // are kept when they differ. The count is taken before the loop because the loop appends to
    // the same vector; otherwise the decoded forms would be decoded again.
    for (std::size_t i = 0, n = parts.secrets.size(); i < n; ++i) {
        std::string decoded = percentDecoded(parts.secrets[i]);
        if (decoded != parts.secrets[i] && !decoded.empty()) parts.secrets.push_back(decoded);
    }
    parts.redacted = url.substr(0, start) + authority + rest;
    return parts;
}

// libpq prints server notices to stderr unless a processor is set; this one drops them.
void ignoreNotice(void*, const char*) {}

// One field for COPY's text format.
void appendCopyField(std::string& out, const std::string& value) {
    // Tab separates fields and newline ends a row in this format, so a raw one inside a value
    // would shift or split the row. Doubling the backslash also keeps a value of \N as those two
    // characters, where COPY would otherwise read it as NULL.
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out.push_back(c);
        }
    }
}

// An array literal of texts for "= ANY($1::text[])".
std::string textArray(const std::vector<std::string>& values) {
    // Each element is quoted, so commas, braces, empty strings and the word NULL count as plain
    // text; only quotes and backslashes inside need escaping. The values a"b and c give
    // {"a\"b","c"}, and an empty list gives {}, which matches no row.
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += '"';
        for (char c : values[i]) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

}  // namespace

// A connection and the statements prepared on it.
struct PostgresServiceStore::Connection {
    PGconn* conn = nullptr;
    // Mirrors what the server session holds. Prepared statements end with their session, so each
    // reset of conn must clear this map as well, or run() would execute names the new session has
    // never heard of.
    std::unordered_map<std::string, std::string> prepared;  // SQL -> statement name

    ~Connection() {
        if (conn) PQfinish(conn);
    }
    // libpq ends its messages with a newline, which is trimmed so that the text can stand inside a
    // longer line. The result is never empty, so a failure can be told from the "not found" that
    // findUser() reports with an empty error.
    std::string error() const {
        std::string m = conn ? PQerrorMessage(conn) : "no connection";
        while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
        return m.empty() ? "the database connection failed" : m;
    }
    // After a broken connection or a transaction left open: a clean one again.
    void recover() {
        if (!conn) return;
        // A dead link is remade at once. If the reset fails too, the status stays bad and
        // acquire() tries again for the next borrower.
        if (PQstatus(conn) != CONNECTION_OK) {
            PQreset(conn);
            prepared.clear();
        } else if (PQtransactionStatus(conn) != PQTRANS_IDLE) {
            PQclear(PQexec(conn, "ROLLBACK"));
            // Still not idle means that the rollback did not get through or did not end the
            // transaction. A new session is then the only way to a clean state.
            if (PQtransactionStatus(conn) != PQTRANS_IDLE) {
                PQreset(conn);
                prepared.clear();
            }
        }
    }
};

namespace {

using Connection = PostgresServiceStore::Connection;

// The result of one statement; cleared when it goes.
class Result {
public:
    Result() = default;
    explicit Result(PGresult* r) : _r(r) {}
    // PQclear accepts null, so empty and moved-from results need no test here.
    ~Result() { PQclear(_r); }
    Result(Result&& o) noexcept : _r(o._r) { o._r = nullptr; }
    Result& operator=(Result&& o) noexcept {
        // The swap leaves the old result in the moved-from object, whose destructor clears it.
        std::swap(_r, o._r);
        return *this;
    }
    bool ok() const {
        // libpq returns no result at all when it runs out of memory or cannot send the command, so
        // null counts as a failure. COPY_IN is a success because it is the expected answer to the
        // COPY that bulkLoad() starts.
        ExecStatusType s = _r ? PQresultStatus(_r) : PGRES_FATAL_ERROR;
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_COPY_IN;
    }
    int rows() const { return _r ? PQntuples(_r) : 0; }
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(_r, row, col), static_cast<std::size_t>(PQgetlength(_r, row, col)));
    }
    std::int64_t integer(int row, int col) const { return toInt(PQgetvalue(_r, row, col)); }
    // The five-character SQLSTATE, or empty text when there is none. It is the part of an error to
    // test in code, since the wording of messages changes with the server's language.
    std::string state() const {
        const char* s = _r ? PQresultErrorField(_r, PG_DIAG_SQLSTATE) : nullptr;
        return s ? s : "";
    }
    std::string message(const Connection& c) const {
        // The result's own message comes first because it belongs to this statement; the
        // connection's is used when there is no result or it has no text.
        std::string m = _r ? PQresultErrorMessage(_r) : "";
        while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
        return m.empty() ? c.error() : m;
    }

private:
    PGresult* _r = nullptr;
};

// Runs a statement with its values bound, preparing it on the connection the
// first time it is used there.
Result run(Connection& c, const std::string& sql, const std::vector<std::string>& params = {}) {
    // The SQL text is the key, so values must be passed as parameters. Text with values pasted in
    // would add one more prepared statement to the session for each new value.
    auto it = c.prepared.find(sql);
    if (it == c.prepared.end()) {
        // Names run s1, s2 and so on. Entries are removed only all together with their session, so
        // the size plus one is never a name in use. A statement that fails to prepare is not
        // recorded, and its name is taken by the next one.
        std::string name = "s" + std::to_string(c.prepared.size() + 1);
        Result prep(PQprepare(c.conn, name.c_str(), sql.c_str(), static_cast<int>(params.size()), nullptr));
        if (!prep.ok()) return prep;
        it = c.prepared.emplace(sql, name).first;
    }
    // These pointers borrow from params, which must outlive the call below. Parameters and results
    // both travel as text, and the server works out the parameter types from the SQL.
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    return Result(PQexecPrepared(c.conn, it->second.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                 nullptr, 0));
}

// For BEGIN, COMMIT, VACUUM and the schema script. PQexec takes several statements in one string,
// which a prepared statement cannot.
Result plain(Connection& c, const char* sql) { return Result(PQexec(c.conn, sql)); }

std::string num(std::int64_t v) { return std::to_string(v); }

// BEGIN ... COMMIT on one connection, rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Connection& c) : _c(c) { _open = plain(c, "BEGIN").ok(); }
    // Runs on each early return between BEGIN and commit(). Methods declare the Lease before the
    // Transaction, and locals are destroyed in reverse, so the rollback still has its connection.
    ~Transaction() {
        if (_open) plain(_c, "ROLLBACK");
    }
    bool began() const { return _open; }
    bool commit() {
        if (!_open) return false;
        // Cleared before COMMIT is sent, so the destructor does not follow a failed commit with a
        // ROLLBACK. What such a failure leaves behind is for recover() to tidy when the connection
        // goes back.
        _open = false;
        return plain(_c, "COMMIT").ok();
    }

private:
    Connection& _c;
    bool _open = false;
};

const char* const kNotOpen = "the database is not open";

}  // namespace

// A connection of the pool for the length of one call.
class PostgresServiceStore::Lease {
public:
    // May wait while all connections are lent. It tests false only when the pool is closed, so
    // callers check it before using the connection. A method that holds one Lease should not call
    // another that takes its own: with a pool of one it would wait for itself.
    explicit Lease(PostgresServiceStore& store) : _store(store), _c(store.acquire()) {}
    ~Lease() {
        if (_c) _store.release(_c);
    }
    // A copy would give the same connection back twice and lend it to two callers at once.
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    explicit operator bool() const { return _c != nullptr; }
    Connection& operator*() const { return *_c; }

private:
    PostgresServiceStore& _store;
    Connection* _c;
};

PostgresServiceStore::PostgresServiceStore(std::size_t connections) : _size(std::max<std::size_t>(connections, 1)) {}

PostgresServiceStore::~PostgresServiceStore() { close(); }

int PostgresServiceStore::schemaVersion() { return kSchemaVersion; }

std::string PostgresServiceStore::redactedUrl(const std::string& url) { return splitUrl(url).redacted; }

std::string PostgresServiceStore::redact(std::string message) const {
    for (const std::string& secret : _secrets) {
        if (secret.empty()) continue;
        // The search resumes after the three asterisks just written. Starting again at the same
        // place would never end for a password that is itself made of asterisks.
        for (std::size_t at = message.find(secret); at != std::string::npos; at = message.find(secret, at + 3))
            message.replace(at, secret.size(), "***");
    }
    return message;
}

// Returns false in every case, so a method can report and leave in one statement. error may be
// null when the caller does not want the reason.
bool PostgresServiceStore::fail(std::string* error, const std::string& message) const {
    if (error) *error = redact(message);
    return false;
}

PostgresServiceStore::Connection* PostgresServiceStore::acquire() {
    Connection* c = _pool.acquire();
    // A connection the server dropped (a restart, say) is made again here.
    if (c && PQstatus(c->conn) != CONNECTION_OK) c->recover();
    // If reconnecting failed, the connection is lent all the same; the borrower's first statement
    // then fails and brings back the reason.
    return c;
}

void PostgresServiceStore::release(Connection* c) {
    // Done before the pool sees the connection, so the next borrower never inherits an open or
    // failed transaction. A rollback or reconnect here also takes place outside the pool's lock
    // and does not hold up other callers.
    c->recover();
    _pool.release(c);
}

// Blocks until each lent connection is back, so a thread that holds a Lease must not call it.
// Destroying the returned connections ends their sessions. A second call finds nothing to end and
// returns at once.
void PostgresServiceStore::close() { _pool.close().clear(); }

std::string PostgresServiceStore::location() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _location;
}

bool PostgresServiceStore::open(const std::string& url, std::string* error) {
    // Ends the connections of an earlier open(). If this one fails, the store stays closed and its
    // calls report that the database is not open.
    close();
    UrlParts parts = splitUrl(url);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Set before the first attempt to connect, because the errors of that attempt already pass
        // through redact().
        _secrets = parts.secrets;
        _location = parts.redacted;
    }
    auto connect = [&](std::unique_ptr<Connection>* out) {
        auto c = std::make_unique<Connection>();
        // The URL's own settings win over these defaults. Each statement is
        // planned for its values: a plan made once for any game id and any
        // offset would read the whole table for the first page.
        const char* keys[] = {"connect_timeout", "application_name", "options", "dbname", nullptr};
        // The URL goes in as dbname, and the 1 in the call below lets libpq expand it into its
        // settings. For a setting given twice the later one counts, which is why dbname stands
        // last.
        const char* values[] = {"10", "zarketa-service", "-c plan_cache_mode=force_custom_plan", url.c_str(), nullptr};
        c->conn = PQconnectdbParams(keys, values, 1);
        if (!c->conn || PQstatus(c->conn) != CONNECTION_OK)
            return fail(error, "cannot connect to " + parts.redacted + ": " + c->error());
        PQsetNoticeProcessor(c->conn, ignoreNotice, nullptr);
        *out = std::move(c);
        return true;
    };
    // One connection settles the schema before the others are made, so a refused database costs a
    // single session.
    std::unique_ptr<Connection> first;
    if (!connect(&first)) return false;
    Connection& c = *first;
    auto refuse = [&](const std::string& why) {
        return fail(error, parts.redacted + ": " + why + " (the database was left as it is)");
    };
    {
        // The block ends the transaction, and with it the advisory lock, before the connection
        // moves into the pool. PostgreSQL rolls back CREATE statements like any other change, so
        // each refuse() here leaves no half-made schema.
        Transaction tx(c);
        if (!tx.began() || !plain(c, kSchemaLock).ok()) return refuse(c.error());
        Result tables = run(c,
                            "SELECT count(*) FILTER (WHERE table_name = 'service_schema'), count(*) "
                            "FROM information_schema.tables WHERE table_schema = current_schema() "
                            "AND table_name = ANY($1::text[])",
                            {textArray({std::begin(kTables), std::end(kTables)})});
        if (!tables.ok()) return refuse(tables.message(c));
        // The first count is the version table alone, the second all known names. An empty
        // database gives 0 and 0 and goes on to get the schema; one with only a foreign "users"
        // table gives 0 and 1 and is refused; a complete one gives 1 and 4.
        const bool versioned = tables.integer(0, 0) > 0;
        const std::int64_t known = tables.integer(0, 1);
        if (!versioned && known > 0) return refuse("a database of something else (it has tables of the same names)");
        int version = 0;
        if (versioned) {
            Result v = run(c, "SELECT max(version) FROM service_schema");
            if (!v.ok()) return refuse(v.message(c));
            version = static_cast<int>(v.integer(0, 0));
        }
        // Tables of a later version may have rules that this code does not know, so it leaves them
        // alone.
        if (version > kSchemaVersion) return refuse("made by a newer version of the service");
        if (version == 0) {
            Result made = plain(c, kSchema);
            if (!made.ok()) return refuse(made.message(c));
            Result v = run(c, "INSERT INTO service_schema(version) VALUES($1)", {num(kSchemaVersion)});
            if (!v.ok()) return refuse(v.message(c));
        }
        if (!tx.commit()) return refuse(c.error());
    }
    std::vector<std::unique_ptr<Connection>> all;
    all.push_back(std::move(first));
    while (all.size() < _size) {
        std::unique_ptr<Connection> next;
        // Connections made so far are closed as the vector goes. The pool opens only with the full
        // number.
        if (!connect(&next)) return false;
        all.push_back(std::move(next));
    }
    _pool.open(std::move(all));
    return true;
}

// A round trip to the server, so it also fails when the pool is open but the database has gone
// away.
bool PostgresServiceStore::check(std::string* error) {
    Lease lease(*this);
    if (!lease) return fail(error, kNotOpen);
    Connection& c = *lease;
    Result r = run(c, "SELECT 1");
    if (!r.ok()) return fail(error, r.message(c));
    return true;
}

bool PostgresServiceStore::createUser(const std::string& gameId, const std::string& pushId,
                                      const std::string& pushRegId, const std::string& publisherId, User* user,
                                      std::string* error) {
    Lease lease(*this);
    if (!lease) return fail(error, kNotOpen);
    Connection& c = *lease;
    // 96 random bits: the id is what a player logs in with, so it must not be guessable.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Drawn afresh for each attempt. The INSERT runs outside an explicit transaction, so a
        // failed one leaves nothing to roll back before the next.
        User u;
        u.id = randomHex(12);
        u.userName = "Recruit " + std::to_string(1000 + randomBelow(9000));
        Result r = run(c,
                       "INSERT INTO users(id, user_name, push_id, push_reg_id, publisher_id, first_game_id, "
                       "created_at, updated_at) VALUES($1, $2, $3, $4, $5, $6, $7, $7)",
                       {u.id, u.userName, pushId, pushRegId, publisherId, gameId, num(now())});
        if (r.ok()) {
            *user = std::move(u);
            return true;
        }
        // SQLSTATE 23505 is a unique violation. social_id is left NULL here, so the primary key is
        // the only constraint that can raise it, and new random bits are the cure. Other errors
        // would only repeat and are returned at once.
        if (r.state() != "23505") return fail(error, r.message(c));  // an id collision is tried again
    }
    return fail(error, "no free profile id after four draws");
}

bool PostgresServiceStore::findUser(const std::string& id, User* user, std::string* error) {
    Lease lease(*this);
    if (!lease) return fail(error, kNotOpen);
    Connection& c = *lease;
    Result r = run(c, "SELECT id, user_name FROM users WHERE id = $1", {id});
    if (!r.ok()) return fail(error, r.message(c));
    if (r.rows() == 0) {
        // An unknown id and a failure both return false; the empty error is what marks the unknown
        // id.
        if (error) error->clear();
        return false;
    }
    if (user) *user = User{r.text(0, 0), r.text(0, 1)};
    return true;
}

bool PostgresServiceStore::updatePushIds(const std::string& id, const std::string& pushId,
                                         const std::string& pushRegId, std::string* error) {
    Lease lease(*this);
    if (!lease) return fail(error, kNotOpen);
    Connection& c = *lease;
    // An empty push id keeps the stored one, so a client may send just one of the two. An id that
    // matches no row changes nothing and still returns true.
    Result r = run(c,
                   "UPDATE users SET push_id = CASE WHEN $2 = '' THEN push_id ELSE $2 END, "
                   "push_reg_id = CASE WHEN $3 = '' THEN push_reg_id ELSE $3 END, updated_at = $4 WHERE id = $1",
                   {id, pushId, pushRegId, num(now())});
    if (!r.ok()) return fail(error, r.message(c));
    return true;
}

bool PostgresServiceStore::updateProfile(const std::string& id, const ProfileUpdate& update, bool mergeOnSocialId,
                                         SocialLink* link, std::string* newUserId, std::string* error) {
    *link = SocialLink::None;
    newUserId->clear();
    Lease lease(*this);
    if (!lease) return fail(error, kNotOpen);
    Connection& c = *lease;
    Transaction tx(c);
    if (!tx.began()) return fail(error, c.error());

    // The profile that receives the fields: the caller's own, or the one that already has the
    // social id when merging. All writes share one transaction, so a merge cannot leave scores on
    // both profiles or on neither.
    std::string target = id;
    bool linkHere = false;
    if (!update.socialId.empty()) {
        Result r = run(c, "SELECT id FROM users WHERE social_id = $1", {update.socialId});
        if (!r.ok()) return fail(error, r.message(c));
        // Three outcomes besides an error. A social id held by another profile is merged into or
        // reported as taken, and in the second case the fields are still saved to the caller's
        // profile. One held by nobody is linked below. One already on this profile leaves the link
        // at None.
        if (r.rows() > 0 && r.text(0, 0) != id) {
            if (mergeOnSocialId) {
                target = r.text(0, 0);
                *link = SocialLink::Merged;
            } else {
                *link = SocialLink::TakenByOther;
            }
        } else if (r.rows() == 0) {
            linkHere = true;
            *link = SocialLink::Linked;
        }
    }
    // Column names come from the fixed table; values are bound.
    for (const auto& [key, value] : update.fields) {
        const std::string* column = nullptr;
        for (const auto& f : profileFields())
            if (f.first == key) column = &f.second;
        // Unknown keys are skipped without an error. The column is part of the SQL text, so each
        // one gets its own prepared statement, and the fixed table bounds their number.
        if (!column) continue;
        Result r = run(c, "UPDATE users SET " + *column + " = $1, updated_at = $2 WHERE id = $3",
                       {value, num(now()), target});
        if (!r.ok()) return fail(error, r.message(c));
    }
    // Two calls may both find the social id free. The UNIQUE constraint then decides: the second
    // UPDATE waits for the first to commit, fails, and its whole profile change is rolled back.
    if (linkHere) {
        Result r = run(c, "UPDATE users SET social_id = $1 WHERE id = $2", {update.socialId, id});
        if (!r.ok()) return fail(error, r.message(c));
    }
    if (*link == SocialLink::Merged) {
        // The profile found by its social id takes this one's best scores,
        // each with the seq it was reached at.
        Result move = run(c,
                          "INSERT INTO scores(game_id, user_id, best, seq) "
                          "SELECT game_id, $1, best, seq FROM scores WHERE user_id = $2 "
                          "ON CONFLICT(game_id, user_id) DO UPDATE SET best = excluded.best, seq = excluded.seq "
                          "WHERE excluded.best > scores.best",
                          {target, id});
        // Only a strictly better score replaces the target's. With 500 at seq 40 here and 300 at
        // seq 12 there, the target gets 500 and seq 40; with 300 on both sides it keeps seq 12.
        if (!move.ok()) return fail(error, move.message(c));
        // Must follow the copy, which reads these rows. target differs from id whenever the link
        // is Merged, so the scores just copied are not the ones deleted. The old row in users
        // stays.
        Result drop = run(c, "DELETE FROM scores WHERE user_id = $1", {id});
        if (!drop.ok()) return fail(error, drop.message(c));
        *newUserId = target;
    }
    if (!tx.commit()) {
        // Set before the commit, so it is taken back when the commit fails; the caller must not
        // move on to a profile whose merge did not happen.
        newUserId->clear();
        return fail(error, c.error());
    }
    return true;
}

bool PostgresServiceStore::submitScore(const std::string& gameId, const std::string& userId, std::int64_t score,
                                       std::int64_t* best, std::string* error) {
    Lease lease(*this);
    if (!lease) return fail(error, kNotOpen);
    Connection& c = *lease;
    // One statement: a new best takes the next seq, which orders equal
    // scores by when they were reached; a lower score changes nothing. The
    // reply comes once the commit is durable.
    Result r = run(c,
                   "INSERT INTO scores(game_id, user_id, best, seq) VALUES($1, $2, $3, nextval('score_seq')) "
                   "ON CONFLICT(game_id, user_id) DO UPDATE SET best = excluded.best, seq = excluded.seq "
                   "WHERE scores.best < excluded.best RETURNING best",
                   {gameId, userId, num(score)});
    if (!r.ok()) return fail(error, r.message(c));
    // RETURNING gives a row only when one was inserted or raised. With 700 stored, 900 returns
    // 900, while 650 or a second 700 returns nothing, keeps the old seq and goes on to the read
    // below. nextval is drawn in those cases too, so seq has gaps.
    if (r.rows() > 0) {
        *best = r.integer(0, 0);
        return true;
    }
    Result stored = run(c, "SELECT best FROM scores WHERE game_id = $1 AND user_id = $2", {gameId, userId});
    if (!stored.ok() || stored.rows() == 0) return fail(error, stored.message(c));
    *best = stored.integer(0, 0);
    return true;
}

bool PostgresServiceStore::leaderboard(const std::string& gameId, std::int64_t offset, std::int64_t limit,
                                       std::vector<Row>* rows, std::string* error) {
    rows->clear();
    Lease lease(*this);
    if (!lease) return fail(error, kNotOpen);
    Connection& c = *lease;
    // The order's index holds the player: the offset is walked in the index
    // alone, and only the page's rows reach the profiles.
    Result r = run(c,
                   "SELECT u.user_name, s.best, s.user_id FROM (SELECT user_id, best, seq FROM scores "
                   "WHERE game_id = $1 ORDER BY best DESC, seq ASC LIMIT $2 OFFSET $3) s "
                   "JOIN users u ON u.id = s.user_id ORDER BY s.best DESC, s.seq ASC",
                   {gameId, num(limit), num(offset)});
    if (!r.ok()) return fail(error, r.message(c));
    // The outer ORDER BY is needed because a join does not promise to keep the order of its
    // subquery. Each score has its profile by the foreign key, so the join drops no row from the
    // page.
    for (int i = 0; i < r.rows(); ++i) rows->push_back(Row{r.text(i, 0), r.integer(i, 1), r.text(i, 2)});
    return true;
}

bool PostgresServiceStore::rankOf(const std::string& gameId, const std::string& userId, std::int64_t* rank,
                                  std::string* error) {
    Lease lease(*this);
    if (!lease) return fail(error, kNotOpen);
    Connection& c = *lease;
    // The player's score first, then the counts planned for its values: only
    // the index entries ahead of the player are read.
    Result me = run(c, "SELECT best, seq FROM scores WHERE game_id = $1 AND user_id = $2", {gameId, userId});
    if (!me.ok()) return fail(error, me.message(c));
    // Rank 0 means no score in this game and is not an error; real ranks start at 1.
    if (me.rows() == 0) {
        *rank = 0;
        return true;
    }
    Result r = run(c,
                   "SELECT (SELECT count(*) FROM scores WHERE game_id = $1 AND best > $2) + "
                   "(SELECT count(*) FROM scores WHERE game_id = $1 AND best = $2 AND seq < $3) + 1",
                   {gameId, me.text(0, 0), me.text(0, 1)});
    // With 900 at seq 5, 700 at seq 3 and 700 at seq 8, the last player has one better score ahead
    // and one equal score reached earlier, so the rank is 1 + 1 + 1 = 3. This is the order that
    // leaderboard() pages through.
    if (!r.ok() || r.rows() == 0) return fail(error, r.message(c));
    *rank = r.integer(0, 0);
    return true;
}

bool PostgresServiceStore::scoresOf(const std::string& userId, std::vector<ScoreEntry>* entries,
                                    std::string* error) {
    entries->clear();
    Lease lease(*this);
    if (!lease) return fail(error, kNotOpen);
    Connection& c = *lease;
    Result r = run(c, "SELECT game_id, user_id, best, seq FROM scores WHERE user_id = $1 ORDER BY game_id", {userId});
    if (!r.ok()) return fail(error, r.message(c));
    for (int i = 0; i < r.rows(); ++i)
        entries->push_back(ScoreEntry{r.text(i, 0), r.text(i, 1), r.integer(i, 2), r.integer(i, 3)});
    return true;
}

bool PostgresServiceStore::scanScores(std::int64_t afterSeq, std::size_t limit, std::vector<ScoreEntry>* entries,
                                      std::string* error) {
    entries->clear();
    Lease lease(*this);
    if (!lease) return fail(error, kNotOpen);
    Connection& c = *lease;
    // The caller passes the last seq it received to get the next batch. Continuing from a seq
    // starts each batch directly in the index, where an OFFSET would walk past all earlier rows. A
    // score improved during the walk takes a higher seq and so turns up again further on. The
    // limit is capped because a larger value would turn negative in the cast, and PostgreSQL
    // rejects a negative LIMIT.
    Result r = run(c, "SELECT game_id, user_id, best, seq FROM scores WHERE seq > $1 ORDER BY seq LIMIT $2",
                   {num(afterSeq), num(static_cast<std::int64_t>(std::min<std::size_t>(limit, INT64_MAX)))});
    if (!r.ok()) return fail(error, r.message(c));
    for (int i = 0; i < r.rows(); ++i)
        entries->push_back(ScoreEntry{r.text(i, 0), r.text(i, 1), r.integer(i, 2), r.integer(i, 3)});
    return true;
}

bool PostgresServiceStore::userNames(const std::vector<std::string>& ids, std::vector<std::string>* names,
                                     std::string* error) {
    names->clear();
    if (ids.empty()) return true;
    Lease lease(*this);
    if (!lease) return fail(error, kNotOpen);
    Connection& c = *lease;
    Result r = run(c, "SELECT id, user_name FROM users WHERE id = ANY($1::text[])", {textArray(ids)});
    if (!r.ok()) return fail(error, r.message(c));
    std::unordered_map<std::string, std::string> byId;
    for (int i = 0; i < r.rows(); ++i) byId.emplace(r.text(i, 0), r.text(i, 1));
    // The query returns rows in no set order and each id once. Going through ids again gives one
    // name per id at the same position, repeats included, with an empty string for an unknown id.
    for (const std::string& id : ids) {
        auto it = byId.find(id);
        names->push_back(it == byId.end() ? std::string() : it->second);
    }
    return true;
}

bool PostgresServiceStore::openSession(const std::string& tokenHash, const std::string& userId,
                                       std::int64_t expiresAt, std::size_t capacity, std::string* error) {
    Lease lease(*this);
    if (!lease) return fail(error, kNotOpen);
    Connection& c = *lease;
    Transaction tx(c);
    if (!tx.began()) return fail(error, c.error());
    // Expired sessions go first so that they do not count towards the capacity below. The test is
    // the exact opposite of the one in findSession(), so a session is deleted only once it no
    // longer works.
    Result drop = run(c, "DELETE FROM sessions WHERE expires_at <= $1", {num(now())});
    if (!drop.ok()) return fail(error, drop.message(c));
    // Full: the sessions that end soonest make room.
    Result trim = run(c,
                      "DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM sessions "
                      "ORDER BY expires_at ASC LIMIT GREATEST(0, (SELECT count(*) FROM sessions) - $1 + 1))",
                      {num(static_cast<std::int64_t>(capacity))});
    // Makes room for the one about to be added. With a capacity of 100 and 100 stored, 100 - 100 +
    // 1 = 1 goes; with 40 stored the sum is -59 and GREATEST turns it into 0, as a negative LIMIT
    // is an error.
    if (!trim.ok()) return fail(error, trim.message(c));
    Result add = run(c,
                     "INSERT INTO sessions(token_hash, user_id, expires_at) VALUES($1, $2, $3) "
                     "ON CONFLICT(token_hash) DO UPDATE SET user_id = excluded.user_id, expires_at = excluded.expires_at",
                     {tokenHash, userId, num(expiresAt)});
    if (!add.ok()) return fail(error, add.message(c));
    if (!tx.commit()) return fail(error, c.error());
    return true;
}

bool PostgresServiceStore::findSession(const std::string& tokenHash, std::string* userId, std::string* error) {
    userId->clear();
    Lease lease(*this);
    if (!lease) return fail(error, kNotOpen);
    Connection& c = *lease;
    Result r = run(c, "SELECT user_id FROM sessions WHERE token_hash = $1 AND expires_at > $2", {tokenHash, num(now())});
    if (!r.ok()) return fail(error, r.message(c));
    // No live session is a success with an empty userId, unlike findUser(), which returns false
    // for an unknown id.
    if (r.rows() > 0) *userId = r.text(0, 0);
    return true;
}

std::size_t PostgresServiceStore::sessionCount() {
    Lease lease(*this);
    if (!lease) return 0;
    Connection& c = *lease;
    Result r = run(c, "SELECT count(*) FROM sessions WHERE expires_at > $1", {num(now())});
    // A closed store or a failed query also reads as 0, so the number suits display rather than
    // decisions.
    return r.ok() && r.rows() > 0 ? static_cast<std::size_t>(r.integer(0, 0)) : 0;
}

bool PostgresServiceStore::bulkLoad(const std::string& gameId, const std::vector<BulkPlayer>& players,
                                    std::string* error) {
    Lease lease(*this);
    if (!lease) return fail(error, kNotOpen);
    Connection& c = *lease;
    // COPY in one transaction: a load that fails leaves nothing of itself.
    // The scores take their seq from the sequence in the order listed.
    auto copy = [&](const char* sql, auto&& row) {
        // Sent with PQexec because COPY cannot be prepared. From here until the copy has ended,
        // the connection accepts only copy data.
        Result begin(PQexec(c.conn, sql));
        if (!begin.ok()) return fail(error, begin.message(c));
        std::string chunk;
        for (const BulkPlayer& p : players) {
            row(chunk, p);
            // Sends about a mebibyte at a time, which bounds the memory for a long list without a
            // call per row. Rows may be cut anywhere, since the server reads the chunks as one
            // stream.
            if (chunk.size() > (1 << 20)) {
                if (PQputCopyData(c.conn, chunk.data(), static_cast<int>(chunk.size())) != 1)
                    return fail(error, c.error());
                chunk.clear();
            }
        }
        if (!chunk.empty() && PQputCopyData(c.conn, chunk.data(), static_cast<int>(chunk.size())) != 1)
            return fail(error, c.error());
        if (PQputCopyEnd(c.conn, nullptr) != 1) return fail(error, c.error());
        bool ok = true;
        std::string why;
        // Errors in the rows, such as a duplicate id, show up only here, after the data has ended.
        // Reading on until null is required even after a failure, because libpq accepts no new
        // command before then.
        while (PGresult* res = PQgetResult(c.conn)) {
            Result r(res);
            if (!r.ok()) {
                ok = false;
                why = r.message(c);
            }
        }
        return ok ? true : fail(error, why);
    };
    Transaction tx(c);
    if (!tx.began()) return fail(error, c.error());
    const std::string at = num(now());
    // Users are copied before scores, because scores refer to them by foreign key.
    if (!copy("COPY users(id, user_name, publisher_id, first_game_id, created_at, updated_at) FROM STDIN",
              [&](std::string& out, const BulkPlayer& p) {
                  appendCopyField(out, p.id);
                  out += '\t';
                  appendCopyField(out, p.userName);
                  out += "\tbulk\t";
                  appendCopyField(out, gameId);
                  out += '\t' + at + '\t' + at + '\n';
              }))
        return false;
    // seq is left out of the column list and so takes its default, the next number of the
    // sequence. Players with equal scores therefore rank in the order of the list.
    if (!copy("COPY scores(game_id, user_id, best) FROM STDIN", [&](std::string& out, const BulkPlayer& p) {
            appendCopyField(out, gameId);
            out += '\t';
            appendCopyField(out, p.id);
            out += '\t' + num(p.score) + '\n';
        }))
        return false;
    // The commit has to come before the VACUUM, which PostgreSQL refuses to run inside a
    // transaction block.
    if (!tx.commit()) return fail(error, c.error());
    // Fresh statistics and visibility, so that counts read the index alone.
    Result vacuum = plain(c, "VACUUM (ANALYZE) users, scores");
    // The players are already committed here, so a failure reported from this line does not undo
    // the load.
    if (!vacuum.ok()) return fail(error, vacuum.message(c));
    return true;
}

}  // namespace zk::server
