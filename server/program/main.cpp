// zarketa-service: the reference profile and score service on loopback, for
// playing and testing by hand.
#include "server/redis/RedisLeaderboardStore.h"
#include "server/service/PostgresServiceStore.h"
#include "server/service/ReferenceService.h"
#include "server/service/ServiceStore.h"
#include "server/service/SqliteServiceStore.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Goes to stdout for --help, which ends with status 0. A wrong argument prints one line on stderr
// instead and ends with status 2.
void usage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: zarketa-service [--port N] [--db FILE | --store URL] [--leaderboard URL]\n"
                 "                       [--merge-on-social-id] [--quiet]\n"
                 "\n"
                 "Runs the reference profile and score service on http://127.0.0.1:N/\n"
                 "(a development and test peer for the game; plain HTTP, loopback only).\n"
                 "\n"
                 "  --port N              port to listen on (default 3000; 0 picks a free one)\n"
                 "  --db FILE             SQLite database of profiles and scores\n"
                 "                        (default zarketa-service.db; created when missing)\n"
                 "  --store URL           the store instead: postgresql://USER@HOST:PORT/DB, its\n"
                 "                        password through PGPASSWORD or ~/.pgpass (a password in\n"
                 "                        the URL is never shown); the tables are made when missing\n"
                 "  --leaderboard URL     keep the leaderboard index in Redis beside the store:\n"
                 "                        redis://[:PASSWORD@]HOST[:PORT][/DB]; the store stays\n"
                 "                        the truth, and a missing index is rebuilt from it\n"
                 "  --merge-on-social-id  a profile update naming a social id that another\n"
                 "                        profile has moves to that profile and answers its id\n"
                 "                        (the id is not proven: development only)\n"
                 "  --workers N           connections served at once (default 256)\n"
                 "  --drain-grace SECONDS on SIGTERM, how long the health route answers 503\n"
                 "                        before the listener closes (default 1; at least the\n"
                 "                        balancer's check interval times its fall count)\n"
                 "  --quiet               no line per request (storage errors, health changes\n"
                 "                        and the drain are still logged)\n"
                 "  --help                this text\n"
                 "\n"
                 "Routes for operators: GET /health (200, or 503 when the store does not\n"
                 "answer or a drain has begun) and GET /metrics (Prometheus text format).\n"
                 "\n"
                 "SIGTERM drains: /health answers 503 at once, every reply closes its\n"
                 "connection, after the grace the listener closes, the exchanges in flight\n"
                 "finish, then the program ends (status 0). Ctrl-C (SIGINT) does the same\n"
                 "without the grace.\n");
}

// Takes the whole text as one decimal number within min and max, both allowed, and leaves *out
// alone when it refuses.
bool parseCount(const char* text, long min, long max, long* out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // strtol stops at the first character it cannot use, so "12x" leaves end at "x" and is
    // refused. An empty text leaves end on the closing zero and would pass as 0, hence the test of
    // *text. A number too big for long comes back as LONG_MAX or LONG_MIN, which the range refuses
    // as long as min and max lie inside those.
    if (!*text || *end || v < min || v > max) return false;
    *out = v;
    return true;
}

bool parseSeconds(const char* text, double max, double* out) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // Written as !(v >= 0) and not v < 0 because strtod also reads "nan", for which both
    // comparisons are false; this form refuses it. "inf" fails against max.
    if (!*text || *end || !(v >= 0) || v > max) return false;
    *out = v;
    return true;
}

// Same rules as parseCount, but 0 is a valid answer here: it asks for a free port. *port keeps its
// default when the text is refused.
bool parsePort(const char* text, int* port) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 65535) return false;
    *port = static_cast<int>(v);
    return true;
}

}  // namespace

