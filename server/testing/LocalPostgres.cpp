/*
 * Runs a private PostgreSQL server for tests as a child process, with its data, logs and password
 * under one temporary folder. The first start() creates that folder and runs initdb in it; later
 * starts and restarts reuse the data, and launch() brings the server up and waits until it
 * answers. The process id, port and folder are the shared state: stop() clears only the first, so
 * url() keeps its meaning across restart(). Databases are handed out by freshDatabase() as
 * connection URLs, and the destructor stops the server before it deletes the folder.
 */
#include "server/testing/LocalPostgres.h"

#include "server/service/SecureRandom.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zk::server::testing {

namespace {

namespace fs = std::filesystem;

// Serves as both user id and group id wherever root hands over files or drops its rights, because
// PostgreSQL refuses to run as root.
constexpr uid_t kNobody = 65534;
const char* const kUser = "zk";

bool runsAsRoot() { return ::geteuid() == 0; }

// A port nobody listens on right now (the server may still lose it to
// another process; start() tries again then).
int freePort() {
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. The
    // socket is closed again so that postgres can bind the same number. Any failure yields 0,
    // which start() counts as a failed attempt.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// Forks and runs the program (as "nobody" under root), its output to log.
// Only async-signal-safe calls happen between fork and exec.
pid_t spawn(const std::vector<std::string>& args, const std::string& log, const std::string& folder) {
    // Built before the fork because growing a vector allocates memory, which is not
    // async-signal-safe. The pointers borrow from args, which outlives the exec.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const bool drop = runsAsRoot();
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    // Groups go first: once setuid has given up root, the process may no longer change them. Each
    // setup step that ends the child has its own exit code (126, 125, 124), and 127 means the exec
    // failed.
    if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(126);
    // The server goes with the program that started it, even when that one
    // dies without stopping it (set after the change of user, which clears it).
    ::prctl(PR_SET_PDEATHSIG, SIGINT);
    // If the parent died between the fork and prctl, no signal would ever come, so a changed
    // parent id ends the child here. Linux ties the death signal to the thread that forked, so the
    // server must be started from a thread that outlives it.
    if (::getppid() != parent) ::_exit(125);
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
    }
    int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    // The caller's working directory may be closed to nobody, whereas this folder belongs to the
    // user the child runs as.
    if (::chdir(folder.c_str()) != 0) ::_exit(124);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

LocalPostgres::LocalPostgres() : LocalPostgres(Options{}) {}

LocalPostgres::LocalPostgres(Options options) : _options(options), _password(randomHex(16)) {}

LocalPostgres::~LocalPostgres() {
    stop();
    if (!_folder.empty()) {
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
    }
}

std::string LocalPostgres::binDir() {
    // Debian keeps the server's programs out of the PATH, one folder per major version.
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(entry.path() / "bin" / "initdb") && fs::exists(entry.path() / "bin" / "postgres"))
            found.push_back(entry.path() / "bin");
    if (found.empty()) {
        for (const char* dir : {"/usr/local/pgsql/bin", "/usr/bin", "/usr/local/bin"})
            if (fs::exists(fs::path(dir) / "initdb") && fs::exists(fs::path(dir) / "postgres")) return dir;
        return {};
    }
    // The newest major version.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        // Compares versions as numbers: for /usr/lib/postgresql/15/bin the parent's name is "15",
        // which as text would sort before "9".
        return std::atoi(a.parent_path().filename().c_str()) < std::atoi(b.parent_path().filename().c_str());
    });
    return found.back().string();
}

std::string LocalPostgres::logTail() const {
    // A log that does not exist yet reads as empty, so this also works when initdb fails before
    // any server has run.
    std::string log = readFile(_folder + "/server.log") + readFile(_folder + "/initdb.log");
    return log.size() > 1500 ? log.substr(log.size() - 1500) : log;
}

bool LocalPostgres::start(std::string* error) {
    stop();
    const std::string bin = binDir();
    if (bin.empty()) {
        *error = "the PostgreSQL server is not installed (no initdb and postgres; Debian's package is postgresql)";
        return false;
    }
    // Only the first start sets up a cluster; a later one keeps its data and password but may get
    // another port.
    if (_folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "zk-postgres-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            *error = "cannot make a temporary folder: " + std::string(std::strerror(errno));
            return false;
        }
        // mkdtemp has replaced the X's in place, so pattern now holds the real path. The folder is
        // open to its owner alone, hence the chown below when the child will run as nobody.
        _folder = pattern;
        if (runsAsRoot() && ::chown(_folder.c_str(), kNobody, kNobody) != 0) {
            *error = "cannot hand " + _folder + " to nobody: " + std::strerror(errno);
            return false;
        }
        _data = _folder + "/data";
        const std::string pwfile = _folder + "/password";
        {
            std::ofstream out(pwfile);
            out << _password << "\n";
        }
        ::chmod(pwfile.c_str(), 0600);
        if (runsAsRoot() && ::chown(pwfile.c_str(), kNobody, kNobody) != 0) {
            *error = "cannot hand the password file to nobody: " + std::string(std::strerror(errno));
            return false;
        }
        pid_t pid = spawn({bin + "/initdb", "-D", _data, "-U", kUser, "--pwfile=" + pwfile, "--auth=scram-sha-256",
                           "-E", "UTF8", "--locale=C", "--no-sync"},
                          _folder + "/initdb.log", _folder);
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            *error = "initdb failed: " + logTail();
            return false;
        }
        ::unlink(pwfile.c_str());
    }
    // Another process can take the port between freePort() and the server's own bind, so each
    // attempt picks a new one. A failed attempt leaves its text in *error even if a later one
    // succeeds; only the return value tells the outcome.
    for (int attempt = 0; attempt < 5; ++attempt) {
        _port = freePort();
        if (_port > 0 && launch(error)) return true;
    }
    return false;
}

