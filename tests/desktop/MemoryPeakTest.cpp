// Peak resident memory of the program in the modes that need no display:
// headless (a bot plays, nothing is drawn, so no image is decoded) and one
// offscreen screenshot at 1280 by 720 (eight seconds in) of the battlefield and
// of the title, the default start, with its several full-screen layers. Figures
// are the kernel's ru_maxrss of the child. Sanitizer builds use far more and skip.
#include "ChildProcess.h"

#include "engine/testing/Sanitizers.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using engine::testing::kSanitized;

TEST(MemoryPeak, HeadlessStaysUnder40MB) {
    if (kSanitized) GTEST_SKIP() << "sanitizer builds use far more memory";
    const std::string dir = zktest::freshFolder("zk-mem-headless");
    auto run = zktest::runZarketa({"--headless", "--seconds", "120", "--seed", "7", "--quiet", "--data-dir", dir});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_LE(run.peakKilobytes, 40 * 1024) << "peak " << run.peakKilobytes / 1024 << " MB";
    std::filesystem::remove_all(dir);
}

TEST(MemoryPeak, OffscreenScreenshotStaysUnder100MB) {
    if (kSanitized) GTEST_SKIP() << "sanitizer builds use far more memory";
    const std::string dir = zktest::freshFolder("zk-mem-shot");
    auto run = zktest::runZarketa(
        {"--screenshot", dir + "/shot.png", "--screen", "game", "--after", "8", "--seed", "7", "--quiet", "--data-dir", dir});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_LE(run.peakKilobytes, 100 * 1024) << "peak " << run.peakKilobytes / 1024 << " MB";
    std::filesystem::remove_all(dir);
}

TEST(MemoryPeak, OffscreenTitleScreenshotStaysUnder100MB) {
    if (kSanitized) GTEST_SKIP() << "sanitizer builds use far more memory";
    const std::string dir = zktest::freshFolder("zk-mem-title");
    auto run = zktest::runZarketa({"--screenshot", dir + "/shot.png", "--after", "8", "--seed", "7", "--quiet", "--data-dir", dir});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_LE(run.peakKilobytes, 100 * 1024) << "peak " << run.peakKilobytes / 1024 << " MB";
    std::filesystem::remove_all(dir);
}

}  // namespace
