/*
 * Issues login tokens and finds the player behind one, with the store holding all the session
 * rows. The caller gets the token itself while the store sees its hash, so open and find must hash
 * alike.
 */
#include "server/service/SessionTable.h"

#include "server/service/SecureRandom.h"
#include "server/service/ServiceStore.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace zk::server {

// At least one, because the store makes room for the new session by trimming to capacity - 1.
SessionTable::SessionTable(ServiceStore& store, std::chrono::seconds lifetime, std::size_t capacity)
    : _store(store), _lifetime(lifetime), _capacity(std::max<std::size_t>(capacity, 1)) {}

std::string SessionTable::hashOf(const std::string& token) {
    unsigned char digest[SHA256_DIGEST_SIZE];
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, token.size(), reinterpret_cast<const std::uint8_t*>(token.data()));
    sha256_digest(&context, sizeof digest, digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        // High half first: the byte 0xAF becomes "af", so the result has 64 characters.
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string SessionTable::open(const std::string& userId, std::string* error) {
    std::string token = randomHex(32);  // 256 random bits
    // Wall-clock time: the expiry must mean the same after a restart.
    const std::int64_t expires = static_cast<std::int64_t>(std::time(nullptr)) + _lifetime.count();
    if (!_store.openSession(hashOf(token), userId, expires, _capacity, error)) return {};
    return token;
}

std::string SessionTable::find(const std::string& token, std::string* error) {
    if (error) error->clear();
    if (token.empty()) return {};
    std::string userId, why;
    // Keeps a failed read apart from an unknown or expired token: both return "", but the failure
    // sets *error.
    if (!_store.findSession(hashOf(token), &userId, &why)) {
        if (error) *error = why.empty() ? "the sessions cannot be read" : why;
        return {};
    }
    return userId;
}

std::size_t SessionTable::size() const { return _store.sessionCount(); }

}  // namespace zk::server
