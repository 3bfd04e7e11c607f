#include "engine/storage/SqliteDatabase.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace engine {

namespace {

// Only these codes say the bytes of the file are wrong; every other failure
// (permissions, folder, locks, a full disk) leaves a file that may be healthy.
bool codeMeansBadFile(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return true;
        default:
            return false;
    }
}

// Codes that say the file or its folder cannot be written or opened as asked.
bool codeMeansNoAccess(int code) {
    switch (code & 0xff) {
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

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why the file (or its folder, where the journal lives) cannot be written,
// or "" when both can.
std::string writeProblem(const std::string& path) {
    if (::access(path.c_str(), W_OK) != 0) return std::string("the file cannot be written: ") + std::strerror(errno);
    if (::access(folderOf(path).c_str(), W_OK) != 0)
        return std::string("its folder cannot be written: ") + std::strerror(errno);
    return "";
}

// A file: URI naming path, for the read-only open modes.
std::string fileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?" + query;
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
    _readOnly = false;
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
    if (existed && ::access(path.c_str(), R_OK) != 0)
        return fail(SQLITE_PERM, std::string("the file cannot be read: ") + std::strerror(errno), false);
    if (existed) {
        std::string why = writeProblem(path);
        if (!why.empty()) return openReadOnly(err, why);
    }

    int rc = sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
        if (existed && codeMeansNoAccess(rc)) return openReadOnly(err, message);
        // A missing file that cannot be created is a folder problem, not a bad file.
        return fail(rc, message, existed && codeMeansBadFile(rc));
    }
    // A new database holds player data: the owner's alone (its journal files
    // take the same mode).
    if (!existed) ::chmod(path.c_str(), 0600);
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, 5000);
    // Until the file has proved healthy, closing must neither checkpoint into
    // it nor delete its journal: a failed open leaves every byte as it was.
    sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (sqlite3_db_readonly(_db, "main") == 1) {
        if (existed) return openReadOnly(err, "the file is read-only");
        return fail(SQLITE_READONLY, "the file is read-only", false);
    }

    // The first statements read the header: a garbage file fails here.
    SqliteStatement mode(_db, "PRAGMA journal_mode=WAL");
    rc = mode.valid() ? mode.step() : lastErrorCode();
    if (rc != SQLITE_ROW) {
        std::string message = lastErrorMessage();
        mode = SqliteStatement();
        if (existed && codeMeansNoAccess(rc)) return openReadOnly(err, message);
        return fail(rc, message, existed && codeMeansBadFile(rc));
    }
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

// Opens an existing file that cannot be written, without writing a byte. With
// a journal left beside it, first as a read-only connection (which reads the
// journal too); else, or when the folder allows no shared-memory file, as an
// immutable file, which makes no journal files. A file that proves healthy is
// used read-only; only one that is not a database or is damaged counts as bad.
bool SqliteDatabase::openReadOnly(SqliteError& err, const std::string& why) {
    close();
    int lastCode = SQLITE_CANTOPEN;
    std::string lastMessage = why;
    std::vector<const char*> modes;
    if (exists(_path + "-wal")) modes.push_back("mode=ro");
    modes.push_back("immutable=1");
    for (const char* query : modes) {
        std::string uri = fileUri(_path, query);
        int rc = sqlite3_open_v2(uri.c_str(), &_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(_db, 1);
            sqlite3_busy_timeout(_db, 5000);
            SqliteStatement check(_db, "PRAGMA quick_check");
            rc = check.valid() ? check.step() : lastErrorCode();
            if (rc == SQLITE_ROW) {
                std::string verdict = check.columnText(0);
                check = SqliteStatement();
                if (verdict == "ok") {
                    _readOnly = true;
                    err.code = SQLITE_READONLY;
                    err.message = why;
                    err.fileIsBad = false;
                    return true;
                }
                for (char& c : verdict)
                    if (c == '\n' || c == '\r') c = ' ';
                if (verdict.size() > 200) verdict = verdict.substr(0, 200) + "...";
                close();
                err = SqliteError{SQLITE_CORRUPT, "damaged: " + verdict, true};
                return false;
            }
            lastCode = rc;
            lastMessage = lastErrorMessage();
        } else {
            lastCode = rc;
            lastMessage = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
        }
        close();
        if (codeMeansBadFile(lastCode)) break;
    }
    err = SqliteError{lastCode, why + "; reading it failed too: " + lastMessage, codeMeansBadFile(lastCode)};
    return false;
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : _db(db) {
    _active = db.isOpen() && db.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() { rollback(); }

bool SqliteTransaction::commit() {
    if (!_active) return false;
    // On failure the transaction stays open for the destructor (or rollback())
    // to end, so the database's last error still says why.
    if (!_db.exec("COMMIT")) return false;
    _active = false;
    return true;
}

void SqliteTransaction::rollback() {
    if (!_active) return;
    _active = false;
    // A failed statement may already have ended the transaction.
    if (_db.isOpen() && !sqlite3_get_autocommit(_db.handle())) sqlite3_exec(_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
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
