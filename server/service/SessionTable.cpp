#include "server/service/SessionTable.h"

#include "server/service/SecureRandom.h"

#include <algorithm>

namespace zk::server {

SessionTable::SessionTable(std::chrono::seconds lifetime, std::size_t capacity)
    : _lifetime(lifetime), _capacity(std::max<std::size_t>(capacity, 1)) {}

void SessionTable::dropExpired(Clock::time_point now) {
    for (auto it = _sessions.begin(); it != _sessions.end();) {
        if (it->second.expires <= now)
            it = _sessions.erase(it);
        else
            ++it;
    }
}

std::string SessionTable::open(const std::string& userId) {
    std::string token = randomHex(32);  // 256 random bits
    std::lock_guard<std::mutex> lock(_mutex);
    Clock::time_point now = Clock::now();
    if (_sessions.size() >= _capacity) dropExpired(now);
    if (_sessions.size() >= _capacity) {
        auto oldest = std::min_element(_sessions.begin(), _sessions.end(),
                                       [](auto& a, auto& b) { return a.second.expires < b.second.expires; });
        _sessions.erase(oldest);
    }
    _sessions[token] = Session{userId, now + _lifetime};
    return token;
}

std::string SessionTable::find(const std::string& token) {
    if (token.empty()) return {};
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _sessions.find(token);
    if (it == _sessions.end()) return {};
    if (it->second.expires <= Clock::now()) {
        _sessions.erase(it);
        return {};
    }
    return it->second.userId;
}

std::size_t SessionTable::size() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _sessions.size();
}

}  // namespace zk::server
