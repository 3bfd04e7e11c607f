/*
 * Turns bytes from the kernel's random source into hexadecimal ids and evenly spread numbers,
 * throwing if that source fails.
 */
#include "server/service/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace zk::server {

namespace {
void fill(unsigned char* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        // May deliver fewer bytes than asked or be interrupted by a signal, hence the loop.
        ssize_t got = ::getrandom(out + done, n - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("the system's random source failed");
        }
        done += static_cast<std::size_t>(got);
    }
}
}  // namespace

std::string randomHex(std::size_t bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::vector<unsigned char> raw(bytes);
    fill(raw.data(), raw.size());
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char c : raw) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0x0F]);
    }
    return out;
}

unsigned randomBelow(unsigned bound) {
    if (bound <= 1) return 0;
    // Rejection sampling keeps every value equally likely.
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    // For a bound of 9000 the limit is 4294962000; the 5296 values from there up are drawn again,
    // since they would favour small results.
    for (;;) {
        std::uint32_t v;
        fill(reinterpret_cast<unsigned char*>(&v), sizeof v);
        if (v < limit) return v % bound;
    }
}

}  // namespace zk::server
