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
//
// Every reply is a JSON object with "status": "success", or "status": "error"
// with a "message" and a 4xx/5xx status code.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace zk::server {

class ServiceStore;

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

    bool isRunning() const;
    int port() const;
    const std::string& baseUrl() const;
    const std::string& lastError() const;
    // The store being served from (nullptr while stopped).
    ServiceStore* store() const;

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace zk::server
