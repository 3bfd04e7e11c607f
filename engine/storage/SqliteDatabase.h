#pragma once
// A small SQLite wrapper shared by the stores that keep player data: opens a
// database with a WAL journal and full sync, checks that it is healthy, runs
// prepared statements with bound parameters, and moves a bad file aside.
#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

struct SqliteError {
    int code = 0;          // SQLite result code, 0 when fine
    std::string message;   // readable cause
    // True only when the file itself is bad (not a database, or damaged), as
    // opposed to one that cannot be read or written (permissions, folder,
    // owner) or a passing condition such as a lock held by another process.
    bool fileIsBad = false;
};

class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;

    bool valid() const { return _stmt != nullptr; }
    // Parameters are numbered from 1.
    SqliteStatement& bind(int index, int64_t value);
    SqliteStatement& bind(int index, const std::string& value);
    // One step: SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Runs to completion; true on SQLITE_DONE. Resets afterwards.
    bool run();
    void reset();
    int columnType(int column) const;
    int64_t columnInt64(int column) const;
    std::string columnText(int column) const;

private:
    sqlite3_stmt* _stmt = nullptr;
};

class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens or creates path, turns on the WAL journal and synchronous=FULL and
    // runs a quick integrity check. A healthy file that cannot be written
    // (read-only file or folder, another owner) is opened read-only instead:
    // open() succeeds, isReadOnly() is true and error->message says why. On
    // failure the database is closed and the file is left as it was.
    bool open(const std::string& path, SqliteError* error);
    void close();
    bool isOpen() const { return _db != nullptr; }
    bool isReadOnly() const { return _readOnly; }

    const std::string& path() const { return _path; }
    sqlite3* handle() const { return _db; }

    // Runs SQL text without parameters (schema, pragmas, BEGIN/COMMIT).
    bool exec(const char* sql, SqliteError* error = nullptr);
    SqliteStatement prepare(const char* sql) const { return SqliteStatement(_db, sql); }
    std::string lastErrorMessage() const;
    int lastErrorCode() const;

private:
    bool openReadOnly(SqliteError& err, const std::string& why);

    sqlite3* _db = nullptr;
    std::string _path;
    bool _readOnly = false;
};

// One transaction that rolls back unless commit() is called and succeeds.
// BEGIN IMMEDIATE takes the write lock at once, so a read inside it sees what
// the commit will build on.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // False when BEGIN failed (the database's last error says why).
    bool active() const { return _active; }
    bool commit();
    void rollback();

private:
    SqliteDatabase& _db;
    bool _active = false;
};

// Moves a bad database file (and its -wal and -shm files) aside to
// "<path>.corrupt-<YYYYMMDD-HHMMSS>" (with a number added when taken) so
// nothing is lost. Returns the new name, or "" and a reason.
std::string moveDatabaseAside(const std::string& path, std::string* why);

}  // namespace engine
