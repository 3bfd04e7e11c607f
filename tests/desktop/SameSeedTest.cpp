// A headless run depends only on its seed: two runs of each bot with the same
// seed print the same lines (but for the wall-clock time), the second with
// the allocator placing objects elsewhere, so that nothing the bots decide
// may hang on where an object was put or whether a freed one's address came
// back.
#include "ChildProcess.h"
#include "engine/testing/Sanitizers.h"
#include "engine/testing/TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Runs the program in a fresh data folder with `environment` before it on
// the command line; its standard output with the wall-clock figures masked.
std::string run(const std::string& environment, const std::string& arguments, int& status) {
    engine::TempDir folder("zk-same-seed");
    const std::string command =
        environment + " " + ZK_ZARKETA + " --headless --quiet " + arguments + " --data-dir " + folder.path();
    const std::string text = zktest::runCommand(command, status);
    static const std::regex wall(R"(simulated in [0-9.]+ s( \([0-9]+ times real time\))?)");
    return std::regex_replace(text, wall, "simulated in <wall> s");
}

class SameSeedTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SameSeedTest, PrintsTheSameRun) {
    // glibc's allocator without its per-thread cache and with small blocks
    // mapped apart; the sanitizers' allocator without its quarantine.
    const char* const otherAllocator =
        "GLIBC_TUNABLES=glibc.malloc.tcache_count=0:glibc.malloc.mmap_threshold=4096 "
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0\"";
    int first = 0, second = 0;
    const std::string a = run("", GetParam(), first);
    const std::string b = run(otherAllocator, GetParam(), second);
    ASSERT_EQ(first, 0) << a;
    ASSERT_EQ(second, 0) << b;
    ASSERT_NE(a.find("game 2:"), std::string::npos) << a;  // long enough to play games
    EXPECT_EQ(a, b);
}

// The sanitizers slow the program down about tenfold: fewer games.
constexpr const char* kGames = engine::testing::kSanitized ? "--games 4 --seed 7" : "--games 12 --seed 7";

INSTANTIATE_TEST_SUITE_P(Bots, SameSeedTest, ::testing::Values("--app --seconds 300 --seed 10", kGames));

}  // namespace
