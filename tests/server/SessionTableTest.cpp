// The hash a session token is stored under: SHA-256 in lower-case hex, so a
// session stored by any earlier build (or another process of a fleet) still
// matches the token its player sends.
#include "server/service/SessionTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SessionTable, TheTokenHashIsSha256InLowerCaseHex) {
    struct Case {
        std::string token;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Two blocks' worth of input (the padding spills into a second block).
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // A token as the service makes them: 64 hex digits (digest from OpenSSL).
        {"1130f7d32228c1a04f96bfe7d6c3cef8948e0aad1b8dfb7fd430e86b85eaf71d",
         "413f6664573d643f207ec5bea9b66479f924a3f1774f538bf164c53a8094d4b9"},
    };
    for (const Case& c : cases) EXPECT_EQ(zk::server::SessionTable::hashOf(c.token), c.digest) << c.token;
}

}  // namespace
