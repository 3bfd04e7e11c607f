#pragma once
// The profile and score service itself: its routes, handlers, sessions and
// store, answering one ServiceRequest at a time. It knows nothing of sockets
// or HTTP libraries: the HTTP server (ReferenceService) adapts its requests to
// it, and the game's process calls it directly, without a socket or a thread.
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
#include "server/service/ServiceExchange.h"
#include "server/service/ServiceMetrics.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zk::server {

class ServiceStore;
class SessionTable;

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
    // the tests; zarketa-service runs 256.
    std::size_t workers = 64;
    // A request must arrive whole within this time (slow senders are cut off).
    std::chrono::milliseconds requestTimeout{10000};
    // Each read and write of a connection waits this long at most.
    std::chrono::milliseconds ioTimeout{5000};
    // A kept-alive connection closes after this long without a request.
    std::chrono::milliseconds idleTimeout{2000};
};

// What the server around the service reports on the health and metrics routes.
struct ServingState {
    std::function<bool()> draining;
    std::function<std::size_t()> openConnections;
    std::function<std::size_t()> waitingConnections;
    std::size_t workers = 0;
};

class ServiceCore {
public:
    static constexpr const char* kSessionCookie = "kovani_session";
    // Larger request bodies are refused (413).
    static constexpr std::size_t kMaxBody = 64 * 1024;

    ServiceCore();
    ~ServiceCore();
    ServiceCore(const ServiceCore&) = delete;
    ServiceCore& operator=(const ServiceCore&) = delete;

    // Opens the store a location names (an SQLite file, created when missing,
    // or a postgresql:// URL). False with the reason in lastError().
    bool open(const std::string& storeLocation, const ServiceOptions& options = {});
    // The same with a store already open; the service owns it from here on.
    bool open(std::unique_ptr<ServiceStore> store, const ServiceOptions& options = {});
    void close();
    bool isOpen() const;

    // Routes the request and answers it (404 for no route). Thread-safe as
    // the store is.
    void dispatch(ServiceRequest& request, ServiceResponse& response);
    // Counts and logs one answered exchange.
    void record(const std::string& method, const std::string& path, int status, double seconds);
    // dispatch() and record() together, for a caller without a server of
    // its own (the game's process): the body limit is checked here too.
    void serve(ServiceRequest& request, ServiceResponse& response);

    // The error reply every failure gets.
    static void sendError(ServiceResponse& response, int status, const std::string& message);

    void setServingState(ServingState state);
    const ServiceOptions& options() const { return _options; }
    const std::string& lastError() const { return _error; }
    ServiceStore* store() const { return _store.get(); }
    const ServiceMetrics& metrics() const { return _metrics; }

private:
    struct Handlers;

    ServiceOptions _options;
    std::unique_ptr<ServiceStore> _store;
    std::unique_ptr<SessionTable> _sessions;
    ServiceMetrics _metrics;
    ServingState _serving;
    // The last health answer, so a change is logged once rather than every check.
    std::mutex _healthMutex;
    std::string _lastHealthProblem;
    std::string _error;
};

}  // namespace zk::server
