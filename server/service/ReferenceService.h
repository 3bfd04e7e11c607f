#pragma once
// A small reference implementation of the profile and score service, for
// tests and offline play: HTTP with form bodies and JSON replies, cookie
// sessions, storage in a ServiceStore (an SQLite file by default).
//
//   POST apps/<game id>/user     anonymous profile -> "userId", "userName"
//   POST apps/user/login         userId (+ gameId, pushId, pushRegId); sets the session cookie
//   POST apps/user               profile update of the session's player; may answer "newUserId"
//   POST apps/score/<game id>    score=<n>: the session's player keeps the best
//   GET  apps/score/<game id>?offset=&limit=   "rank" of the session's player (0: none)
//                                and "leaderboard": [[name, score], ...], both texts
//   GET  health                  200 while the store answers; 503 when it does not
//                                or the service is draining (for a load balancer)
//   GET  metrics                 request counts and latency histograms per route
//                                (Prometheus text format)
//
// Every reply is a JSON object with "status": "success", or "status": "error"
// with a "message" and a 4xx/5xx status code.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace zk::server {

class ServiceStore;
class ServiceMetrics;

struct ServiceOptions {
    // Loopback unless told otherwise: the service speaks plain HTTP.
    std::string host = "127.0.0.1";
    // 0 picks a free port.
    int port = 0;
    // A profile update whose social id already belongs to another profile
    // moves to that profile and answers its id as "newUserId". The social id
    // is not proven by the request, so this hands that profile to whoever
    // names its social id: for development set-ups only. Off, the social id
    // stays with the profile that has it and no new id is given.
    bool mergeOnSocialId = false;
    // How long a login session lasts (kept in the database across restarts).
    std::chrono::seconds sessionLifetime = std::chrono::hours(24 * 30);
    // One line per exchange (method, path, status); never bodies or cookies.
    std::function<void(const std::string& line)> log;
    // Off: log only what is not an exchange (storage errors, health changes, the drain).
    bool logExchanges = true;

    // Connections served at once: each kept-alive connection holds a worker
    // while it lives, so a few slow clients must not use them all. Enough for
    // a game's in-process service and the tests; zarketa-service runs 256.
    std::size_t workers = 64;
    // A request must arrive whole within this time (slow senders are cut off).
    std::chrono::milliseconds requestTimeout{10000};
    // Each read and write of a connection waits this long at most.
    std::chrono::milliseconds ioTimeout{5000};
    // A kept-alive connection closes after this long without a request.
    std::chrono::milliseconds idleTimeout{2000};
};

class ReferenceService {
public:
    static constexpr const char* kSessionCookie = "kovani_session";

    ReferenceService();
    ~ReferenceService();  // stops
    ReferenceService(const ReferenceService&) = delete;
    ReferenceService& operator=(const ReferenceService&) = delete;

    // Opens the store a location names (an SQLite file, created when missing,
    // or a postgresql:// URL) and starts answering. Returns the base URL,
    // "http://<host>:<port>/", or "" with the reason in lastError().
    std::string start(const std::string& storeLocation, const ServiceOptions& options = {});
    // The same with a store already open; the service owns it from here on.
    std::string start(std::unique_ptr<ServiceStore> store, const ServiceOptions& options = {});
    // Stops answering and closes the database; waits for exchanges in progress.
    void stop();
    // A clean stop for a rolling restart: at once the health route answers
    // 503 (so a balancer takes this process out of rotation) and every reply
    // closes its connection; after grace the listener closes, so new
    // connections are refused; the exchanges in flight finish; then stop().
    void drain(std::chrono::milliseconds grace);
    bool isDraining() const;

    bool isRunning() const;
    int port() const;
    const std::string& baseUrl() const;
    const std::string& lastError() const;
    // The store being served from (nullptr while stopped).
    ServiceStore* store() const;
    // Requests answered so far, by route and status, with their latencies.
    const ServiceMetrics& metrics() const;

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace zk::server
