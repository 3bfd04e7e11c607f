#pragma once
// Unguessable identifiers from the kernel's random source.
#include <string>

namespace zk::server {

// `bytes` random bytes as lower-case hexadecimal (2 * bytes digits).
std::string randomHex(std::size_t bytes);

// A random number in [0, bound).
unsigned randomBelow(unsigned bound);

}  // namespace zk::server