bool LocalPostgres::restart(std::string* error) {
    stop();
    if (_folder.empty()) return start(error);
    // Keeps the port, so URLs given out earlier still work after the restart.
    return launch(error);
}

bool LocalPostgres::launch(std::string* error) {
    const std::string bin = binDir();
    // An empty unix_socket_directories turns Unix sockets off, leaving loopback TCP as the only
    // way in. The three durability settings switch together: off trades crash safety for speed.
    std::vector<std::string> args = {bin + "/postgres",
                                     "-D", _data,
                                     "-p", std::to_string(_port),
                                     "-c", "listen_addresses=127.0.0.1",
                                     "-c", "unix_socket_directories=",
                                     "-c", "max_connections=" + std::to_string(_options.maxConnections),
                                     "-c", std::string("fsync=") + (_options.durable ? "on" : "off"),
                                     "-c", std::string("synchronous_commit=") + (_options.durable ? "on" : "off"),
                                     "-c", std::string("full_page_writes=") + (_options.durable ? "on" : "off"),
                                     "-c", "logging_collector=off"};
    _pid = spawn(args, _folder + "/server.log", _folder);
    if (_pid < 0) {
        *error = "cannot start postgres: " + std::string(std::strerror(errno));
        return false;
    }
    const std::string conninfo = "host=127.0.0.1 port=" + std::to_string(_port) + " dbname=postgres user=" + kUser +
                                 " connect_timeout=2";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // Looks at the child before pinging, so a server that dies at once is reported with its
        // log instead of being waited on for a minute. This call also reaps it, so _pid is reset
        // to keep stop() from signalling a stale id.
        if (::waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            *error = "postgres ended at start: " + logTail();
            return false;
        }
        // PQping needs no valid password; it reports OK once the server accepts connections.
        if (PQping(conninfo.c_str()) == PQPING_OK) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *error = "postgres did not answer within a minute: " + logTail();
    stop();
    return false;
}

void LocalPostgres::stop() {
    // Beyond skipping a server that is not running, this guards kill(), for which 0 and -1 mean
    // whole groups of processes.
    if (_pid <= 0) return;
    ::kill(_pid, SIGINT);  // fast shutdown: ends the sessions, then the server
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    // Zero means the child is still running. Its id means it has been reaped, and an error ends
    // the loop too.
    while (::waitpid(_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    _pid = -1;
}

std::string LocalPostgres::url(const std::string& database) const {
    // The password is inserted without escaping, so it must consist of characters that are plain
    // in a URL.
    return std::string("postgresql://") + kUser + ":" + _password + "@127.0.0.1:" + std::to_string(_port) + "/" +
           database;
}

bool LocalPostgres::query(const std::string& database, const std::string& sql, std::string* error) {
    PGconn* conn = PQconnectdb(url(database).c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        *error = PQerrorMessage(conn);
        // libpq returns a connection object even when connecting fails, so it has to be released
        // on this path too.
        PQfinish(conn);
        return false;
    }
    PGresult* res = PQexec(conn, sql.c_str());
    const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
    if (!ok) *error = PQresultErrorMessage(res);
    PQclear(res);
    PQfinish(conn);
    return ok;
}

std::string LocalPostgres::freshDatabase(std::string* error) {
    // The number goes up even if the creation fails, so a name is not tried twice: a counter at 4
    // gives zk_5, then zk_6. Built from a number alone, the name needs no quoting.
    const std::string name = "zk_" + std::to_string(++_databases);
    if (!query("postgres", "CREATE DATABASE " + name, error)) return {};
    return url(name);
}

std::string LocalPostgres::contents() {
    std::string ignored;
    // Makes the server write its changed pages to the data files, so that recent rows show up in
    // the bytes read below. If it fails, the files are read as they stand.
    query("postgres", "CHECKPOINT", &ignored);
    std::string all;
    std::error_code ec;
    // Joins the raw bytes of the regular files in no set order and with no separators, which suits
    // searching for a byte sequence. Everything is held in memory at once.
    for (const auto& entry : fs::recursive_directory_iterator(_data, ec))
        if (entry.is_regular_file(ec)) all += readFile(entry.path().string());
    return all;
}

}  // namespace zk::server::testing