// Ends with 2 for a bad command line, 1 when a store or the service cannot start, and 0 after a
// drain. The order matters: arguments first, then the signal mask, then the stores and the service
// with their threads, and last the wait for a signal.
int main(int argc, char** argv) {
    zk::server::SqliteServiceStore::configureProcess();
    zk::server::installPostgresStore();
    zk::server::ServiceOptions options;
    options.port = 3000;
    options.workers = 256;
    std::string db = "zarketa-service.db";
    std::string leaderboard;
    bool quiet = false;
    double drainGrace = 1.0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the argument after the option and moves the loop's own i past it, so the value is
        // not read as an option in the next round. It must be called once per option; a second
        // call would swallow another argument.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zarketa-service: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--port") {
            const char* v = value("--port");
            if (!parsePort(v, &options.port)) {
                std::fprintf(stderr, "zarketa-service: --port wants a number from 0 to 65535, not \"%s\"\n", v);
                return 2;
            }
        } else if (arg == "--db") {
            db = value("--db");
            if (db.empty()) {
                std::fprintf(stderr, "zarketa-service: --db wants a file name\n");
                return 2;
            }
        } else if (arg == "--store") {
            // Shares the variable with --db, so when both are given the later one on the command
            // line wins.
            db = value("--store");
            if (db.empty()) {
                std::fprintf(stderr, "zarketa-service: --store wants a postgresql:// URL or a file name\n");
                return 2;
            }
        } else if (arg == "--leaderboard") {
            leaderboard = value("--leaderboard");
            // Parsed here only to refuse a bad URL with status 2 before anything is opened. The
            // parsed address is dropped, and RedisLeaderboardStore::open parses the text again. An
            // empty value is refused too, so an empty leaderboard further down means the option
            // was not given.
            zk::server::RedisAddress address;
            std::string why;
            if (!zk::server::parseRedisAddress(leaderboard, &address, &why)) {
                std::fprintf(stderr, "zarketa-service: --leaderboard: %s\n", why.c_str());
                return 2;
            }
        } else if (arg == "--merge-on-social-id") {
            options.mergeOnSocialId = true;
        } else if (arg == "--workers") {
            const char* v = value("--workers");
            long n = 0;
            if (!parseCount(v, 1, 4096, &n)) {
                std::fprintf(stderr, "zarketa-service: --workers wants a number from 1 to 4096, not \"%s\"\n", v);
                return 2;
            }
            options.workers = static_cast<std::size_t>(n);
        } else if (arg == "--drain-grace") {
            const char* v = value("--drain-grace");
            if (!parseSeconds(v, 600, &drainGrace)) {
                std::fprintf(stderr, "zarketa-service: --drain-grace wants seconds from 0 to 600, not \"%s\"\n", v);
                return 2;
            }
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            std::fprintf(stderr, "zarketa-service: unknown argument \"%s\" (see --help)\n", arg.c_str());
            return 2;
        }
    }
    // Set whether or not --quiet is given: quiet only turns off logExchanges, so other messages
    // still reach stderr.
    options.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    options.logExchanges = !quiet;

    // The signals are taken by sigwait below, in this thread only: block them
    // before the service starts its threads, which inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A signal that arrives during start-up, for example while open rebuilds the index, stays
    // pending and is picked up by sigwait once the service runs.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    zk::server::ReferenceService service;
    std::string url;
    if (leaderboard.empty()) {
        url = service.start(db, options);
    } else {
        std::string why;
        // With an index the store is built here in two layers: the truth is opened first and then
        // handed over to the Redis store, which owns it from then on. Without one, start gets the
        // db text itself.
        auto truth = zk::server::openServiceStore(db, &why);
        if (!truth) {
            std::fprintf(stderr, "zarketa-service: %s\n", why.c_str());
            return 1;
        }
        zk::server::RedisLeaderboardStore::Options indexOptions;
        // Index messages go through the same log function as those of the service.
        indexOptions.log = options.log;
        auto store = zk::server::RedisLeaderboardStore::open(std::move(truth), leaderboard, indexOptions, &why);
        if (!store) {
            std::fprintf(stderr, "zarketa-service: %s\n", why.c_str());
            return 1;
        }
        url = service.start(std::move(store), options);
    }
    // An empty URL is how start reports failure on both paths; lastError holds the reason.
    if (url.empty()) {
        std::fprintf(stderr, "zarketa-service: %s\n", service.lastError().c_str());
        return 1;
    }
    // The store names itself without a password.
    std::printf("zarketa-service: listening on %s (database %s)\n", url.c_str(), service.store()->location().c_str());
    // Output to a pipe or file is buffered in blocks, so without the flush a script waiting for
    // this line would not see it while the service runs.
    std::fflush(stdout);

    int signal = 0;
    sigwait(&signals, &signal);
    // Only SIGTERM gets the grace. The seconds become whole milliseconds: 1.5 gives 1500, and
    // anything below 0.001 gives 0.
    const auto grace = signal == SIGTERM ? std::chrono::milliseconds(static_cast<long>(drainGrace * 1000))
                                         : std::chrono::milliseconds(0);
    std::fprintf(stderr, "zarketa-service: stopping (draining)\n");
    service.drain(grace);
    std::fprintf(stderr, "zarketa-service: stopped\n");
    return 0;
}
