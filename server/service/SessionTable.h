#pragma once
// Login sessions of the reference service, kept in memory: a random token
// (the session cookie's value) names the player it was issued to. Clients log
// in on every start, so sessions need not outlive the service.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zk::server {

class SessionTable {
public:
    using Clock = std::chrono::steady_clock;

    explicit SessionTable(std::chrono::seconds lifetime = std::chrono::hours(24 * 30),
                          std::size_t capacity = 100000);

    // A new token for the player; the oldest session goes when full.
    std::string open(const std::string& userId);
    // The player of a live session, or "".
    std::string find(const std::string& token);
    std::size_t size() const;

    std::chrono::seconds lifetime() const { return _lifetime; }

private:
    struct Session {
        std::string userId;
        Clock::time_point expires;
    };
    void dropExpired(Clock::time_point now);

    mutable std::mutex _mutex;
    std::unordered_map<std::string, Session> _sessions;
    std::chrono::seconds _lifetime;
    std::size_t _capacity;
};

}  // namespace zk::server
