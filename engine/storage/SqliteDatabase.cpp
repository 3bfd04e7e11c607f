#include "engine/storage/SqliteDatabase.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

bool codeMeansBadFile(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_AUTH:
            return true;
        default:
            return false;
    }
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
    if (db && sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(_stmt);
        _stmt = nullptr;
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(_stmt); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept : _stmt(other._stmt) { other._stmt = nullptr; }

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(_stmt);
        _stmt = other._stmt;
        other._stmt = nullptr;
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, int64_t value) {
    if (_stmt) sqlite3_bind_int64(_stmt, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::string& value) {
    if (_stmt) sqlite3_bind_text(_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

int SqliteStatement::step() { return _stmt ? sqlite3_step(_stmt) : SQLITE_MISUSE; }

bool SqliteStatement::run() {
    int rc;
    do {
        rc = step();
    } while (rc == SQLITE_ROW);
    reset();
    return rc == SQLITE_DONE;
}

void SqliteStatement::reset() {
    if (_stmt) {
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
    }
}

int SqliteStatement::columnType(int column) const { return _stmt ? sqlite3_column_type(_stmt, column) : SQLITE_NULL; }

int64_t SqliteStatement::columnInt64(int column) const { return _stmt ? sqlite3_column_int64(_stmt, column) : 0; }

std::string SqliteStatement::columnText(int column) const {
    if (!_stmt) return "";
    const unsigned char* text = sqlite3_column_text(_stmt, column);
    int size = sqlite3_column_bytes(_stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string();
}

SqliteDatabase::~SqliteDatabase() { close(); }

void SqliteDatabase::close() {
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
}

std::string SqliteDatabase::lastErrorMessage() const { return _db ? sqlite3_errmsg(_db) : "database not open"; }

int SqliteDatabase::lastErrorCode() const { return _db ? sqlite3_extended_errcode(_db) : SQLITE_MISUSE; }

bool SqliteDatabase::exec(const char* sql, SqliteError* error) {
    char* message = nullptr;
    int rc = _db ? sqlite3_exec(_db, sql, nullptr, nullptr, &message) : SQLITE_MISUSE;
    if (rc != SQLITE_OK && error) {
        error->code = rc;
        error->message = message ? message : (_db ? sqlite3_errmsg(_db) : "database not open");
        error->fileIsBad = codeMeansBadFile(rc);
    }
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

bool SqliteDatabase::open(const std::string& path, SqliteError* error) {
    close();
    _path = path;
    SqliteError local;
    SqliteError& err = error ? *error : local;
    err = SqliteError{};

    auto fail = [&](int rc, const std::string& message, bool bad) {
        err.code = rc;
        err.message = message;
        err.fileIsBad = bad;
        close();
        return false;
    };

    struct stat st {};
    bool existed = ::stat(path.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) return fail(SQLITE_CANTOPEN, "not a regular file", false);
    if (existed && ::access(path.c_str(), R_OK | W_OK) != 0)
        return fail(SQLITE_PERM, std::string("no read and write access: ") + std::strerror(errno), true);

    int rc = sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
        // A missing file that cannot be created is a folder problem, not a bad file.
        return fail(rc, message, existed && codeMeansBadFile(rc));
    }
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, 5000);
    // Until the file has proved healthy, closing must neither checkpoint into
    // it nor delete its journal: a failed open leaves every byte as it was.
    sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (sqlite3_db_readonly(_db, "main") == 1) return fail(SQLITE_READONLY, "the file is read-only", existed);

    // The first statements read the header: a garbage file fails here.
    SqliteStatement mode(_db, "PRAGMA journal_mode=WAL");
    rc = mode.valid() ? mode.step() : lastErrorCode();
    if (rc != SQLITE_ROW) return fail(rc, lastErrorMessage(), existed && codeMeansBadFile(rc));
    std::string journal = mode.columnText(0);
    mode = SqliteStatement();
    if (journal != "wal") return fail(SQLITE_ERROR, "cannot use a WAL journal (got \"" + journal + "\")", false);
    if (!exec("PRAGMA synchronous=FULL", &err)) return fail(err.code, err.message, false);

    SqliteStatement check(_db, "PRAGMA quick_check");
    rc = check.valid() ? check.step() : lastErrorCode();
    if (rc != SQLITE_ROW) return fail(rc, lastErrorMessage(), existed && codeMeansBadFile(rc));
    std::string verdict = check.columnText(0);
    if (verdict != "ok") {
        for (char& c : verdict)
            if (c == '\n' || c == '\r') c = ' ';
        if (verdict.size() > 200) verdict = verdict.substr(0, 200) + "...";
        return fail(SQLITE_CORRUPT, "damaged: " + verdict, true);
    }
    check = SqliteStatement();
    sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return true;
}

std::string moveDatabaseAside(const std::string& path, std::string* why) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string aside = path + ".corrupt-" + stamp;
    for (int n = 2; exists(aside) || exists(aside + "-wal"); ++n)
        aside = path + ".corrupt-" + stamp + "-" + std::to_string(n);

    if (::rename(path.c_str(), aside.c_str()) != 0) {
        if (why) *why = std::strerror(errno);
        return "";
    }
    // The journal files belong to the bad file: keep them with it, so a fresh
    // database never replays them and the aside copy stays complete.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::string from = path + suffix;
        if (exists(from) && ::rename(from.c_str(), (aside + suffix).c_str()) != 0) {
            if (why) *why = "moved it to \"" + aside + "\" but not its " + suffix + " file: " + std::strerror(errno);
            return "";
        }
    }
    return aside;
}

}  // namespace engine
