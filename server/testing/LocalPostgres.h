#pragma once
// A private PostgreSQL server for tests and benchmarks: a new cluster made by
// initdb in a temporary folder, served on a free loopback port (TCP only,
// password login), stopped and removed with the object. PostgreSQL refuses to
// run as the superuser, so under root the cluster belongs to the unprivileged
// "nobody" account and the server runs as it. The server also ends when the
// thread that started it ends, so a test program that dies leaves none behind.
#include <string>
#include <sys/types.h>

namespace zk::server::testing {

class LocalPostgres {
public:
    struct Options {
        // Off: no flush to disk (tests). On: every commit is flushed before it
        // is acknowledged, as a real deployment runs (benchmarks).
        bool durable = false;
        int maxConnections = 200;
    };

    LocalPostgres();
    explicit LocalPostgres(Options options);
    ~LocalPostgres();  // stops the server and removes its folder
    LocalPostgres(const LocalPostgres&) = delete;
    LocalPostgres& operator=(const LocalPostgres&) = delete;

    // Makes the cluster and starts the server; false with the reason (and the
    // end of the server's log) when it cannot.
    bool start(std::string* error);
    // Stops the server (fast shutdown: sessions are ended) and waits for it.
    void stop();
    // Starts the same cluster again on the same port.
    bool restart(std::string* error);
    bool running() const { return _pid > 0; }

    // A new, empty database; its URL (password included), or "".
    std::string freshDatabase(std::string* error);
    // The URL of a database of this server, with the password.
    std::string url(const std::string& database) const;
    // Drawn when the object is made, before the server starts.
    const std::string& password() const { return _password; }
    int port() const { return _port; }
    // Every byte of the cluster's files after a checkpoint: what the server keeps on disk.
    std::string contents();

    // Where the programs initdb and postgres are ("" when not installed).
    static std::string binDir();

private:
    bool launch(std::string* error);
    bool query(const std::string& database, const std::string& sql, std::string* error);
    std::string logTail() const;

    Options _options;
    std::string _folder;
    std::string _data;
    std::string _password;
    int _port = 0;
    pid_t _pid = -1;
    int _databases = 0;
};

}  // namespace zk::server::testing
