#pragma once
// Login sessions of the reference service: a random token (the session
// cookie's value) names the player it was issued to until it expires. They
// are kept in the service's database, by a hash of the token, so a restart
// of the service logs nobody out.
#include <chrono>
#include <cstddef>
#include <string>

namespace zk::server {

class ServiceStore;

class SessionTable {
public:
    explicit SessionTable(ServiceStore& store, std::chrono::seconds lifetime = std::chrono::hours(24 * 30),
                          std::size_t capacity = 100000);

    // A new token for the player ("" with *error when it cannot be stored);
    // the session that ends soonest goes when full.
    std::string open(const std::string& userId, std::string* error = nullptr);
    // The player of a live session, or "" (with *error set when the store
    // could not be read).
    std::string find(const std::string& token, std::string* error = nullptr);
    std::size_t size() const;

    std::chrono::seconds lifetime() const { return _lifetime; }
    void setLifetime(std::chrono::seconds lifetime) { _lifetime = lifetime; }

    // The hash a token is stored under (SHA-256, hexadecimal).
    static std::string hashOf(const std::string& token);

private:
    ServiceStore& _store;
    std::chrono::seconds _lifetime;
    std::size_t _capacity;
};

}  // namespace zk::server
